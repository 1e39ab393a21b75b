/*
 * Runs a request through a WinHTTP or WinINet engine behind the common TVexaWinReqResp interface.
 * ConfigConnection clears the engine and fills it from the facade and the worker, then Execute
 * runs it and brings the answer and both result codes back. The certificate helper here also
 * serves the Indy and OpenSSL workers.
 */
#include "VexaDFeHttpWinApi.hpp"

#include "VexaWinHTTPReqResp.hpp"
#include "VexaWinINetReqResp.hpp"

namespace vexa {

TWinReqRespCertificate CertificadoClienteHTTP(TDFeSSL& ADFeSSL) {
  // Testing the switch first means that no certificate is loaded when it is off.
  if (!ADFeSSL.UseCertificateHTTP) return nullptr;
  X509* cert = ADFeSSL.CertificadoX509();
  if (!cert) return nullptr;
  return std::make_shared<const platform::HttpClientCertificate>(cert, ADFeSSL.ChavePrivada(), ADFeSSL.CadeiaX509());
}

TDFeHttpWinHttp::TDFeHttpWinHttp(TDFeSSL& ADFeSSL) : TDFeSSLHttpClass(ADFeSSL) {
  if (ADFeSSL.SSLHttpLib() == httpWinINet)
    FWinHTTPReqResp = std::make_unique<TVexaWinINetReqResp>();
  else
    FWinHTTPReqResp = std::make_unique<TVexaWinHTTPReqResp>();
}

TDFeHttpWinHttp::~TDFeHttpWinHttp() = default;

void TDFeHttpWinHttp::ConfigConnection() {
  TDFeSSLHttpClass::ConfigConnection();
  TVexaWinReqResp& e = *FWinHTTPReqResp;
  // The engine lives as long as the worker, so what an earlier call left is cleared before the new
  // values go in.
  e.Clear();
  e.ProxyHost = FpDFeSSL.ProxyHost;
  e.ProxyPort = FpDFeSSL.ProxyPort;
  e.ProxyUser = FpDFeSSL.ProxyUser;
  e.ProxyPass = FpDFeSSL.ProxyPass;
  e.SetURL(URL);
  e.SetMethod(Method);
  e.MimeType = MimeType;
  e.SOAPAction = SoapAction;
  if (HeaderReq.Count() > 0) e.HeaderReq.AddStrings(HeaderReq);
  // The client certificate is read (and loaded) only for https addresses.
  e.CertContext = e.UseSSL() ? CertificadoClienteHTTP(FpDFeSSL) : nullptr;
  e.SSLType = FpDFeSSL.SSLType;
  e.TimeOut = FpDFeSSL.TimeOut;
  e.TamanhoMaximoResposta = FpDFeSSL.TamanhoMaximoResposta;
  e.CAFile = FpDFeSSL.CAFile;
  e.AntesDeEnviar = FpDFeSSL.AntesDeEnviar;
  if (!DataReq.empty()) e.Data = DataReq;
}

std::string TDFeHttpWinHttp::GetLastErrorDesc() {
  // Depends on the code that Execute stored last.
  return FWinHTTPReqResp->GetWinInetError(static_cast<unsigned>(FpInternalErrorCode));
}

void TDFeHttpWinHttp::Execute() {
  TDFeSSLHttpClass::Execute();
  TVexaWinReqResp& e = *FWinHTTPReqResp;
  try {
    e.Execute(DataResp);
    HeaderResp.Clear();
    HeaderResp.AddStrings(e.HeaderResp);
  } catch (...) {
    // The codes are copied before rethrowing, because GetLastErrorDesc builds its text from
    // FpInternalErrorCode.
    FpHTTPResultCode = static_cast<int>(e.HttpResultCode());
    FpInternalErrorCode = static_cast<int>(e.InternalErrorCode());
    throw;
  }
  FpHTTPResultCode = static_cast<int>(e.HttpResultCode());
  FpInternalErrorCode = static_cast<int>(e.InternalErrorCode());
}

void TDFeHttpWinHttp::Abortar() { FWinHTTPReqResp->Abortar(); }

}  // namespace vexa
