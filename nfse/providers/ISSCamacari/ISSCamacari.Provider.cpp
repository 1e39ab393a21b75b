/*
 * Derives the family's ABRASF description from the version 2 defaults and registers the provider
 * under proISSCamacari during static initialization.
 */
#include "ISSCamacari.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaISSCamacari() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  f.Limpeza = {{lpCorpoSoap}, {lpParseText}, {lpRemoverCDATA}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.01";
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSCamacari201> RegISSCamacari(proISSCamacari);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderISSCamacari201::Familia() const {
  // Built on the first call and then shared by every instance, so it must not depend on instance
  // state.
  static const TFamiliaABRASF f = MontarFamiliaISSCamacari();
  return f;
}

}  // namespace vexa
