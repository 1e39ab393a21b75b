/*
 * Runs the base ABRASF configuration, then sets ISS value and rate occurrences to 1.
 */
#include "SH3.GravarXml.hpp"

namespace vexa {

void TNFSeW_SH3200::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  NrOcorrValorIss = 1;
  NrOcorrAliquota = 1;
}

}  // namespace vexa
