/*
 * Overrides the base configuration's choices once it has run.
 */
#include "TcheInfo.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"

namespace vexa {

void TNFSeW_TcheInfo204::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  // 0 writes the group when it is filled; the -1 below leaves the element out even then.
  NrOcorrInformacoesComplemetares = 0;
  NrOcorrCodigoPaisServico = -1;
  NrOcorrCodigoPaisTomador = -1;
  TagTomador = "TomadorServico";
}

}  // namespace vexa
