/*
 * Without an owner the rate is still divided, since "NaoDividir100" is looked for in the owner's
 * Params.
 */
#include "MetropolisWeb.GravarXml.hpp"

#include "VexaNFSeXParametros.hpp"

namespace vexa {

void TNFSeW_MetropolisWeb::Configuracao() {
  TNFSeW_ABRASFv1::Configuracao();
  DivAliq100 = !(FPAOwner() && FPAOwner()->GetConfigGeral().Params().TemParametro("NaoDividir100"));
}

}  // namespace vexa
