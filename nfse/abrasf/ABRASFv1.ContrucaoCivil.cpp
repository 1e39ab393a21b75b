/*
 * Renames the construction-work group in both directions: the writer lets the base build it and
 * changes the finished node's name, the reader looks up that name and fills the invoice itself.
 */
#include "ABRASFv1.ContrucaoCivil.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {
constexpr const char* kContrucaoCivil = "ContrucaoCivil";
}  // namespace

std::unique_ptr<TVexaXmlNode> TNFSeW_ABRASFv1ContrucaoCivil::GerarConstrucaoCivil() {
  std::unique_ptr<TVexaXmlNode> n = TNFSeW_ABRASFv1::GerarConstrucaoCivil();
  if (!n) return n;
  // The base's group under the schema's name, with the writer's prefix.
  const std::string nome = n->Name();
  // Only the local part is replaced: "p:ConstrucaoCivil" has 17 characters, 15 of them local, so
  // the first 2, "p:", are kept.
  n->SetName(nome.substr(0, nome.size() - n->LocalName().size()) + kContrucaoCivil);
  return n;
}

void TNFSeR_ABRASFv1ContrucaoCivil::LerConstrucaoCivil(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, kContrucaoCivil);
  if (!n) return;
  NFSe->ConstrucaoCivil.CodigoObra = LerStr(n, "CodigoObra");
  NFSe->ConstrucaoCivil.Art = LerStr(n, "Art");
}

}  // namespace vexa
