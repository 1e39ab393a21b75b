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
// From an NFS-e: number, verification code ("RPS"), RPS sequence, lot, situation,
// competence (MESCOMP/ANOCOMP, the first day of that month), issue date and time, link,
// provider and taker, taxes and services, the cancellation (a date and time, a reason
// or a justification mark it cancelled) and the derived totals. The other taxes
// (ICMS, IOF, CIDE, OUTROSTRIBUTOS, OUTRASRETENCOES, IPI) are summed into
// OutrasRetencoes, so reading the same NOTA twice gives the same invoice.
#pragma once

#include <string>

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

struct TEndereco;

class TNFSeR_AssessorPublico : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe and sets tpXML; true. Raises vexa::Exception "Arquivo xml
  // não carregado." for an empty text and "Arquivo xml vazio." for a document without
  // root; text that is no XML raises from the XML layer, and an NFS-e date (DATA,
  // DATACANCEL) with digits that do not read as "DD/MM/YYYY hh:nn:ss" raises
  // EConvertError. An RPS issue date that does not read is 0.
  bool LerXml() override;

  // The NOTA element of a document: the root's NOTA child, else the NOTA of its NOTAS
  // child, else the root itself.
  static TVexaXmlNode* ElementoNota(TVexaXmlNode* ARaiz);

private:
  void LerXmlNfse(TVexaXmlNode* ANota);
  void LerXmlRps(TVexaXmlNode* ANota);
  void LerInformacoesCancelamento(TVexaXmlNode* ANota);
  // The address of the provider ("PREST") or of the taker ("TOM"): street (kind and
  // name), number, district, municipality's name, state and CEP.
  void LerEndereco(TVexaXmlNode* ANota, const std::string& AParte, TEndereco& AEndereco);
  // The items of SERVICOS (nothing changes without it): the NFS-e's (CODIGO, VALOR) or
  // the RPS's (VALORUNIT) shape.
  void LerServicos(TVexaXmlNode* ANota, bool ANfse);
};

}  // namespace vexa
