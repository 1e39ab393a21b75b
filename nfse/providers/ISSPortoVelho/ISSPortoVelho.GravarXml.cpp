/*
 * Layers one occurrence setting over the ABRASF version 2 writer's configuration, once the base
 * has set its own.
 */
#include "ISSPortoVelho.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"

namespace vexa {

void TNFSeW_ISSPortoVelho200::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  NrOcorrRegimeEspecialTributacao = 1;
}

}  // namespace vexa
