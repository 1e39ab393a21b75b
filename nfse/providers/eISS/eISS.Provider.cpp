/*
 * Two JSON operations share one REST client here. Each preparation step fills ArquivoEnvio and
 * leaves the path, content type and method in FpPath, FpMimeType and FpMethod, which
 * CriarServiceClient then hands to a new client. Those fields keep the values of the last
 * operation prepared, so the message has to be prepared before its client is created. A send also
 * needs the token operation to have run before it, because the client takes the token from the
 * session. Each answer is cleaned by TratarXmlRetornado, then reduced to a token or to items in
 * Erros(), whose count decides Sucesso.
 */
#include "eISS.Provider.hpp"

#include "VexaBase.hpp"
#include "VexaCertStore.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXFamiliaRest.hpp"
#include "VexaNFSeXItemEvento.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaPaginaHtml.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"

namespace vexa {

namespace {

// Constructed during static initialization, so the class is tied to proeISS without any call from
// this code.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProvidereISS> RegeISS(proeISS);

// Joined to the configured address by plain concatenation, hence the leading slash on both paths.
constexpr const char* kCaminhoToken = "/Api/Integracao/Token";
constexpr const char* kCaminhoLote = "/Api/Importacao/NotaFiscal/Prestador";
constexpr const char* kCorrecaoSemToken = "Gere o Token (GerarToken) antes de enviar o lote.";

// The "message" of a JSON answer as an X999 item; false when it has none.
bool RegistrarMensagem(const std::string& AJson, TNFSeWebserviceResponse& Response) {
  // Both callers run this inside their try block, so an exception raised while parsing ends as a
  // reading error in the response.
  const std::string msg = TVexaJSONObject::Parse(AJson)->GetAsString("message");
  // Trim serves the test only: a message of blanks counts as none, while a real one is recorded as
  // received.
  if (Trim(msg).empty()) return false;
  AdicionarItem(Response.Erros(), Cod999, msg);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceeISS::TVexaNFSeXWebserviceeISS(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                                   const std::string& AMethod, const std::string& AMimeType)
    : TVexaNFSeXWebserviceRest(AOwner, AMetodo, AURL, AMethod, AMimeType), FpMetodo(AMetodo) {}

void TVexaNFSeXWebserviceeISS::SetHeaders(THttpHeader& aHeaderReq) {
  // The token call is the one that obtains the token, so it has none to present.
  if (FpMetodo == tmGerarToken) return;
  // The token is looked up on every call and not kept in the client, so a newly obtained one is
  // used by the next request.
  aHeaderReq.AddCredentialHeader("Authorization", "Bearer " + TokenDaSessao(FPDFeOwner));
  aHeaderReq.AddHeader("Connection", "keep-alive");
  aHeaderReq.AddHeader("Accept", "*/*");
}

std::string TVexaNFSeXWebserviceeISS::TratarXmlRetornado(const std::string& aXML) {
  std::string r = TVexaNFSeXWebserviceRest::TratarXmlRetornado(aXML);
  // Accented Windows-1252 text is rarely valid UTF-8: "ção" arrives as E7 E3 6F, fails the test
  // and is converted. Valid UTF-8, plain ASCII included, must skip the conversion or its accents
  // would be encoded twice.
  if (!IsValidUtf8(r)) r = AnsiToNativeString(r);
  // Runs from the inside out. The JSON repair comes last because it depends on whether the text
  // parses, and a leading declaration would make even a sound document fail that test.
  return RepararFechoJson(RemoverCaracteresDesnecessarios(SemDeclaracaoInicial(r)));
}

// FpMetodo has to be set before Executar, since SetHeaders and MascararCredenciais both choose
// their behaviour by it during the call.
std::string TVexaNFSeXWebserviceeISS::Chamar(TMetodo AMetodo, const std::string& AMSG) {
  FpMetodo = AMetodo;
  FPMsgOrig = AMSG;
  return Executar("", AMSG, {}, {});
}

// The unnamed first argument, the header message, is ignored; only the body is sent.
std::string TVexaNFSeXWebserviceeISS::Recepcionar(const std::string&, const std::string& AMSG) {
  return Chamar(tmRecepcionar, AMSG);
}

std::string TVexaNFSeXWebserviceeISS::GerarToken(const std::string&, const std::string& AMSG) {
  return Chamar(tmGerarToken, AMSG);
}

std::string TVexaNFSeXWebserviceeISS::MascararCredenciais(const std::string& ATexto) {
  // The configured credentials are masked first, whichever call is under way; this covers the
  // access key in the token request.
  const std::string r = TVexaNFSeXWebserviceRest::MascararCredenciais(ATexto);
  // The token call's answer is the new token, not yet in the token response.
  if (FpMetodo == tmGerarToken) return PareceToken(r) ? "********" : r;
  // In the other calls the secret is the session token, which travels in the Authorization header.
  return MascararSegredos(r, {TokenDaSessao(FPDFeOwner)});
}

// ---------------------------------------------------------------------------------------
// Provider

void TVexaNFSeProvidereISS::Configuracao() {
  // The base and family settings go first so that the assignments below have the last word.
  TVexaNFSeProviderJson::Configuracao();
  ConfigurarFamiliaJson(*this);
  TConfigGeral& g = GetConfigGeral();
  g.ModoEnvio = meLoteAssincrono;
  // The service has no lot query: a send is not followed by one.
  g.ConsultaLote = false;
  // CorpoToken sends this key as "AccessKey".
  g.Autenticacao().RequerChaveAcesso = true;
  g.ServicosDisponibilizados().EnviarLoteAssincrono = true;
  g.ServicosDisponibilizados().GerarToken = true;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProvidereISS::CriarGeradorXml(TNFSe&) {
  // shared_from_this needs the provider to be owned by a shared_ptr already; otherwise it throws
  // std::bad_weak_ptr.
  return TNFSeWClass::Criar<TNFSeW_eISS>(shared_from_this());
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProvidereISS::CriarLeitorXml(TNFSe&) {
  return TNFSeRClass::Criar<TNFSeR_eISS>(shared_from_this());
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProvidereISS::CriarServiceClient(TMetodo AMetodo) {
  const std::string URL = ExigirURL(AMetodo);
  return std::make_unique<TVexaNFSeXWebserviceeISS>(Owner(), AMetodo, URL + FpPath, FpMethod, FpMimeType);
}

// Tests the token before the inherited builder runs, so no RPS is generated for a send that could
// not be authorised. A token of blanks counts as missing.
void TVexaNFSeProvidereISS::PrepararEmitir(TNFSeEmiteResponse& Response) {
  // Without a token the header would carry "Bearer " and nothing: nothing is sent.
  if (Trim(TokenDaSessao(FAOwner)).empty()) {
    AdicionarItem(Response.Erros(), Cod213, std::string(Desc213), kCorrecaoSemToken);
    return;
  }
  TVexaNFSeProviderJson::PrepararEmitir(Response);
}

// The trailing comma is half of a convention with LoteNotas, which drops the last one; change both
// together.
std::string TVexaNFSeProvidereISS::PrepararRpsParaLote(const std::string& aXml) { return aXml + ","; }

// The list {"a":1},{"b":2}, loses its last comma and becomes {"Notas":[{"a":1},{"b":2}]}. An empty
// list gives {"Notas":[]}.
std::string TVexaNFSeProvidereISS::LoteNotas(const std::string& AListaRps) {
  std::string lista = AListaRps;
  if (!lista.empty() && lista.back() == ',') lista.pop_back();
  return ChangeLineBreak("{\"Notas\":[" + lista + "]}", "");
}

// The narrowing must precede the Base64 step, which fixes the bytes: "ç" goes out as the single
// byte E7, not as C3 A7.
void TVexaNFSeProvidereISS::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  // The service reads the lot in Windows-1252, whatever the machine's code page.
  Response.ArquivoEnvio = platform::Base64Encode(NativeStringToAnsi(LoteNotas(Params.Xml)));
  FpPath = kCaminhoLote;
  FpMimeType = "application/json";
  FpMethod = "POST";
}

void TVexaNFSeProvidereISS::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  const std::string texto = Trim(Response.ArquivoRetorno);
  if (texto.empty()) {
    AdicionarErro(Response, Cod201, Desc201);
    return;
  }
  try {
    // The empty case has already returned, so front() is valid here.
    if (texto.front() == '{')
      RegistrarMensagem(texto, Response);
    else if (EhPaginaHtml(texto))
      // An error page of the server or a proxy: the lot was not received. What the page
      // says, not a failure of the connection.
      AdicionarErro(Response, Cod999, TextoDaResposta(texto));
  } catch (const std::exception& E) {
    AdicionarErroLeitura(Response, E);
  }
  // A JSON answer without a message adds no item, so it counts as success if the list was empty
  // before.
  Response.Sucesso = Response.Erros().Count() == 0;
}

// The three keys are present even without a configuration; their values are then empty strings.
// The city code is sent as text, not as a JSON number.
std::string TVexaNFSeProvidereISS::CorpoToken() const {
  const TConfiguracoesNFSe* cfg = ConfiguracoesNFSe();
  TVexaJSONObject corpo;
  corpo.AddPair("AccessKey", cfg ? cfg->Geral().Emitente().WSChaveAcesso : std::string());
  corpo.AddPair("Documento", cfg ? cfg->Geral().Emitente().CNPJ : std::string());
  corpo.AddPair("CodigoCidade", cfg ? std::to_string(cfg->Geral().CodigoMunicipio()) : std::string());
  return corpo.ToJSON();
}

void TVexaNFSeProvidereISS::PrepararGerarToken(TNFSeGerarTokenResponse& Response) {
  Response.ArquivoEnvio = CorpoToken();
  FpPath = kCaminhoToken;
  FpMimeType = "application/json";
  FpMethod = "POST";
}

void TVexaNFSeProvidereISS::TratarRetornoGerarToken(TNFSeGerarTokenResponse& Response) {
  const std::string texto = Trim(Response.ArquivoRetorno);
  try {
    // JSON is recognised first, so an error object is never tested as a token. An empty answer
    // skips this branch and ends in the last one.
    if (!texto.empty() && texto.front() == '{') {
      // An answer in JSON carries no token.
      if (!RegistrarMensagem(texto, Response)) AdicionarErro(Response, Cod213, Desc213);
    } else if (PareceToken(texto)) {
      // The only place where the token is assigned; every other path leaves Response.Token
      // untouched.
      Response.Token = texto;
    } else {
      AdicionarItem(Response.Erros(), Cod213, std::string(Desc213), TextoDaResposta(texto));
    }
  } catch (const std::exception& E) {
    AdicionarErroLeitura(Response, E);
  }
  Response.Sucesso = Response.Erros().Count() == 0;
}

}  // namespace vexa
