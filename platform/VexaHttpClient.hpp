// Blocking HTTP/HTTPS request engine over libcurl.
//
// One call of HttpClient::Perform sends one request and reads one answer; redirections
// are not followed here (the caller decides). What is sent is exactly what the request
// describes: the header lines given (plus the host, the user agent and the body length),
// never a header of curl's own choosing ("Accept", "Expect", a form content type), and
// the body bytes unchanged. The server certificate and host name are always verified,
// against the system's authorities plus an optional extra CA file, held in one trust
// store per process (per extra CA file), built once. A client certificate with its
// private key can be presented from memory. A client keeps its connections for its next
// requests to the same host, but only GET and HEAD go out on a kept connection: any other
// request, which may not be repeated, goes out on a new one and is never sent twice.
// Every request is bounded: its time-out covers the whole exchange, and an answer larger
// than its maximum size is refused (memory stays bounded whatever the server sends).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/types.h>

namespace vexa::platform {

// Default largest answer accepted (header lines and body): 64 MiB, like the
// decompression limit.
constexpr int64_t DefaultMaxResponseBytes = 64ll * 1024 * 1024;

// Lowest TLS version accepted. Nothing below TLS 1.2 is ever negotiated.
enum class HttpTlsMin { Tls12, Tls13 };

// What went wrong in a request that got no complete answer.
enum class HttpFailure {
  None,
  InvalidUrl,
  UnsupportedScheme,
  Resolve,             // host (or proxy) name not resolved
  Connect,             // TCP connection refused or unreachable
  Timeout,             // the exchange did not end within the time-out
  TlsHandshake,        // TLS negotiation failed (protocol, alert, certificate asked for, ...)
  ServerUntrusted,     // server certificate not issued by a trusted authority
  ServerNameMismatch,  // server certificate does not name the host
  ServerCertificate,   // other server certificate problem (expired, revoked, ...)
  ClientKeyMissing,    // client certificate given without its private key
  ClientCertificate,   // client certificate or key unreadable, or they do not match
  CaFile,              // the extra CA file could not be read
  Send,                // the connection failed while the request was being sent
  Receive,             // the connection failed while the answer was awaited or read
  InvalidResponse,     // the server's answer is not HTTP
  Proxy,               // the proxy refused the tunnel
  Aborted,             // HttpClient::Abort was called
  ResponseTooLarge,    // the answer is larger than the maximum answer size
  Other
};

// Where the request was when it failed.
enum class HttpPhase {
  Setup,           // before anything was sent
  Send,            // resolving, connecting, negotiating TLS, sending the request
  ReceiveHeaders,  // request sent, answer awaited
  ReceiveBody      // answer headers received, body being read
};

// Client certificate held in memory: the certificate, its private key and the
// intermediate certificates of its chain, as OpenSSL objects (references are taken, so
// the giver may free its own). Immutable; shared by the requests that present it.
class HttpClientCertificate {
public:
  HttpClientCertificate(X509* certificate, EVP_PKEY* privateKey, const std::vector<X509*>& chain = {});
  // From PEM text: the certificate, optionally followed by its chain, and the unencrypted
  // private key. Text that cannot be read gives an object that Perform reports as
  // HttpFailure::ClientCertificate (or ClientKeyMissing for an empty key).
  static std::shared_ptr<const HttpClientCertificate> FromPem(const std::string& certificatePem,
                                                              const std::string& privateKeyPem);
  ~HttpClientCertificate();
  HttpClientCertificate(const HttpClientCertificate&) = delete;
  HttpClientCertificate& operator=(const HttpClientCertificate&) = delete;

  X509* Certificate() const { return cert_; }
  EVP_PKEY* PrivateKey() const { return key_; }
  const std::vector<X509*>& Chain() const { return chain_; }

private:
  HttpClientCertificate() = default;
  X509* cert_ = nullptr;
  EVP_PKEY* key_ = nullptr;
  std::vector<X509*> chain_;
};

struct HttpRequest {
  std::string Method = "GET";  // upper-case method name
  std::string Url;             // http:// or https://
  // Header lines "Name: value", sent in this order as given. A "Host" line replaces
  // the one the engine would compute.
  std::vector<std::string> Headers;
  std::string UserAgent;  // empty: no User-Agent line
  // Request body, sent byte for byte. A POST always carries a body (possibly empty,
  // "Content-Length: 0"); GET and HEAD never do; other methods when not empty.
  std::string Body;
  HttpTlsMin TlsMin = HttpTlsMin::Tls12;
  // Time-out in milliseconds of the whole exchange: from the start of the request
  // (name, TCP and TLS included) to the last byte of the answer, however steadily the
  // server trickles. 0 or less: 10000.
  long TimeoutMs = 10000;
  // Largest answer accepted, in bytes, header lines and body together. An answer that
  // declares a larger body (Content-Length) is refused before its body is read; one
  // that grows past it (no length, or a length that lies) is cut off at the limit; the
  // body received is then dropped. 0 or less: DefaultMaxResponseBytes.
  int64_t MaxResponseBytes = DefaultMaxResponseBytes;
  // Proxy; empty host: the system's (environment) proxy settings apply.
  std::string ProxyHost;
  std::string ProxyPort;
  std::string ProxyUser;
  std::string ProxyPass;
  // Client certificate presented to https servers that ask for one; null: none.
  std::shared_ptr<const HttpClientCertificate> ClientCertificate;
  // PEM file of further trusted authorities, added to the system's; empty: none. Read
  // once per process: the first request that names it builds the trust store.
  std::string ExtraCaFile;
  // Called once the connection is up (for https: TLS negotiated and the server's
  // certificate verified) and right before the first byte of the request goes out; a
  // failure before that point (name, connection, TLS, the client certificate) never
  // calls it. It comes once for a request that may not be repeated; a GET or HEAD that
  // a kept connection lost is sent again on a new one, and it comes again. An exception
  // it throws ends the request with nothing of it sent and leaves Perform as it is.
  std::function<void()> BeforeSend;
};

struct HttpResponse {
  long StatusCode = 0;               // HTTP status of the answer; 0 when none arrived
  std::vector<std::string> Headers;  // status line, then the header lines, without CR LF
  std::string Body;                  // answer body bytes

  HttpFailure Failure = HttpFailure::None;
  HttpPhase Phase = HttpPhase::Setup;
  int CurlCode = 0;        // libcurl's result code
  long VerifyResult = 0;   // OpenSSL certificate verification result
  // Description of the failure: libcurl's, or for a time-out or an answer too large
  // one that names the limit and its value; never holds credentials.
  std::string ErrorText;

  bool Ok() const { return Failure == HttpFailure::None; }
};

// One request at a time per client; Abort may be called from any thread.
class HttpClient {
public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Performs the request; transport failures are reported in the response, not thrown.
  HttpResponse Perform(const HttpRequest& request);

  // Cuts off the request running on another thread: its Perform returns at once with
  // HttpFailure::Aborted. Without a running request nothing happens.
  void Abort();

  // Whether a request is running.
  bool Busy() const;

private:
  struct Running;
  struct Connections;
  mutable std::mutex mutex_;
  Running* running_ = nullptr;  // guarded by mutex_
  std::unique_ptr<Connections> connections_;
};

// Text of a failure kind, for logs and diagnostics ("timeout", "connect", ...).
const char* HttpFailureName(HttpFailure f);

// A value for a URL (a query parameter, a path segment): every byte other than the
// unreserved characters A-Z a-z 0-9 - . _ ~ as %XX (libcurl's escaping).
std::string PercentEncode(std::string_view value);

// Adds the authorities of the PEM file CaFile to the trust store of a TLS context (the
// SSL_CTX* that libcurl hands a CURLOPT_SSL_CTX_FUNCTION), beside the system bundle, for
// every libcurl client of the program (https, SMTP). An empty CaFile adds nothing. False,
// with OpenSSL's error queue cleared, when the file cannot be read.
bool AddCaFileToTlsContext(void* SslContext, const std::string& CaFile);

}  // namespace vexa::platform
