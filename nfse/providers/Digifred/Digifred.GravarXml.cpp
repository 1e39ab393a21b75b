/*
 * Applies the Digifred settings after those of the ABRASF version 2 writer.
 */
#include "Digifred.GravarXml.hpp"

namespace vexa {

void TNFSeW_Digifred200::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  NrOcorrCodigoPaisServico = -1;
  FormatoEmissao = tcDatHor;
  FormatoCompetencia = tcDatHor;
}

}  // namespace vexa
