// Reader of the AssessorPublico layout: the RPS "NOTA" its writer produces (alone, or
// inside the lot's "NOTAS"), and the NFS-e "NOTA" the service returns (alone, or inside
// the answer's "NFSE"), whose elements are of another, longer shape.
//
// The kind is told by the elements, not by the text: a NOTA with a "COD" (the NFS-e
// number) or a "PRESTCPFCNPJ" child is an NFS-e, any other an RPS. Elements are found
// by local name among the NOTA's direct children; an absent one reads as the empty
// value of its kind and elements the layout does not list are ignored. The invoice is
// not cleared first; its service items are replaced when the document has "SERVICOS".
//
// From an NFS-e (read as VexaNFSeXLerNota.hpp says, shared with Smart4): number,
// verification code ("RPS"), RPS sequence, lot, situation, competence (MESCOMP/ANOCOMP,
// the first day of that month), issue date and time, link, provider and taker, taxes
// and services, the cancellation (a date and time, a reason or a justification mark it
// cancelled) and the derived totals. The other taxes (ICMS, IOF, CIDE, OUTROSTRIBUTOS,
// OUTRASRETENCOES, IPI) are summed into OutrasRetencoes, so reading the same NOTA twice
// gives the same invoice.
//
// LerIni reads the INI form of TNFSeW_AssessorPublico::GerarIni back.
#pragma once

#include <string>

#include "VexaNFSeXLerNota.hpp"

namespace vexa {

class TNFSeR_AssessorPublico : public TNFSeRNota {
public:
  using TNFSeRNota::TNFSeRNota;

  // LerXml (TNFSeRNota) reads Arquivo into NFSe and sets tpXML; true. Raises
  // vexa::Exception "Arquivo xml não carregado." for an empty text and "Arquivo xml
  // vazio." for a document without root; text that is no XML raises from the XML
  // layer, and an NFS-e date (DATA, DATACANCEL) with digits that do not read as
  // "DD/MM/YYYY hh:nn:ss" raises EConvertError. An RPS issue date that does not read
  // is 0.

  // Reads Arquivo as INI text (or the file ArquivoIni) into NFSe: the NFS-e form when
  // "TipoXML" of IdentificacaoNFSe is "NFSE" (exactly), else the RPS form; sets tpXML of
  // the reader and of the invoice; true. The invoice is not cleared: an absent section
  // leaves its fields, a missing key gives its default (Numero and ISSRetido "0",
  // LocalPrestacao and OptanteSN "1"), items are appended from Itens001 up to the first
  // section without Descricao (or with "FIM"). The family's break text comes back as CR
  // LF. The NFS-e form derives the federal withholdings, the withheld ISS, the net and
  // total amounts, gives each item its total and marks the invoice cancelled when the
  // NFSeCancelamento section holds a date, a reason or a justification. Loading errors
  // raise (TNFSeRClass::CarregarIni).
  bool LerIni() override;
  bool LerIniRps(TMemIniFile& AINIRec) override;

  // ---- INI sections (each reads only when its section exists)
  void LerINIIdentificacaoNFSe(const TMemIniFile& AINIRec);
  void LerINIIdentificacaoRps(const TMemIniFile& AINIRec);
  void LerINIDadosServico(const TMemIniFile& AINIRec);
  void LerINIDadosValores(const TMemIniFile& AINIRec);
  void LerINIDadosTomador(const TMemIniFile& AINIRec);
  void LerINIListaServico(const TMemIniFile& AINIRec);
  void LerINIInformacoesCancelamento(const TMemIniFile& AINIRec);
  void LerINIDadosPrestador(const TMemIniFile& AINIRec);

protected:
  bool LerIniNfse(TMemIniFile& AINIRec) override;

private:
  const char* NomeLeitor() const override { return "TNFSeR_AssessorPublico"; }
  void LerXmlNfse(TVexaXmlNode* ANota) override;
  void LerXmlRps(TVexaXmlNode* ANota) override;
  // The RPS's items of SERVICOS (nothing changes without it).
  void LerServicos(TVexaXmlNode* ANota);
};

}  // namespace vexa
