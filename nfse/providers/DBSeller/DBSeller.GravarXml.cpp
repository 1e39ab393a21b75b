/*
 * Sets the fields of the DBSeller version 2.04 writer on top of the ABRASF version 2 settings;
 * version 1 needs no code here.
 */
#include "DBSeller.GravarXml.hpp"

namespace vexa {

void TNFSeW_DBSeller204::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  TagTomador = "TomadorServico";
  NrOcorrCodigoPaisTomador = -1;
  NrOcorrCodigoPaisServico = -1;
  // The list holds addresses of the writer's own counters, so the loop changes the members
  // themselves.
  for (int* o : {&NrOcorrValorDeducoes, &NrOcorrValorIss, &NrOcorrAliquota, &NrOcorrDescIncond, &NrOcorrDescCond,
                 &NrOcorrOutrasRet, &NrOcorrValTotTrib, &NrOcorrValorPis, &NrOcorrValorCofins, &NrOcorrValorInss,
                 &NrOcorrValorIr, &NrOcorrValorCsll})
    *o = 1;
}

}  // namespace vexa
