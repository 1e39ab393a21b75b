/*
 * The base configuration runs first so that the three settings made here win over its defaults.
 */
#include "Link3.GravarXml.hpp"

namespace vexa {

void TNFSeW_Link3200::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  NrOcorrValorIss = 1;
  NrOcorrAliquota = 1;
  GerarIDDeclaracao = false;
}

}  // namespace vexa
