/*
 * Takes the ABRASFv2 settings first, then overrides six occurrence counts, so the order matters.
 */
#include "ISSVitoria.GravarXml.hpp"

namespace vexa {

void TNFSeW_ISSVitoria200::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  for (int* n : {&NrOcorrValorPis, &NrOcorrValorCofins, &NrOcorrValorInss, &NrOcorrValorIr, &NrOcorrValorCsll,
                 &NrOcorrValorIss})
    *n = 1;
}

}  // namespace vexa
