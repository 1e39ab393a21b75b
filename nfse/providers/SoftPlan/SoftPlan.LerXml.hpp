// Reader of the SoftPlan family. A text holding "xmlNfpse" is an NFS-e as the service
// returns it (number, verification code, cancellation, provider and taker, values,
// items, environment); any other text is an RPS as TNFSeW_SoftPlan writes it, read back
// into the fields it was written from. The provider's line-break text (";") becomes
// CR LF in the additional data and the item descriptions. An item that names its CNAE
// activity gets the description "(<code> - <activity>)" + line break + the service's.
#pragma once

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TNFSeR_SoftPlan : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // The base's, and the substitution RPS ("xmlProcessamentoNfpseSubstituta") as an
  // invoice of a document.
  void Configuracao() override;
  // Reads Arquivo into NFSe; true. Raises vexa::Exception "Arquivo xml não carregado."
  // for an empty text and "Arquivo xml vazio." for a document without root.
  bool LerXml() override;

private:
  void LerXmlNfse(const TVexaXmlNode* ANode);
  void LerXmlRps(const TVexaXmlNode* ANode);
  // With an "itensServico" child the item list is replaced by its items; without, it is
  // left as it was.
  void LerItensServico(const TVexaXmlNode* ANode);
};

}  // namespace vexa
