/*
 * Sets the formats and the identifier's place after the base's defaults, which would otherwise
 * win.
 */
#include "Sistemas4R.GravarXml.hpp"

namespace vexa {

void TNFSeW_Sistemas4R200::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoEmissao = tcDatHor;
  FormatoCompetencia = tcDatHor;
  GerarIDDeclaracao = false;
  GerarIDRps = true;
}

}  // namespace vexa
