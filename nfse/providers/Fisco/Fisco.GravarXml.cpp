/*
 * Keeps the ABRASF version 2 writer settings but gives rates two decimals.
 */
#include "Fisco.GravarXml.hpp"

namespace vexa {

void TNFSeW_Fisco203::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
}

}  // namespace vexa
