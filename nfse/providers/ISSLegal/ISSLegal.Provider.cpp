#include "ISSLegal.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaISSLegal() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  f.Limpeza = {{lpCorpoSoap}, {lpParseText}, {lpRemoverDeclaracaoXML}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.03";
  // The base client sends the key in "Authorization" whenever this is set.
  c.UseAuthorizationHeader = true;
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerChaveAutorizacao};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSLegal203> RegISSLegal(proISSLegal);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderISSLegal203::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaISSLegal();
  return f;
}

}  // namespace vexa
