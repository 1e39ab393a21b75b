// Writers of the SmarAPD family's ABRASF layouts.
#include "SmarAPD.GravarXml.hpp"

namespace vexa {

// Occurrence counts: 1 writes an element even when empty, 0 only when filled, -1 leaves it out.
void TNFSeW_SmarAPD203::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  NrOcorrAliquota = 1;
  NrOcorrValTotTrib = 0;
  NrOcorrCodigoPaisServico = -1;
}

// Unlike the 2.03 writer, this one leaves the rate's occurrence as the base set it.
void TNFSeW_SmarAPD204::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  NrOcorrValTotTrib = 0;
  NrOcorrCodigoPaisServico = -1;
  NrOcorrCodigoPaisTomador = -1;
  NrOcorrInformacoesComplemetares = 0;
  TagTomador = "TomadorServico";
}

}  // namespace vexa
