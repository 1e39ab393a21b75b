/*
 * Registers one provider class per layout version and gives both the same family description, so a
 * change to it reaches 2.00 and 2.01 alike.
 */
#include "GovDigital.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

// One description for both layouts (the versions stay the base's "2.00").
const TFamiliaABRASF& FamiliaGovDigital() {
  static const TFamiliaABRASF f = [] {
    TFamiliaABRASF r = FamiliaPadraoABRASFv2();
    // Assigned, not appended: this list replaces the cleanup steps of the base description, so a
    // step wanted here has to be named here.
    r.Limpeza = {{lpCorpoSoap},
                 {lpParseTextAnsi},
                 {lpRemoverCaracteresDesnecessarios},
                 {lpRemoverPrefixosDesnecessarios},
                 {lpRemoverDeclaracaoXML}};
    r.Config.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
                        &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe};
    return r;
  }();
  return f;
}

// Each registration lists a single version, which keeps the two classes from competing for a
// layout.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderGovDigital200> RegGovDigital200(proGovDigital, {ve200});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderGovDigital201> RegGovDigital201(proGovDigital, {ve201});

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderGovDigital200::Familia() const { return FamiliaGovDigital(); }

const TFamiliaABRASF& TVexaNFSeProviderGovDigital201::Familia() const { return FamiliaGovDigital(); }

}  // namespace vexa
