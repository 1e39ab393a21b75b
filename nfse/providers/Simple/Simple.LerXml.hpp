// Reader of the Simple family: a text holding "Nota" is a note ("Nota" document, as the
// writer gives it and the service returns it), read field by field; any other text is
// an RPS and sets nothing. The provider's line-break text (";") becomes CR LF in the
// other information and in the item descriptions. An item whose unit value is zero gets
// quantity 1.
#pragma once

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TNFSeR_Simple : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe; true. Raises vexa::Exception "Arquivo xml não carregado."
  // for an empty text and "Arquivo xml vazio." for a document without root.
  bool LerXml() override;

private:
  void LerXmlNfse(const TVexaXmlNode* ANode);
  void LerTomador(const TVexaXmlNode* ANode);
  void LerTItens(const TVexaXmlNode* ANode);
};

}  // namespace vexa
