#include "VexaHttpClient.hpp"

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <new>

namespace vexa::platform {

namespace {

using Clock = std::chrono::steady_clock;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
  return s;
}

// Largest header section of an answer (all its lines, interim answers included).
constexpr int64_t kMaxHeaderBytes = 128 * 1024;

// State shared with the libcurl callbacks of one request.
struct Exchange {
  const HttpRequest* request = nullptr;
  HttpResponse* response = nullptr;
  int64_t maxBytes = DefaultMaxResponseBytes;
  int64_t received = 0;  // header and body bytes of the answer so far
  bool tooLarge = false;
  int64_t headerBytes = 0;  // header lines of the answer so far
  bool headersTooLarge = false;
  bool headersStarted = false;
  bool headersDone = false;
  HttpFailure setupFailure = HttpFailure::None;  // set by the TLS set-up callback
  std::exception_ptr beforeSendError;           // what the caller's BeforeSend threw
};

// Counts n more bytes of the answer; false (and the request is cut off by returning a
// short count to libcurl) when they take the answer past the limit.
bool Admit(Exchange* ex, size_t n) {
  if (static_cast<int64_t>(n) > ex->maxBytes - ex->received) {
    ex->tooLarge = true;
    return false;
  }
  ex->received += static_cast<int64_t>(n);
  return true;
}

// The body length a "Content-Length" line declares; -1 for any other line.
int64_t DeclaredLength(const std::string& line) {
  if (!StartsWithNoCase(line, "Content-Length:")) return -1;
  const char* p = line.c_str() + 15;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p < '0' || *p > '9') return -1;
  errno = 0;
  unsigned long long v = std::strtoull(p, nullptr, 10);
  if (errno == ERANGE || v > static_cast<unsigned long long>(INT64_MAX)) return INT64_MAX;
  return static_cast<int64_t>(v);
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  size_t n = size * count;
  if (!Admit(ex, n)) return 0;
  // Header lines without end are no answer: cut off long before the body's limit.
  ex->headerBytes += static_cast<int64_t>(n);
  if (ex->headerBytes > kMaxHeaderBytes) {
    ex->headersTooLarge = true;
    return 0;
  }
  std::string line = TrimRight(std::string(data, n));
  // A body declared larger than the room left is refused before any of it is read
  // (an answer to HEAD declares a length but carries no body).
  const int64_t declared = ex->request->Method == "HEAD" ? -1 : DeclaredLength(line);
  if (declared > ex->maxBytes - ex->received) {
    ex->tooLarge = true;
    return 0;
  }
  if (declared > 0) ex->response->Body.reserve(static_cast<size_t>(declared));
  if (line.compare(0, 5, "HTTP/") == 0) {
    // A new answer begins (after an interim "100 Continue", for instance).
    ex->response->Headers.clear();
    ex->response->Headers.push_back(line);
    ex->headersStarted = true;
    ex->headersDone = false;
    ex->response->StatusCode = 0;
    size_t sp = line.find(' ');
    if (sp != std::string::npos) ex->response->StatusCode = std::strtol(line.c_str() + sp + 1, nullptr, 10);
  } else if (line.empty()) {
    ex->headersDone = true;
  } else {
    ex->response->Headers.push_back(line);
  }
  return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  size_t n = size * count;
  if (!Admit(ex, n)) return 0;
  ex->response->Body.append(data, n);
  return n;
}

// Puts the client certificate (with its chain) and key into the TLS context.
HttpFailure UseClientCertificate(SSL_CTX* sc, const HttpClientCertificate& cc) {
  if (!cc.Certificate()) return HttpFailure::ClientCertificate;
  if (!cc.PrivateKey()) return HttpFailure::ClientKeyMissing;
  if (SSL_CTX_use_certificate(sc, cc.Certificate()) != 1) return HttpFailure::ClientCertificate;
  for (X509* extra : cc.Chain())
    if (SSL_CTX_add1_chain_cert(sc, extra) != 1) return HttpFailure::ClientCertificate;
  if (SSL_CTX_use_PrivateKey(sc, cc.PrivateKey()) != 1 || SSL_CTX_check_private_key(sc) != 1)
    return HttpFailure::ClientCertificate;
  return HttpFailure::None;
}

}  // namespace

namespace {

// Adds the authorities of the PEM file CaFile to a trust store; false, with OpenSSL's
// error queue cleared, when the file cannot be read.
bool LoadCaFile(X509_STORE* store, const std::string& CaFile) {
  if (store && X509_STORE_load_file(store, CaFile.c_str()) == 1) return true;
  ERR_clear_error();
  return false;
}

// Whether Folder holds certificates under OpenSSL's hashed names ("9d04f354.0"), the
// form in which a store looks up one authority at a time.
bool HasHashedNames(const std::string& Folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() >= 10 && name[8] == '.' &&
        std::all_of(name.begin(), name.begin() + 8, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
      return true;
  }
  return false;
}

// The trust stores of the process, one per extra CA file ("" for none), each built once
// and shared by every TLS connection that trusts the same authorities. Decoding a
// certificate is costly with OpenSSL 3 (the system bundle's 144 take tens of
// milliseconds), so the system's authorities are taken from libcurl's default CA folder,
// the system bundle split into hashed names, where the store reads the one authority a
// chain needs when it needs it; the bundle file itself is read, once, only on a system
// whose folder has no hashed names. Stores are never freed: connections of any client
// may use them until the process ends.
class TrustStores {
public:
  static TrustStores& Get() {
    static TrustStores* stores = new TrustStores();
    return *stores;
  }

  // The store for CaFile (curl's own store of the connection gives the verification
  // flags); nullptr when the CA file cannot be read.
  X509_STORE* For(const std::string& CaFile, X509_STORE* CurlStore) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = stores_.find(CaFile);
    if (it != stores_.end()) return it->second;
    X509_STORE* store = X509_STORE_new();
    if (!store) return nullptr;
    // The flags libcurl gives its own stores (trusted issuers first, partial chains).
    if (CurlStore) X509_STORE_set_flags(store, X509_VERIFY_PARAM_get_flags(X509_STORE_get0_param(CurlStore)));
    if (!AddSystemAuthorities(store) || (!CaFile.empty() && !LoadCaFile(store, CaFile))) {
      X509_STORE_free(store);
      return nullptr;
    }
    stores_.emplace(CaFile, store);
    return store;
  }

private:
  TrustStores() {
    // libcurl's defaults (the system bundle and its folder), read before any request
    // clears them.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    char* file = nullptr;
    char* folder = nullptr;
    if (easy && curl_easy_getinfo(easy.get(), CURLINFO_CAINFO, &file) == CURLE_OK && file) bundle_ = file;
    if (easy && curl_easy_getinfo(easy.get(), CURLINFO_CAPATH, &folder) == CURLE_OK && folder) folder_ = folder;
    if (!folder_.empty() && !HasHashedNames(folder_)) folder_.clear();
  }

  bool AddSystemAuthorities(X509_STORE* store) const {
    if (!folder_.empty()) {
      if (X509_STORE_load_path(store, folder_.c_str()) == 1) return true;
      ERR_clear_error();
    }
    // Without a usable folder the bundle, when there is one; a system without either
    // trusts only the extra CA file.
    if (!bundle_.empty()) LoadCaFile(store, bundle_);
    return true;
  }

  std::mutex mutex_;
  std::map<std::string, X509_STORE*> stores_;
  std::string bundle_, folder_;
};

}  // namespace

bool AddCaFileToTlsContext(void* SslContext, const std::string& CaFile) {
  if (CaFile.empty()) return true;
  // Added to the store that already holds (or will hold) the system bundle.
  return LoadCaFile(SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(SslContext)), CaFile);
}

namespace {

CURLcode OnSslContext(CURL*, void* sslctx, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  auto* sc = static_cast<SSL_CTX*>(sslctx);
  const HttpRequest& rq = *ex->request;
  // The process's store for these authorities in place of the empty one libcurl made.
  X509_STORE* store = TrustStores::Get().For(rq.ExtraCaFile, SSL_CTX_get_cert_store(sc));
  if (!store) {
    ex->setupFailure = HttpFailure::CaFile;
    return CURLE_SSL_CACERT_BADFILE;
  }
  SSL_CTX_set1_cert_store(sc, store);
  if (rq.ClientCertificate) {
    HttpFailure f = UseClientCertificate(sc, *rq.ClientCertificate);
    if (f != HttpFailure::None) {
      ERR_clear_error();
      ex->setupFailure = f;
      return CURLE_SSL_CERTPROBLEM;
    }
  }
  return CURLE_OK;
}

// Whether a request may go out twice. libcurl sends a request again, on a new connection,
// when a kept connection closes before any answer came, and the server may have acted on
// the first sending all the same; it does so only for a kept connection.
bool MayBeRepeated(const std::string& method) { return method == "GET" || method == "HEAD"; }

// The connection is up and the request about to go out: the caller's BeforeSend.
int OnPrerequest(void* user, char*, char*, int, int) {
  auto* ex = static_cast<Exchange*>(user);
  if (!ex->request->BeforeSend) return CURL_PREREQFUNC_OK;
  try {
    ex->request->BeforeSend();
  } catch (...) {
    ex->beforeSendError = std::current_exception();
    return CURL_PREREQFUNC_ABORT;
  }
  return CURL_PREREQFUNC_OK;
}

bool IsUntrustedIssuer(long verify) {
  switch (verify) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
      return true;
    default:
      return false;
  }
}

HttpFailure MapCurlCode(CURLcode code, long verify, long connectCode, const char* errorText) {
  switch (code) {
    case CURLE_OK: return HttpFailure::None;
    case CURLE_UNSUPPORTED_PROTOCOL: return HttpFailure::UnsupportedScheme;
    case CURLE_URL_MALFORMAT: return HttpFailure::InvalidUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpFailure::Resolve;
    case CURLE_COULDNT_CONNECT: return HttpFailure::Connect;
    case CURLE_OPERATION_TIMEDOUT: return HttpFailure::Timeout;
    case CURLE_PEER_FAILED_VERIFICATION:
      // curl checks the host name itself after OpenSSL's chain check passed.
      if (verify == X509_V_OK || verify == X509_V_ERR_HOSTNAME_MISMATCH || verify == X509_V_ERR_IP_ADDRESS_MISMATCH ||
          std::strstr(errorText, "host name") != nullptr)
        return HttpFailure::ServerNameMismatch;
      return IsUntrustedIssuer(verify) ? HttpFailure::ServerUntrusted : HttpFailure::ServerCertificate;
    case CURLE_SSL_CACERT_BADFILE: return HttpFailure::CaFile;
    case CURLE_SSL_CERTPROBLEM: return HttpFailure::ClientCertificate;
    case CURLE_SSL_CONNECT_ERROR: return HttpFailure::TlsHandshake;
    case CURLE_SEND_ERROR: return HttpFailure::Send;
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return connectCode >= 300 ? HttpFailure::Proxy : HttpFailure::Receive;
    case CURLE_WEIRD_SERVER_REPLY: return HttpFailure::InvalidResponse;
    case CURLE_PROXY: return HttpFailure::Proxy;
    default: return HttpFailure::Other;
  }
}

// A caller line with an empty value ("X-Name:") must be given to curl as "X-Name;",
// otherwise curl takes it as "do not send this header".
std::string CurlHeaderLine(const std::string& line) {
  std::string t = TrimRight(line);
  if (!t.empty() && t.back() == ':') {
    t.back() = ';';
    return t;
  }
  return line;
}

bool HasHeader(const std::vector<std::string>& lines, const char* nameWithColon) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return StartsWithNoCase(l, nameWithColon); });
}

}  // namespace

HttpClientCertificate::HttpClientCertificate(X509* certificate, EVP_PKEY* privateKey, const std::vector<X509*>& chain) {
  if (certificate && X509_up_ref(certificate) == 1) cert_ = certificate;
  if (privateKey && EVP_PKEY_up_ref(privateKey) == 1) key_ = privateKey;
  for (X509* c : chain)
    if (c && X509_up_ref(c) == 1) chain_.push_back(c);
}

HttpClientCertificate::~HttpClientCertificate() {
  X509_free(cert_);
  EVP_PKEY_free(key_);
  for (X509* c : chain_) X509_free(c);
}

std::shared_ptr<const HttpClientCertificate> HttpClientCertificate::FromPem(const std::string& certificatePem,
                                                                            const std::string& privateKeyPem) {
  std::shared_ptr<HttpClientCertificate> cc(new HttpClientCertificate());
  std::unique_ptr<BIO, decltype(&BIO_free)> certBio(
      BIO_new_mem_buf(certificatePem.data(), static_cast<int>(certificatePem.size())), &BIO_free);
  if (certBio) {
    cc->cert_ = PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr);
    if (cc->cert_)
      while (X509* extra = PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr)) cc->chain_.push_back(extra);
  }
  if (!privateKeyPem.empty()) {
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(
        BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size())), &BIO_free);
    // No password callback: an encrypted key must not prompt on the console.
    if (keyBio)
      cc->key_ = PEM_read_bio_PrivateKey(keyBio.get(), nullptr, [](char*, int, int, void*) { return 0; }, nullptr);
    if (!cc->key_) {
      // Unreadable key: keep the certificate out too, so that the failure is reported
      // as an unusable certificate and not as a missing key.
      X509_free(cc->cert_);
      cc->cert_ = nullptr;
    }
  }
  ERR_clear_error();  // the end of the PEM data leaves a harmless error behind
  return cc;
}

struct HttpClient::Running {
  CURLM* multi = nullptr;
  std::atomic<bool> aborted{false};
};

// The connections a client keeps between its requests: libcurl reuses one to the same
// host, port, proxy and TLS settings. What libcurl does not compare, the client
// certificate and the extra CA file given through the TLS context, is compared here: a
// request that presents another certificate, or trusts other authorities, starts on new
// connections.
// Only a request that may be repeated (GET, HEAD) goes out on a kept connection. When a
// kept connection closes before any answer came, libcurl sends the request again on a
// new one; the server may have acted on the first sending (issued a note, say), so any
// other request goes out on a new connection of its own (CURLOPT_FRESH_CONNECT), which
// libcurl never sends it on again: a connection that closes under it ends it as a
// failure to receive, sent once, and the caller's BeforeSend comes once. That connection
// is kept afterwards for the requests that may use one.
struct HttpClient::Connections {
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi{nullptr, &curl_multi_cleanup};
  std::shared_ptr<const HttpClientCertificate> certificate;
  std::string caFile;

  CURLM* For(const HttpRequest& rq) {
    if (multi && (certificate != rq.ClientCertificate || caFile != rq.ExtraCaFile)) multi.reset();
    if (!multi) {
      multi.reset(curl_multi_init());
      certificate = rq.ClientCertificate;
      caFile = rq.ExtraCaFile;
    }
    return multi.get();
  }
};

HttpClient::HttpClient() : connections_(std::make_unique<Connections>()) { GlobalInit(); }

HttpClient::~HttpClient() = default;

bool HttpClient::Busy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_ != nullptr;
}

void HttpClient::Abort() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (running_) {
    running_->aborted = true;
    curl_multi_wakeup(running_->multi);
  }
}

HttpResponse HttpClient::Perform(const HttpRequest& rq) {
  HttpResponse resp;
  if (rq.Url.empty()) {
    resp.Failure = HttpFailure::InvalidUrl;
    resp.ErrorText = "empty URL";
    return resp;
  }
  const long timeoutMs = rq.TimeoutMs > 0 ? rq.TimeoutMs : 10000;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easyHolder(curl_easy_init(), &curl_easy_cleanup);
  CURL* easy = easyHolder.get();
  if (!easy) {
    resp.Failure = HttpFailure::Other;
    resp.ErrorText = "curl_easy_init failed";
    return resp;
  }

  Exchange ex;
  ex.request = &rq;
  ex.response = &resp;
  ex.maxBytes = rq.MaxResponseBytes > 0 ? rq.MaxResponseBytes : DefaultMaxResponseBytes;
  char errbuf[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(easy, CURLOPT_URL, rq.Url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, nullptr);  // no Accept-Encoding, body as sent

  // TLS: always verified; at least TLS 1.2.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  long tls = rq.TlsMin == HttpTlsMin::Tls13 ? CURL_SSLVERSION_TLSv1_3 : CURL_SSLVERSION_TLSv1_2;
  curl_easy_setopt(easy, CURLOPT_SSLVERSION, tls | CURL_SSLVERSION_MAX_DEFAULT);
  // The authorities come from the process's trust store (OnSslContext): libcurl reads
  // no CA file or folder of its own for the connection.
  curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &ex);

  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);

  if (!rq.ProxyHost.empty()) {
    std::string proxy = rq.ProxyHost;
    long port = std::strtol(rq.ProxyPort.c_str(), nullptr, 10);
    if (port > 0) proxy += ":" + std::to_string(port);
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!rq.ProxyUser.empty()) {
      curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, rq.ProxyUser.c_str());
      curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, rq.ProxyPass.c_str());
      curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
    }
  } else {
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  }
  // A given proxy is not used for "localhost"; the environment's proxy (when none is
  // given) keeps the environment's exceptions and is never used for this machine.
  std::string noProxy = "localhost";
  if (rq.ProxyHost.empty()) {
    noProxy = "localhost,127.0.0.1,::1";
    const char* env = std::getenv("no_proxy");
    if (!env || !*env) env = std::getenv("NO_PROXY");
    if (env && *env) noProxy = std::string(env) + "," + noProxy;
  }
  curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str());

  if (!rq.UserAgent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, rq.UserAgent.c_str());

  // Header lines: the caller's, and nothing of curl's own choosing.
  struct curl_slist* headers = nullptr;
  for (const std::string& line : rq.Headers) headers = curl_slist_append(headers, CurlHeaderLine(line).c_str());
  if (!HasHeader(rq.Headers, "Accept:")) headers = curl_slist_append(headers, "Accept:");
  if (!HasHeader(rq.Headers, "Expect:")) headers = curl_slist_append(headers, "Expect:");
  if (!HasHeader(rq.Headers, "Content-Type:")) headers = curl_slist_append(headers, "Content-Type:");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerHolder(headers, &curl_slist_free_all);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

  // Method and body.
  const std::string& m = rq.Method.empty() ? std::string("GET") : rq.Method;
  bool withBody = m == "POST" || (m != "GET" && m != "HEAD" && !rq.Body.empty());
  if (m == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (m == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (withBody) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(rq.Body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, rq.Body.data());
    if (m != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, m.c_str());
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, m.c_str());
  }
  // A request that may not be repeated goes out on a new connection (see Connections).
  if (!MayBeRepeated(m)) curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);

  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &ex);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &ex);
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &OnPrerequest);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, &ex);

  CURLM* multi = connections_->For(rq);
  if (!multi || curl_multi_add_handle(multi, easy) != CURLM_OK) {
    resp.Failure = HttpFailure::Other;
    resp.ErrorText = "curl_multi_init failed";
    return resp;
  }

  Running run;
  run.multi = multi;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = &run;
  }

  CURLcode result = CURLE_OK;
  bool finished = false;
  bool timedOut = false;
  for (;;) {
    int stillRunning = 0;
    if (curl_multi_perform(multi, &stillRunning) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      finished = true;
      break;
    }
    if (CURLMsg* msg = [&] {
          int left = 0;
          CURLMsg* mm;
          while ((mm = curl_multi_info_read(multi, &left)) != nullptr)
            if (mm->msg == CURLMSG_DONE) return mm;
          return static_cast<CURLMsg*>(nullptr);
        }()) {
      result = msg->data.result;
      finished = true;
      break;
    }
    if (!stillRunning) {
      finished = true;
      break;
    }
    if (run.aborted) break;
    // The time-out counts from the start of the request, not from the last byte: a
    // server that trickles its answer ends here too.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    int wait = static_cast<int>(std::min<long long>(left, 1000));
    curl_multi_poll(multi, nullptr, 0, std::max(wait, 1), nullptr);
    if (run.aborted) break;
  }

  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = nullptr;
  }

  long verify = 0;
  long connectCode = 0;
  curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verify);
  curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
  resp.VerifyResult = verify;

  if (!finished) {
    resp.Failure = timedOut ? HttpFailure::Timeout : HttpFailure::Aborted;
    resp.CurlCode = timedOut ? CURLE_OPERATION_TIMEDOUT : CURLE_ABORTED_BY_CALLBACK;
    resp.ErrorText = timedOut ? "" : "aborted";
  } else if (ex.tooLarge) {
    resp.Failure = HttpFailure::ResponseTooLarge;
    resp.CurlCode = static_cast<int>(result);
  } else if (ex.headersTooLarge || (result == CURLE_OUT_OF_MEMORY && ex.headersStarted && !ex.headersDone)) {
    // An endless header section, or one line of it longer than libcurl takes.
    resp.Failure = HttpFailure::InvalidResponse;
    resp.CurlCode = static_cast<int>(result);
    resp.ErrorText = ex.headersTooLarge
                         ? "o cabeçalho da resposta passa de " + std::to_string(kMaxHeaderBytes) + " bytes"
                         : "uma linha do cabeçalho da resposta é longa demais";
  } else {
    resp.CurlCode = static_cast<int>(result);
    if (ex.setupFailure != HttpFailure::None && result != CURLE_OK)
      resp.Failure = ex.setupFailure;
    else
      resp.Failure = MapCurlCode(result, verify, connectCode, errbuf);
    if (result != CURLE_OK) resp.ErrorText = errbuf[0] ? errbuf : curl_easy_strerror(result);
  }
  curl_multi_remove_handle(multi, easy);
  if (ex.beforeSendError) std::rethrow_exception(ex.beforeSendError);
  if (resp.Failure == HttpFailure::Timeout)
    resp.ErrorText = "a troca não terminou dentro do tempo limite de " + std::to_string(timeoutMs) + " ms";
  if (resp.Failure == HttpFailure::ResponseTooLarge) {
    resp.ErrorText = "a resposta excede o tamanho máximo de " + std::to_string(ex.maxBytes) + " bytes";
    std::string().swap(resp.Body);  // what came of a refused answer is of no use: freed at once
  }

  if (resp.Failure != HttpFailure::None) {
    if (ex.headersStarted) {
      resp.Phase = ex.headersDone ? HttpPhase::ReceiveBody : HttpPhase::ReceiveHeaders;
    } else {
      curl_off_t pretransfer = 0;
      curl_off_t uploaded = 0;
      curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
      curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &uploaded);
      bool sent = pretransfer > 0 && (!withBody || uploaded >= static_cast<curl_off_t>(rq.Body.size()));
      resp.Phase = sent ? HttpPhase::ReceiveHeaders : HttpPhase::Send;
    }
    if (resp.Failure == HttpFailure::Proxy && connectCode > 0) {
      resp.StatusCode = connectCode;
    }
  }
  return resp;
}

std::string PercentEncode(std::string_view value) {
  if (value.empty()) return {};
  GlobalInit();
  char* escaped = curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size()));
  if (escaped == nullptr) throw std::bad_alloc();
  std::string r(escaped);
  curl_free(escaped);
  return r;
}

const char* HttpFailureName(HttpFailure f) {
  switch (f) {
    case HttpFailure::None: return "none";
    case HttpFailure::InvalidUrl: return "invalid URL";
    case HttpFailure::UnsupportedScheme: return "unsupported scheme";
    case HttpFailure::Resolve: return "name not resolved";
    case HttpFailure::Connect: return "connection failed";
    case HttpFailure::Timeout: return "timeout";
    case HttpFailure::TlsHandshake: return "TLS handshake failed";
    case HttpFailure::ServerUntrusted: return "server certificate not trusted";
    case HttpFailure::ServerNameMismatch: return "server certificate does not match the host";
    case HttpFailure::ServerCertificate: return "server certificate rejected";
    case HttpFailure::ClientKeyMissing: return "client certificate without private key";
    case HttpFailure::ClientCertificate: return "client certificate or key not usable";
    case HttpFailure::CaFile: return "CA file not readable";
    case HttpFailure::Send: return "send failed";
    case HttpFailure::Receive: return "receive failed";
    case HttpFailure::InvalidResponse: return "invalid response";
    case HttpFailure::Proxy: return "proxy refused";
    case HttpFailure::Aborted: return "aborted";
    case HttpFailure::ResponseTooLarge: return "answer too large";
    case HttpFailure::Other: return "other";
  }
  return "other";
}

}  // namespace vexa::platform
