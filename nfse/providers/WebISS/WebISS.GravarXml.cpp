/*
 * Adjusts the ABRASF writers to WebISS by changing settings after the base configuration has run.
 */
#include "WebISS.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa {

void TNFSeW_WebISS::Configuracao() {
  TNFSeW_ABRASFv1::Configuracao();
  const TVexaNFSeXConfigParams* params = FPAOwner() ? &FPAOwner()->GetConfigGeral().Params() : nullptr;
  // With no owner there are no Params, and the rate is divided: 2 becomes 0.0200.
  DivAliq100 = params == nullptr || !params->TemParametro("NaoDividir100");
  FormatoItemListaServico = filsSemFormatacao;
  NrOcorrAliquota = 1;
}

void TNFSeW_WebISS202::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoItemListaServico = filsSemFormatacao;
}

bool TNFSeW_WebISS202::GerarXml() {
  if (NFSe != nullptr && NFSe->OptanteSimplesNacional == snSim) NrOcorrAliquota = 1;
  return TNFSeW_ABRASFv2::GerarXml();
}

}  // namespace vexa
