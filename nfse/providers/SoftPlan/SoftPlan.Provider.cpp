/*
 * Turns the component's invoice operations into REST calls and files what comes back. A Preparar
 * step checks the input and the token, builds the message and leaves path, verb and media type in
 * FpPath, FpMethod and FpMimeType; CriarServiceClient then reads those fields to make the HTTP
 * client, whose headers depend on the operation. A TratarRetorno step turns the answer into
 * response fields, errors and loaded invoices. The token operation has to come first, since the
 * others read its result from the component. Emission, substitution and cancellation share one
 * answer reader, while the query by number starts the XML download from within its own answer
 * step.
 */
#include "SoftPlan.Provider.hpp"

#include <exception>

#include "VexaBase.hpp"
#include "VexaCertStore.hpp"
#include "VexaDFe.hpp"
#include "VexaHttpClient.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXItemEvento.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaHtmlTexto.hpp"
#include "VexaPaginaHtml.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Constructed during static initialization, so the family is tied to proSoftPlan without a call
// from elsewhere in this code. Nothing refers to the object by name; it exists for what its
// constructor does.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSoftPlan> RegSoftPlan(proSoftPlan);

// These element names serve both as the configured document elements and as the element handed to
// the signing call, so a change here has to agree with the root the XML writer produces.
constexpr const char* kDocEmissao = "xmlProcessamentoNfpse";
constexpr const char* kDocSubstituicao = "xmlProcessamentoNfpseSubstituta";
constexpr const char* kDocCancelamento = "xmlCancelamentoNfpse";
constexpr const char* kMimeXml = "application/xml";

// dynamic_cast gives null for a null owner as well as for an owner of another class, so both cases
// end in the exception and callers can use the reference without a test.
TVexaNFSeX& Componente(TVexaDFe* AOwner) {
  auto* c = dynamic_cast<TVexaNFSeX*>(AOwner);
  if (c == nullptr) throw EVexaNFSeException("Componente VexaNFSeX não informado");
  return *c;
}

// The token the component's last token operation stored ("" without one).
std::string TokenDoComponente(TVexaDFe* AOwner) {
  // Unlike Componente, a wrong or null owner is no error here: it reads as an empty token, which
  // ExigirToken then reports as a missing one.
  auto* c = dynamic_cast<TVexaNFSeX*>(AOwner);
  return c ? c->WebService().GerarToken().Token : std::string();
}

// An answer holding both '<' and '>' is taken as XML.
bool EhXml(const std::string& ATexto) {
  // The two characters may stand anywhere, so an HTML page passes too. Callers therefore also test
  // EhPaginaHtml before they parse the text as XML.
  return ATexto.find('<') != std::string::npos && ATexto.find('>') != std::string::npos;
}

// Whether the root of an answer is an invoice: it names its NFS-e or RPS number.
bool EhNFSe(const TVexaXmlNode& ARaiz) {
  // One of the two numbers is enough. A well-formed document with neither, such as an unexpected
  // envelope, is refused by the callers with Cod203.
  return !LerStr(&ARaiz, "numeroSerie").empty() || !LerStr(&ARaiz, "identificacao").empty();
}

// An ISO 8601 date-time of the service, its zone ignored; 0 when absent.
TDateTime DataHoraJson(const TVexaJSONObject& AObjeto, std::string_view ANome) {
  const std::string texto = Trim(AObjeto.GetAsString(ANome));
  return texto.empty() ? 0 : Iso8601ToDateTime(texto);
}

// The identifiers an emission, substitution or cancellation answer gives, into the
// operation's response (R: its own CodigoVerificacao hides the base one); ANumero names
// the element read as NumeroNota.
template <class R>
void LerIdentificadores(R& Response, const TVexaXmlNode& ARaiz, std::string_view ANumero) {
  Response.CodigoVerificacao = LerStr(&ARaiz, "codigoVerificacao");
  Response.Data = LerData(&ARaiz, "dataEmissao", tcDat);
  Response.DataCanc = LerData(&ARaiz, "dataCancelamento", tcDat);
  Response.DescSituacao = LerStr(&ARaiz, "motivoCancelamento");
  Response.NumeroNota = LerStr(&ARaiz, ANumero);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

std::string TVexaNFSeXWebserviceSoftPlan::Chamar(TMetodo AMetodo, const std::string& AMSG) {
  // SetHeaders and MascararCredenciais branch on FpMetodo, so it has to be set before Executar
  // sends anything.
  FpMetodo = AMetodo;
  FPMsgOrig = AMSG;
  return Executar("", AMSG, {}, {});
}

std::string TVexaNFSeXWebserviceSoftPlan::GerarToken(const std::string&, const std::string& AMSG) {
  // Does not go through Chamar, which would record the message body; here the query is recorded
  // instead. A URL ending in "token?a=1&b=2" gives "a=1&b=2", and one without "?" gives an empty
  // text.
  FpMetodo = tmGerarToken;
  // The body is empty: what the request carries is its query, kept (masked) as its file.
  const size_t q = FPURL.find('?');
  FPMsgOrig = q == std::string::npos ? std::string() : FPURL.substr(q + 1);
  return Executar("", AMSG, {}, {});
}

std::string TVexaNFSeXWebserviceSoftPlan::GerarNFSe(const std::string&, const std::string& AMSG) {
  return Chamar(tmGerar, AMSG);
}

std::string TVexaNFSeXWebserviceSoftPlan::ConsultarNFSe(const std::string&, const std::string& AMSG) {
  return Chamar(tmConsultarNFSe, AMSG);
}

std::string TVexaNFSeXWebserviceSoftPlan::Cancelar(const std::string&, const std::string& AMSG) {
  return Chamar(tmCancelarNFSe, AMSG);
}

std::string TVexaNFSeXWebserviceSoftPlan::SubstituirNFSe(const std::string&, const std::string& AMSG) {
  return Chamar(tmSubstituirNFSe, AMSG);
}

std::string TVexaNFSeXWebserviceSoftPlan::ConsultarDFe(const std::string&, const std::string& AMSG) {
  return Chamar(tmConsultarDFe, AMSG);
}

void TVexaNFSeXWebserviceSoftPlan::SetHeaders(THttpHeader& aHeaderReq) {
  // The token call identifies the client, not a session, so it leaves before the Bearer header is
  // added. The two values are converted to Windows-1252 before Base64, because the encoding works
  // on bytes: "ç" is one byte there and two in UTF-8, which would give a different header. For
  // example "id:secret" becomes "aWQ6c2VjcmV0".
  if (FpMetodo == tmGerarToken) {
    const TVexaNFSeXWebserviceDados d = Dados();
    aHeaderReq.AddCredentialHeader(
        "Authorization", "Basic " + platform::Base64Encode(CredencialEmAnsi(d.WSChaveAcesso, "Emitente.WSChaveAcesso") +
                                                           ":" + CredencialEmAnsi(d.WSFraseSecr, "Emitente.WSFraseSecr")));
    return;
  }
  aHeaderReq.AddCredentialHeader("Authorization", "Bearer " + TokenDoComponente(FPDFeOwner));
  aHeaderReq.AddHeader("Connection", "keep-alive");
  aHeaderReq.AddHeader("Accept", "*/*");
}

std::string TVexaNFSeXWebserviceSoftPlan::MascararCredenciais(const std::string& ATexto) {
  const TVexaNFSeXWebserviceDados d = Dados();
  // The AEDF number (WSChaveAutoriz) is no secret and is part of the signed documents.
  std::string r = MascararSegredos(ATexto, {d.WSSenha, d.WSChaveAcesso, d.WSFraseSecr, TokenDoComponente(FPDFeOwner)});
  // The first pass is enough for the other operations and for a text without a JSON object, such
  // as the token request's query. A token answer needs a second pass, because its new tokens are
  // known from the answer alone at this point.
  if (FpMetodo != tmGerarToken || r.find('{') == std::string::npos) return r;
  // The token call's answer gives the token before the component stores it.
  try {
    const std::unique_ptr<TVexaJSONObject> json = TVexaJSONObject::Parse(Trim(r));
    return MascararSegredos(r, {json->GetAsString("access_token"), json->GetAsString("refresh_token")});
  } catch (const std::exception&) {
    return r;
  }
}

// ---------------------------------------------------------------------------------------
// Provider

void TVexaNFSeProviderSoftPlan::Configuracao() {
  // The base settings come first so that the family's values below replace them; in the reverse
  // order the base could overwrite them.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.ModoEnvio = meUnitario;
  g.ConsultaNFSe = false;
  g.Identificador.clear();
  g.DetalharServico = true;
  TVexaNFSeXAutenticacao& a = g.Autenticacao();
  a.RequerLogin = true;
  a.RequerFraseSecreta = true;
  a.RequerChaveAutorizacao = true;
  a.RequerChaveAcesso = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarUnitario = true;
  s.ConsultarNfse = true;
  s.ConsultarDFe = true;
  s.CancelarNfse = true;
  s.SubstituirNfse = true;
  s.GerarToken = true;
  g.Particularidades().PermiteTagOutrasInformacoes = true;
  g.Particularidades().PermiteMaisDeUmServico = true;
  // Together with ModoEnvio = meUnitario this is what makes PrepararEmitir sign the document.
  // Substitution does not depend on it: PrepararSubstituiNFSe asks for the signature directly.
  GetConfigAssinar().RpsGerarNFSe = true;
  GetConfigAssinar().CancelarNFSe = true;
  TConfigMsgDados& m = GetConfigMsgDados();
  // Information element and document element are the same node, as the signature covers the whole
  // document and not an inner part of it.
  m.XmlRps().InfElemento = m.XmlRps().DocElemento = kDocEmissao;
  m.CancelarNFSe().InfElemento = m.CancelarNFSe().DocElemento = kDocCancelamento;
  m.SubstituirNFSe().InfElemento = m.SubstituirNFSe().DocElemento = kDocSubstituicao;
  GetConfigSchemas().Validar = false;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderSoftPlan::CriarGeradorXml(TNFSe&) {
  // shared_from_this requires that a shared_ptr already owns the provider; on an object created in
  // another way it throws std::bad_weak_ptr. The same holds for CriarLeitorXml.
  return TNFSeWClass::Criar<TNFSeW_SoftPlan>(shared_from_this());
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderSoftPlan::CriarLeitorXml(TNFSe&) {
  return TNFSeRClass::Criar<TNFSeR_SoftPlan>(shared_from_this());
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderSoftPlan::CriarServiceClient(TMetodo AMetodo) {
  // Path, verb and media type are taken over when the client is built, so the operation's Preparar
  // step has to run before this. Changing the fields afterwards does not reach a client that
  // already exists.
  const std::string URL = ExigirURL(AMetodo) + FpPath;
  return std::make_unique<TVexaNFSeXWebserviceSoftPlan>(Owner(), AMetodo, URL, FpMethod, FpMimeType);
}

bool TVexaNFSeProviderSoftPlan::ExigirToken(TNFSeWebserviceResponse& Response) {
  // A token made of blanks counts as missing. Presence is all that is tested here, so a token that
  // has run out shows up in the service's answer and not at this point.
  if (!Trim(TokenDoComponente(Owner())).empty()) return true;
  AdicionarItem(Response.Erros(), Cod213, VexaStr(std::string(Desc213)),
                "Gere o token (GerarToken) antes das demais operações.");
  return false;
}

// ---- Token

void TVexaNFSeProviderSoftPlan::PrepararGerarToken(TNFSeGerarTokenResponse& Response) {
  // Encoding keeps the parameters apart: a password "a&b" travels as "a%26b", while a raw "&"
  // would end the password early and start another parameter.
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  // The service reads the grant from the query; each value percent-encoded.
  FpPath = "/autenticacao/oauth/token?grant_type=password&username=" + platform::PercentEncode(e.WSUser) +
           "&password=" + platform::PercentEncode(e.WSSenha) +
           "&client_id=" + platform::PercentEncode(e.WSChaveAcesso) +
           "&client_secret=" + platform::PercentEncode(e.WSFraseSecr);
  FpMethod = "POST";
  FpMimeType = "application/x-www-form-urlencoded";
  // Clearing the result before the call means that a failed attempt leaves an empty token in this
  // response instead of the one from an earlier call.
  Response.Token.clear();
  Response.DataExpiracao = 0;
  Response.ArquivoEnvio.clear();
}

void TVexaNFSeProviderSoftPlan::TratarRetornoGerarToken(TNFSeGerarTokenResponse& Response) {
  // The trimmed copy serves the test of the first character and the parser; the error item keeps
  // the answer as it arrived.
  const std::string texto = Trim(Response.ArquivoRetorno);
  if (texto.empty() || texto.front() != '{') {
    // An HTML error page, a plain text: the page itself tells what went wrong.
    AdicionarItem(Response.Erros(), Cod212, VexaStr(std::string(Desc212)), Response.ArquivoRetorno);
    return;
  }
  try {
    const std::unique_ptr<TVexaJSONObject> json = TVexaJSONObject::Parse(texto);
    // The error is looked at before the token, so an answer carrying both yields an error and no
    // token.
    const std::string erro = json->GetAsString("error");
    if (!erro.empty()) {
      AdicionarItem(Response.Erros(), Cod999, erro, json->GetAsString("error_description"));
      return;
    }
    Response.Token = json->GetAsString("access_token");
    // Valid JSON without a usable "access_token" would otherwise pass as a success and fail later,
    // at the next operation's token check.
    if (Trim(Response.Token).empty()) AdicionarErro(Response, Cod213, Desc213);
  } catch (const std::exception& E) {
    AdicionarErroLeitura(Response, E);
  }
}

// ---- Emission and substitution

void TVexaNFSeProviderSoftPlan::PrepararDocumento(TNotaFiscal& ANota, const std::string& ADocElemento,
                                                  bool AAssinar) {
  // The order matters: conversion to UTF-8 and removal of line breaks change the bytes, and a
  // signature made before them would no longer match. Saving comes last, so the file holds the
  // same text that is sent, and an exception while signing leaves no file from this call.
  ANota.GerarXML();
  // Line breaks go before signing: the signed document is what is sent and saved.
  ANota.XmlRps = AplicarLineBreak(ConverteXMLtoUTF8(ANota.XmlRps), "");
  if (AAssinar)
    ANota.XmlRps = Owner()->SSL().Assinar(ANota.XmlRps, ADocElemento, ADocElemento, "", "", "", IdAttrAssinatura());
  SalvarXmlRps(ANota);
}

void TVexaNFSeProviderSoftPlan::PrepararEmitir(TNFSeEmiteResponse& Response) {
  TNotasFiscais& notas = Componente(Owner()).NotasFiscais();
  const int n = notas.Count();
  if (n < 1) AdicionarErro(Response, Cod002, Desc002);
  if (n > Response.MaxRps) AdicionarErro(Response, Cod003, Desc003(Response.MaxRps, n));
  // Both count checks add their errors first, for example three invoices with MaxRps 1 give
  // Cod003. The token is examined when the list is still empty, so an input error is not mixed
  // with a missing token. On return no path or message has been set.
  if (Response.Erros().Count() > 0 || !ExigirToken(Response)) return;

  const TConfigAssinar& sig = GetConfigAssinar();
  const TmodoEnvio modo = Response.ModoEnvio;
  // Two switches govern signing: Rps for the batch and test modes, RpsGerarNFSe for the single
  // one. A mode outside these four is sent unsigned.
  const bool assinar = (sig.Rps && (modo == meLoteAssincrono || modo == meLoteSincrono || modo == meTeste)) ||
                       (sig.RpsGerarNFSe && modo == meUnitario);
  // The documents are joined without separator or envelope, so with one invoice the body is
  // exactly that invoice's signed document.
  std::string lista;
  for (int i = 0; i < n; ++i) {
    TNotaFiscal& nota = *notas.Items(i);
    PrepararDocumento(nota, kDocEmissao, assinar);
    lista += nota.XmlRps;
  }
  Response.ArquivoEnvio = lista;
  FpPath = "/processamento/notas/processa";
  FpMethod = "POST";
  FpMimeType = kMimeXml;
}

void TVexaNFSeProviderSoftPlan::PrepararSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) {
  TNotasFiscais& notas = Componente(Owner()).NotasFiscais();
  const int n = notas.Count();
  if (n < 1) AdicionarErro(Response, Cod002, Desc002);
  // The limit is fixed at one, not taken from a configured maximum, because a substitution pairs
  // one replacing invoice with one replaced number.
  if (n > 1) AdicionarErro(Response, Cod003, Desc003(1, n));
  if (Response.Erros().Count() > 0 || !ExigirToken(Response)) return;

  TNotaFiscal& nota = *notas.Items(0);
  // The replacing invoice names the replaced one; the request gives it when it does not.
  if (nota.NFSe().NfseSubstituida.empty()) nota.NFSe().NfseSubstituida = Response.InfCancelamento().NumeroNFSe;
  // A failure in writing, signing or saving becomes an error of the response. ArquivoEnvio and the
  // request fields are assigned after this block, so they keep their former values in that case.
  try {
    PrepararDocumento(nota, kDocSubstituicao, true);
  } catch (const std::exception& E) {
    // The replacing document could not be made: nothing was sent.
    AdicionarErro(Response, Cod999, E.what());
    return;
  }
  Response.ArquivoEnvio = nota.XmlRps;
  FpPath = "/processamento/notas/processa-substituta";
  FpMethod = "POST";
  FpMimeType = kMimeXml;
}

void TVexaNFSeProviderSoftPlan::CarregarNFSeRetornada(const TVexaXmlNode& ANo, bool ADoEnviado) {
  TNotaFiscal* nota = nullptr;
  // The RPS number is tried first because a freshly sent invoice may not know its NFS-e number
  // yet: RPS 15 answered as NFS-e 980 is found by 15. For a download the pointer stays null and no
  // invoice in the list is matched.
  if (ADoEnviado) {
    TIndiceNotas enviadas(Componente(Owner()).NotasFiscais());
    nota = enviadas.PorRps(LerStr(&ANo, "identificacao"));
    if (nota == nullptr) nota = enviadas.PorNfse(LerStr(&ANo, "numeroSerie"));
  }
  SalvarXmlNfse(CarregarXmlNfse(nota, ANo));
}

void TVexaNFSeProviderSoftPlan::TratarRetornoDocumento(
    TNFSeWebserviceResponse& Response, const std::function<void(const TVexaXmlNode&)>& ALerIdentificadores) {
  const std::string& retorno = Response.ArquivoRetorno;
  // The checks run from coarse to fine: empty, not XML, HTML page, then XML. HTML has to be sorted
  // out before LoadFromXml, since a page need not be well-formed XML and would end as a reading
  // error instead of showing its text.
  if (Trim(retorno).empty()) {
    AdicionarErro(Response, Cod201, Desc201);
    return;
  }
  try {
    if (!EhXml(retorno)) {
      const std::string texto = Trim(retorno);
      const std::unique_ptr<TVexaJSONObject> json = TVexaJSONObject::Parse(texto);
      // A JSON object counts as an error whatever it says, as these operations report success with
      // an XML invoice.
      ProcessarMensagemDeErros(*json, Response, texto);
      return;
    }
    if (EhPaginaHtml(retorno)) {
      // An error page of the service or of a gateway in front of it.
      AdicionarItem(Response.Erros(), "", TextoVisivelHTML(retorno));
      return;
    }
    TVexaXmlDocument doc;
    doc.LoadFromXml(retorno);
    TVexaXmlNode* raiz = doc.Root();
    if (raiz == nullptr) {
      AdicionarErro(Response, Cod201, Desc201);
      return;
    }
    ProcessarMensagemErros(raiz, Response, "message", "");
    // The count covers the whole response, so an error recorded before this step also stops the
    // invoice from being loaded.
    if (Response.Erros().Count() > 0) return;
    if (!EhNFSe(*raiz)) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // Identifiers are read before the invoice is loaded. If loading or saving throws, the response
    // therefore keeps the number and verification code along with the error.
    ALerIdentificadores(*raiz);
    CarregarNFSeRetornada(*raiz, true);
  } catch (const std::exception& E) {
    AdicionarErroLeitura(Response, E);
  }
}

void TVexaNFSeProviderSoftPlan::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  TratarRetornoDocumento(Response,
                         [&Response](const TVexaXmlNode& r) { LerIdentificadores(Response, r, "numeroSerie"); });
}

void TVexaNFSeProviderSoftPlan::TratarRetornoSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) {
  TratarRetornoDocumento(Response, [&Response](const TVexaXmlNode& r) {
    LerIdentificadores(Response, r, "numeroSerie");
    // Copies the number LerIdentificadores has just stored, so it has to follow that call. The
    // answer describes the replacing invoice, not the replaced one.
    Response.NumNotaSubstituidora = Response.NumeroNota;
  });
}

// ---- Cancellation

void TVexaNFSeProviderSoftPlan::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  // Inside a substitution the service cancels the replaced invoice itself.
  if (Componente(Owner()).Status() == stNFSeSubstituicao) return;
  const TInfCancelamento& inf = Response.InfCancelamento();
  const std::string& aedf = ConfiguracoesNFSeObrigatoria().Geral().Emitente().WSChaveAutoriz;
  if (FaltaValor(Response, {{inf.MotCancelamento, Cod110, Desc110},
                            {aedf, Cod125, Desc125},
                            {inf.NumeroNFSe, Cod108, Desc108},
                            {inf.CodVerificacao, Cod117, Desc117}}))
    return;
  // The token is checked after the four values, so missing input is reported even when there is no
  // token yet.
  if (!ExigirToken(Response)) return;
  // The values are free text placed between tags; a reason such as "erro & troca" would break the
  // XML if it were not escaped. The text is still unsigned here, and AssinarCancelaNFSe deals with
  // the signature as a separate step.
  Response.ArquivoEnvio = std::string("<") + kDocCancelamento + "><motivoCancelamento>" +
                          ParseText(inf.MotCancelamento, false) + "</motivoCancelamento><nuAedf>" +
                          ParseText(aedf, false) + "</nuAedf><nuNotaFiscal>" + ParseText(inf.NumeroNFSe, false) +
                          "</nuNotaFiscal><codigoVerificacao>" + ParseText(inf.CodVerificacao, false) +
                          "</codigoVerificacao></" + kDocCancelamento + ">";
  FpPath = "/cancelamento/notas/cancela";
  FpMethod = "POST";
  FpMimeType = kMimeXml;
}

void TVexaNFSeProviderSoftPlan::AssinarCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  // The cancellation a substitution prepares built nothing: there is nothing to sign,
  // for this call only (the provider's switches stay as they are).
  if (Componente(Owner()).Status() == stNFSeSubstituicao) return;
  // The base does the signing, with the cancellation element and the CancelarNFSe switch set in
  // Configuracao.
  TVexaNFSeProviderProprio::AssinarCancelaNFSe(Response);
}

void TVexaNFSeProviderSoftPlan::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  // The service answers a cancellation with the invoice; its RPS number is reported.
  TratarRetornoDocumento(Response,
                         [&Response](const TVexaXmlNode& r) { LerIdentificadores(Response, r, "identificacao"); });
}

// ---- Query by number and the XML download

void TVexaNFSeProviderSoftPlan::PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  const std::string& numero = Response.InfConsultaNFSe().NumeroIniNFSe;
  if (FaltaValor(Response, {{numero, Cod108, Desc108}}) || !ExigirToken(Response)) return;
  // The number becomes one path segment: " 12/3 " is trimmed and sent as "12%2F3", where a raw
  // slash would split it in two.
  FpPath = "/consultas/notas/numero/" + platform::PercentEncode(Trim(numero));
  FpMethod = "GET";
}

void TVexaNFSeProviderSoftPlan::TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  const std::string texto = Trim(Response.ArquivoRetorno);
  if (texto.empty()) {
    AdicionarErro(Response, Cod201, Desc201);
    return;
  }
  // An object is required at the top level; an HTML page, plain text or a bare JSON array ends
  // here with Cod212.
  if (texto.front() != '{') {
    AdicionarErro(Response, Cod212, Desc212);
    return;
  }
  int64_t nsu = 0;
  try {
    std::unique_ptr<TVexaJSONObject> json = TVexaJSONObject::Parse(texto);
    // Points into the tree that json owns, so the fields are copied out inside this block, while
    // json is alive. With an empty "notas" list it stays on the outer object; if no positive "id"
    // is found there, the range check below reports Cod203.
    TVexaJSONObject* nota = json.get();
    if (json->IsJSONArray("notas")) {
      TVexaJSONArray* notas = json->GetAsJSONArray("notas");
      if (notas->Count() > 0) nota = notas->GetItemAsJSONObject(0);
    }
    nsu = nota->GetAsInt64("id");
    Response.CodigoVerificacao = nota->GetAsString("cdVerificacao");
    Response.Data = DataHoraJson(*nota, "dataEmissao");
    Response.DataCanc = DataHoraJson(*nota, "dataCancelamento");
    Response.DescSituacao = nota->GetAsString("motivoCancelamento");
    Response.NumeroNota = nota->GetAsString("numero");
  } catch (const std::exception& E) {
    AdicionarErroLeitura(Response, E);
    return;
  }
  // The identifier is read as 64 bits but ConsultarDFe takes 32. 2147483647 passes and 2147483648
  // is refused, where the cast below would otherwise change it into another number.
  if (nsu <= 0 || nsu > INT32_MAX) {
    // Without the invoice's identifier there is nothing to download.
    AdicionarErro(Response, Cod203, Desc203);
    return;
  }
  TVexaNFSeX& c = Componente(Owner());
  // Runs a complete second operation on the same component. Its preparation overwrites FpPath,
  // FpMethod and FpMimeType, and its answer step loads and saves the invoice, so nothing after
  // this line may count on the query's own request fields.
  c.ConsultarDFe(static_cast<int32_t>(nsu));
  const TNFSeConsultarDFeResponse& dfe = c.WebService().ConsultarDFe();
  if (dfe.Sucesso && dfe.Erros().Count() == 0) {
    // The caller finds the invoice's XML in ArquivoRetorno, in place of the JSON that led to it.
    Response.ArquivoRetorno = dfe.ArquivoRetorno;
    return;
  }
  // A failed download is no success of the query: its errors are the query's.
  for (int i = 0; i < dfe.Erros().Count(); ++i) {
    const TNFSeEventoCollectionItem& e = dfe.Erros().Items(i);
    AdicionarItem(Response.Erros(), e.Codigo, e.Descricao, e.Correcao);
  }
  // Covers a download that neither succeeded nor gave a reason; without it the query would end
  // with no error and no invoice.
  if (dfe.Erros().Count() == 0) AdicionarErro(Response, Cod203, Desc203);
}

void TVexaNFSeProviderSoftPlan::PrepararConsultarDFe(TNFSeConsultarDFeResponse& Response) {
  // A negative number is what counts as missing; 0 goes on to the request.
  if (Response.NSU < 0) {
    AdicionarErro(Response, Cod128, Desc128);
    return;
  }
  if (!ExigirToken(Response)) return;
  // Punctuation in the registration would alter the path: NSU 45 with "123.456-7" gives
  // "/consultas/notas/xml/45/1234567".
  const std::string inscricao = OnlyNumber(ConfiguracoesNFSeObrigatoria().Geral().Emitente().InscMun);
  FpPath = "/consultas/notas/xml/" + std::to_string(Response.NSU) + "/" + inscricao;
  FpMethod = "GET";
  FpMimeType = kMimeXml;
}

void TVexaNFSeProviderSoftPlan::TratarRetornoConsultarDFe(TNFSeConsultarDFeResponse& Response) {
  const std::string& retorno = Response.ArquivoRetorno;
  if (Trim(retorno).empty()) {
    AdicionarErro(Response, Cod201, Desc201);
    return;
  }
  // Here a JSON answer is not searched for a message, unlike in TratarRetornoDocumento: whatever
  // is not an XML document gives the same Cod203.
  if (!EhXml(retorno) || EhPaginaHtml(retorno)) {
    AdicionarErro(Response, Cod203, Desc203);
    return;
  }
  try {
    TVexaXmlDocument doc;
    doc.LoadFromXml(retorno);
    // The root must name an invoice number before anything is loaded, so an XML error document
    // does not end up as an empty invoice in the component's list.
    if (doc.Root() == nullptr || !EhNFSe(*doc.Root())) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // A download: the invoice of its own.
    CarregarNFSeRetornada(*doc.Root(), false);
  } catch (const std::exception& E) {
    AdicionarErroLeitura(Response, E);
  }
}

// ---- Error lists

void TVexaNFSeProviderSoftPlan::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                      const std::string& AListTag, const std::string&) {
  const TVexaXmlNode* mensagem = Filho(RootNode, AListTag);
  // No such element means no error, and the caller goes on to read the root as an invoice. The
  // test is the element's presence, not its text.
  if (mensagem == nullptr) return;
  AdicionarItem(Response.Erros(), "", mensagem->Content());
}

void TVexaNFSeProviderSoftPlan::ProcessarMensagemDeErros(TVexaJSONObject& ARetorno,
                                                        TNFSeWebserviceResponse& Response,
                                                        const std::string& ATexto) {
  // The more specific text wins. An answer with error "invalid_token" and message "expirou" gives
  // that code with "expirou" as its text; one with neither text nor code, such as {"status":500},
  // is reported whole. With a code alone the description stays empty.
  std::string descricao = ARetorno.GetAsString("error_description");
  if (descricao.empty()) descricao = ARetorno.GetAsString("message");
  const std::string codigo = ARetorno.GetAsString("error");
  if (descricao.empty() && codigo.empty()) descricao = ATexto;
  AdicionarItem(Response.Erros(), codigo, descricao);
}

}  // namespace vexa
