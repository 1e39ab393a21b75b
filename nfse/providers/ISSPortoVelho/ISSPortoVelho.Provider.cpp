/*
 * Builds the family's settings from the ABRASF version 2 defaults and registers the provider under
 * proISSPortoVelho during static initialisation. The three regime conversions share parallel
 * arrays that pair code, value and description by position, so writing, reading and describing a
 * regime draw on the same order.
 */
#include "ISSPortoVelho.Provider.hpp"

#include <array>
#include <span>

#include "VexaDFe.Conversao.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaISSPortoVelho() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  // Assignment replaces the cleaning steps that came with the defaults; it does not add to them.
  f.Limpeza = {{lpCorpoSoap}, {lpParseText}, {lpRemoverDeclaracaoXML}};

  TConfigFamiliaABRASF& c = f.Config;
  // Pointers to members of TConfigAssinar pick the messages to sign, again replacing the default
  // selection.
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSPortoVelho200> RegISSPortoVelho(proISSPortoVelho);

// Codes, values and descriptions of the family's regime table, in one order.
constexpr std::array<std::string_view, 9> kCodigosRegime = {"", "1", "2", "3", "4", "6", "7", "8", "9"};
// Position decides the pairing with the codes and the descriptions. As there is no code 5, index 5
// already holds code 6 (retMicroempresarioEmpresaPP), so a new entry must go into all three arrays
// at the same index.
constexpr std::array<TnfseRegimeEspecialTributacao, 9> kValoresRegime = {
    retNenhum,      retMovimentoMensal,          retEstimativa,
    retSociedadeProfissionais, retCooperativa, retMicroempresarioEmpresaPP,
    retMicroempresarioIndividual, retISSQNAutonomos, retISSQNSociedade};
constexpr std::array<std::string_view, 9> kDescricoesRegime = {
    "",
    "1 - Movimento Mensal",
    "2 - Estimativa",
    "3 - Sociedade de profissionais",
    "4 - Cooperativa",
    "6 - Microempresário e Empresa de Pequeno Porte (ME EPP)",
    "7 - Microempresário Individual (MEI)",
    "8 - ISSQN Profissionais Autônomos",
    "9 - ISSQN de Sociedade de Profissionais PJ"};
constexpr std::span<const TnfseRegimeEspecialTributacao> kValores(kValoresRegime);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderISSPortoVelho200::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaISSPortoVelho();
  return f;
}

std::string TVexaNFSeProviderISSPortoVelho200::RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) {
  return EnumeradoToStr(t, std::span<const std::string_view>(kCodigosRegime), kValores);
}

// Reading searches the codes and takes the value at the same index: "7" is found at index 6 and
// gives retMicroempresarioIndividual.
TnfseRegimeEspecialTributacao TVexaNFSeProviderISSPortoVelho200::StrToRegimeEspecialTributacao(bool& ok,
                                                                                              std::string_view s) {
  return StrToEnumerado(ok, s, std::span<const std::string_view>(kCodigosRegime), kValores);
}

std::string TVexaNFSeProviderISSPortoVelho200::RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) {
  return EnumeradoToStr(t, std::span<const std::string_view>(kDescricoesRegime), kValores);
}

}  // namespace vexa
