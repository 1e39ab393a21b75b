// A small REST client for the program's direct calls to a JSON web service: a client
// (base address, accept and content-type settings, redirect policy, trusted CAs), a
// request (method, header parameters, body) and the response it fills.
//
// Safety: the server certificate and host name are always verified (system CAs plus
// the optional CA file). Redirections are followed only when asked for, at most 10, and
// only to https addresses on the same host and port as the original request, so the
// header parameters (an "Authorization" key among them) never reach another host; any
// other redirection answer is the response.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vexa::platform {
class HttpClient;
}

namespace quorvane {

class TRESTResponse {
public:
  int StatusCode = 0;                // 0 when no answer arrived
  std::string StatusText;            // the status line
  std::vector<std::string> Headers;  // header lines of the answer, "Name: value"
  std::string ContentType;           // the "Content-Type" header's value
  std::string Content;               // the answer body as received (UTF-8 expected)

  // The body as UTF-8 text: as received when it is valid UTF-8, else read as
  // Windows-1252 (services that answer in the old code page).
  std::string ContentText() const;
  // ContentText when it holds a JSON document (object or array), else empty.
  std::string JSONText() const;
  void Clear();
};

class TRESTClient {
public:
  TRESTClient();
  ~TRESTClient();
  TRESTClient(const TRESTClient&) = delete;
  TRESTClient& operator=(const TRESTClient&) = delete;
  // The defaults: no base address, accept "application/json", no content type,
  // redirections not followed, 30 s time-out. The CA file and the kept connection stay.
  void ResetToDefaults();

  std::string BaseURL;          // "https://host[:port]/path[?query]"
  std::string Accept;
  std::string ContentType;
  bool HandleRedirects = false;
  long TimeoutMs = 30000;
  std::string ArquivoCA;        // PEM file of further trusted authorities; empty: none

  // The transport of the client's requests. It keeps the connection of one request for
  // the next one to the same host and port with the same CA file (verified when it was
  // opened, as every new one is), so the calls of one run share one TLS connection.
  vexa::platform::HttpClient& Transporte() { return *FTransporte; }

private:
  std::unique_ptr<vexa::platform::HttpClient> FTransporte;
};

class TRESTRequest {
public:
  TRESTRequest(TRESTClient& AClient, TRESTResponse& AResponse) : FClient(AClient), FResponse(AResponse) {}

  // Clears method, parameters, body and AntesDeEnviar (method GET).
  void ResetToDefaults();

  std::string Method = "GET";
  // Header parameters, sent in this order.
  std::vector<std::pair<std::string, std::string>> Params;
  void AddHeader(const std::string& AName, const std::string& AValue);
  // The request body (sent byte for byte; for a JSON body: the compact JSON text).
  std::string Body;
  // Called when the connection is up and the request about to go out (each redirection's
  // too); a request that fails before never calls it. What it throws ends the request,
  // nothing sent, and leaves Execute.
  std::function<void()> AntesDeEnviar;

  // Sends the request to the client's base address and fills the response. A request
  // that got no answer (name, connection, TLS, time-out) raises vexa::Exception with
  // the transport's description.
  void Execute();

private:
  TRESTClient& FClient;
  TRESTResponse& FResponse;
};

// Whether a redirection from AFrom to ATo may be followed: ATo is https and names the
// same host and port as AFrom (letter case ignored; no port means 443).
bool RedirecionamentoPermitido(const std::string& AFrom, const std::string& ATo);
// The address a "Location" value points to, resolved against the current address.
std::string ResolverEndereco(const std::string& ABase, const std::string& ALocation);

}  // namespace quorvane
