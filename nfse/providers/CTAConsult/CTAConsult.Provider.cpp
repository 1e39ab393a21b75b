/*
 * Issues one NFS-e per message ("nfseLote") and cancels one ("cancelamentoNfseLote") over SOAP
 * 1.1, both through the operation "executar" with header and message as two text arguments. For
 * each operation a Preparar method checks input and settings, ArquivoEnvio receives the message,
 * the client posts it, and a TratarRetorno method reads the answer through LerRetorno, which
 * decides on success. Configuracao ends by calling IniciarOperacao, which takes the namespace and
 * the header from the environment in use. The authorization key travels inside the messages, so
 * two methods mask it in text meant for other uses.
 */
#include "CTAConsult.Provider.hpp"

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "CTAConsult.GravarXml.hpp"
#include "CTAConsult.LerXml.hpp"
#include "VexaClock.hpp"
#include "VexaDFe.Conversao.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXConversao.TOM.hpp"
#include "VexaNFSeXFamiliaABRASF.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Built during static initialisation, which ties proCTAConsult to this provider class without an
// explicit call.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderCTAConsult> RegCTAConsult(proCTAConsult);

constexpr const char* kMascara = "********";
constexpr const char* kFamilia = "CTAConsult";
// Elements whose content TextoArquivoLote masks. The name must match the one Autenticacao writes,
// or the key would stay readable in that text.
const std::vector<std::string> kSecretos = {"token"};

// The tax types in code order.
constexpr std::array<std::string_view, 9> kCodigosTributacao = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
// Parallel to the code and description tables: position 3 holds ttTributavel, "4" and "4 -
// Tributável". A new or moved entry must change in all three.
constexpr std::array<TTributacao, 9> kTributacoes = {
    ttIsentaISS,    ttImune,          ttExigibilidadeSusp, ttTributavel, ttNaoIncidencianoMunic,
    ttTributavelSN, ttTributavelFixo, ttNaoTributavel,     ttMEI};
constexpr std::array<std::string_view, 9> kDescricoesTributacao = {
    "1 - Isenta de ISS",
    "2 - Imune",
    "3 - Exigibilidade Susp.Dec.J/Proc.A",
    "4 - Tributável",
    "5 - Não Incidência no Município",
    "6 - Tributável S.N.",
    "7 - Tributável Fixo",
    "8 - Não Tributável",
    "9 - Micro Empreendedor Individual(MEI)"};

// Gives yyyy-mm-ddThh:nn:ss without a zone offset; in these masks mm is the month and nn the
// minutes.
std::string DataHora(TDateTime d) { return FormatDateTime("yyyy-mm-dd", d) + "T" + FormatDateTime("hh:nn:ss", d); }

// An answer element with nothing in it ("<return/>"): the service said nothing.
bool RespostaVazia(TVexaXmlNode* Raiz) {
  // A missing root, or one with text of its own, does not count as empty.
  if (!Raiz || !Trim(Raiz->Content()).empty()) return false;
  // Only child elements matter, so a comment inside the answer does not make it count as filled.
  for (const TVexaXmlNode* f : Raiz->Childrens())
    if (f->NodeType() == ntElement) return false;
  return true;
}

// Only the value goes through abrasf::Valor; the tag is written as given and must be a valid
// element name.
std::string Elemento(const std::string& Tag, const std::string& Valor) {
  return "<" + Tag + ">" + abrasf::Valor(Valor) + "</" + Tag + ">";
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceCTAConsult::TVexaNFSeXWebserviceCTAConsult(TVexaDFe* AOwner, TMetodo AMetodo,
                                                               const std::string& AURL, const std::string& AWebService)
    : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, AURL, "POST", "text/xml"), FWebService(AWebService) {}

// Both arguments are text that happens to hold XML, so their markup is escaped to keep it from
// becoming part of the envelope. Values already escaped inside the message are thereby escaped a
// second time, which MascararCredenciais has to allow for.
std::string TVexaNFSeXWebserviceCTAConsult::Corpo(const std::string& ACabecalho, const std::string& AMSG) {
  return "<wsn:executar><arg0>" + EscaparTextoXml(ACabecalho) + "</arg0><arg1>" + EscaparTextoXml(AMSG) +
         "</arg1></wsn:executar>";
}

std::string TVexaNFSeXWebserviceCTAConsult::Enviar(const std::string& ACabecalho, const std::string& AMSG,
                                                   const std::string& ARetorno) {
  // Keeps the message as it was before Corpo escapes and wraps it.
  FPMsgOrig = AMSG;
  // Corpo uses the prefix "wsn", so it has to be declared here, bound to the catalogue's service
  // namespace. The list names the answer's elements: "return", then the one of the operation.
  return Executar("", Corpo(ACabecalho, AMSG), {"return", ARetorno},
                  {"xmlns:wsn=\"" + abrasf::Valor(FWebService) + "\""});
}

std::string TVexaNFSeXWebserviceCTAConsult::GerarNFSe(const std::string& ACabecalho, const std::string& AMSG) {
  return Enviar(ACabecalho, AMSG, "retornoNfseLote");
}

std::string TVexaNFSeXWebserviceCTAConsult::Cancelar(const std::string& ACabecalho, const std::string& AMSG) {
  // The provider prepares a single header, in the form for issuing. The cancellation needs another
  // element name, and replacing all occurrences renames the start and the end tag together.
  const std::string cabecalho =
      FastStringReplace(ACabecalho, "cabecalhoNfseLote", "cabecalhoCancelamentoNfseLote", rfReplaceAll);
  return Enviar(cabecalho, AMSG, "retornoCancelamentoNfseLote");
}

std::string TVexaNFSeXWebserviceCTAConsult::TratarXmlRetornado(const std::string& aXML) {
  // The provider looks elements up by bare names such as "numeroNota", so the prefixes are dropped
  // once the base class has done its own treatment.
  return RemoverPrefixosDesnecessarios(TVexaNFSeXWebserviceSoap11::TratarXmlRetornado(aXML));
}

std::string TVexaNFSeXWebserviceCTAConsult::MascararCredenciais(const std::string& ATexto) {
  const std::string chave = Trim(Dados().WSChaveAutoriz);
  std::string r = ATexto;
  // In the body the key is escaped twice, by Elemento and by Corpo, so the & of a key "A&B"
  // arrives as "&amp;amp;" and a search for the plain key would miss it. This form is replaced
  // before the base class does its masking.
  if (!chave.empty()) r = StringReplace(r, EscaparTextoXml(EscaparTextoXml(chave)), kMascara, rfReplaceAll);
  return TVexaNFSeXWebserviceSoap11::MascararCredenciais(r);
}

// ---------------------------------------------------------------------------------------
// Provider

std::string TVexaNFSeProviderCTAConsult::Cabecalho(const std::string& ANameSpace, TVexaTipoAmbiente AAmbiente) {
  // Homologation is 2 and anything else 1, the reverse of the numbering the CTA family uses for
  // "Producao"; do not copy one to the other.
  return "<cabecalhoNfseLote xmlns=\"" + abrasf::Valor(ANameSpace) +
         "\"><versao>1.00</versao><ambiente>" + (AAmbiente == taHomologacao ? "2" : "1") +
         "</ambiente></cabecalhoNfseLote>";
}

void TVexaNFSeProviderCTAConsult::Configuracao() {
  // The base class goes first because the settings below replace some of its defaults.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.UseCertificateHTTP = false;
  g.ModoEnvio = meUnitario;
  g.DetalharServico = true;
  g.ConsultaLote = false;
  g.ConsultaNFSe = false;
  g.Autenticacao().RequerCertificado = false;
  g.Autenticacao().RequerChaveAutorizacao = true;
  g.ServicosDisponibilizados().EnviarUnitario = true;
  g.ServicosDisponibilizados().CancelarNfse = true;
  GetConfigMsgDados().UsarNumLoteConsLote = true;
  SetNomeXSD("***");
  TConfigSchemas& s = GetConfigSchemas();
  // The two operations are validated against different schemas, so each gets its own file name.
  s.GerarNFSe = "RecepcaoNFSe_v1.00.xsd";
  s.CancelarNFSe = "CancelamentoNFSe_v1.00.xsd";
  IniciarOperacao();
}

void TVexaNFSeProviderCTAConsult::IniciarOperacao() {
  TVexaNFSeProviderProprio::IniciarOperacao();
  // Without settings there is no environment to read. Configuracao also comes through here, so
  // this case must pass quietly.
  if (!ConfiguracoesNFSe()) return;
  const std::string& ns = WebServiceDoAmbiente().XMLNameSpace;
  SetXmlNameSpace(ns);
  // Rebuilt on each call, since both the namespace and the "ambiente" value depend on the
  // environment in use.
  GetConfigMsgDados().DadosCabecalho = Cabecalho(ns, AmbienteComponente());
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderCTAConsult::CriarGeradorXml(TNFSe& ANFSe) {
  // shared_from_this requires the provider to be held by a shared_ptr already. The invoice is
  // passed as a plain pointer and must outlive the writer.
  auto w = TNFSeWClass::Criar<TNFSeW_CTAConsult>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderCTAConsult::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_CTAConsult>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderCTAConsult::CriarServiceClient(TMetodo AMetodo) {
  const std::string URL = ExigirURL(AMetodo);
  // "NameSpace" is the namespace of the SOAP operation; the messages themselves use the separate
  // catalogue key "XMLNameSpace", which ExigirNameSpace checks.
  const std::string ws = ExigirChaveCatalogo(WebServiceDoAmbiente().NameSpace, "NameSpace", kFamilia);
  return std::make_unique<TVexaNFSeXWebserviceCTAConsult>(Owner(), AMetodo, URL, ws);
}

std::string TVexaNFSeProviderCTAConsult::TextoArquivoLote(const std::string& ALote) {
  // Only the returned text is masked; ALote is left as it is.
  return MascararElementos(TVexaNFSeProviderProprio::TextoArquivoLote(ALote), kSecretos);
}

// Reports the gap as an error in Response instead of raising, so callers must stop on false.
// Otherwise a message with an empty xmlns would be built.
bool TVexaNFSeProviderCTAConsult::ExigirNameSpace(TNFSeWebserviceResponse& Response) {
  if (!Trim(WebServiceDoAmbiente().XMLNameSpace).empty()) return true;
  RegistrarFalta(Response, FaltaChaveCatalogo("XMLNameSpace", AmbienteComponente()));
  return false;
}

bool TVexaNFSeProviderCTAConsult::ExigirChaveAutoriz(TNFSeWebserviceResponse& Response) {
  // A key made only of blanks counts as missing.
  if (!Trim(ConfiguracoesNFSeObrigatoria().Geral().Emitente().WSChaveAutoriz).empty()) return true;
  AdicionarErro(Response, Cod125, Desc125);
  return false;
}

std::string TVexaNFSeProviderCTAConsult::CodigoMunicipio() const {
  // The municipality is the one configured for the issuer, converted from IBGE to TOM, not one
  // read from the invoice.
  return Elemento("codigoMunicipio", CodIBGEToCodTOM(ConfiguracoesNFSeObrigatoria().Geral().CodigoMunicipio()));
}

std::string TVexaNFSeProviderCTAConsult::Autenticacao() const {
  return "<autenticacao>" + Elemento("token", ConfiguracoesNFSeObrigatoria().Geral().Emitente().WSChaveAutoriz) +
         "</autenticacao>";
}

void TVexaNFSeProviderCTAConsult::PrepararEmitir(TNFSeEmiteResponse& Response) {
  // Checked before the base class starts its work. The second test is skipped when the first
  // fails, so at most one of these two errors is reported.
  if (!ExigirNameSpace(Response) || !ExigirChaveAutoriz(Response)) return;
  TVexaNFSeProviderProprio::PrepararEmitir(Response);
}

std::string TVexaNFSeProviderCTAConsult::PrepararRpsParaLote(const std::string& aXml) {
  // The writer's root is "nfse", but "nfseLote" takes the children directly, so only the content
  // of that element is kept.
  return SeparaDados(aXml, "nfse", false, true, true);
}

// "dtEmissao" is the moment of sending, taken from Relogio when one is set and from the machine's
// clock otherwise, not a date of the invoice.
void TVexaNFSeProviderCTAConsult::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  // Date and time of one instant.
  const TDateTime agora = Relogio ? Relogio->Now() : Now();
  // Params.Xml goes in untouched because it is already XML; escaping it would turn the invoice
  // into plain text.
  Response.ArquivoEnvio = "<nfseLote xmlns=\"" + abrasf::Valor(GetConfigMsgDados().GerarNFSe().xmlns) + "\">" +
                          CodigoMunicipio() + Elemento("dtEmissao", DataHora(agora)) +
                          Elemento("notaIntermediada", "2") + Autenticacao() + Params.Xml + "</nfseLote>";
}

void TVexaNFSeProviderCTAConsult::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                         const std::string& AListTag,
                                                         const std::string& AMessageTag) {
  if (!RootNode) return;
  TVexaXmlNode* lista = Filho(RootNode, AListTag);
  // Without the list element the errors are looked for directly under the root.
  if (!lista) lista = RootNode;
  for (TVexaXmlNode* erro : lista->Childrens().FindAllAnyNs(AMessageTag)) {
    // An entry is added even when code and description are both empty, so the mere presence of an
    // error element makes the operation fail.
    TNFSeEventoCollectionItem& e = Response.Erros().New();
    e.Codigo = LerStr(erro, "codigo");
    e.Descricao = LerStr(erro, "descricao");
  }
}

void TVexaNFSeProviderCTAConsult::LerRetorno(TNFSeWebserviceResponse& Response,
                                             const std::function<void(TVexaXmlNode* Raiz)>& Ler,
                                             const std::function<bool()>& Confirmado, std::string_view ACodigo,
                                             std::string_view ADescricao) {
  // The order matters: protocol and status first, then Ler, then the errors, then Confirmado,
  // which tests fields filled by the earlier steps. An answer with a protocol but no note number
  // and no errors confirms a cancellation, while an issue gets Cod203.
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    if (RespostaVazia(Raiz)) {
      AdicionarErro(Response, Cod201, Desc201);
      // Leaving here keeps Cod201 as the only error added by this reader, without the operation's
      // own code on top.
      return;
    }
    Response.Protocolo = LerStr(Raiz, "protocolo");
    Response.Situacao = LerStr(Raiz, "codigoStatus");
    Ler(Raiz);
    ProcessarMensagemErros(Raiz, Response, "erros", "erro");
    // Neither an error nor what the operation gives: nothing says it was done.
    if (Response.Erros().Count() == 0 && !Confirmado()) AdicionarErro(Response, ACodigo, ADescricao);
    // Evaluated last so that the error for a missing confirmation also counts as failure.
    Response.Sucesso = Response.Erros().Count() == 0;
  });
}

void TVexaNFSeProviderCTAConsult::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  LerRetorno(
      Response,
      [&](TVexaXmlNode* Raiz) {
        Response.NumeroNota = LerStr(Raiz, "numeroNota");
        Response.Link = LerLink(Raiz, "linkPdfNota");
        Response.CodigoVerificacao = LerStr(Raiz, "chaveSeguranca");
        // The issue response has a field of the same name that hides the one in its base class.
        // Both are set, so code holding only a base reference sees the code too.
        static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = Response.CodigoVerificacao;
      },
      [&] { return !Response.NumeroNota.empty(); }, Cod203, Desc203);
}

void TVexaNFSeProviderCTAConsult::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  // The checks stop at the first gap: number, security key, issue date, then the settings. A date
  // of 0 means none was given.
  if (inf.NumeroNFSe.empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  if (inf.ChaveNFSe.empty()) {
    AdicionarErro(Response, Cod118, Desc118);
    return;
  }
  if (inf.DataEmissaoNFSe == 0) {
    AdicionarErro(Response, Cod122, Desc122);
    return;
  }
  if (!ExigirNameSpace(Response) || !ExigirChaveAutoriz(Response)) return;
  // Here "dtEmissao" is the issue date of the note being cancelled, not the time of sending.
  // "chaveSeguranca" bears the name of the element TratarRetornoEmitir stores as
  // CodigoVerificacao.
  Response.ArquivoEnvio = "<cancelamentoNfseLote xmlns=\"" +
                          abrasf::Valor(GetConfigMsgDados().CancelarNFSe().xmlns) + "\">" + CodigoMunicipio() +
                          Elemento("dtEmissao", DataHora(inf.DataEmissaoNFSe)) + Autenticacao() +
                          Elemento("numeroNota", inf.NumeroNFSe) + Elemento("chaveSeguranca", inf.ChaveNFSe) +
                          "</cancelamentoNfseLote>";
}

void TVexaNFSeProviderCTAConsult::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  // There is nothing more to read: LerRetorno has already filled Protocolo, and a protocol is what
  // confirms the cancellation.
  LerRetorno(
      Response, [](TVexaXmlNode*) {}, [&] { return !Response.Protocolo.empty(); }, Cod204, Desc204);
}

std::string TVexaNFSeProviderCTAConsult::TributacaoToStr(TTributacao t) {
  return EnumeradoToStr<TTributacao>(t, kCodigosTributacao, kTributacoes);
}

// Inverse of TributacaoToStr over the same two tables, so "9" gives ttMEI and ttMEI gives "9".
TTributacao TVexaNFSeProviderCTAConsult::StrToTributacao(bool& ok, std::string_view s) {
  return StrToEnumerado<TTributacao>(ok, s, kCodigosTributacao, kTributacoes);
}

// Looks up by the same enum order as the codes, so a description begins with the code
// TributacaoToStr returns.
std::string TVexaNFSeProviderCTAConsult::TributacaoDescricao(TTributacao t) {
  return EnumeradoToStr<TTributacao>(t, kDescricoesTributacao, kTributacoes);
}

}  // namespace vexa
