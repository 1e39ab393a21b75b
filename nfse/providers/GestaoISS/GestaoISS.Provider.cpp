/*
 * Describes the GestaoISS family as the standard ABRASF v2 table with some entries replaced, and
 * registers its provider.
 */
#include "GestaoISS.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaGestaoISS() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  // Replaces the default clean-up list whole, with the SOAP body step placed first.
  f.Limpeza = {{lpCorpoSoap},
               {lpParseTextAnsi},
               {lpRemoverDeclaracaoXML},
               {lpRemoverIdentacao},
               {lpRemoverCaracteresDesnecessarios}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.02";
  c.Assinar = {&TConfigAssinar::Rps,          &TConfigAssinar::LoteRps,           &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe, &TConfigAssinar::SubstituirNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderGestaoISS202> RegGestaoISS(proGestaoISS);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderGestaoISS202::Familia() const {
  // Built on the first call and then shared, so the returned reference outlives the provider.
  static const TFamiliaABRASF f = MontarFamiliaGestaoISS();
  return f;
}

}  // namespace vexa
