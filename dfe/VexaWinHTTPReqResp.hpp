// Request engine of the WinHTTP selection: user agent "WinHTTP Vexa/1.0"; the TLS
// choice narrows the versions offered (never below TLS 1.2).
#pragma once

#include "VexaWinReqRespClass.hpp"

namespace vexa {

class TVexaWinHTTPReqResp : public TVexaWinReqResp {
public:
  TVexaWinHTTPReqResp();
};

}  // namespace vexa
