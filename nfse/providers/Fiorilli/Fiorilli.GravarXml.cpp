/*
 * Applies the family's own writer settings over the ABRASF version 2 defaults.
 */
#include "Fiorilli.GravarXml.hpp"

namespace vexa {

void TNFSeW_Fiorilli200::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoCompetencia = tcDat;
  NrOcorrCodigoPaisTomador = 0;
}

}  // namespace vexa
