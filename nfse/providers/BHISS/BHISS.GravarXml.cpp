/*
 * Sets DivAliq100 after the base configuration: true, even without an owner, unless NaoDividir100
 * is present.
 */
#include "BHISS.GravarXml.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXInterface.hpp"

namespace vexa {

void TNFSeW_BHISS::Configuracao() {
  TNFSeW_ABRASFv1::Configuracao();
  DivAliq100 = !(FPAOwner() && FPAOwner()->GetConfigGeral().Params().TemParametro("NaoDividir100"));
}

}  // namespace vexa
