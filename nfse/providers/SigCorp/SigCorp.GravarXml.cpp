/*
 * Adjusts the ABRASF version 2 writer for SigCorp, running the base settings first so that the
 * values here prevail.
 */
#include "SigCorp.GravarXml.hpp"

namespace vexa {

void TNFSeW_SigCorp203::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  for (int* n : {&NrOcorrValorPis, &NrOcorrValorCofins, &NrOcorrValorInss, &NrOcorrValorIr, &NrOcorrValorCsll,
                 &NrOcorrValorIss, &NrOcorrDescIncond, &NrOcorrDescCond})
    *n = 1;
}

void TNFSeW_SigCorp204::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  // Occurrence 1 always writes a row, 0 only when filled, -1 never.
  NrOcorrInformacoesComplemetares = 0;
  NrOcorrCepTomador = 1;
  NrOcorrAliquota = 1;
  NrOcorrCodigoPaisTomador = -1;
  TagTomador = "TomadorServico";
}

}  // namespace vexa
