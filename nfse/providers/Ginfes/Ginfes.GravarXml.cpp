/*
 * Adjusts the ABRASF version 1 writer to Ginfes: Configuracao sets what holds for every invoice,
 * while GerarXml sets the rate's occurrence from the invoice at hand.
 */
#include "Ginfes.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa {

void TNFSeW_Ginfes::Configuracao() {
  TNFSeW_ABRASFv1::Configuracao();
  for (int* n :
       {&NrOcorrValorPis, &NrOcorrValorCofins, &NrOcorrValorInss, &NrOcorrValorIr, &NrOcorrValorCsll, &NrOcorrValorIss})
    *n = 1;
  DivAliq100 = !(FPAOwner() && FPAOwner()->GetConfigGeral().Params().TemParametro("NaoDividir100"));
  PrefixoPadrao = "ns4";
  GerarTagTomadorMesmoVazia = true;
}

bool TNFSeW_Ginfes::GerarXml() {
  // Recomputed on each call, so a reused writer never keeps the previous invoice's switch; a null
  // NFSe gives 0.
  NrOcorrAliquota = NFSe != nullptr && NFSe->OptanteSimplesNacional == snSim ? 1 : 0;
  return TNFSeW_ABRASFv1::GerarXml();
}

}  // namespace vexa
