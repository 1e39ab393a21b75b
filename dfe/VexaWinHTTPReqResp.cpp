/*
 * Sets the WinHTTP user agent and turns on the TLS choice.
 */
#include "VexaWinHTTPReqResp.hpp"

namespace vexa {

TVexaWinHTTPReqResp::TVexaWinHTTPReqResp() {
  FUserAgent = "WinHTTP Vexa/1.0";
  FApplyTlsChoice = true;
}

}  // namespace vexa
