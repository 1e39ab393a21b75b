// Reader of the documents the ISSMap service gives back, in plain text (nothing in them
// is enciphered): the NFS-e form "NOTA" (its fields in the root's "NOTA" child, or in
// the root itself), with its cancellation data, values, provider, taker and service
// items, and the RPS form (fields directly under the root). A text holding "NOTA"
// (exact case) is an NFS-e, any other an RPS. The RPS this family writes, its fields
// enciphered, is read back deciphered under the authorisation key. The provider's
// line-break text in a description or in the observations comes back as CR LF.
#pragma once

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TVexaXmlNode;

class TNFSeR_ISSMap : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // The issuer's authorisation key (Emitente.WSChaveAutoriz), given by the provider: the
  // key the family's own RPS was enciphered under.
  std::string ChaveAutoriz;

  // Raises vexa::Exception "Arquivo xml não carregado." for an empty text and "Arquivo xml
  // vazio." for a document without root element; always true otherwise.
  bool LerXml() override;
  // The base configuration, and the invoices of a whole document besides the base's:
  // the RPS "rps".
  void Configuracao() override;

  void LerXmlNfse(const TVexaXmlNode* ANode);
  void LerXmlRps(const TVexaXmlNode* ANode);
  // The family's own RPS ("rps" of TNFSeW_ISSMap): every field deciphered back into the
  // invoice field the writer took it from. Without the key nothing is read and an alert
  // names it; a field that does not decipher is left empty with an alert.
  void LerXmlRpsCifrado(const TVexaXmlNode* ARaiz);
  // Cancellation date ("DATACANCEL" and "HORACANCEL", both with digits), reason and
  // justification; any of them marks the NFS-e cancelled.
  void LerInformacoesCancelamento(const TVexaXmlNode* ANode);
};

}  // namespace vexa
