// Local HTTPS test servers and the certificates they use.
//
// TestPki makes, once per build tree and day (TestCerts.hpp's store; once per test program
// without one), a small public-key infrastructure with the openssl command: a test CA, a
// server certificate for 127.0.0.1 and localhost, a client certificate, a server
// certificate for another name and a self-signed one.
// TestServers runs tests/support/https_test_server.py with its servers on 127.0.0.1.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

struct TestPki {
  std::filesystem::path Dir;
  std::filesystem::path CaCert;           // trusted test CA
  std::filesystem::path ServerCert, ServerKey;  // IP 127.0.0.1 and DNS localhost
  std::filesystem::path ClientCert, ClientKey;  // common name "Cliente Teste", issued by the CA
  std::filesystem::path ClientPfx;        // the same with its key as PKCS #12, password "1234"
  std::filesystem::path WrongNameCert, WrongNameKey;  // issued by the CA for "wrong.example"
  std::filesystem::path SelfSignedCert, SelfSignedKey;  // 127.0.0.1, not issued by the CA
  std::filesystem::path OtherCaCert;      // an unrelated CA

  // The process-wide instance (made on first use; throws when openssl fails).
  static const TestPki& Get();
};

// The test servers of tests/support/https_test_server.py, started once per test program
// (on first use) and stopped when it ends.
class TestServers {
public:
  // "main": asks for a client certificate issued by the test CA; "required": requires
  // one; "wrongname", "selfsigned": certificates that must be refused; "plain": HTTP;
  // "proxy": CONNECT proxy demanding ProxyUser/ProxyPassword.
  static const TestServers& Get();
  int Port(const std::string& name) const;
  // "https://127.0.0.1:<port><path>" ("http://" for "plain").
  std::string Url(const std::string& name, const std::string& path = "") const;

  static constexpr const char* ProxyUser = "usuario";
  static constexpr const char* ProxyPassword = "s3cr3t";

  ~TestServers();

private:
  TestServers() = default;
  pid_t pid_ = -1;
  int stdinFd_ = -1;
  std::vector<std::pair<std::string, int>> ports_;
};

// What the echo server received, parsed from its answer body.
struct EchoedRequest {
  std::string ClientCert;    // common name of the presented client certificate, "-" for none
  std::string RequestLine;   // "POST /echo HTTP/1.1"
  std::string Connection;    // the client's port of the connection that carried it
  std::vector<std::string> Headers;  // "Name: value", in the order received
  std::string Body;

  static EchoedRequest Parse(const std::string& echo);
  // Value of the first header of that name (case-insensitive); empty when absent.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

}  // namespace testsupport
