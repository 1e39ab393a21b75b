// Reader of the Siappa family. A text holding "NFS_E_XML" is an issued invoice: the
// issuer's CNPJ of "cabecalho" and, when that is present, the record
// "Detalhes_NFS_e"/"Reg_NFS_E". Any other text is an RPS, which this layout gives no
// reading of: nothing is changed and the result is false. Elements by local name.
#pragma once

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TNFSeR_Siappa : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Raises vexa::Exception "Arquivo xml não carregado." for an empty text and "Arquivo
  // xml vazio." for a document without root.
  bool LerXml() override;

private:
  void LerXmlNfse(const TVexaXmlNode* ARaiz);
};

}  // namespace vexa
