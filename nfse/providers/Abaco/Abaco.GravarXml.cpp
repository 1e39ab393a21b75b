/*
 * Adjusts the inherited ABRASF writers by overwriting settings after the base configuration has
 * run, so the order of calls matters.
 */
#include "Abaco.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TNFSeW_Abaco::Configuracao() {
  TNFSeW_ABRASFv1::Configuracao();
  // Without an owner there are no Params to ask, and the null pointer leaves the division by 100
  // switched on.
  const TVexaNFSeXConfigParams* params = FPAOwner() ? &FPAOwner()->GetConfigGeral().Params() : nullptr;
  FormatoItemListaServico = filsSemFormatacaoSemZeroEsquerda;
  DivAliq100 = params == nullptr || !params->TemParametro("NaoDividir100");
  NrOcorrCodigoPaisTomador = -1;
}

void TNFSeW_Abaco::DefinirIDRps() {
  if (NFSe) NFSe->InfID.ID = OnlyNumber(NFSe->IdentificacaoRps.Numero) + NFSe->IdentificacaoRps.Serie;
}

void TNFSeW_Abaco204::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  NrOcorrCodigoPaisTomador = -1;
  TagTomador = "TomadorServico";
}

}  // namespace vexa
