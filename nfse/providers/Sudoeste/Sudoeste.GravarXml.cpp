/*
 * Runs the base configuration first, then sets what differs, so the values here win.
 */
#include "Sudoeste.GravarXml.hpp"

#include "VexaNFSeXParametros.hpp"

namespace vexa {

void TNFSeW_Sudoeste202::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  GerarIDRps = true;
  // Without an owner there are no Params to ask, and the rate is divided.
  DivAliq100 = !(FPAOwner() && FPAOwner()->GetConfigGeral().Params().TemParametro("NaoDividir100"));
}

}  // namespace vexa
