/*
 * Copies the work code and Art from an NFS-e's construction group, leaving both untouched when it
 * is absent.
 */
#include "Thema.LerXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXXmlFilhos.hpp"

namespace vexa {

void TNFSeR_Thema::LerConstrucaoCivil(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "ContrucaoCivil");
  if (!n) return;
  NFSe->ConstrucaoCivil.CodigoObra = LerStr(n, "CodigoObra");
  NFSe->ConstrucaoCivil.Art = LerStr(n, "Art");
}

}  // namespace vexa
