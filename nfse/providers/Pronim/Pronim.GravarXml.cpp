/*
 * Adjusts the version 2 RPS writer in two stages: fixed settings at configuration, then
 * occurrences that depend on the invoice just before it is written.
 */
#include "Pronim.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa {

void TNFSeW_Pronim202::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  const TVexaNFSeXConfigParams* params = FPAOwner() ? &FPAOwner()->GetConfigGeral().Params() : nullptr;
  Opcoes().SuprimirDecimais = params == nullptr || !params->TemParametro("NaoSuprimirDecimais");
  // No namespace declaration on the RPS (the messages carry none).
  GerarNSRps = false;
}

bool TNFSeW_Pronim202::GerarXml() {
  if (NFSe != nullptr) {
    const bool retido = NFSe->Servico.Valores.IssRetido == stRetencao;
    // A retained ISS outside the Simples Nacional sets the rate to 1 and leaves
    // ResponsavelRetencao at its configured occurrence.
    if (NFSe->OptanteSimplesNacional == snSim || retido) NrOcorrAliquota = 1;
    if (!retido) NrOcorrRespRetencao = -1;
    if (NFSe->Tomador.Endereco.CodigoMunicipio != "9999999") NrOcorrCodigoPaisTomador = -1;
  }
  return TNFSeW_ABRASFv2::GerarXml();
}

}  // namespace vexa
