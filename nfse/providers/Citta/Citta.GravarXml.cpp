/*
 * Switches the RPS Id on after the base configuration, which could otherwise reset it.
 */
#include "Citta.GravarXml.hpp"

namespace vexa {

void TNFSeW_Citta203::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  GerarIDRps = true;
}

}  // namespace vexa
