// The writer of the EL family's ABRASF 2.04 layout.
#include "EL.GravarXml.hpp"

namespace vexa {

void TNFSeW_EL204::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  NrOcorrInformacoesComplemetares = 0;
  NrOcorrCepTomador = 1;
  NrOcorrCodigoPaisTomador = -1;
  TagTomador = "TomadorServico";
}

}  // namespace vexa
