/*
 * Overrides occurrence and Id settings of the ABRASF version 2 writer after the base has run.
 */
#include "DataSmart.GravarXml.hpp"

namespace vexa {

void TNFSeW_DataSmart202::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  NrOcorrOutrasInformacoes = 0;
  NrOcorrCodTribMun_1 = -1;
  GerarIDDeclaracao = false;
  GerarIDRps = true;
}

}  // namespace vexa
