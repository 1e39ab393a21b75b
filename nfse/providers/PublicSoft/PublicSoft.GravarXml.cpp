/*
 * Applies the base writer settings, then sets the Id occurrence to 1.
 */
#include "PublicSoft.GravarXml.hpp"

namespace vexa {

void TNFSeW_PublicSoft203::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  NrOcorrID = 1;
}

}  // namespace vexa
