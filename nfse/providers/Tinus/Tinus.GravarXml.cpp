/*
 * Sets the rate's form and the ValorIss switch in Configuracao, then adjusts the switches for a
 * Simples Nacional issuer before the base call that writes the RPS.
 */
#include "Tinus.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa {

void TNFSeW_Tinus::Configuracao() {
  TNFSeW_ABRASFv1::Configuracao();
  const TVexaNFSeXConfigParams* params = FPAOwner() ? &FPAOwner()->GetConfigGeral().Params() : nullptr;
  DivAliq100 = params == nullptr || !params->TemParametro("NaoDividir100");
  NrOcorrValorIss = 1;
}

bool TNFSeW_Tinus::GerarXml() {
  if (NFSe != nullptr && NFSe->OptanteSimplesNacional == snSim) {
    NrOcorrAliquota = 1;
    NrOcorrValorIss = -1;
  }
  return TNFSeW_ABRASFv1::GerarXml();
}

}  // namespace vexa
