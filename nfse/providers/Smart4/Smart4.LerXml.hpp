// Reader of the Smart4 layout: the RPS "NOTA" its writer produces (alone, or inside the
// lot's "NOTAS"), and the NFS-e "NOTA" the service returns (alone, or inside the
// answer's "NFSE"), whose elements are of another, longer shape.
//
// The kind is told by the elements, not by the text (both documents are called NOTA): a
// NOTA with a "COD" (the NFS-e number) or a "PRESTCPFCNPJ" child is an NFS-e, any other
// an RPS. Elements are found among the NOTA's direct children (the RPS's taker, taxes and
// services in their groups); an absent one reads as the empty value of its kind. The
// invoice is not cleared first; its service items are replaced when the document has
// "SERVICOS".
//
// From an NFS-e: number, verification code ("RPS"), RPS sequence, lot, situation,
// competence (MESCOMP/ANOCOMP, the first day of that month), issue date and time, link,
// provider and taker, taxes and services, the cancellation (a date and time, a reason or
// a justification mark it cancelled) and the derived totals. RETIDO changes the
// withholding only for exactly "S" or "N". The other taxes (ICMS, IOF, CIDE,
// OUTROSTRIBUTOS, OUTRASRETENCOES, IPI) are summed into OutrasRetencoes.
//
// From an RPS: everything its writer wrote, so that written, read and written again the
// document is the same; also the service's own RPS, flat (the taker's elements under the
// root) with some other names: SEQUENCIA for the number, RGIE, EMAIL, DATAVENCIMENTO, and
// items of DESCRICAO, VALORUNIT, QUANTIDADE and DESCONTO.
//
// The texts that may hold lines (observations, descriptions) come back with CR LF breaks,
// the family's, also where the parser left a bare LF of a CR LF the service sent.
#pragma once

#include <string>

#include "VexaNFSeXLerNota.hpp"

namespace vexa {

class TNFSeR_Smart4 : public TNFSeRNota {
public:
  using TNFSeRNota::TNFSeRNota;

  // LerXml (TNFSeRNota) reads Arquivo into NFSe and sets tpXML; true. Raises
  // vexa::Exception "Arquivo xml não carregado." for an empty text and "Arquivo xml
  // vazio." for a document without root; an NFS-e date (DATA, DATACANCEL) with digits
  // that do not read as "DD/MM/YYYY hh:nn:ss" raises EConvertError. An RPS issue date
  // that does not read is 0.

private:
  const char* NomeLeitor() const override { return "TNFSeR_Smart4"; }
  void LerXmlNfse(TVexaXmlNode* ANota) override;
  void LerXmlRps(TVexaXmlNode* ANota) override;
};

}  // namespace vexa
