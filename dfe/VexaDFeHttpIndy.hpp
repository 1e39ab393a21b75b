// HTTP worker of the Indy selection (a SOAP HTTP transport): always posts the body, with
// the content type given (or "text/xml; charset=utf-8") and the SOAP action header.
#pragma once

#include <memory>

#include "VexaDFeSSL.hpp"
#include "VexaWinReqRespClass.hpp"

namespace vexa {

class TDFeHttpIndy : public TDFeSSLHttpClass {
public:
  explicit TDFeHttpIndy(TDFeSSL& ADFeSSL);
  ~TDFeHttpIndy() override;

  std::string ClassName() const override { return "TDFeHttpIndy"; }

  void ConfigConnection() override;
  void Execute() override;
  // May be called from another thread: cuts off the running request.
  void Abortar() override;

private:
  std::unique_ptr<TVexaWinReqResp> FIndyReqResp;
  std::string FMimeType;
};

}  // namespace vexa
