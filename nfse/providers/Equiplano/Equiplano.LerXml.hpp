// Reader of the Equiplano family: an "rps" document (as TNFSeW_Equiplano writes it) or
// an NFS-e document, an element holding "nfse" with the NFS-e number, authentication
// code and date, the RPS elements and, for a cancelled NFS-e, "cancelamento" (the
// provider keeps issued invoices as "compNfse"; a "listaNfs" document is read from its
// root's "nfs"). Elements are found by local name.
//
// A service list replaces the invoice's service items (one per "servico"; a code with
// item and sub-item 0 comes from "nrServico", five digits) and the totals: the service
// value is the sum of the items whatever "vlTotalRps" says, and the description the
// items' descriptions joined. The invoice's deduction, which the writer repeats in every
// "servico", comes back from the first. An RPS's issue date is its "dtEmissaoRps" (also
// the invoice's issue date, so that an RPS written, read and written again is the same
// document); an NFS-e's is "dtEmissaoNfs". The taker's (and provider's) municipality name
// and state come from the catalogue by its IBGE code.
#pragma once

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

struct TEndereco;

class TNFSeR_Equiplano : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe; true. Raises vexa::Exception "Arquivo xml não carregado."
  // for an empty text and "Arquivo xml vazio." without a start element; a malformed text
  // raises from the XML layer.
  bool LerXml() override;

private:
  void LerXmlNfse(const TVexaXmlNode* ANode);
  void LerXmlRps(const TVexaXmlNode* ANode);
  void LerListaServico(const TVexaXmlNode* ANode);
  void LerRetencoes(const TVexaXmlNode* ANode);
  void LerCancelamento(const TVexaXmlNode* ANode);
  void LerEndereco(const TVexaXmlNode* ANode, TEndereco& AEndereco);
};

}  // namespace vexa
