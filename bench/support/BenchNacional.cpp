/*
 * Sets up a component for the national layout and takes the tests' invoice through the provider's
 * preparing step. ComponenteNacional comes first; PrepararDpsNacional can then be called on its
 * result again and again, since it empties the list and the response each time.
 */
#include "BenchNacional.hpp"

#include "PadraoNacionalTestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderBase.hpp"

namespace benchsupport {

std::unique_ptr<vexa::TVexaNFSeX> ComponenteNacional(const std::string& APfx, const std::string& APastaSchemas) {
  auto c = std::make_unique<vexa::TVexaNFSeX>();
  vexa::TConfiguracoesNFSe& cfg = c->Configuracoes();
  cfg.Certificados().SetArquivoPFX(APfx);
  cfg.Certificados().SetSenha("1234");
  vexa::TGeralConfNFSe& g = cfg.Geral();
  g.Salvar = false;
  g.SetSSLLib(vexa::libWinCrypt);
  g.SetSSLCryptLib(vexa::cryWinCrypt);
  g.SetSSLXmlSignLib(vexa::xsLibXml2);
  g.Emitente().CNPJ = "11222333000181";
  g.Emitente().InscMun = "1234567";
  g.Emitente().RazSocial = "Empresa Exemplo Ltda";
  cfg.Arquivos().Salvar = false;
  if (!APastaSchemas.empty()) cfg.Arquivos().SetPathSchemas(APastaSchemas);
  cfg.WebServices().Salvar = false;
  cfg.WebServices().Ambiente = vexa::taHomologacao;
  // The municipality's parameters are in place before its code is set below, and the provider is
  // asked for only after that.
  cfg.WebServices().Params = {"[9999901]", "Nome=Cidade Teste", "UF=SP", "Provedor=PadraoNacional",
                              "Versao=1.01"};
  g.SetCodigoMunicipio(9999901);
  c->Provider()->ConfigSchemas().Validar = !APastaSchemas.empty();
  return c;
}

vexa::TNFSeEmiteResponse& PrepararDpsNacional(vexa::TVexaNFSeX& c) {
  vexa::TNotasFiscais& notas = c.NotasFiscais();
  notas.Clear();
  vexa::teste::PreencherPrestadorCNPJ(notas.New()->NFSe());
  // The cast to a reference throws std::bad_cast when the provider is of another family, rather
  // than giving a null pointer.
  auto& p = dynamic_cast<vexa::TVexaNFSeXProvider&>(*c.Provider());
  vexa::TNFSeEmiteResponse& r = c.WebService().Gerar();
  r.Clear();
  r.NumeroLote = "1";
  r.MaxRps = 1;
  r.ModoEnvio = vexa::meUnitario;
  p.PrepararEmitir(r);
  return r;
}

}  // namespace benchsupport
