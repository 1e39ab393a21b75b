/*
 * Sets the rate's division by 100 after the base's settings; a writer without an owner divides.
 */
#include "Thema.GravarXml.hpp"

#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa {

void TNFSeW_Thema::Configuracao() {
  TNFSeW_ABRASFv1ContrucaoCivil::Configuracao();
  DivAliq100 = !(FPAOwner() && FPAOwner()->GetConfigGeral().Params().TemParametro("NaoDividir100"));
}

}  // namespace vexa
