#include "IPM.Provider.hpp"

#include <array>

#include "VexaDFe.Conversao.hpp"

namespace vexa::ipm {

std::string SimNaoToStr(TnfseSimNao t) { return EnumeradoToStr(t, {"1", "0"}, {snSim, snNao}); }
TnfseSimNao StrToSimNao(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"0", "1", "N", "S"}, {snNao, snSim, snNao, snSim});
}

std::string SimNaoOpcToStr(TnfseSimNaoOpc t) { return EnumeradoToStr(t, {"1", "0", ""}, {snoSim, snoNao, snoNenhum}); }
TnfseSimNaoOpc StrToSimNaoOpc(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"0", "1", "", "N", "S"}, {snoNao, snoSim, snoNenhum, snoNao, snoSim});
}

namespace {
constexpr std::array<std::string_view, 8> kCondicaoCodigos = {"1", "2", "3", "4", "5", "6", "7", "8"};
constexpr std::array<TnfseCondicaoPagamento, 8> kCondicaoValores = {
    cpAVista, cpAPrazo, cpDeposito, cpNaApresentacao, cpCartaoDebito, cpCartaoCredito, cpCheque, cpPIX};
}  // namespace

std::string CondicaoPagToStr(TnfseCondicaoPagamento t) {
  return EnumeradoToStr<TnfseCondicaoPagamento>(t, kCondicaoCodigos, kCondicaoValores);
}
TnfseCondicaoPagamento StrToCondicaoPag(bool& ok, std::string_view s) {
  return StrToEnumerado<TnfseCondicaoPagamento>(ok, s, kCondicaoCodigos, kCondicaoValores);
}

}  // namespace vexa::ipm
