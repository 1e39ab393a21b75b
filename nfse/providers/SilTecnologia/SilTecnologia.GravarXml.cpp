/*
 * Sets three switches over the ABRASF version 2 defaults, after the base's own configuration.
 */
#include "SilTecnologia.GravarXml.hpp"

namespace vexa {

void TNFSeW_SilTecnologia203::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  NrOcorrInformacoesComplemetares = 0;
  NrOcorrAliquota = 1;
  NrOcorrCodigoPaisServico = -1;
}

}  // namespace vexa
