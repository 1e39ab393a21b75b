/*
 * Lays the family's settings over those the ABRASF version 2 base has just made.
 */
#include "Sintese.GravarXml.hpp"

namespace vexa {

void TNFSeW_Sintese204::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  TagTomador = "TomadorServico";
  NrOcorrCodigoPaisTomador = -1;
}

}  // namespace vexa
