// HTTP worker of the OpenSSL selection: one request, no redirections followed, user
// agent "Synapse OpenSSL Vexa/1.0", the host line without the port.
#pragma once

#include "VexaDFeSSL.hpp"
#include "VexaHttpClient.hpp"

namespace vexa {

class TDFeHttpOpenSSL : public TDFeSSLHttpClass {
public:
  explicit TDFeHttpOpenSSL(TDFeSSL& ADFeSSL);
  ~TDFeHttpOpenSSL() override;

  std::string ClassName() const override { return "TDFeHttpOpenSSL"; }

  void ConfigConnection() override;
  // The transport's last error description, else the worker's own last message.
  std::string GetLastErrorDesc() override;
  void Execute() override;
  void Abortar() override;

  // Raises "<OpenSSL version>, não suporta <choice>" for the protocols below TLS 1.2,
  // which this library never negotiates.
  void CheckSSLType(TSSLType AValue);

private:
  [[noreturn]] void DoException(const std::string& AMessage);

  platform::HttpClient FClient;
  platform::HttpRequest FRequest;
  std::string FLastErrorMsg;
  std::string FSocketErrorDesc;
};

// Enumerator name of a TLS choice ("LT_SSLv2", ...).
std::string SSLTypeToStr(TSSLType AValue);

}  // namespace vexa
