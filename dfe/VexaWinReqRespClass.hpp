// Blocking HTTP/HTTPS request engine: request description, the open/send/receive flow,
// the request header text, redirections, the optional traffic log and the error texts.
// The steps run over our libcurl engine (platform/VexaHttpClient); the two descendants
// (VexaWinHTTPReqResp, VexaWinINetReqResp) differ in their user agent and TLS choice.
//
// Safety: the server certificate and host name are always verified (system CAs plus the
// optional CAFile); redirections go to https addresses only, at most 10, and the client
// certificate is presented only to the host of the original request; the log never
// holds credentials nor message bodies.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "VexaBase.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaHttpClient.hpp"

namespace vexa {

// The engine's exception; its message passes through VexaStr.
class EVexaWinReqResp : public Exception {
public:
  explicit EVexaWinReqResp(const std::string& Msg);
};

// Client certificate presented by the engine (certificate, chain and key in memory).
using TWinReqRespCertificate = std::shared_ptr<const platform::HttpClientCertificate>;

// System error codes the engine records (the Windows HTTP numbering callers know).
namespace WinReqRespError {
constexpr unsigned TimeOut = 12002;
constexpr unsigned InternalError = 12004;
constexpr unsigned InvalidUrl = 12005;
constexpr unsigned UnrecognizedScheme = 12006;
constexpr unsigned NameNotResolved = 12007;
constexpr unsigned OperationCancelled = 12017;
constexpr unsigned CannotConnect = 12029;
constexpr unsigned ConnectionAborted = 12030;
constexpr unsigned ConnectionReset = 12031;
constexpr unsigned InvalidCA = 12045;
constexpr unsigned InvalidServerResponse = 12152;
constexpr unsigned SecureChannelError = 12157;
constexpr unsigned SecureFailure = 12175;
constexpr unsigned ResponseTooLarge = 12184;
constexpr unsigned ClientCertNoPrivateKey = 12185;
constexpr unsigned ClientCertNoAccessPrivateKey = 12186;
}  // namespace WinReqRespError

class TVexaWinReqResp {
public:
  TVexaWinReqResp();
  virtual ~TVexaWinReqResp();
  TVexaWinReqResp(const TVexaWinReqResp&) = delete;
  TVexaWinReqResp& operator=(const TVexaWinReqResp&) = delete;

  // --- request description (defaults are those of Clear)
  TWinReqRespCertificate CertContext;  // client certificate; none
  THttpHeader HeaderReq;               // extra request header lines
  THttpHeader HeaderResp;              // status line and header lines of the last answer
  bool EncodeDataToUTF8 = false;       // body converted from Windows-1252 to UTF-8 before sending
  std::string LogFile;                 // traffic log; empty: none (not touched by Clear)
  std::string SOAPAction;
  std::string MimeType;
  std::string Charsets;                // for "Content-Type" and "Accept-Charset"
  std::string Data;                    // request body bytes
  std::string ProxyHost, ProxyPass, ProxyPort, ProxyUser;  // not touched by Clear
  TSSLType SSLType = LT_all;
  // Milliseconds for the whole exchange, redirections included: a request still
  // running when it is over ends with 12002 "TimeOut de Requisição".
  int TimeOut = 10000;
  // Largest answer accepted in bytes (header lines and body); a larger one ends the
  // request with 12184 and its body is dropped. 0 or less: the transport's default.
  int64_t TamanhoMaximoResposta = platform::DefaultMaxResponseBytes;
  std::string CAFile;                  // further trusted CAs (PEM); not touched by Clear
  // Called when the connection of a request (of each redirection's too) is up and the
  // request about to go out (platform::HttpRequest::BeforeSend); none by default.
  std::function<void()> AntesDeEnviar;

  const std::string& Method() const { return FMethod; }
  void SetMethod(const std::string& AValue);  // stored upper-cased
  const std::string& URL() const { return FURL; }
  void SetURL(const std::string& AValue);     // split into protocol, host, port and URI
  const std::string& URI() const { return FURI; }
  const std::string& Prot() const { return FProt; }
  const std::string& Host() const { return FHost; }
  const std::string& Port() const { return FPort; }

  unsigned InternalErrorCode() const { return FInternalErrorCode; }
  unsigned HttpResultCode() const { return FHttpResultCode; }
  int Redirections() const { return FRedirections; }

  void Clear();
  // Performs the request; Resp receives the body of the last answer.
  void Execute(std::string& Resp);
  void Execute(const std::string& DataToPost, std::string& Resp);
  // May be called from another thread: cuts off the running request.
  virtual void Abortar();
  // "Erro: <code> - <text>", or the text alone for code 0; empty for 0 without text.
  virtual std::string GetWinInetError(unsigned ErrorCode);
  virtual bool IsConnectionActive();

  int GetPortNumber() const;
  std::string GetProxyHostAndPort() const;
  std::string ProxyHostAndPort() const { return GetProxyHostAndPort(); }
  bool UseSSL() const;
  bool UseCertificate() const;
  // The header text given to the transport: host line, content type, accepted charset,
  // SOAP action and the caller's lines, each followed by CR LF.
  std::string CalculateHeaderReq();

protected:
  // Steps; each returns false on failure after recording the codes (UpdateResultCodes).
  virtual int GetLastHttpResultCode();
  virtual void InitExecute();
  virtual bool InternalOpenSession();
  virtual bool InternalOpenConnection();
  virtual bool InternalOpenRequest();
  virtual bool SetHeaderReq();
  virtual bool SendData(const std::string& ABody);
  virtual bool ReceiveResponse();
  // Moves the body of the answer into ADest (appends it when ADest is not empty); false
  // when the connection failed while the body was read (what came is in ADest then).
  virtual bool TakeData(std::string& ADest);
  virtual bool SetConnectionTimeOut();
  virtual bool SetConnectionSSL();
  virtual bool SetConnectionCertificate();
  virtual bool SetConnectionSecurityFlags();
  virtual bool SetProxyUser();
  virtual void CloseConnection();

  void UpdateResultCodes();
  // Records the code (and the limit's text, for a time-out or an answer too large) of
  // the transport failure in FResponse.
  void RegistrarFalhaTransporte();
  void CheckNotAborted();
  bool IsHttpRedirection();
  void AdjustForRedirection();
  bool HasLogFile() const { return !LogFile.empty(); }
  void DoLog(const std::string& AMsg);
  void FindIEProxy();
  void OpenSession();
  void OpenConnection();
  void OpenRequest();
  void Send();
  void Receive(std::string& Resp);
  void CheckProxyParams();
  // Raises the step's text filled with GetWinInetError of the recorded code; after a
  // time-out or an answer too large followed by the setting and its value, as in
  // "(TimeOut: 5000 ms)".
  [[noreturn]] void RaiseStep(const char* AFormat);

  // The address a redirection answer points to, resolved against the current URL.
  std::string RedirectionTarget() const;

  // --- what the steps build for the transport
  std::string FUserAgent;       // set by the descendant
  bool FApplyTlsChoice = true;  // whether SSLType narrows the TLS versions
  platform::HttpClient FClient;
  platform::HttpRequest FRequest;
  platform::HttpResponse FResponse;
  unsigned FLastError = 0;  // error code of the last failed step
  std::string FLastErrorDetail;  // the limit the last failed step ran into, as RaiseStep shows it
  std::chrono::steady_clock::time_point FPrazo;  // end of the time-out of the current Execute

  std::atomic<bool> FpSession{false};
  std::atomic<bool> FpConnection{false};
  std::atomic<bool> FpRequest{false};

  int FRedirections = 0;
  unsigned FInternalErrorCode = 0;
  unsigned FHttpResultCode = 0;
  std::string FMethod;
  std::string FURL;
  std::string FURI;
  std::string FProt;
  std::string FHost;
  std::string FPort;
  std::string FOriginalHost;  // host and port of the request before any redirection
  int FOriginalPort = 0;
};

// The Windows HTTP numbering of a transport failure.
unsigned WinReqRespErrorCode(platform::HttpFailure AFailure);

// The header lines as the traffic log writes them, each ended by CR LF: the value of a
// line that carries a credential replaced by "***" (the authorisation headers, cookies,
// a name that speaks of a token, a key, a secret or a password, and the names the sender
// marked with THttpHeader::AddCredentialHeader).
std::string MaskCredentials(const THttpHeader& AHeader);

}  // namespace vexa
