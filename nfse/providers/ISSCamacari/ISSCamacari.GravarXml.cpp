/*
 * Adjusts one setting of the ABRASF version 2 writer after its defaults.
 */
#include "ISSCamacari.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"

namespace vexa {

void TNFSeW_ISSCamacari201::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoItemListaServico = filsNaoSeAplica;
}

}  // namespace vexa
