/*
 * Describes the Digifred family as the standard ABRASF version 2 one with its own prefix, answer
 * clean-up and signatures, and registers the provider under proDigifred at start-up.
 */
#include "Digifred.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaDigifred() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  f.Operacoes = OperacoesPadraoABRASFv2("ns2:", "/");
  // The prefix has to be the one given to OperacoesPadraoABRASFv2 above, or the operation elements
  // would use an undeclared prefix.
  f.Namespaces = {{"ns2", TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF)}};
  f.Limpeza = {{lpCorpoSoap}, {lpParseTextAnsi}, {lpRemoverDeclaracaoXML}};

  TConfigFamiliaABRASF& c = f.Config;
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderDigifred200> RegDigifred(proDigifred);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderDigifred200::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaDigifred();
  return f;
}

}  // namespace vexa
