/*
 * Overrides one occurrence count after the base configuration, which could otherwise overwrite it.
 */
#include "ABase.GravarXml.hpp"

namespace vexa {

void TNFSeW_ABase201::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  NrOcorrOutrasInformacoes = 0;
}

}  // namespace vexa
