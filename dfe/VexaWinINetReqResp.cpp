/*
 * Sets the WinINet user agent and turns off the TLS choice.
 */
#include "VexaWinINetReqResp.hpp"

namespace vexa {

TVexaWinINetReqResp::TVexaWinINetReqResp() {
  FUserAgent = "WinINet Vexa/1.0";
  FApplyTlsChoice = false;
}

}  // namespace vexa
