/*
 * Builds the three Governa requests as concatenated text, posts them through a small SOAP client
 * and reads each answer back into the caller's response object. Each request opens with the same
 * issuer block from Cabecalho, whose key and file version are checked by ValidarSchema rather than
 * where the text is built. The Preparar and GerarMsg methods fill ArquivoEnvio, the client wraps
 * that text for the operation, and the Tratar methods parse the answer. The file version and the
 * message namespace are provider state set in Configuracao, the namespace being refreshed by
 * IniciarOperacao.
 */
#include "Governa.Provider.hpp"

#include "Governa.GravarXml.hpp"
#include "Governa.LerXml.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXFamiliaABRASF.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Built during static initialization, so the family is tied to proGoverna before main runs and
// without any call from this code.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderGoverna> RegGoverna(proGoverna);

constexpr const char* kProvedor = "Governa";
// The flag of a validation or return element that reports no problem.
constexpr const char* kFlagValido = "V";

// The element ATag holding AValor as text.
std::string Elemento(const std::string& ATag, const std::string& AValor) {
  // Only the value is escaped, the tag is written as given. An ampersand or angle bracket in a
  // reason or key therefore cannot break the messages, which are joined as plain text.
  return abrasf::Elemento("", ATag, abrasf::Valor(AValor));
}

// The element's "tsDesOco", else its whole text.
std::string DescricaoOcorrencia(const TVexaXmlNode* ANo) {
  const std::string d = LerStr(ANo, "tsDesOco");
  return d.empty() ? Trim(ANo->Content()) : d;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceGoverna::TVexaNFSeXWebserviceGoverna(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                                         const std::string& ANameSpace)
    : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, AURL, "POST", "text/xml"), FNameSpace(ANameSpace) {}

// The message is escaped a second time here, as a whole. An ampersand inside a value was already
// escaped by Elemento, so it travels escaped twice and needs both decodings to come back.
std::string TVexaNFSeXWebserviceGoverna::Enviar(const std::string& AOperacao, const std::string& ARetorno,
                                                const std::string& AMSG) {
  // Keeps the message as it was before escaping and wrapping.
  FPMsgOrig = AMSG;
  const std::string corpo = "<tem:" + AOperacao + "><tem:pArquivoXML>" + EscaparTextoXml(AMSG) +
                            "</tem:pArquivoXML></tem:" + AOperacao + ">";
  // Namespace and operation are joined with nothing between them, so the catalogue value must
  // already end with whatever separator the service expects in its SOAP action.
  return Executar(FNameSpace + AOperacao, corpo, {AOperacao + "Result", ARetorno},
                  {"xmlns:tem=\"" + abrasf::Valor(FNameSpace) + "\""});
}

// The operation name also fixes where the answer is looked for: this one is read under
// "RecepcionarLoteRpsResult" and then "tcRetornoLoteRps". A wrong name in either argument loses
// the answer, not just the request.
std::string TVexaNFSeXWebserviceGoverna::Recepcionar(const std::string&, const std::string& AMSG) {
  return Enviar("RecepcionarLoteRps", "tcRetornoLoteRps", AMSG);
}

std::string TVexaNFSeXWebserviceGoverna::ConsultarNFSePorRps(const std::string&, const std::string& AMSG) {
  return Enviar("RecepcionarConsultaRPS", "tcRetornoConsultaRPS", AMSG);
}

std::string TVexaNFSeXWebserviceGoverna::Cancelar(const std::string&, const std::string& AMSG) {
  return Enviar("RecepcionarLoteNotasCanceladas", "tcRetornoLoteCancelamento", AMSG);
}

// ---------------------------------------------------------------------------------------
// Provider

void TVexaNFSeProviderGoverna::Configuracao() {
  // The inherited settings go first because the assignments below replace some of them; run
  // afterwards, they could undo these.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.Identificador.clear();
  g.UseCertificateHTTP = false;
  g.ModoEnvio = meLoteAssincrono;
  // No later lot query is needed to learn the result: although the mode is asynchronous,
  // TratarRetornoEmitir takes note number and verification code from the answer to the send
  // itself.
  g.ConsultaLote = false;
  g.ConsultaNFSe = false;
  g.DetalharServico = true;
  g.Autenticacao().RequerCertificado = false;
  g.Autenticacao().RequerChaveAcesso = true;
  // These three match the three operations the client overrides; switching on another one needs a
  // client method and a Preparar/Tratar pair as well.
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarLoteAssincrono = true;
  s.ConsultarRps = true;
  s.CancelarNfse = true;
  g.Particularidades().PermiteTagOutrasInformacoes = true;
  g.Particularidades().PermiteMaisDeUmServico = true;
  // Copied once, so a changed Params value reaches Cabecalho only after Configuracao runs again.
  // Absence is no error at this point; ValidarSchema reports it.
  FpVersaoArquivo = g.Params().ValorParametro("VersaoArquivo");

  SetXmlNameSpace(WebServiceDoAmbiente().NameSpace);
  GetConfigSchemas().Validar = false;
}

// The environment can change after Configuracao, and each environment has its own namespace. The
// comparison means the descriptors are rewritten only when the namespace really differs.
void TVexaNFSeProviderGoverna::IniciarOperacao() {
  TVexaNFSeProviderProprio::IniciarOperacao();
  const std::string& ns = WebServiceDoAmbiente().NameSpace;
  if (ns != DefaultNameSpaceURI()) SetXmlNameSpace(ns);
}

// The writer keeps a plain pointer to ANFSe, so the invoice must outlive it. shared_from_this
// requires the provider itself to be held by a shared_ptr.
std::unique_ptr<TNFSeWClass> TVexaNFSeProviderGoverna::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_Governa>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderGoverna::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_Governa>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

// The address is demanded before the namespace, so when both are missing the error is the one
// about the address. No client is created in either case.
std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderGoverna::CriarServiceClient(TMetodo AMetodo) {
  const std::string URL = ExigirURL(AMetodo);
  const std::string ns = ExigirChaveCatalogo(WebServiceDoAmbiente().NameSpace, "NameSpace", kProvedor);
  return std::make_unique<TVexaNFSeXWebserviceGoverna>(Owner(), AMetodo, URL, ns);
}

// Errors from the inherited step end the check early. The two tests after it are independent, so
// one response can report both a blank key and a missing version; a value of spaces alone counts
// as blank.
void TVexaNFSeProviderGoverna::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  TVexaNFSeProviderProprio::ValidarSchema(Response, aMetodo);
  if (Response.Erros().Count() > 0) return;
  if (Trim(ConfiguracoesNFSeObrigatoria().Geral().Emitente().WSChaveAcesso).empty())
    AdicionarErro(Response, Cod124, Desc124);
  if (Trim(FpVersaoArquivo).empty())
    AdicionarErro(Response, "", "Params VersaoArquivo não informado para o município.");
}

// Works on a copy for saving: ALote is not changed, so the message that is sent keeps the real
// key.
std::string TVexaNFSeProviderGoverna::TextoArquivoLote(const std::string& ALote) {
  return MascararElementos(ALote, {"tsChvAcs"});
}

// Punctuation is dropped from the registration, so "12.345-6" goes as "123456". The version and
// the key are sent exactly as configured, with no check here.
std::string TVexaNFSeProviderGoverna::Cabecalho() const {
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  return Elemento("tsCodCadBic", OnlyNumber(e.InscMun)) + Elemento("tsVrsArq", FpVersaoArquivo) +
         Elemento("tsChvAcs", e.WSChaveAcesso);
}

// ---------------------------------------------------------------------------------------
// Send

std::string TVexaNFSeProviderGoverna::PrepararRpsParaLote(const std::string& aXml) {
  return "<tcRps>" + SeparaDados(aXml, "tcRps", false, true, true) + "</tcRps>";
}

// Params.Xml is inserted as markup and not through Elemento, since escaping it at this level would
// turn the RPS elements into text.
void TVexaNFSeProviderGoverna::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  Response.ArquivoEnvio = "<tcLoteRps>" + Cabecalho() + Params.Xml + "</tcLoteRps>";
}

void TVexaNFSeProviderGoverna::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    ProcessarMensagemErros(Raiz, Response, "", "tcValidaLoteRps");
    Response.Sucesso = Response.Erros().Count() == 0;
    // LerRetornos sees the response through its base type, so the verification code field is
    // handed over separately by reference.
    LerRetornos(Raiz, Response, "tcRetRps", "tcInfRetRps", true, Response.CodigoVerificacao);
  });
}

void TVexaNFSeProviderGoverna::LerRetornos(TVexaXmlNode* ARaiz, TNFSeWebserviceResponse& Response,
                                           const std::string& AGrupo, const std::string& AItem, bool ComRps,
                                           std::string& ACodigoVerificacao) {
  const std::vector<TVexaXmlNode*> retornos = Filhos(Filho(ARaiz, AGrupo), AItem);
  // Without any returned element no summary is added and the number, code and situation fields of
  // the response keep what they had.
  if (retornos.empty()) {
    AdicionarErro(Response, Cod203, Desc203);
    return;
  }
  // Rejected elements get a summary too. With a first element flagged "V" and a second flagged
  // otherwise, the result is one error item, two summaries, and a response holding the second
  // element's values.
  for (const TVexaXmlNode* r : retornos) {
    const std::string flag = LerStr(r, "tsFlgRet");
    if (flag != kFlagValido) AdicionarErro(Response, flag, DescricaoOcorrencia(r));
    TNFSeResumoCollectionItem& resumo = Response.Resumos().New();
    // The cancellation passes false, which leaves the RPS number alone in both the summary and the
    // response.
    if (ComRps) resumo.NumeroRps = LerStr(r, "tsNumRps");
    resumo.NumeroNota = LerStr(r, "tsNumNot");
    resumo.CodigoVerificacao = LerStr(r, "tsCodVer");
    resumo.Situacao = flag;
    // Only "tsDesOco" is taken here, so this can be empty while the error item for the same
    // element carries the element's whole text.
    resumo.DescSituacao = LerStr(r, "tsDesOco");
    if (ComRps) Response.NumeroRps = resumo.NumeroRps;
    Response.NumeroNota = resumo.NumeroNota;
    ACodigoVerificacao = resumo.CodigoVerificacao;
    Response.Situacao = resumo.Situacao;
    Response.DescSituacao = resumo.DescSituacao;
  }
}

// ---------------------------------------------------------------------------------------
// Query by RPS

void TVexaNFSeProviderGoverna::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  // On a missing value the method leaves before ArquivoEnvio is filled.
  if (FaltaValor(Response, {{Response.NumeroRps, Cod102, Desc102}, {Response.CodigoVerificacao, Cod117, Desc117}}))
    return;
  Response.ArquivoEnvio = "<tcConsultaRPS>" + Cabecalho() + "<tcInfConsultaRPS>" +
                          Elemento("tsNumRPS", Response.NumeroRps) +
                          Elemento("tsCodVer", Response.CodigoVerificacao) + "</tcInfConsultaRPS></tcConsultaRPS>";
}

void TVexaNFSeProviderGoverna::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    ProcessarMensagemErros(Raiz, Response, "", "tcValidaConsultaRPS");
    Response.Sucesso = Response.Erros().Count() == 0;
    // One RPS was asked for, so a single record is read and no summary is made. When it is absent,
    // NumeroRps and CodigoVerificacao still hold the values of the query.
    const TVexaXmlNode* r = Filho(Filho(Raiz, "tcRetConsultaRPS"), "tcInfRetConsultaRPS");
    if (!r) return;
    Response.NumeroRps = LerStr(r, "tsNumRps");
    Response.NumeroNota = LerStr(r, "tsNumNot");
    Response.CodigoVerificacao = LerStr(r, "tsCodVer");
    Response.Situacao = LerStr(r, "tsFlgRet");
    Response.DescSituacao = LerStr(r, "tsDesOco");
  });
}

// ---------------------------------------------------------------------------------------
// Cancellation

void TVexaNFSeProviderGoverna::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  // The service takes a lot of cancellations, but a lot built here holds exactly one note. All
  // three values are required because each is written unconditionally below.
  const TInfCancelamento& inf = Response.InfCancelamento();
  if (FaltaValor(Response, {{inf.NumeroNFSe, Cod108, Desc108},
                            {inf.CodVerificacao, Cod117, Desc117},
                            {inf.MotCancelamento, Cod110, Desc110}}))
    return;
  Response.ArquivoEnvio = "<tcLoteCancelamento>" + Cabecalho() + "<tcNotCan><tcInfNotCan>" +
                          Elemento("tsNumNot", inf.NumeroNFSe) + Elemento("tsCodVer", inf.CodVerificacao) +
                          Elemento("tsDesMotCan", inf.MotCancelamento) +
                          "</tcInfNotCan></tcNotCan></tcLoteCancelamento>";
}

void TVexaNFSeProviderGoverna::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    ProcessarMensagemErros(Raiz, Response, "", "tcValidaLoteCancelamento");
    Response.Sucesso = Response.Erros().Count() == 0;
    LerRetornos(Raiz, Response, "tcRetNotCan", "tcInfRetNotCan", false, Response.CodigoVerificacao);
  });
}

// ---------------------------------------------------------------------------------------
// Answers

void TVexaNFSeProviderGoverna::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                      const std::string& AListTag, const std::string& AMessageTag) {
  // A list tag that is not found under the root falls back to the root itself, so messages placed
  // directly there are still read.
  TVexaXmlNode* lista = RootNode;
  if (!AListTag.empty())
    if (TVexaXmlNode* l = Filho(RootNode, AListTag)) lista = l;
  for (const TVexaXmlNode* msg : Filhos(lista, AMessageTag)) {
    const std::string flag = LerStr(msg, "tsFlgEtt");
    if (flag != kFlagValido) AdicionarErro(Response, flag, DescricaoOcorrencia(msg));
  }
}

}  // namespace vexa
