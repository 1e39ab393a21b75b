/*
 * Overrides two inherited ABRASF version 2 writer settings once the base has set them.
 */
#include "DSF.GravarXml.hpp"

namespace vexa {

void TNFSeW_DSF200::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  GerarNSRps = false;
}

}  // namespace vexa
