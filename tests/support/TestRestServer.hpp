// A scripted local HTTPS REST server (tests/support/fake_rest_server.py) on 127.0.0.1:
// the test gives the answers per method and path and reads back every request.
// Its certificate is the test PKI's server certificate (trust TestPki::Get().CaCert).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestHttpsServer.hpp"
#include "TestProcesso.hpp"
#include "TestSupport.hpp"

namespace testsupport {

class TestRestServer {
public:
  struct Route {
    std::string Method = "*";  // or "GET", "POST", ...
    std::string Path;          // with '?': the whole request path, else the path alone
    int Status = 200;
    std::string Body;
    std::string Charset = "utf-8";  // how the body is sent ("latin-1": one byte per character)
    std::vector<std::pair<std::string, std::string>> Headers = {{"Content-Type", "application/json"}};
    // A hostile answer: the status line, then header lines without end.
    bool EndlessHeaders = false;
    // The body sent as exactly these bytes (Charset "latin-1", one character per byte).
    void SetBytes(const std::string& ABytes);
  };
  struct Received {
    std::string Method, Path, Body;
    std::vector<std::pair<std::string, std::string>> Headers;
    // The number of the TLS connection that carried it (the server counts the connections
    // it accepts, from 1): requests of one connection share it.
    int Connection = 0;
    // Value of the first header of that name (letter case ignored); empty when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
  };

  TestRestServer();
  ~TestRestServer();

  // One server for the whole test program (started on first use): starting one takes
  // a while. Tests that use it call Reset first.
  static TestRestServer& Shared();
  // No routes, no requests received.
  void Reset();

  int Port() const { return port_; }
  // "127.0.0.1:<port>".
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
  // Replaces the answers (taken from the next request on).
  void SetRoutes(const std::vector<Route>& routes);
  // The requests received so far, in order.
  std::vector<Received> Requests() const;

private:
  TempDir dir_;
  std::unique_ptr<TestProcesso> process_;
  int port_ = 0;
};

}  // namespace testsupport
