/*
 * Registers one provider class per layout version; 2.01 and 2.02 build on the 2.00 record and
 * class. The service's host comes from the municipality's Params by environment, and the client
 * forms its SOAP namespace and actions from it. Messages are written in one namespace, remembered
 * in FNameSpaceMensagens, and CompletarMensagem moves the root to the environment's namespace for
 * sending. ValidarSchema undoes that move for the check alone and then puts the text to send back.
 * AplicarNameSpaces has to run before either swap; Configuracao and IniciarOperacao both call it.
 */
#include "VersaTecnologia.Provider.hpp"

#include "VexaDFe.Conversao.hpp"
#include "VexaBase.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXConversao.Provedor.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

using abrasf::Componente;

namespace {

// The Params key of the service's host in the environment.
const char* ChaveHost(bool AProducao) { return AProducao ? "URLProducao" : "URLHomologacao"; }

// Empty when there are no Params or the value is blank; FaltaHost turns that into a named missing
// parameter.
std::string Host(const TContextoFamilia& ACtx) {
  return ACtx.Params ? Trim(ACtx.Params->ValorParametro(ChaveHost(ACtx.Producao))) : std::string();
}

TFamiliaABRASF MontarFamiliaVersaTecnologia200() {
  TFamiliaABRASF f;
  f.Operacoes = OperacoesPadraoABRASFv2("ns1:", "/servicos#");
  f.Limpeza = {{lpCorpoSoap}, {lpParseTextAnsi}, {lpRemoverDeclaracaoXML}};
  // The environment's namespace is needed by every request (and so is the host: FaltaHost).
  f.Exigidos = {TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)};

  TConfigFamiliaABRASF& c = f.Config;
  c.UseCertificateHTTP = false;
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe};
  return f;
}

// 2.01 and 2.02: the messages in the catalogue's production XMLNameSpace.
TFamiliaABRASF MontarFamiliaVersaTecnologia(const char* AVersaoDados, const char* AVersaoAtrib, const char* ASchema) {
  // Operations, clean-up, required catalogue value and signing come from the 2.00 record. Setting
  // NameSpace below also switches on the header step in AplicarNameSpaces, which 2.00 skips.
  TFamiliaABRASF f = MontarFamiliaVersaTecnologia200();
  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = AVersaoDados;
  c.VersaoAtrib = AVersaoAtrib;
  c.NameSpace = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoXMLNameSpaceProducao);
  c.Schema = ASchema;
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderVersaTecnologia200> RegVersaTecnologia200(
    proVersaTecnologia, {ve200});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderVersaTecnologia201> RegVersaTecnologia201(
    proVersaTecnologia, {ve201});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderVersaTecnologia202> RegVersaTecnologia202(
    proVersaTecnologia, {ve202});

// The root start tag of AXml with its default-namespace declaration ADe replaced by APara;
// AXml unchanged when the root does not declare ADe.
std::string TrocarNameSpaceDaRaiz(const std::string& AXml, const std::string& ADe, const std::string& APara) {
  const TRaizMensagem r = SepararRaiz(AXml);
  // The leading space, the quotes and the whole value must match, so a prefixed declaration or a
  // longer URI that merely starts with ADe is left alone.
  const std::string de = " xmlns=\"" + abrasf::Valor(ADe) + "\"";
  const size_t p = r.Abertura.find(de);
  if (r.Abertura.empty() || p == std::string::npos) return AXml;
  // Text ahead of the root, such as an XML declaration, is copied as it stands, and so is
  // everything after the start tag: declarations on inner elements keep their old value.
  const size_t inicio = AXml.find(r.Abertura);
  std::string abertura = r.Abertura;
  abertura.replace(p, de.size(), " xmlns=\"" + abrasf::Valor(APara) + "\"");
  return AXml.substr(0, inicio) + abertura + AXml.substr(inicio + r.Abertura.size());
}

}  // namespace

// ---- client

std::string TVexaNFSeXWebserviceVersaTecnologia200::EnderecoServico() const {
  const bool v201 = Componente(FPDFeOwner).Configuracoes().Geral().Versao == ve201;
  return Host(Contexto()) + (v201 ? "/webservice" : "/webservices/2.02");
}

std::vector<std::string> TVexaNFSeXWebserviceVersaTecnologia200::GetNamespaces() {
  // This list stands alone: the inherited GetNamespaces is not called, so its declarations are not
  // added.
  return {"xmlns:ns1=\"" + abrasf::Valor("http://" + EnderecoServico() + "/nfse.wsdl") + "\""};
}

std::string TVexaNFSeXWebserviceVersaTecnologia200::GetSoapAction(const TOperacaoFamilia& AOperacao) {
  return "http://" + EnderecoServico() + AOperacao.Acao;
}

// ---- provider 2.00

const TFamiliaABRASF& TVexaNFSeProviderVersaTecnologia200::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaVersaTecnologia200();
  return f;
}

void TVexaNFSeProviderVersaTecnologia200::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  // Comes after the base call because AplicarNameSpaces reads settings from ConfigMsgDados that
  // the base configures.
  AplicarNameSpaces();
}

void TVexaNFSeProviderVersaTecnologia200::IniciarOperacao() {
  TVexaNFSeProviderFamilia::IniciarOperacao();
  AplicarNameSpaces();
}

void TVexaNFSeProviderVersaTecnologia200::AplicarNameSpaces() {
  // Both root swaps search for this exact text. If it differed from what the messages declare,
  // CompletarMensagem would find nothing to replace and leave the root unchanged.
  FNameSpaceMensagens = ConfigMsgDados().XmlRps().xmlns;
  // 2.01 and 2.02 carry the header in the environment's namespace; 2.00 the base's.
  if (Familia().Config.NameSpace) ConfigMsgDados().DadosCabecalho = GetCabecalho(ContextoFamilia().Resolver(
                                      TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)));
}

// For 2.01 the first "/webservice" is cut out, so a value of "h/webservice/nfse" becomes "h/nfse";
// 11 is the length of that text and must change with it. The header set in AplicarNameSpaces uses
// the catalogue value uncut.
std::string TVexaNFSeProviderVersaTecnologia200::NameSpaceDoAmbiente() const {
  std::string ns = ContextoFamilia().Resolver(TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace));
  if (ConfigWebServices().VersaoDados == "2.01")
    if (const size_t p = ns.find("/webservice"); p != std::string::npos) ns.erase(p, 11);
  return ns;
}

void TVexaNFSeProviderVersaTecnologia200::CompletarMensagem(TNFSeWebserviceResponse& Response, TMetodo) {
  Response.ArquivoEnvio = TrocarNameSpaceDaRaiz(Response.ArquivoEnvio, FNameSpaceMensagens, NameSpaceDoAmbiente());
}

// Returns nothing when the host is filled in; otherwise the result names the Params key of the
// current environment, URLProducao or URLHomologacao.
std::optional<TFaltaCatalogo> TVexaNFSeProviderVersaTecnologia200::FaltaHost() const {
  const TContextoFamilia ctx = ContextoFamilia();
  if (!Host(ctx).empty()) return std::nullopt;
  return FaltaParametroCatalogo(ChaveHost(ctx.Producao));
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderVersaTecnologia200::CriarServiceClient(TMetodo AMetodo) {
  // The base runs first, so a problem it raises is reported ahead of a missing host.
  std::unique_ptr<TVexaNFSeXWebservice> cliente = TVexaNFSeProviderFamilia::CriarServiceClient(AMetodo);
  if (std::optional<TFaltaCatalogo> falta = FaltaHost()) LevantarFaltaCatalogo(std::move(*falta));
  return cliente;
}

void TVexaNFSeProviderVersaTecnologia200::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  // Without the service's host nothing is sent (the kit names a missing address or
  // catalogue value first).
  if (const std::string falta = FaltaNoCatalogo(); falta.empty())
    if (const std::optional<TFaltaCatalogo> host = FaltaHost()) {
      // Returning here skips the schema check and leaves ArquivoEnvio as it was.
      RegistrarFalta(Response, *host);
      return;
    }
  // The saved text is put back whole instead of being swapped a second time, so what is sent is
  // exactly what came in, whatever the base call does to ArquivoEnvio while validating.
  const std::string enviado = Response.ArquivoEnvio;
  Response.ArquivoEnvio = TrocarNameSpaceDaRaiz(enviado, NameSpaceDoAmbiente(), FNameSpaceMensagens);
  TVexaNFSeProviderFamilia::ValidarSchema(Response, aMetodo);
  Response.ArquivoEnvio = enviado;
}

void TVexaNFSeProviderVersaTecnologia200::GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response,
                                                                   TNFSeParamsResponse& Params) {
  TVexaNFSeProviderFamilia::GerarMsgDadosCancelaNFSe(Response, Params);
  // Only a cancellation belonging to a substitution request is moved to the environment's
  // namespace here; for a plain one this override adds nothing to the base's work.
  // CompletarMensagem ignores the operation passed to it.
  if (PedidoDeSubstituicao(Response)) CompletarMensagem(Response, tmCancelarNFSe);
}

// The RPS enters the lot exactly as given, with its namespace declarations kept.
std::string TVexaNFSeProviderVersaTecnologia200::PrepararRpsParaLote(const std::string& aXml) { return aXml; }

std::string TVexaNFSeProviderVersaTecnologia200::ResponsavelRetencaoToStr(TnfseResponsavelRetencao t) {
  // Texts and values pair up by position, here and in the two methods below, so the lists must
  // stay aligned.
  return EnumeradoToStr(t, {"1", "2"}, {rtTomador, rtPrestador});
}

TnfseResponsavelRetencao TVexaNFSeProviderVersaTecnologia200::StrToResponsavelRetencao(bool& ok,
                                                                                       std::string_view s) {
  // An empty text is accepted and reads as rtNenhum, a value the writing direction has no entry
  // for.
  return StrToEnumerado(ok, s, {"1", "2", ""}, {rtTomador, rtPrestador, rtNenhum});
}

std::string TVexaNFSeProviderVersaTecnologia200::ResponsavelRetencaoDescricao(TnfseResponsavelRetencao t) {
  return EnumeradoToStr(t, {"1 - Tomador", "2 - Prestador"}, {rtTomador, rtPrestador});
}

// ---- 2.01

const TFamiliaABRASF& TVexaNFSeProviderVersaTecnologia201::Familia() const {
  // NameSpaceDoAmbiente compares the configured VersaoDados with this same "2.01", so the two
  // texts must agree.
  static const TFamiliaABRASF f = MontarFamiliaVersaTecnologia("2.01", "201", "nfse_v201.xsd");
  return f;
}

void TVexaNFSeProviderVersaTecnologia201::GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response,
                                                                   TNFSeParamsResponse& Params) {
  // Cleared before the inherited call, which builds the message from Params; clearing it later
  // would not change the text. Params is the caller's object, so the change outlasts this method.
  Params.NameSpace2.clear();
  TVexaNFSeProviderVersaTecnologia200::GerarMsgDadosCancelaNFSe(Response, Params);
}

std::string TVexaNFSeProviderVersaTecnologia201::CodigoMunicipioCancelamento(const TInfCancelamento&) {
  // The municipality comes from the configuration; the cancellation's own data is ignored.
  return std::to_string(Componente(FAOwner).Configuracoes().Geral().CodigoMunicipio());
}

// ---- 2.02

const TFamiliaABRASF& TVexaNFSeProviderVersaTecnologia202::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaVersaTecnologia("2.02", "202", "nfse_v202.xsd");
  return f;
}

}  // namespace vexa
