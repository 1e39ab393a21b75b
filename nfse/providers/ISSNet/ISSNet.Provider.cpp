/*
 * Connects two layouts of the ISSNet NFS-e service to the ABRASF family kit, mostly through data
 * and with overrides where the service departs from the kit. The MontarFamilia functions fill a
 * table of operations, body form, namespaces, clean-up steps and settings, which each provider
 * hands over through Familia(). Configuracao() then stores element names and namespaces that the
 * messages use, so it has to run before a message is built. The GerarMsgDados methods leave the
 * request in Response.ArquivoEnvio, and the link query also has its checks and the reading of its
 * answer here.
 */
#include "ISSNet.Provider.hpp"

#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

using abrasf::Componente;
using abrasf::Elemento;
using abrasf::LerResposta;
using abrasf::Valor;

namespace {

// The declaration the service wants in front of every message.
constexpr const char* DeclaracaoXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Plain concatenation: the base already ends in a slash, so AArquivo is the bare file name, such
// as "tipos_simples.xsd".
std::string NameSpaceSchema(const char* AArquivo) { return std::string(CNameSpaceSchemasISSNet) + AArquivo; }

// The six operations: wrapper element and action name, answer elements.
TOperacaoFamilia Operacao(TMetodo AMetodo, const char* AAcao, const char* AResposta) {
  // AAcao serves three times: as wrapper element, as action and as the stem of the first answer
  // name. "CancelarNfse" with "CancelarNfseResposta" gives the answers "CancelarNfseResult" and
  // "CancelarNfseResposta". A changed spelling therefore changes what is sent and what is looked
  // for in the answer.
  return {AMetodo, {AAcao}, AAcao, {std::string(AAcao) + "Result", AResposta}};
}

TFamiliaABRASFv1 MontarFamiliaISSNet() {
  TFamiliaABRASFv1 f;
  // The spelling differs between operations and has to stay as it is: the situation query is
  // "ConsultaSituacaoLoteRPS", so its wrapper answer is "ConsultaSituacaoLoteRPSResult", while the
  // inner answer is "ConsultarSituacaoLoteRpsResposta".
  f.Operacoes = {
      Operacao(tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta"),
      Operacao(tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta"),
      Operacao(tmConsultarSituacao, "ConsultaSituacaoLoteRPS", "ConsultarSituacaoLoteRpsResposta"),
      Operacao(tmConsultarNFSePorRps, "ConsultarNFSePorRPS", "ConsultarNfseRpsResposta"),
      Operacao(tmConsultarNFSe, "ConsultarNfse", "ConsultarNfseResposta"),
      Operacao(tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta"),
  };
  // The empty second name is the place of the header element, which layout 2.04 fills with
  // "nfseCabecMsg"; this service takes the message alone.
  f.Corpo = {ftEscapado, "", "xml", crNenhuma};
  // The empty prefix makes this the default namespace, which is why the operation names above
  // carry no prefix.
  f.Namespaces = {{"", TTextoFamilia::Fixo(CNameSpaceServicoISSNet)}};
  f.NamespacesNoElemento = true;
  // The service namespace has no slash at its end, so the separator is added here; the action name
  // follows it directly.
  f.AcaoBase = TTextoFamilia::Fixo(std::string(CNameSpaceServicoISSNet) + "/");
  // A well-formed answer is read as received (the walk decodes the escaped answer one
  // level); the text steps mend one that is not.
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap),
               TPassoLimpeza(lpParseText),
               TPassoLimpeza(lpRemoverDeclaracaoXML),
               TPassoLimpeza(lpRemoverIdentacao),
               TPassoLimpeza(lpRemoverPrefixosDesnecessarios),
               TPassoLimpeza(lpRemoverCaracteresDesnecessarios)};
  // The vendor's schemas know the special regimes 1 to 4 only.
  f.RegimesEspeciais = {"1", "2", "3", "4"};

  TConfigFamiliaABRASF& c = f.Config;
  c.Assinar = {&TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe};
  // Every operation without a schema of its own is not offered.
  c.Schema = "***";
  return f;
}

// Both classes register under the same provider key, so the version set alone tells them apart,
// and a version may appear in one set only. These are namespace-scope objects whose constructors
// run during static initialisation, so this source has to be linked into the program for the
// provider to be found. The family tables are not needed at that point: they are built on the
// first call of Familia().
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSNet> RegISSNet(proISSNet, {ve100});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSNet204> RegISSNet204(proISSNet, {ve204});

// ---- Layout 2.04

// The municipality the service's test environment expects in a cancellation.
constexpr const char* MunicipioHomologacaoISSNet204 = "5002704";

TFamiliaABRASF MontarFamiliaISSNet204() {
  TFamiliaABRASF f;
  // "nfse:<Operation>", action "<Operation>"; the answer inside "<Operation>Result" or
  // directly in the operation's response.
  f.Operacoes = OperacoesPadraoABRASFv2("nfse:", "", neOperacao, "");
  // Added before the loop below so that it gets its "Result" name there too, ending with
  // "ConsultarUrlNfseResult" and then "ConsultarUrlNfseResposta".
  f.Operacoes.push_back({tmConsultarLinkNFSe, {"nfse:ConsultarUrlNfse"}, "ConsultarUrlNfse", {"ConsultarUrlNfseResposta"}});
  // The loop works on references, so it changes the table itself. The "Result" name goes to the
  // front of the list, ahead of the names the standard operations came with.
  for (TOperacaoFamilia& o : f.Operacoes) {
    // The substitution's list is replaced as a whole, so none of its standard answer names remain.
    if (o.Metodo == tmSubstituirNFSe) o.Respostas = {"SubstituirNfseResult", "SubstituirNfseResposta"};
    else o.Respostas.insert(o.Respostas.begin(), o.Acao + "Result");
  }
  f.Corpo = {ftXml, "nfseCabecMsg", "nfseDadosMsg", crNenhuma};
  f.Namespaces = {{"nfse", TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF)}};
  f.AcaoBase = TTextoFamilia::Fixo(std::string(CNameSpaceWebServiceABRASF) + "/");
  // A well-formed answer is read as received; the text steps mend one that is not (a
  // bare '&' is mended by the first).
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseText), TPassoLimpeza(lpRemoverIdentacao),
               TPassoLimpeza(lpRemoverCaracteresDesnecessarios)};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.04";
  c.VersaoAtrib = "1.00";
  // The doubled backslashes make this the four characters \s\n as text, not a blank and a line
  // feed.
  c.QuebradeLinha = "\\s\\n";
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  c.ServicosAcrescentados = {&TVexaNFSeXServicosDispobilizados::ConsultarLinkNfse};
  // Whatever is signed here must also declare the envelope's namespaces in its own root, as the
  // message methods below do through DeclaracoesEnvelope(). An operation added to this list needs
  // the same treatment. The lot query is not listed, and its message is left to the base.
  c.Assinar = {&TConfigAssinar::Rps,
               &TConfigAssinar::LoteRps,
               &TConfigAssinar::ConsultarNFSeRps,
               &TConfigAssinar::ConsultarNFSePorFaixa,
               &TConfigAssinar::ConsultarNFSeServicoPrestado,
               &TConfigAssinar::ConsultarNFSeServicoTomado,
               &TConfigAssinar::ConsultarLinkNFSe,
               &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe,
               &TConfigAssinar::SubstituirNFSe};
  c.IncluirURI = false;
  return f;
}

}  // namespace

std::string TVexaNFSeXWebserviceISSNet::MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                                                      const std::string& AMSG) {
  // The declaration is joined to the message before the base escapes the two together, so it
  // arrives inside the escaped text. AMSG must not bring a declaration of its own, because a
  // second one would make the decoded document ill-formed. Canonical XML leaves the declaration
  // out, so adding it does not alter a signature in the message.
  return TVexaNFSeXWebserviceFamiliaABRASF::MontarCorpo(AOperacao, ACabecalho, DeclaracaoXml + AMSG);
}

const TFamiliaABRASFv1& TVexaNFSeProviderISSNet::Familia() const {
  // Built on the first call and then shared by all instances of this provider, so nothing that
  // belongs to one component's configuration may go into the table. The returned reference stays
  // valid until the program ends.
  static const TFamiliaABRASFv1 f = MontarFamiliaISSNet();
  return f;
}

void TVexaNFSeProviderISSNet::Configuracao() {
  // The base goes first because the lines below replace values of its configuration; in the other
  // order they could be overwritten.
  TVexaNFSeProviderFamiliaV1::Configuracao();
  ConfigGeral().Identificador.clear();

  TConfigMsgDados& md = ConfigMsgDados();
  md.Prefixo.clear();
  // Stored without the colon, unlike the prefix argument of Elemento, which includes it, as "p1:"
  // in the cancellation shows.
  md.PrefixoTS = "tc";
  // The RPS has no message schema of its own, so it gets the namespace of the complex types, the
  // same one the cancellation binds to "tc".
  md.XmlRps().xmlns = NameSpaceSchema("tipos_complexos.xsd");
  md.LoteRps().xmlns = NameSpaceSchema("servico_enviar_lote_rps_envio.xsd");
  md.ConsultarSituacao().xmlns = NameSpaceSchema("servico_consultar_situacao_lote_rps_envio.xsd");
  md.ConsultarLote().xmlns = NameSpaceSchema("servico_consultar_lote_rps_envio.xsd");
  md.ConsultarNFSeRps().xmlns = NameSpaceSchema("servico_consultar_nfse_rps_envio.xsd");
  md.ConsultarNFSe().xmlns = NameSpaceSchema("servico_consultar_nfse_envio.xsd");
  md.CancelarNFSe().xmlns = NameSpaceSchema("servico_cancelar_nfse_envio.xsd");
  md.ConsultarLinkNFSe().xmlns = NameSpaceSchema("servico_consultar_url_visualizacao_nfse_serie_envio.xsd");

  // Each file name here repeats the one that ends the message's namespace above. The two belong
  // together: a message whose namespace differs from its schema's target namespace fails
  // validation.
  TConfigSchemas& s = ConfigSchemas();
  s.Recepcionar = "servico_enviar_lote_rps_envio.xsd";
  s.ConsultarSituacao = "servico_consultar_situacao_lote_rps_envio.xsd";
  s.ConsultarLote = "servico_consultar_lote_rps_envio.xsd";
  s.ConsultarNFSeRps = "servico_consultar_nfse_rps_envio.xsd";
  s.ConsultarNFSe = "servico_consultar_nfse_envio.xsd";
  s.CancelarNFSe = "servico_cancelar_nfse_envio.xsd";
  s.ConsultarLinkNFSe = "servico_consultar_url_visualizacao_nfse_serie_envio.xsd";

  // Starts with a blank because it is placed straight after the element name. It stays empty until
  // this method has run, and a cancellation built before that would use the prefix "p1" without
  // declaring it.
  FpNameSpaceCanc = " xmlns:ts=\"" + NameSpaceSchema("tipos_simples.xsd") + "\" xmlns:tc=\"" +
                    NameSpaceSchema("tipos_complexos.xsd") + "\" xmlns:p1=\"" +
                    NameSpaceSchema("servico_cancelar_nfse_envio.xsd") + "\"";
}

std::string TVexaNFSeProviderISSNet::IdentificacaoPrestador(const std::string& PrefixoTS) const {
  const TEmitenteConfNFSe& e = Componente(FAOwner).Configuracoes().Geral().Emitente();
  // Punctuation is dropped first, so "12.345.678/0001-95" becomes the 14 digits "12345678000195"
  // and is written as a CNPJ. The emitter is read from the component at each call, so a changed
  // configuration takes effect with the next message.
  return Elemento(PrefixoTS, "CpfCnpj", GetCpfCnpj(OnlyNumber(e.CNPJ), PrefixoTS)) +
         GetInscMunic(Valor(e.InscMun), PrefixoTS);
}

void TVexaNFSeProviderISSNet::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  // Returns without touching Response, so no validation error can stop a cancellation at this
  // step.
  if (aMetodo == tmCancelarNFSe) return;
  TVexaNFSeProviderFamiliaV1::ValidarSchema(Response, aMetodo);
}

void TVexaNFSeProviderISSNet::GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response,
                                                        TNFSeParamsResponse& Params) {
  // The base's message without declarations: "<CancelarNfseEnvio><Pedido>...</Pedido>
  // </CancelarNfseEnvio>". The request sent is that "Pedido" inside the wrapper that
  // declares the namespaces, built here, before the signing step: what is signed is
  // what is sent.
  Params.Prefixo.clear();
  // With a prefix or a declaration left in Params, the root's start tag would no longer be the
  // exact text compared below, and the method would throw.
  Params.NameSpace.clear();
  TVexaNFSeProviderFamiliaV1::GerarMsgDadosCancelaNFSe(Response, Params);
  const std::string abre = "<CancelarNfseEnvio>", fecha = "</CancelarNfseEnvio>";
  const std::string& base = Response.ArquivoEnvio;
  // Searching backwards from position 0 tests the start of the text only. The check also protects
  // the subtraction below: the two tags cannot overlap, so a text that passes is at least as long
  // as both together and the length cannot wrap below zero.
  if (base.rfind(abre, 0) != 0 || !base.ends_with(fecha))
    throw EVexaNFSeException("Pedido de cancelamento inesperado do provedor ISSNet: " + base);
  // The start tag has 19 characters and the end tag 20, so a base message of 48 characters yields
  // a "Pedido" of 9. The result is a copy, which matters because base refers to the very string
  // that is replaced below.
  const std::string Pedido = base.substr(abre.size(), base.size() - abre.size() - fecha.size());
  Params.NameSpace = FpNameSpaceCanc;
  // The wrapper declares no default namespace, so the unprefixed "Pedido" inside it belongs to no
  // namespace.
  Response.ArquivoEnvio = Elemento("p1:", "CancelarNfseEnvio", Pedido, FpNameSpaceCanc);
}

// ---------------------------------------------------------------------------------------
// Layout 2.04

const TFamiliaABRASF& TVexaNFSeProviderISSNet204::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaISSNet204();
  return f;
}

void TVexaNFSeProviderISSNet204::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  // The link query is signed: over the whole request, the signature after its Pedido.
  TDocElement& link = ConfigMsgDados().ConsultarLinkNFSe();
  // This name has two uses: it marks the document for signing, and PrepararConsultaLinkNFSe takes
  // it as the root element of the request, so the two cannot drift apart.
  link.DocElemento = "ConsultarUrlNfseEnvio";
  link.InfElemento = "Pedido";
}

std::string TVexaNFSeProviderISSNet204::DeclaracoesEnvelope() {
  // The leading blank lets callers append this to declarations they already have. Prefix "nfse"
  // and its namespace repeat the entry in MontarFamiliaISSNet204 and must change with it.
  return std::string(" xmlns:soapenv=\"") + CSoap11EnvelopeNS + "\" xmlns:nfse=\"" + CNameSpaceWebServiceABRASF + "\"";
}

void TVexaNFSeProviderISSNet204::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  // Has to precede the base call, which writes the message from Params. The text is appended to
  // the caller's object, so the same Params must not pass through here twice: a repeated
  // declaration is not well-formed XML.
  Params.NameSpace += DeclaracoesEnvelope();
  TVexaNFSeProviderFamilia::GerarMsgDadosEmitir(Response, Params);
}

void TVexaNFSeProviderISSNet204::GerarMsgDadosSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response,
                                                            TNFSeParamsResponse& Params) {
  Params.NameSpace += DeclaracoesEnvelope();
  TVexaNFSeProviderFamilia::GerarMsgDadosSubstituiNFSe(Response, Params);
}

void TVexaNFSeProviderISSNet204::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  // The five queries listed return with Response unchanged. Other methods, the lot query and the
  // cancellation among them, still go through the base validation.
  switch (aMetodo) {
    case tmConsultarNFSePorRps:
    case tmConsultarNFSePorFaixa:
    case tmConsultarNFSeServicoPrestado:
    case tmConsultarNFSeServicoTomado:
    case tmConsultarLinkNFSe: return;
    default: TVexaNFSeProviderFamilia::ValidarSchema(Response, aMetodo);
  }
}

void TVexaNFSeProviderISSNet204::GerarMsgDadosConsultaporRps(TNFSeConsultaNFSeporRpsResponse& Response,
                                                             TNFSeParamsResponse& Params) {
  const std::string& M = Params.Prefixo;
  const std::string& T = Params.Prefixo2;
  // The three fields take the second prefix, while the groups around them take the first.
  const std::string Ident = Elemento(T, "Numero", Valor(Response.NumeroRps)) +
                            Elemento(T, "Serie", Valor(Response.SerieRps)) + Elemento(T, "Tipo", Valor(Response.TipoRps));
  // MensagemPedido does not fit this query: here the RPS comes before the issuer and there is no
  // page. The envelope's declarations are joined in a temporary, so Params.NameSpace keeps its
  // value.
  Response.ArquivoEnvio =
      Elemento(M, Params.TagEnvio,
               Elemento(M, "Pedido", Elemento(M, "IdentificacaoRps", Ident) + Elemento(M, "Prestador", IdentificacaoEmitente(""))),
               Params.NameSpace + DeclaracoesEnvelope());
}

// Shared by the paged queries, which differ in root name, in the issuer's element and in filter.
// The order inside "Pedido" is fixed: issuer, filter, page. Params.Xml goes in as finished XML, so
// its values must already be escaped; when it is empty, the request holds just issuer and page.
// APagina is written as given, so a check on it belongs to the caller.
std::string TVexaNFSeProviderISSNet204::MensagemPedido(const std::string& ARaiz, const std::string& AParte,
                                                       const TNFSeParamsResponse& Params, int APagina) const {
  const std::string& M = Params.Prefixo;
  return Elemento(M, ARaiz,
                  Elemento(M, "Pedido",
                           Elemento(M, AParte, IdentificacaoEmitente("")) + Params.Xml +
                               Elemento(M, "Pagina", std::to_string(APagina))),
                  Params.NameSpace + DeclaracoesEnvelope());
}

void TVexaNFSeProviderISSNet204::GerarMsgDadosConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response,
                                                                   TNFSeParamsResponse& Params) {
  Response.ArquivoEnvio =
      MensagemPedido("ConsultarNfseFaixaEnvio", "Prestador", Params, Response.InfConsultaNFSe().Pagina);
}

void TVexaNFSeProviderISSNet204::GerarMsgDadosConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response,
                                                                          TNFSeParamsResponse& Params) {
  Response.ArquivoEnvio =
      MensagemPedido("ConsultarNfseServicoPrestadoEnvio", "Prestador", Params, Response.InfConsultaNFSe().Pagina);
}

void TVexaNFSeProviderISSNet204::GerarMsgDadosConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response,
                                                                        TNFSeParamsResponse& Params) {
  // The configured issuer is the taker of the services in this query, asking about invoices that
  // others issued, hence "Consulente" in place of "Prestador".
  Response.ArquivoEnvio =
      MensagemPedido("ConsultarNfseServicoTomadoEnvio", "Consulente", Params, Response.InfConsultaNFSe().Pagina);
}

void TVexaNFSeProviderISSNet204::GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response,
                                                          TNFSeParamsResponse& Params) {
  Params.NameSpace += DeclaracoesEnvelope();
  TVexaNFSeProviderFamilia::GerarMsgDadosCancelaNFSe(Response, Params);
}

std::string TVexaNFSeProviderISSNet204::CodigoMunicipioCancelamento(const TInfCancelamento&) {
  // Any environment other than production gets the test municipality. The parameter has no name
  // because the request's own data plays no part in the choice.
  if (AmbienteComponente() != taProducao) return MunicipioHomologacaoISSNet204;
  return std::to_string(Componente(FAOwner).Configuracoes().Geral().CodigoMunicipio());
}

void TVexaNFSeProviderISSNet204::PrepararConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) {
  const TEmitenteConfNFSe& e = Componente(FAOwner).Configuracoes().Geral().Emitente();
  const TInfConsultaLinkNFSe& inf = Response.InfConsultaLinkNFSe();
  if (e.CNPJ.empty()) {
    AdicionarErro(Response, Cod130, Desc130);
    return;
  }
  if (e.InscMun.empty()) {
    AdicionarErro(Response, Cod129, Desc129);
    return;
  }
  // An NFS-e number makes the RPS and date checks pointless, since the filter then uses that
  // number alone. Otherwise zero means "not given" for the RPS number and both dates. An RPS
  // number needs its series and type even when a date is present, because it wins over the dates:
  // RPS 15 with an issue date but no series ends with Cod103.
  if (inf.NumeroNFSe.empty()) {
    if (inf.NumeroRps == 0 && inf.Competencia == 0 && inf.DtEmissao == 0) {
      AdicionarErro(Response, Cod108, Desc108);
      return;
    }
    if (inf.NumeroRps != 0 && inf.SerieRps.empty()) {
      AdicionarErro(Response, Cod103, Desc103);
      return;
    }
    if (inf.NumeroRps != 0 && inf.TipoRps.empty()) {
      AdicionarErro(Response, Cod104, Desc104);
      return;
    }
  }
  if (inf.Pagina == 0) {
    AdicionarErro(Response, Cod132, Desc132);
    return;
  }
  const TConfigMsgDados& md = ConfigMsgDados();
  TNFSeParamsResponse bag;
  // Fills the namespace and both prefixes of the bag. These and TagEnvio must be set before the
  // message is generated; the filter in bag.Xml is added by that method itself.
  Namespaces(md, md.ConsultarLinkNFSe(), md.ConsultarLinkNFSe(), bag.NameSpace, bag.Prefixo, bag.Prefixo2);
  bag.TagEnvio = md.ConsultarLinkNFSe().DocElemento;
  GerarMsgDadosConsultaLinkNFSe(Response, bag);
}

void TVexaNFSeProviderISSNet204::GerarMsgDadosConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response,
                                                               TNFSeParamsResponse& Params) {
  const std::string& M = Params.Prefixo;
  const TInfConsultaLinkNFSe& inf = Response.InfConsultaLinkNFSe();
  auto Data = [](TDateTime d) { return FormatDateTime("yyyy-mm-dd", d); };
  auto Periodo = [&](const char* ATag, TDateTime AInicio, TDateTime AFim) {
    return Elemento(M, ATag, Elemento(M, "DataInicial", Data(AInicio)) + Elemento(M, "DataFinal", Data(AFim)));
  };

  std::string Filtro;
  // The branches are tried in order of precision and the first match is the whole filter; further
  // criteria in the request are ignored. The checks in PrepararConsultaLinkNFSe ensure that at
  // least one branch applies.
  if (!inf.NumeroNFSe.empty()) {
    Filtro = Elemento(M, "NumeroNfse", Valor(inf.NumeroNFSe));
  } else if (inf.NumeroRps != 0) {
    Filtro = Elemento(M, "IdentificacaoRps",
                      Elemento(M, "Numero", std::to_string(inf.NumeroRps)) + Elemento(M, "Serie", Valor(inf.SerieRps)) +
                          Elemento(M, "Tipo", Valor(inf.TipoRps)));
  } else if (inf.DtEmissao != 0) {
    // A single issue date becomes a period of one day, with the same date at both ends.
    Filtro = Periodo("PeriodoEmissao", inf.DtEmissao, inf.DtEmissao);
  } else if (inf.Competencia != 0) {
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(inf.Competencia, ano, mes, dia);
    // Whatever day the competence holds, the whole month is meant: 10 February 2024 gives 1 to 29
    // February. If today is 15 February 2024, the end is brought back to the 15th.
    TDateTime fim = EncodeDate(ano, mes, DaysInAMonth(ano, mes));
    const TDateTime hoje = Date();
    if (fim > hoje) fim = hoje;
    Filtro = Periodo("PeriodoCompetencia", EncodeDate(ano, mes, 1), fim);
  }
  // MensagemPedido reads the filter from Params, so this assignment has to come before the call.
  Params.Xml = Filtro;
  Response.ArquivoEnvio = MensagemPedido(Params.TagEnvio, "Prestador", Params, inf.Pagina);
}

void TVexaNFSeProviderISSNet204::TratarRetornoConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    // The presence of the list separates the two kinds of answer: without it, the root is searched
    // for error messages. The returns in this block leave the lambda, not the method around it.
    TVexaXmlNode* ListaLinks = Filho(Root, "ListaLinks");
    if (ListaLinks == nullptr) {
      ProcessarMensagemErros(Root, Response);
      // An answer with neither links nor an error gives no link: not a success.
      if (Response.Erros().Count() == 0) AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    const TVexaXmlNodeArray Links = ListaLinks->Childrens().FindAllAnyNs("Links");
    // A list without entries is reported like an answer without a list or messages, so the caller
    // does not take it for a success.
    if (Links.empty()) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    for (TVexaXmlNode* l : Links) {
      TVexaXmlNode* Nfse = Filho(l, "IdentificacaoNfse");
      if (Nfse == nullptr) break;
      TNFSeResumoCollectionItem& resumo = Response.Resumos().New();
      resumo.NumeroNota = LerStr(Nfse, "Numero");
      if (TVexaXmlNode* Rps = Filho(l, "IdentificacaoRps")) {
        resumo.NumeroRps = LerStr(Rps, "Numero");
        resumo.SerieRps = LerStr(Rps, "Serie");
      }
      resumo.Link = LerLink(l, "UrlVisualizacaoNfse");
      // Runs for each entry until a link has been stored. With the links "", "A" and "B", the
      // first entry is copied, the second replaces it and the third is skipped. All four fields
      // are copied together, so the response never mixes the numbers of one entry with the link of
      // another.
      if (Response.Link.empty()) {
        Response.NumeroNota = resumo.NumeroNota;
        Response.NumeroRps = resumo.NumeroRps;
        Response.SerieRps = resumo.SerieRps;
        Response.Link = resumo.Link;
      }
    }
  });
}

std::string TVexaNFSeProviderISSNet204::NaturezaOperacaoDescricao(TnfseNaturezaOperacao t) {
  // The number in each text matches its enumerator. There is no case for no3, which gets the
  // base's description like any other value not listed.
  switch (t) {
    case no1: return "1 - Exigível";
    case no2: return "2 - Não Incidência";
    case no4: return "4 - Exportação";
    case no5: return "5 - Imunidade";
    case no6: return "6 - Exigibilidade Suspensa por Decisão Judicial";
    case no7: return "7 - Exigibilidade Suspensa por Processo Administrativo";
    default: return TVexaNFSeProviderFamilia::NaturezaOperacaoDescricao(t);
  }
}

}  // namespace vexa
