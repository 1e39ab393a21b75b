#include "Agili.Provider.hpp"

#include "VexaDFe.Conversao.hpp"

namespace vexa::agili {

std::string SimNaoToStr(TnfseSimNao t) { return EnumeradoToStr(t, {"0", "1"}, {snNao, snSim}); }
TnfseSimNao StrToSimNao(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, {"0", "1"}, {snNao, snSim}); }

std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) {
  return EnumeradoToStr(
      t, {"", "-2", "-4", "-5", "-6"},
      {retNenhum, retEstimativa, retCooperativa, retMicroempresarioIndividual, retMicroempresarioEmpresaPP});
}
TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s) {
  return StrToEnumerado(
      ok, s, {"-1", "-2", "-4", "-5", "-6"},
      {retNenhum, retEstimativa, retCooperativa, retMicroempresarioIndividual, retMicroempresarioEmpresaPP});
}
std::string RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) {
  return EnumeradoToStr(t,
                        {"2 - Estimativa", "4 - Cooperativa", "5 - Microempresário Individual (MEI)",
                         "6 - Microempresário e Empresa de Pequeno Porte (ME EPP)"},
                        {retEstimativa, retCooperativa, retMicroempresarioIndividual, retMicroempresarioEmpresaPP});
}

std::string ResponsavelRetencaoToStr(TnfseResponsavelRetencao t) {
  return EnumeradoToStr(t, {"-1", "-2", "-3"}, {rtTomador, rtIntermediario, rtPrestador});
}
TnfseResponsavelRetencao StrToResponsavelRetencao(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"-1", "-2", "-3"}, {rtTomador, rtIntermediario, rtPrestador});
}

std::string ExigibilidadeISSToStr(TnfseExigibilidadeISS t) {
  return EnumeradoToStr(t, {"-1", "-2", "-3", "-4", "-5", "-6", "-7", "-8"},
                        {exiExigivel, exiNaoIncidencia, exiIsencao, exiExportacao, exiImunidade,
                         exiSuspensaDecisaoJudicial, exiSuspensaProcessoAdministrativo, exiISSFixo});
}
TnfseExigibilidadeISS StrToExigibilidadeISS(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"-1", "-2", "-3", "-4", "-5", "-6", "-7"},
                        {exiExigivel, exiNaoIncidencia, exiIsencao, exiExportacao, exiImunidade,
                         exiSuspensaDecisaoJudicial, exiSuspensaProcessoAdministrativo});
}

std::string TipoRPSToStr(TTipoRPS t) { return EnumeradoToStr(t, {"-2", "-4", "-5"}, {trRPS, trNFConjugada, trCupom}); }
TTipoRPS StrToTipoRPS(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"-2", "-4", "-5"}, {trRPS, trNFConjugada, trCupom});
}

}  // namespace vexa::agili
