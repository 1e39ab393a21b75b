/*
 * Describes the Tributus service as a family record and supplies what that record cannot hold
 * because it depends on the address or the issuer. CriarCliente adds the issuer's key to the
 * address before the client exists; the client then derives the "api" namespace and the SOAP
 * actions from its address through UriApi, so the two stay in step.
 */
#include "Tributus.Provider.hpp"

#include "VexaDFeUtil.hpp"
#include "VexaHttpClient.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaTributus() {
  TFamiliaABRASF f;
  // The action base is the API URI, taken from the address (GetSoapAction).
  f.Operacoes = OperacoesPadraoABRASFv2("api:", "");
  for (TOperacaoFamilia& o : f.Operacoes) {
    // True for operations other than the three sends. Both branches below assign, so any
    // declarations the standard list brought are replaced.
    const bool assinatura = o.Metodo != tmRecepcionar && o.Metodo != tmRecepcionarSincrono && o.Metodo != tmGerar;
    o.Namespaces = assinatura ? std::vector<TDeclaracaoNS>{{"xd", TTextoFamilia::Fixo(CXmlDSigNamespace)}}
                              : std::vector<TDeclaracaoNS>{};
  }
  f.Corpo = {ftCDATA, "nfseCabecMsg", "nfseDadosMsg", crNenhuma};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.04";
  c.Identificador = "id";
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerChaveAutorizacao};
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderTributus204> RegTributus(proTributus);

}  // namespace

// The parameter goes before any fragment, joined by "&" when a query already exists. With
// "/svc?x=1#top" and the key " k1 ", base is "/svc?x=1" and the result is
// "/svc?x=1&tokenAuth=k1#top".
std::string EnderecoComTokenAuth(const std::string& AURL, const std::string& AChave) {
  const size_t fragmento = AURL.find('#');
  const std::string base = AURL.substr(0, fragmento);
  return base + (base.find('?') == std::string::npos ? "?" : "&") + "tokenAuth=" +
         platform::PercentEncode(Trim(AChave)) + (fragmento == std::string::npos ? "" : AURL.substr(fragmento));
}

std::string TVexaNFSeXWebserviceTributus204::UriApi() const {
  const std::string& url = URL();
  // The host starts after "://", or at position 0 when there is no scheme. It ends at the first
  // "/", "?" or "#", or at the end of the text, so the query that carries the key stays out of the
  // namespace and the actions. The result is https whatever the scheme of the address.
  const size_t esquema = url.find("://");
  const size_t inicioHost = esquema == std::string::npos ? 0 : esquema + 3;
  const size_t fimHost = url.find_first_of("/?#", inicioHost);
  return "https://" + url.substr(inicioHost, fimHost == std::string::npos ? std::string::npos : fimHost - inicioHost) +
         "/nfse/api/";
}

std::vector<std::string> TVexaNFSeXWebserviceTributus204::GetNamespaces() {
  std::vector<std::string> r = TVexaNFSeXWebserviceFamiliaABRASF::GetNamespaces();
  r.insert(r.begin(), "xmlns:api=\"" + ParseText(UriApi(), false) + "\"");
  return r;
}

std::string TVexaNFSeXWebserviceTributus204::GetSoapAction(const TOperacaoFamilia& AOperacao) {
  return UriApi() + AOperacao.Acao;
}

const TFamiliaABRASF& TVexaNFSeProviderTributus204::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaTributus();
  return f;
}

void TVexaNFSeProviderTributus204::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  ConfigMsgDados().GerarPrestadorLoteRps = true;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderTributus204::CriarCliente(TMetodo AMetodo,
                                                                                  const std::string& AURL) {
  // Without a configuration the key is an empty string, and the address still gets "tokenAuth="
  // with no value.
  const TConfiguracoesNFSe* cfg = ConfiguracoesNFSe();
  return TVexaNFSeProviderFamilia::CriarCliente(
      AMetodo, EnderecoComTokenAuth(AURL, cfg != nullptr ? cfg->Geral().Emitente().WSChaveAutoriz : std::string()));
}

}  // namespace vexa
