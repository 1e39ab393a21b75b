#include "Actcon.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

// The standard operations, each body element declaring "nfse" with the catalogue's
// NameSpace; the action the catalogue's SoapAction (not required) + the operation; the
// messages in the catalogue's XMLNameSpace (required: it is not guessed).
TFamiliaABRASF MontarFamiliaActcon(const char* AVersao, const char* ASchema) {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  f.Operacoes = OperacoesPadraoABRASFv2("nfse:", "");
  f.AcaoBase = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoSoapAction).Obrigatorio(false);
  f.Namespaces = {{"nfse", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  f.NamespacesNoElemento = true;
  f.Limpeza = {{lpCorpoSoap}, {lpParseText}, {lpRemoverDeclaracaoXML}, {lpInserirDeclaracaoXML}};

  TConfigFamiliaABRASF& c = f.Config;
  c.ModoEnvio = meLoteAssincrono;
  c.Assinar = {&TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe, &TConfigAssinar::RpsGerarNFSe,
               &TConfigAssinar::RpsSubstituirNFSe, &TConfigAssinar::SubstituirNFSe};
  c.VersaoDados = AVersao;
  c.VersaoAtrib = "1.00";
  c.NameSpace = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoXMLNameSpace);
  c.Schema = ASchema;
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderActcon201> RegActcon201(proActcon, {ve201});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderActcon202> RegActcon202(proActcon, {ve202});

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderActcon201::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaActcon("2.01", "nfse_v201.xsd");
  return f;
}

const TFamiliaABRASF& TVexaNFSeProviderActcon202::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaActcon("2.02", "nfse_v202.xsd");
  return f;
}

}  // namespace vexa
