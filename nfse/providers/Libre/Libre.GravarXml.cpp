/*
 * Overrides three writer settings after the base configuration, which could otherwise replace
 * them.
 */
#include "Libre.GravarXml.hpp"

namespace vexa {

void TNFSeW_Libre204::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  TagTomador = "TomadorServico";
  FormatoAliq = tcDe2;
  NrOcorrCodigoPaisTomador = -1;
}

}  // namespace vexa
