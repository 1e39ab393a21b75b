// Request engine of the WinINet selection: user agent "WinINet Vexa/1.0"; the TLS
// choice is not applied (the transport's defaults, TLS 1.2 and up, hold).
#pragma once

#include "VexaWinReqRespClass.hpp"

namespace vexa {

class TVexaWinINetReqResp : public TVexaWinReqResp {
public:
  TVexaWinINetReqResp();
};

}  // namespace vexa
