/*
 * Runs the ABRASF version 2 defaults first, because the settings after that call replace values it
 * sets.
 */
#include "ISSe.GravarXml.hpp"

namespace vexa {

void TNFSeW_ISSe201::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  for (int* n : {&NrOcorrValorPis, &NrOcorrValorCofins, &NrOcorrValorInss, &NrOcorrValorIr, &NrOcorrValorCsll,
                 &NrOcorrValorIss, &NrOcorrAliquota})
    *n = 1;
  FormatoItemListaServico = filsSemFormatacao;
}

}  // namespace vexa
