/*
 * Derives the ADPM family from the standard ABRASF version 2 record, changing only the answer
 * clean-up, version, authorisation and signing. The record is built on the first Familia() call
 * and shared afterwards.
 */
#include "ADPM.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaADPM() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  // The answer comes escaped inside outputXML, often with its own declaration.
  f.Limpeza = {{lpCorpoSoap}, {lpParseTextAnsi}, {lpRemoverDeclaracaoXML}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.03";
  c.UseAuthorizationHeader = true;
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerChaveAutorizacao};
  // Replaces the whole list taken from the standard record; the lot itself is not in it.
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::CancelarNFSe, &TConfigAssinar::RpsGerarNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderADPM203> RegADPM(proADPM);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderADPM203::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaADPM();
  return f;
}

}  // namespace vexa
