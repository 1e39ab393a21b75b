/*
 * Adjusts the version 2 RPS writer to this layout by overriding its settings once the base has
 * applied its own.
 */
#include "ISSJoinville.GravarXml.hpp"

namespace vexa {

void TNFSeW_ISSJoinville204::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoItemListaServico = filsComFormatacaoSemZeroEsquerda;
  FormatoAliq = tcDe2;
  NrOcorrCodigoPaisServico = -1;
  NrOcorrCodigoPaisTomador = -1;
  TagTomador = "TomadorServico";
  GerarIDRps = true;
}

}  // namespace vexa
