#include "Thema.GravarXml.hpp"

#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

void TNFSeW_Thema::Configuracao() {
  TNFSeW_ABRASFv1::Configuracao();
  DivAliq100 = !(FPAOwner() && FPAOwner()->GetConfigGeral().Params().TemParametro("NaoDividir100"));
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Thema::GerarConstrucaoCivil() {
  std::unique_ptr<TVexaXmlNode> n = TNFSeW_ABRASFv1::GerarConstrucaoCivil();
  if (!n) return n;
  // The base's group under the vendor's name, with the writer's prefix.
  const std::string nome = n->Name();
  n->SetName(nome.substr(0, nome.size() - n->LocalName().size()) + "ContrucaoCivil");
  return n;
}

}  // namespace vexa
