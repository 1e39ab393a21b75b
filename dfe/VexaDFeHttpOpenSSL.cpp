/*
 * Carries one HTTP call over platform::HttpClient. ConfigConnection rebuilds FRequest from the
 * facade's settings and the worker's own request fields, so it has to run before Execute, which
 * performs the request and copies status, body and headers back. Failures are turned into a
 * socket-style code and a text, then raised through DoException, which also keeps the message for
 * GetLastErrorDesc.
 */
#include "VexaDFeHttpOpenSSL.hpp"

#include <openssl/crypto.h>

#include <utility>

#include "VexaDFeHttpWinApi.hpp"
#include "VexaWinReqRespClass.hpp"

namespace vexa {

namespace {

// Socket error numbers (the Windows sockets numbering) of a transport failure; other
// failures keep the transport's own code.
int SocketErrorCode(const platform::HttpResponse& r) {
  using platform::HttpFailure;
  switch (r.Failure) {
    case HttpFailure::None: return 0;
    case HttpFailure::Timeout: return 10060;
    case HttpFailure::Connect: return 10061;
    case HttpFailure::Resolve: return 11001;
    case HttpFailure::Send:
    case HttpFailure::Receive: return 10054;
    // Offsetting by 20000 keeps these codes apart from the socket numbers above: a CurlCode of 35
    // becomes 20035.
    default: return 20000 + r.CurlCode;
  }
}

}  // namespace

std::string SSLTypeToStr(TSSLType AValue) {
  static const char* const nomes[] = {"LT_all", "LT_SSLv2", "LT_SSLv3", "LT_TLSv1",
                                      "LT_TLSv1_1", "LT_TLSv1_2", "LT_TLSv1_3", "LT_SSHv2"};
  // The enumerator's value is the index, so the table must keep the order of TSSLType; a value
  // above LT_SSHv2 gives an empty text.
  return AValue <= LT_SSHv2 ? nomes[AValue] : std::string();
}

TDFeHttpOpenSSL::TDFeHttpOpenSSL(TDFeSSL& ADFeSSL) : TDFeSSLHttpClass(ADFeSSL) {}

TDFeHttpOpenSSL::~TDFeHttpOpenSSL() = default;

void TDFeHttpOpenSSL::CheckSSLType(TSSLType AValue) {
  switch (AValue) {
    case LT_SSLv2:
    case LT_SSLv3:
    case LT_TLSv1:
    case LT_TLSv1_1: {
      DoException(std::string(OpenSSL_version(OPENSSL_VERSION)) + ", não suporta " + SSLTypeToStr(AValue));
    }
    // Every other choice, LT_TLSv1_3 and LT_all included, gets the same floor of TLS 1.2.
    default:
      FRequest.TlsMin = platform::HttpTlsMin::Tls12;  // the generic method: TLS 1.2 and 1.3
      break;
  }
}

void TDFeHttpOpenSSL::DoException(const std::string& AMessage) {
  FLastErrorMsg = AMessage;
  throw EVexaDFeException(AMessage);
}

void TDFeHttpOpenSSL::ConfigConnection() {
  TDFeSSLHttpClass::ConfigConnection();
  // Starting from a fresh request drops the headers, body and certificate of the previous call. It
  // must precede CheckSSLType, whose TlsMin would otherwise be lost.
  FRequest = platform::HttpRequest();
  FLastErrorMsg.clear();
  FSocketErrorDesc.clear();
  FRequest.ProxyHost = FpDFeSSL.ProxyHost;
  FRequest.ProxyPort = FpDFeSSL.ProxyPort;
  FRequest.ProxyUser = FpDFeSSL.ProxyUser;
  FRequest.ProxyPass = FpDFeSSL.ProxyPass;
  FRequest.UserAgent = "Synapse OpenSSL Vexa/1.0";
  FRequest.Url = URL;
  FRequest.Method = Method.empty() ? "GET" : Method;

  // The host line carries no port number.
  TVexaWinReqResp partes;
  partes.SetURL(URL);
  FRequest.Headers.push_back("Host: " + partes.Host());
  if (!MimeType.empty()) FRequest.Headers.push_back("Content-Type: " + MimeType);
  if (!SoapAction.empty()) FRequest.Headers.push_back("SOAPAction: \"" + SoapAction + "\"");
  for (const std::string& linha : HeaderReq.Lines()) FRequest.Headers.push_back(linha);

  // A plain http address skips this, so no certificate gets loaded for it.
  if (partes.UseSSL()) FRequest.ClientCertificate = CertificadoClienteHTTP(FpDFeSSL);
  CheckSSLType(FpDFeSSL.SSLType);
  FRequest.TimeoutMs = FpDFeSSL.TimeOut;
  FRequest.MaxResponseBytes = FpDFeSSL.TamanhoMaximoResposta;
  FRequest.ExtraCaFile = FpDFeSSL.CAFile;
  FRequest.BeforeSend = FpDFeSSL.AntesDeEnviar;
  if (!DataReq.empty()) FRequest.Body = DataReq;
}

std::string TDFeHttpOpenSSL::GetLastErrorDesc() {
  return FSocketErrorDesc.empty() ? FLastErrorMsg : FSocketErrorDesc;
}

void TDFeHttpOpenSSL::Execute() {
  TDFeSSLHttpClass::Execute();
  platform::HttpResponse r = FClient.Perform(FRequest);
  // Status and error code are stored before the failure check, so they can still be read after the
  // exception.
  FpHTTPResultCode = static_cast<int>(r.StatusCode);
  FpInternalErrorCode = SocketErrorCode(r);
  if (!r.Ok()) {
    // The engine's code and text, as every worker gives them ("Erro: 10060 - ...").
    FSocketErrorDesc = "Erro: " + std::to_string(FpInternalErrorCode) + (r.ErrorText.empty() ? "" : " - " + r.ErrorText);
    DoException(MensagemFalhaHttp(*this, ""));
  }
  DataResp = std::move(r.Body);
  HeaderResp.Clear();
  // Starting at 1 is also right for an empty list, as the loop then does not run.
  for (size_t i = 1; i < r.Headers.size(); ++i) HeaderResp.Add(r.Headers[i]);  // without the status line
}

void TDFeHttpOpenSSL::Abortar() { FClient.Abort(); }

}  // namespace vexa
