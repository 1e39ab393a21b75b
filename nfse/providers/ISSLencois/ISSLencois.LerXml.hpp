// Reader of the ISSLencois family. A text holding "PASNF" is an RPS in the writer's
// layout; any other is an NFS-e as the service returns it ("Nota" with "Situacao",
// "Prestador", "PAS", "Tomador", amounts, "Cancelamento" and "Informacoes"). Elements
// are found by local name, whatever namespace the document declares. A missing
// "Prestador", "Cancelamento" or taker address leaves those fields as they are.
#pragma once

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TNFSeR_ISSLencois : public TNFSeRClass {
public:
  using TNFSeRClass::TNFSeRClass;

  // Reads Arquivo into NFSe; true. Raises vexa::Exception "Arquivo xml não carregado."
  // for an empty text and "Arquivo xml vazio." for a document without root.
  bool LerXml() override;

private:
  void LerXmlNfse(const TVexaXmlNode* ANode);
  void LerXmlRps(const TVexaXmlNode* ANode);
  void LerPrestador(const TVexaXmlNode* ANode);
  void LerTomadorNfse(const TVexaXmlNode* ANode);
};

}  // namespace vexa
