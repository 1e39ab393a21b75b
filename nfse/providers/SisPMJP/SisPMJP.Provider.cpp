/*
 * Starts from the default ABRASF version 2 description and replaces the answer cleaning, the
 * signed documents and the data version; the default operations stay. The result is built once and
 * shared.
 */
#include "SisPMJP.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaSisPMJP() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  f.Limpeza = {{lpCorpoSoap}, {lpParseText}, {lpRemoverPrefixosDesnecessarios}};
  f.Config.Assinar = {&TConfigAssinar::LoteRps};
  f.Config.VersaoDados = "2.02";
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSisPMJP202> RegSisPMJP(proSisPMJP, {ve202});

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderSisPMJP202::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaSisPMJP();
  return f;
}

}  // namespace vexa
