#include "VexaDFeHttpIndy.hpp"

#include "VexaDFeHttpWinApi.hpp"
#include "VexaWinINetReqResp.hpp"

namespace vexa {

namespace {

class TSoapTransport : public TVexaWinINetReqResp {
public:
  TSoapTransport() { FUserAgent = "SOAP Vexa/1.0"; }
};

}  // namespace

TDFeHttpIndy::TDFeHttpIndy(TDFeSSL& ADFeSSL) : TDFeSSLHttpClass(ADFeSSL), FIndyReqResp(new TSoapTransport()) {}

TDFeHttpIndy::~TDFeHttpIndy() = default;

void TDFeHttpIndy::ConfigConnection() {
  TDFeSSLHttpClass::ConfigConnection();
  TVexaWinReqResp& t = *FIndyReqResp;
  t.Clear();
  t.ProxyHost.clear();
  t.ProxyPort.clear();
  t.ProxyUser.clear();
  t.ProxyPass.clear();
  if (!FpDFeSSL.ProxyHost.empty()) {
    t.ProxyHost = FpDFeSSL.ProxyHost;
    t.ProxyPort = FpDFeSSL.ProxyPort;
    t.ProxyUser = FpDFeSSL.ProxyUser;
    t.ProxyPass = FpDFeSSL.ProxyPass;
  }
  t.SetURL(URL);
  FMimeType = MimeType;
  // Exactly one content type on the wire: the one given, or the transport's own.
  t.MimeType = FMimeType.empty() ? "text/xml; charset=utf-8" : FMimeType;
  t.Charsets.clear();
  t.SOAPAction = SoapAction;
  t.TimeOut = FpDFeSSL.TimeOut;
  t.TamanhoMaximoResposta = FpDFeSSL.TamanhoMaximoResposta;
  t.SSLType = FpDFeSSL.SSLType;
  t.CAFile = FpDFeSSL.CAFile;
  t.CertContext = t.UseSSL() ? CertificadoClienteHTTP(FpDFeSSL) : nullptr;
  t.AntesDeEnviar = FpDFeSSL.AntesDeEnviar;
}

void TDFeHttpIndy::Execute() {
  TDFeSSLHttpClass::Execute();
  TVexaWinReqResp& t = *FIndyReqResp;
  try {
    t.Execute(DataReq, DataResp);  // always a POST of the request body
  } catch (...) {
    FpInternalErrorCode = static_cast<int>(t.InternalErrorCode());
    FpHTTPResultCode = static_cast<int>(t.HttpResultCode());
    throw;
  }
  FpInternalErrorCode = static_cast<int>(t.InternalErrorCode());
  // The real status of the answer (a 500 with a SOAP fault is not reported as 200).
  FpHTTPResultCode = static_cast<int>(t.HttpResultCode());
  HeaderResp.Clear();
  HeaderResp.AddStrings(t.HeaderResp);
}

void TDFeHttpIndy::Abortar() { FIndyReqResp->Abortar(); }

}  // namespace vexa
