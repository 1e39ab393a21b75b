/*
 * Sets SiapSistemas formats, occurrences and taker tag over the ABRASF version 2 settings, which
 * must load first.
 */
#include "SiapSistemas.GravarXml.hpp"

namespace vexa {

void TNFSeW_SiapSistemas203::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  FormatoEmissao = tcDat;
  FormatoCompetencia = tcDat;
  NrOcorrCodigoPaisServico = -1;
  NrOcorrID = 1;
  NrOcorrRegimeEspecialTributacao = -1;
  TagTomador = "TomadorServico";
}

}  // namespace vexa
