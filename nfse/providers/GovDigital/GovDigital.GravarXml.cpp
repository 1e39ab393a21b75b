/*
 * Settles the rate division after the base configuration, so the Params entry decides it.
 */
#include "GovDigital.GravarXml.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXInterface.hpp"

namespace vexa {

void TNFSeW_GovDigital200::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  DivAliq100 = !FPAOwner()->GetConfigGeral().Params().TemParametro("NaoDividir100");
}

}  // namespace vexa
