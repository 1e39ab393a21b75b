/*
 * Carries out an HTTP exchange as a chain of small steps, with redirections followed inside the
 * same call. Execute opens session, connection and request, which fill FRequest, then loops over
 * Send and Receive until the answer is not a redirection it accepts. The whole transfer happens in
 * SendData, where FClient returns FResponse; the receiving steps only unpack that result. The
 * flags FpSession, FpConnection and FpRequest tell which stage is open, and closing clears them
 * all. A step that fails records its code before returning false, and RaiseStep turns that code
 * into the exception text.
 */
#include "VexaWinReqRespClass.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "VexaDFeSSL.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// The length test keeps s[i] in range. The casts are needed because tolower is undefined for
// negative char values, which accented bytes can be.
bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Whether a header of that name carries a credential: the authorisation headers,
// cookies, and any header whose name speaks of a token, a key, a secret or a password
// ("postman-token", "X-Api-Key", ...).
bool IsCredentialHeader(const std::string& line) {
  if (StartsWithNoCase(line, "Authorization:") || StartsWithNoCase(line, "Proxy-Authorization:") ||
      StartsWithNoCase(line, "Cookie:") || StartsWithNoCase(line, "Set-Cookie:"))
    return true;
  // A line without a colon is tested whole, since find then gives npos and substr takes
  // everything.
  return NomeDeCredencial(line.substr(0, line.find(':')));
}

// Texts of the codes the engine records that the fixed table below lacks (the part of
// the system's message table this engine can produce).
std::string MessageTableText(unsigned code) {
  switch (code) {
    case WinReqRespError::InternalError: return "Ocorreu um erro interno";
    case WinReqRespError::InvalidUrl: return "A URL é inválida";
    case WinReqRespError::UnrecognizedScheme: return "O esquema da URL não pode ser reconhecido ou não é suportado";
    case WinReqRespError::OperationCancelled: return "A operação foi cancelada";
    case WinReqRespError::InvalidServerResponse: return "O servidor retornou uma resposta inválida ou não reconhecida";
    case WinReqRespError::ResponseTooLarge: return "A resposta excede o tamanho máximo permitido";
    default: return {};
  }
}

// An empty result means the number is not listed; GetWinInetError then shows the number with no
// text after it.
std::string FixedText(unsigned code) {
  switch (code) {
    case 12002: return "TimeOut de Requisição";
    case 12007: return "O nome do servidor não pode ser resolvido";
    case 12029: return "Conexão com o Servidor falhou";
    case 12030:
      return "A conexão com o servidor foi redefinida ou encerrada, ou um protocolo SSL incompatível foi encontrado";
    case 12031: return "A conexão com o servidor foi redefinida";
    case 12045: return "Certificado raiz não é confiável pelo provedor de confiança";
    case 12057:
      return "Revogação do Certificado não pode ser verificada porque o servidor de revogação está offline";
    case 12157: return "Erro relacionado ao Canal Seguro";
    case 12175:
      return "Um ou mais erros foram encontrados no certificado Secure Sockets Layer (SSL) enviado pelo servidor";
    case 12185:
      return "O contexto para o certificado de cliente SSL não tem uma chave privada associada a ele. O certificado "
             "de cliente pode ter sido importado para o computador sem a chave privada";
    case 12186: return "Falha ao obter a Chave Privada do Certificado para comunicação segura";
    default: return {};
  }
}

// Only the first "%s" is replaced, and by plain text, so a percent sign inside the argument is
// never read as a format.
std::string FormatStep(const char* AFormat, const std::string& AArg) {
  std::string f(AFormat);
  size_t p = f.find("%s");
  if (p != std::string::npos) f.replace(p, 2, AArg);
  return f;
}

std::string BoolText(bool b) { return b ? "True" : "False"; }

}  // namespace

// Builds the header text for the log and leaves h unchanged. "Authorization: Basic abc" becomes
// "Authorization: ***". A credential line without a colon is hidden entirely, because npos + 1
// wraps to 0 and nothing of it is kept.
std::string MaskCredentials(const THttpHeader& h) {
  std::string out;
  for (const std::string& line : h.Lines()) {
    if (IsCredentialHeader(line) || h.CarriesCredential(Trim(line.substr(0, line.find(':')))))
      out += line.substr(0, line.find(':') + 1) + " ***";
    else
      out += line;
    out += "\r\n";
  }
  return out;
}

// Several failures share one code, so the code alone does not identify the cause. The switch has
// no default, which lets a compiler warn when a new enumerator is not handled; the return after it
// covers values outside the enumeration.
unsigned WinReqRespErrorCode(platform::HttpFailure AFailure) {
  using platform::HttpFailure;
  switch (AFailure) {
    case HttpFailure::None: return 0;
    case HttpFailure::InvalidUrl: return WinReqRespError::InvalidUrl;
    case HttpFailure::UnsupportedScheme: return WinReqRespError::UnrecognizedScheme;
    case HttpFailure::Resolve: return WinReqRespError::NameNotResolved;
    case HttpFailure::Connect: return WinReqRespError::CannotConnect;
    case HttpFailure::Timeout: return WinReqRespError::TimeOut;
    case HttpFailure::TlsHandshake: return WinReqRespError::SecureChannelError;
    case HttpFailure::ServerUntrusted: return WinReqRespError::InvalidCA;
    case HttpFailure::ServerNameMismatch:
    case HttpFailure::ServerCertificate: return WinReqRespError::SecureFailure;
    case HttpFailure::ClientKeyMissing: return WinReqRespError::ClientCertNoPrivateKey;
    case HttpFailure::ClientCertificate: return WinReqRespError::ClientCertNoAccessPrivateKey;
    case HttpFailure::CaFile: return WinReqRespError::SecureChannelError;
    case HttpFailure::Send:
    case HttpFailure::Receive: return WinReqRespError::ConnectionAborted;
    case HttpFailure::InvalidResponse: return WinReqRespError::InvalidServerResponse;
    case HttpFailure::Proxy: return WinReqRespError::CannotConnect;
    case HttpFailure::Aborted: return WinReqRespError::OperationCancelled;
    case HttpFailure::ResponseTooLarge: return WinReqRespError::ResponseTooLarge;
    case HttpFailure::Other: return WinReqRespError::InternalError;
  }
  return WinReqRespError::InternalError;
}

EVexaWinReqResp::EVexaWinReqResp(const std::string& Msg) : Exception(VexaStr(Msg)) {}

TVexaWinReqResp::TVexaWinReqResp() { Clear(); }

TVexaWinReqResp::~TVexaWinReqResp() { Abortar(); }

// Restores the per-request settings and result codes. The URL, the proxy settings, the user agent
// and the TLS switch are not touched, so what the derived constructors set outlasts a Clear.
void TVexaWinReqResp::Clear() {
  Data.clear();
  HeaderReq.Clear();
  HeaderResp.Clear();
  TimeOut = 10000;
  TamanhoMaximoResposta = platform::DefaultMaxResponseBytes;
  FMethod = "GET";
  MimeType = "text/html";
  Charsets = "utf-8";
  SOAPAction.clear();
  CertContext.reset();
  AntesDeEnviar = nullptr;
  EncodeDataToUTF8 = false;
  SSLType = LT_all;
  FRedirections = 0;
  FHttpResultCode = 0;
  FInternalErrorCode = 0;
}

// Stored in upper case because the redirection rules compare FMethod with "GET" and "POST"
// exactly.
void TVexaWinReqResp::SetMethod(const std::string& AValue) {
  if (AValue != FMethod) FMethod = UpperCase(AValue);
}

// Splits like the network pack's URL parser: protocol "http" by default, host
// "localhost" when none, port by protocol unless explicit; user and password dropped;
// FURI is the path with its query ("/" when empty); a fragment is not sent.
void TVexaWinReqResp::SetURL(const std::string& AValue) {
  // The same text again keeps the parts already split.
  if (AValue == FURL) return;
  FProt.clear();
  FHost.clear();
  FPort.clear();
  FURL = AValue;

  std::string s = Trim(AValue);
  size_t hash = s.find('#');
  // The fragment goes first, so a "/", "?" or "@" inside it cannot disturb the splitting below.
  if (hash != std::string::npos) s.erase(hash);
  FProt = "http";
  size_t sep = s.find("://");
  if (sep != std::string::npos) {
    FProt = s.substr(0, sep);
    s.erase(0, sep + 3);
  } else if (s.compare(0, 2, "//") == 0) {
    s.erase(0, 2);
  }
  size_t pathStart = s.find_first_of("/?");
  // Cutting the authority off before looking for "@" and ":" keeps those characters in a path or
  // query from being taken for a user or a port.
  std::string authority = s.substr(0, pathStart);
  FURI = pathStart == std::string::npos ? std::string("/") : s.substr(pathStart);
  // A query straight after the host still needs a path: "?x=1" becomes "/?x=1".
  if (!FURI.empty() && FURI[0] == '?') FURI = "/" + FURI;
  // The last "@" counts, so a password that contains one is still removed completely.
  size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  // An IPv6 literal has colons of its own, so its port is looked for only after the bracket:
  // "[::1]:8443" gives host "::1" and port "8443". FHost is held without brackets, and code that
  // writes it into a URL or header must put them back.
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    FHost = authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    if (close != std::string::npos && close + 1 < authority.size() && authority[close + 1] == ':')
      FPort = authority.substr(close + 2);
  } else {
    size_t colon = authority.rfind(':');
    FHost = authority.substr(0, colon);
    if (colon != std::string::npos) FPort = authority.substr(colon + 1);
  }
  if (FHost.empty()) FHost = "localhost";
  if (FPort.empty()) FPort = UpperCase(FProt) == "HTTPS" ? "443" : "80";
}

bool TVexaWinReqResp::UseSSL() const { return UpperCase(FProt) == "HTTPS"; }

bool TVexaWinReqResp::UseCertificate() const { return UseSSL() && CertContext != nullptr; }

// A port text that is not a number, or is zero or negative, falls back to the protocol's port:
// "abc" gives 443 under https and 80 otherwise.
int TVexaWinReqResp::GetPortNumber() const {
  int p = StrToIntDef(FPort, 0);
  if (p <= 0) return UseSSL() ? 443 : 80;
  return p;
}

// A proxy port that is zero or not a number is left out of the text.
std::string TVexaWinReqResp::GetProxyHostAndPort() const {
  std::string r = ProxyHost;
  if (StrToIntDef(ProxyPort, 0) != 0) r += ":" + ProxyPort;
  return r;
}

bool TVexaWinReqResp::IsConnectionActive() { return FpSession; }

// RaiseStep reads FInternalErrorCode, so a failing step must call this before it returns false.
// The status reads as 0 once FpRequest is off, so the call must also come before the request is
// closed.
void TVexaWinReqResp::UpdateResultCodes() {
  FInternalErrorCode = FLastError;
  FHttpResultCode = static_cast<unsigned>(GetLastHttpResultCode());
}

// Turns FResponse.Failure into the recorded code, plus a detail that names the setting behind a
// time-out or size limit, for example "TimeOut: 10000 ms". Other failures leave the detail empty,
// so none survives from an earlier failure.
void TVexaWinReqResp::RegistrarFalhaTransporte() {
  FLastError = WinReqRespErrorCode(FResponse.Failure);
  FLastErrorDetail.clear();
  if (FResponse.Failure == platform::HttpFailure::Timeout)
    FLastErrorDetail = "TimeOut: " + std::to_string(TimeOut > 0 ? TimeOut : 10000) + " ms";
  else if (FResponse.Failure == platform::HttpFailure::ResponseTooLarge)
    FLastErrorDetail =
        "TamanhoMaximoResposta: " +
        std::to_string(TamanhoMaximoResposta > 0 ? TamanhoMaximoResposta : platform::DefaultMaxResponseBytes) +
        " bytes";
  else if (FResponse.Failure == platform::HttpFailure::InvalidResponse)
    FLastErrorDetail = FResponse.ErrorText;  // what in the answer is not HTTP
}

// Abortar clears FpSession; the running Execute notices at its next step and ends with this
// exception.
void TVexaWinReqResp::CheckNotAborted() {
  if (!FpSession) throw EVexaWinReqResp("Conexão foi abortada");
}

void TVexaWinReqResp::DoLog(const std::string& AMsg) {
  // Leaves before any formatting when no log file is set. The stamp is local time with
  // milliseconds, such as "14:03:07:045".
  if (!HasLogFile()) return;
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d:%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  WriteLog(LogFile, std::string(stamp) + " - " + AMsg);
}

// Code 12002 gives "Erro: 12002 - TimeOut de Requisição"; code 0 without a text gives an empty
// string.
std::string TVexaWinReqResp::GetWinInetError(unsigned ErrorCode) {
  std::string text = MessageTableText(ErrorCode);
  if (text.empty()) text = FixedText(ErrorCode);
  std::string result = text;
  if (ErrorCode != 0) result = std::to_string(ErrorCode) + " - " + text;
  if (!result.empty()) result = "Erro: " + result;
  return result;
}

// Never returns. The detail follows in brackets after the error text, as in "Erro: 12002 - TimeOut
// de Requisição (TimeOut: 10000 ms)".
void TVexaWinReqResp::RaiseStep(const char* AFormat) {
  std::string msg = FormatStep(AFormat, GetWinInetError(FInternalErrorCode));
  if (!FLastErrorDetail.empty()) msg += " (" + FLastErrorDetail + ")";
  throw EVexaWinReqResp(msg);
}

std::string TVexaWinReqResp::CalculateHeaderReq() {
  std::string host = "Host: " + FHost;
  // An IPv6 literal goes in brackets.
  if (FHost.find(':') != std::string::npos) host = "Host: [" + FHost + "]";
  const int port = GetPortNumber();
  // The port is named only when it is not the protocol's own: https on 443 sends the bare host,
  // https on 8443 adds ":8443".
  if (!((UseSSL() && port == 443) || (!UseSSL() && port == 80))) host += ":" + FPort;
  // One host line per send, however often the text is computed.
  for (int i = HeaderReq.Count() - 1; i >= 0; --i)
    if (StartsWithNoCase(HeaderReq.Strings(i), "Host:")) HeaderReq.Delete(i);
  // The deletion above runs from the end so that removing a line does not shift those still to be
  // looked at. The fresh host line then goes first.
  HeaderReq.Insert(0, host);

  // A content type that names its charset already does not get a second one.
  if (!MimeType.empty()) {
    bool temCharset = LowerCase(MimeType).find("charset=") != std::string::npos;
    // "text/xml" with charset "utf-8" becomes "text/xml; charset=utf-8".
    HeaderReq.AddHeader("Content-Type", MimeType + (Charsets.empty() || temCharset ? "" : "; charset=" + Charsets));
  }
  if (!Charsets.empty()) HeaderReq.AddHeader("Accept-Charset", Charsets);
  if (!SOAPAction.empty()) HeaderReq.AddHeader("SOAPAction", "\"" + FastStringReplace(SOAPAction, "\"", "\"\"", rfReplaceAll) + "\"");
  return HeaderReq.Text();
}

void TVexaWinReqResp::FindIEProxy() {
  // The system proxy of this platform is the environment's (https_proxy, no_proxy, ...),
  // which the transport applies by itself when no proxy host is set.
  DoLog("  FindIEProxy: (ambiente)");
}

void TVexaWinReqResp::CheckProxyParams() {
  if (ProxyHost.empty()) FindIEProxy();
  DoLog("  CheckProxyParams: " + GetProxyHostAndPort());
}

// --- steps

int TVexaWinReqResp::GetLastHttpResultCode() { return FpRequest ? static_cast<int>(FResponse.StatusCode) : 0; }

// Drops whatever an earlier run left open. HeaderReq is kept on purpose, since lines the caller
// added before Execute must still be sent.
void TVexaWinReqResp::InitExecute() {
  CloseConnection();
  HeaderResp.Clear();
  FRedirections = 0;
  FLastErrorDetail.clear();
}

bool TVexaWinReqResp::InternalOpenSession() {
  // Starting from an empty request keeps the proxy user, certificate or headers of an earlier run
  // from leaking into this one. FpSession must be on before the next step, which would otherwise
  // report an abort.
  FRequest = platform::HttpRequest();
  FRequest.UserAgent = FUserAgent;
  FRequest.ProxyHost = ProxyHost;
  FRequest.ProxyPort = ProxyPort;
  FRequest.ExtraCaFile = CAFile;
  FRequest.MaxResponseBytes = TamanhoMaximoResposta;
  FpSession = true;
  return true;
}

bool TVexaWinReqResp::InternalOpenConnection() {
  CheckNotAborted();
  // The host is empty only while no URL has been set, because SetURL puts "localhost" where none
  // is given.
  if (FHost.empty()) {
    FLastError = WinReqRespError::InvalidUrl;
    FLastErrorDetail.clear();
    UpdateResultCodes();
    return false;
  }
  FpConnection = true;
  return true;
}

bool TVexaWinReqResp::InternalOpenRequest() {
  CheckNotAborted();
  std::string host = FHost.find(':') != std::string::npos ? "[" + FHost + "]" : FHost;
  // The address is rebuilt from the split parts, so user, password and fragment are absent and the
  // port is always explicit.
  FRequest.Url = FProt + "://" + host + ":" + std::to_string(GetPortNumber()) + FURI;
  FRequest.Method = FMethod;
  // FRequest outlives a redirection, so the certificate is removed here and must be earned again
  // in SetConnectionCertificate.
  FRequest.ClientCertificate.reset();
  FResponse = platform::HttpResponse();
  FpRequest = true;
  return true;
}

bool TVexaWinReqResp::SetConnectionTimeOut() {
  DoLog("  SetConnectionTimeOut " + std::to_string(TimeOut));
  CheckNotAborted();
  // SendData later replaces this value with the time left before the deadline.
  if (TimeOut > 0) FRequest.TimeoutMs = TimeOut;
  return FpSession;
}

bool TVexaWinReqResp::SetConnectionSSL() {
  DoLog("  SetConnectionSSL, UseSSL: " + BoolText(UseSSL()));
  CheckNotAborted();
  // Versions below TLS 1.2 are never offered, whatever the choice asks for.
  FRequest.TlsMin = (FApplyTlsChoice && SSLType == LT_TLSv1_3) ? platform::HttpTlsMin::Tls13
                                                               : platform::HttpTlsMin::Tls12;
  return FpSession;
}

bool TVexaWinReqResp::SetConnectionCertificate() {
  DoLog("  SetConnectionCertificate, UseSSL: " + BoolText(UseSSL()));
  CheckNotAborted();
  // Only to the host the request was made for, never to a host a redirection names.
  bool sameHost = LowerCase(FHost) == LowerCase(FOriginalHost) && GetPortNumber() == FOriginalPort;
  // Host and port must both match: a redirection from port 443 to 8443 of the same host gets no
  // certificate, while one to another path on the same port keeps it.
  if (UseCertificate() && sameHost) FRequest.ClientCertificate = CertContext;
  return FpRequest;
}

bool TVexaWinReqResp::SetConnectionSecurityFlags() {
  DoLog("  SetConnectionSecurityFlags, UseSSL: " + BoolText(UseSSL()));
  CheckNotAborted();
  // Server certificate and host name are always checked: nothing is relaxed here.
  return FpRequest;
}

bool TVexaWinReqResp::SetProxyUser() {
  DoLog("  SetProxyUser, User: " + ProxyUser);
  CheckNotAborted();
  // A password without a user is ignored. The blank test uses trimmed text, but the values are
  // passed on as given.
  if (!Trim(ProxyUser).empty()) {
    FRequest.ProxyUser = ProxyUser;
    if (!Trim(ProxyPass).empty()) FRequest.ProxyPass = ProxyPass;
  }
  return FpRequest;
}

bool TVexaWinReqResp::SetHeaderReq() {
  // The header is computed here just for the log; SendData computes it again for the request
  // itself.
  if (HasLogFile()) {
    CalculateHeaderReq();
    DoLog("  SetHeaderReq:\r\n" + MaskCredentials(HeaderReq));
  }
  CheckNotAborted();
  return FpRequest;
}

bool TVexaWinReqResp::SendData(const std::string& ABody) {
  DoLog("  SendData: " + std::to_string(ABody.size()) + " bytes");
  CheckNotAborted();
  if (!FpRequest) return false;
  CalculateHeaderReq();
  FRequest.Headers.assign(HeaderReq.Lines().begin(), HeaderReq.Lines().end());
  FRequest.Body = ABody;
  FRequest.BeforeSend = AntesDeEnviar;
  // The time-out covers the whole Execute: a redirection gets what is left of it.
  const auto resta =
      std::chrono::duration_cast<std::chrono::milliseconds>(FPrazo - std::chrono::steady_clock::now()).count();
  // No time left is reported as a time-out in the sending phase without calling the transport.
  // With a limit of 10000 ms and 7000 already used, the next request gets about 3000.
  if (resta <= 0) {
    FResponse = platform::HttpResponse();
    FResponse.Failure = platform::HttpFailure::Timeout;
    FResponse.Phase = platform::HttpPhase::Send;
  } else {
    FRequest.TimeoutMs = static_cast<long>(resta);
    FResponse = FClient.Perform(FRequest);
  }
  // The copy of the body is released as soon as it has been sent, so it does not stay in memory
  // while the answer is handled.
  FRequest.Body.clear();
  // If Abortar closed the session during the transfer, this raises the abort message; with the
  // session still open the failure goes on as an ordinary one.
  if (FResponse.Failure == platform::HttpFailure::Aborted) CheckNotAborted();
  if (FResponse.Failure == platform::HttpFailure::Proxy && FResponse.StatusCode > 0) {
    // The proxy's refusal (407 and the like) is an answer like any other.
    FResponse.Failure = platform::HttpFailure::None;
    FResponse.Headers = {"HTTP/1.1 " + std::to_string(FResponse.StatusCode)};
    FResponse.Body.clear();
  }
  // Failures are shared out by phase: up to Send here, while reading headers in ReceiveResponse,
  // later ones in TakeData. The comparison relies on the order of the HttpPhase enumerators.
  if (!FResponse.Ok() && FResponse.Phase <= platform::HttpPhase::Send) {
    RegistrarFalhaTransporte();
    FResponse.StatusCode = 0;
    UpdateResultCodes();
    return false;
  }
  return true;
}

// No network access happens here: the answer is already in FResponse, and this step reports a
// header failure or copies the header lines.
bool TVexaWinReqResp::ReceiveResponse() {
  DoLog("  ReceiveResponse");
  CheckNotAborted();
  if (!FpRequest) return false;
  if (!FResponse.Ok() && FResponse.Phase == platform::HttpPhase::ReceiveHeaders) {
    RegistrarFalhaTransporte();
    UpdateResultCodes();
    return false;
  }
  HeaderResp.Clear();
  for (const std::string& line : FResponse.Headers) HeaderResp.Add(line);
  return true;
}

bool TVexaWinReqResp::TakeData(std::string& ADest) {
  CheckNotAborted();
  if (!FpRequest) return false;
  // What came is delivered even when the connection failed while the body was read.
  if (ADest.empty())
    ADest.swap(FResponse.Body);
  else
    ADest += FResponse.Body;
  // Swapping with an empty string gives the memory back, which clear would not have to do.
  std::string().swap(FResponse.Body);
  if (!FResponse.Ok()) {
    RegistrarFalhaTransporte();
    UpdateResultCodes();
    return false;
  }
  return true;
}

// The flags are cleared before the transport is told to stop, so that a transfer coming back as
// aborted finds FpSession off and raises the abort message.
void TVexaWinReqResp::CloseConnection() {
  FpRequest = false;
  FpConnection = false;
  FpSession = false;
  FClient.Abort();
}

void TVexaWinReqResp::Abortar() { CloseConnection(); }

// --- flow

void TVexaWinReqResp::OpenSession() {
  // FURL keeps the text as it was given, user and password included, so it is logged only through
  // UrlSemCredenciais.
  DoLog("OpenSession, URL: " + UrlSemCredenciais(FURL) + ", Proxy: " + GetProxyHostAndPort());
  CheckProxyParams();
  if (!InternalOpenSession()) RaiseStep("Falha abrindo Sessão HTTP. %s");
  if (!SetConnectionTimeOut()) RaiseStep("Falha ajustando Timeout da Conexão. %s");
  if (!SetConnectionSSL()) RaiseStep("Falha ajustando SSL. %s");
}

void TVexaWinReqResp::OpenConnection() {
  DoLog("OpenConnection, Port: " + FPort + ", Host: " + FHost);
  if (!InternalOpenConnection()) RaiseStep("Falha abrindo Conexão HTTP. %s");
}

void TVexaWinReqResp::OpenRequest() {
  DoLog("OpenRequest, Method: " + FMethod + ", URI: " + UrlSemCredenciais(FURI) + ", UseSSL: " + BoolText(UseSSL()));
  if (!InternalOpenRequest()) RaiseStep("Falha abrindo Requisição HTTP. %s");
  // Must follow InternalOpenRequest, which removes the certificate.
  if (!SetConnectionCertificate()) RaiseStep("Falha ajustando certificado na Conexão. %s");
  if (!SetConnectionSecurityFlags()) RaiseStep("Falha ajustando parâmetros de segurança na Conexão. %s");
  if (!SetProxyUser()) RaiseStep("Falha ajustando Usuário no Proxy. %s");
}

void TVexaWinReqResp::Send() {
  DoLog("Send");
  if (!SetHeaderReq()) RaiseStep("Falha ajustando o Cabeçalho da Requisição. %s");
  std::string body = EncodeDataToUTF8 ? AnsiToNativeString(Data) : Data;
  if (!SendData(body)) RaiseStep("Falha Enviando a Requisição. %s");
  // Header lines last for one send: neither a redirected request nor the next Execute repeats
  // them. A send that fails raises before this line and leaves them in place.
  HeaderReq.Clear();
}

// When the body breaks off halfway, the part received is already in Resp by the time the exception
// leaves.
void TVexaWinReqResp::Receive(std::string& Resp) {
  DoLog("Receive");
  if (!ReceiveResponse()) RaiseStep("Falha ao Receber Resposta. %s");
  if (HasLogFile())
    DoLog("  Response Header: " + std::to_string(HeaderResp.Text().size()) + " bytes\r\n" + MaskCredentials(HeaderResp));
  // The answer is held once: the transport's body becomes Resp, it is not copied.
  if (!TakeData(Resp)) RaiseStep("Falha ao Ler Dados da Resposta. %s");
  // Message bodies may hold personal data and credentials: only their size is logged.
  if (HasLogFile() && !Resp.empty()) DoLog("  Response Data: " + std::to_string(Resp.size()) + " bytes");
}

// Reads HeaderResp and the current URL parts, so it must be called before either is replaced. The
// first Location line counts, and an empty result means there is nowhere to go.
std::string TVexaWinReqResp::RedirectionTarget() const {
  std::string loc;
  for (const std::string& line : HeaderResp.Lines())
    if (StartsWithNoCase(line, "Location:")) {
      loc = line.substr(line.find(':') + 1);
      break;
    }
  size_t semi = loc.find(';');
  if (semi != std::string::npos) loc.erase(semi);
  loc = Trim(loc);
  if (loc.empty()) return {};
  if (loc.compare(0, 2, "//") == 0) return FProt + ":" + loc;
  if (loc.find("://") != std::string::npos || StartsWithNoCase(loc, "www.")) return loc;
  std::string host = FHost.find(':') != std::string::npos ? "[" + FHost + "]" : FHost;
  std::string origin = FProt + "://" + host + ":" + FPort;
  if (loc[0] == '/') return origin + loc;  // an absolute path replaces the path
  // A relative name replaces what follows the last "/" of the path.
  std::string path = FURI.substr(0, FURI.find('?'));
  // With FURI "/a/b?x=1" and location "c", the query is dropped, "/a/" is kept and the path
  // becomes "/a/c".
  return origin + path.substr(0, path.rfind('/') + 1) + loc;
}

// More than a test: when it returns true, the URL, headers and possibly the method and body have
// already been changed for the next round.
bool TVexaWinReqResp::IsHttpRedirection() {
  switch (FHttpResultCode) {
    case 301: case 302: case 303: case 307: case 308: break;
    default: return false;
  }
  // Ten redirections are followed; an eleventh is handed to the caller as the response, which also
  // ends endless loops.
  if (FRedirections >= 10) return false;
  // Only to https addresses; any other answer of this kind is the response.
  std::string target = RedirectionTarget();
  if (target.empty() || !StartsWithNoCase(target, "https://")) return false;
  AdjustForRedirection();
  return true;
}

void TVexaWinReqResp::AdjustForRedirection() {
  ++FRedirections;
  DoLog("AdjustForRedirection - " + std::to_string(FRedirections));
  // Taken before SetURL and the clearing of HeaderResp, because it is worked out from both.
  std::string target = RedirectionTarget();
  DoLog("  Location: " + UrlSemCredenciais(target));
  SetURL(target);
  const unsigned status = FHttpResultCode;
  HeaderReq.Clear();
  HeaderResp.Clear();
  if (status == 307 || status == 308) return;  // same method, same body and content type
  Data.clear();
  MimeType = "text/html";
  // A 303 turns any other method into GET, while 301 and 302 do so only for POST: a PUT answered
  // with 302 stays PUT. The change is made to the object's own settings and remains after Execute.
  if (FMethod != "GET" && (status == 303 || (FMethod == "POST" && (status == 301 || status == 302)))) FMethod = "GET";
}

void TVexaWinReqResp::Execute(std::string& Resp) {
  try {
    InitExecute();
    // The deadline is fixed once for all rounds, on a steady clock that changes of the system time
    // do not move.
    FPrazo = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeOut > 0 ? TimeOut : 10000);
    // Remembered before any redirection changes FHost, for the certificate rule in
    // SetConnectionCertificate.
    FOriginalHost = FHost;
    FOriginalPort = GetPortNumber();
    OpenSession();
    OpenConnection();
    OpenRequest();
    for (;;) {
      // Discards the body of a redirection answer, and an empty Resp lets TakeData swap the body
      // in instead of appending it.
      Resp.clear();
      Send();
      Receive(Resp);
      // IsHttpRedirection decides on the code stored here.
      UpdateResultCodes();
      if (!IsHttpRedirection()) break;
      // The session stays open across a redirection, so its proxy, TLS and size settings carry
      // over; only connection and request are opened again.
      FpRequest = false;
      FpConnection = false;
      OpenConnection();
      OpenRequest();
    }
  } catch (...) {
    // Closing before passing the exception on leaves the object ready for another Execute.
    CloseConnection();
    throw;
  }
  CloseConnection();
}

void TVexaWinReqResp::Execute(const std::string& DataToPost, std::string& Resp) {
  // The data is copied before Resp is cleared, so both arguments may be the same string.
  Data = DataToPost;
  SetMethod("POST");
  Execute(Resp);
}

}  // namespace vexa
