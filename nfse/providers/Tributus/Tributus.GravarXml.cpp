/*
 * Overrides settings of the ABRASF version 2 writer; the base Configuracao runs first so these
 * values win.
 */
#include "Tributus.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"

namespace vexa {

void TNFSeW_Tributus204::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  NrOcorrCodigoPaisTomador = -1;
  TagTomador = "TomadorServico";
  GerarIDRps = true;
}

}  // namespace vexa
