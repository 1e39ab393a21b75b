/*
 * Applies the Desenvolve settings over those of the ABRASF version 2 writer.
 */
#include "Desenvolve.GravarXml.hpp"

namespace vexa {

void TNFSeW_Desenvolve203::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  NrOcorrAliquota = 1;
  NrOcorrCodigoCNAE = 1;
}

}  // namespace vexa
