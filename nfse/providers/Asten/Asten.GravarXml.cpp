/*
 * Runs the base writer's configuration first, then sets NrOcorrToken over it.
 */
#include "Asten.GravarXml.hpp"

namespace vexa {

void TNFSeW_Asten202::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  NrOcorrToken = 1;
}

}  // namespace vexa
