// HTTP worker of the WinHTTP and WinINet selections: copies the facade's settings and
// the request into the request engine, runs it and copies the answer back.
#pragma once

#include <memory>

#include "VexaDFeSSL.hpp"
#include "VexaWinReqRespClass.hpp"

namespace vexa {

class TDFeHttpWinHttp : public TDFeSSLHttpClass {
public:
  // The engine follows the facade's SSLHttpLib at construction (WinINet for
  // httpWinINet, WinHTTP otherwise) and is kept for the worker's whole life.
  explicit TDFeHttpWinHttp(TDFeSSL& ADFeSSL);
  ~TDFeHttpWinHttp() override;

  std::string ClassName() const override { return "TDFeHttpWinHttp"; }

  void ConfigConnection() override;
  // The engine's error text of InternalErrorCode ("Erro: 12002 - TimeOut de Requisição").
  std::string GetLastErrorDesc() override;
  void Execute() override;
  // May be called from another thread: cuts off the running request.
  void Abortar() override;

  TVexaWinReqResp& WinHTTPReqResp() { return *FWinHTTPReqResp; }

private:
  std::unique_ptr<TVexaWinReqResp> FWinHTTPReqResp;
};

// The facade's client certificate for the transport, when UseCertificateHTTP is on and a
// certificate with its key is loaded (loading it if needed); none otherwise.
TWinReqRespCertificate CertificadoClienteHTTP(TDFeSSL& ADFeSSL);

}  // namespace vexa
