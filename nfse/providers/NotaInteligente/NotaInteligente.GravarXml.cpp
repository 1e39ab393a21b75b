/*
 * Sets the taker's tag after the ABRASF version 2 defaults are in place.
 */
#include "NotaInteligente.GravarXml.hpp"

namespace vexa {

void TNFSeW_NotaInteligente200::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  TagTomador = "TomadorServico";
}

}  // namespace vexa
