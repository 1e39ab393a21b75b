/*
 * Converts the special tax regime to its code, back from a code, and to its description by handing
 * parallel tables to the shared enumeration helpers, so the functions hold no state of their own.
 */
#include "PadraoNacional.Comum.hpp"

#include <array>

#include "VexaDFe.Conversao.hpp"

namespace vexa {

namespace {

// Row i: the value, its code and its description.
constexpr std::array<TnfseRegimeEspecialTributacao, 7> kRegimes{
    retNenhum,
    retCooperativa,
    retEstimativa,
    retMicroempresaMunicipal,
    retNotarioRegistrador,
    retISSQNAutonomos,
    retSociedadeProfissionais,
};
// Paired with kRegimes by position: retISSQNAutonomos is at index 5, so its code is "5". A new
// regime needs a row at the same index in all three tables.
constexpr std::array<std::string_view, 7> kCodigos{"0", "1", "2", "3", "4", "5", "6"};
constexpr std::array<std::string_view, 7> kDescricoes{
    "0 - Nenhum",
    "1 - Cooperativa",
    "2 - Estimativa",
    "3 - Microempresa Municipal",
    "4 - Notário ou Registrador",
    "5 - Profissional Autônomo",
    "6 - Sociedade de Profissionais",
};

}  // namespace

std::string RegimeEspecialTributacaoPadraoNacionalToStr(TnfseRegimeEspecialTributacao t) {
  return EnumeradoToStr<TnfseRegimeEspecialTributacao>(t, kCodigos, kRegimes);
}

TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacaoPadraoNacional(bool& ok, std::string_view s) {
  return StrToEnumerado<TnfseRegimeEspecialTributacao>(ok, s, kCodigos, kRegimes);
}

std::string RegimeEspecialTributacaoPadraoNacionalDescricao(TnfseRegimeEspecialTributacao t) {
  return EnumeradoToStr<TnfseRegimeEspecialTributacao>(t, kDescricoes, kRegimes);
}

}  // namespace vexa
