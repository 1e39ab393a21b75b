#include "VexaHttpClient.hpp"

#include "TestHttpsServer.hpp"
#include "TestRestServer.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
namespace QUORVANE_UNIDADE {

namespace fs = std::filesystem;
using namespace vexa::platform;
using testsupport::EchoedRequest;
using testsupport::TestServers;
using testsupport::TestPki;

namespace {

std::shared_ptr<const HttpClientCertificate> ClientCert(const std::string* key = nullptr) {
  const TestPki& pki = TestPki::Get();
  return HttpClientCertificate::FromPem(testsupport::ReadFile(pki.ClientCert),
                                       key ? *key : testsupport::ReadFile(pki.ClientKey));
}

HttpRequest Request(const std::string& url) {
  HttpRequest r;
  r.Url = url;
  r.ExtraCaFile = TestPki::Get().CaCert.string();
  r.TimeoutMs = 5000;
  return r;
}

int UnusedPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

std::string Url(const std::string& path, const std::string& server = "main") {
  return TestServers::Get().Url(server, path);
}

}  // namespace

TEST(HttpClient, PostSendsExactlyTheGivenHeadersAndBodyBytes) {
  HttpRequest rq = Request(Url("/echo?x=1"));
  rq.Method = "POST";
  rq.UserAgent = "WinHTTP Vexa/1.0";
  rq.Headers = {"Host: 127.0.0.1:" + std::to_string(TestServers::Get().Port("main")), "Content-Type: text/xml; charset=utf-8",
                "Accept-Charset: utf-8", "SOAPAction: \"urn:Enviar\"", "X-Empty:"};
  // Larger than curl's threshold for "Expect: 100-continue", with NUL, CR LF and high bytes.
  std::string body("<a>\0\r\n\xC3\xA7\xFF</a>", 14);
  body += std::string(3000, 'x');
  rq.Body = body;

  HttpClient client;
  HttpResponse rs = client.Perform(rq);
  ASSERT_TRUE(rs.Ok()) << rs.ErrorText;
  EXPECT_EQ(rs.StatusCode, 200);
  ASSERT_FALSE(rs.Headers.empty());
  EXPECT_EQ(rs.Headers[0], "HTTP/1.1 200 OK");

  EchoedRequest e = EchoedRequest::Parse(rs.Body);
  EXPECT_EQ(e.RequestLine, "POST /echo?x=1 HTTP/1.1");
  EXPECT_EQ(e.Body, body);
  std::vector<std::string> expected = {"Host: 127.0.0.1:" + std::to_string(TestServers::Get().Port("main")),
                                       "User-Agent: WinHTTP Vexa/1.0",
                                       "Content-Type: text/xml; charset=utf-8",
                                       "Accept-Charset: utf-8",
                                       "SOAPAction: \"urn:Enviar\"",
                                       "X-Empty: ",
                                       "Content-Length: " + std::to_string(body.size())};
  std::vector<std::string> got = e.Headers;
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
  EXPECT_EQ(e.ClientCert, "-");
}

TEST(HttpClient, GetCarriesNoBodyAndAnErrorStatusIsNotAFailure) {
  HttpRequest rq = Request(Url("/status/404"));
  HttpClient client;
  HttpResponse rs = client.Perform(rq);
  ASSERT_TRUE(rs.Ok()) << rs.ErrorText;
  EXPECT_EQ(rs.StatusCode, 404);
  EchoedRequest e = EchoedRequest::Parse(rs.Body);
  EXPECT_EQ(e.RequestLine, "GET /status/404 HTTP/1.1");
  EXPECT_FALSE(e.HasHeader("Content-Length"));
  EXPECT_FALSE(e.HasHeader("Content-Type"));
  EXPECT_FALSE(e.HasHeader("Accept"));
  EXPECT_FALSE(e.HasHeader("User-Agent"));
  EXPECT_EQ(e.Body, "");

  // A POST without body still says so.
  rq.Url = Url("/echo");
  rq.Method = "POST";
  rs = client.Perform(rq);
  ASSERT_TRUE(rs.Ok()) << rs.ErrorText;
  EXPECT_EQ(EchoedRequest::Parse(rs.Body).Header("Content-Length"), "0");
}

TEST(HttpClient, ClientCertificateFromMemoryIsPresentedOnlyWhenGiven) {
  HttpRequest rq = Request(Url("/echo"));
  HttpClient client;
  rq.ClientCertificate = ClientCert();
  HttpResponse rs = client.Perform(rq);
  ASSERT_TRUE(rs.Ok()) << rs.ErrorText;
  EXPECT_EQ(EchoedRequest::Parse(rs.Body).ClientCert, "Cliente Teste");

  rq.ClientCertificate.reset();
  rs = client.Perform(rq);
  ASSERT_TRUE(rs.Ok()) << rs.ErrorText;
  EXPECT_EQ(EchoedRequest::Parse(rs.Body).ClientCert, "-");
}

TEST(HttpClient, UnusableClientCertificateIsReported) {
  const TestPki& pki = TestPki::Get();
  struct Case {
    std::string key;
    HttpFailure expected;
  };
  const Case cases[] = {
      {"", HttpFailure::ClientKeyMissing},
      {testsupport::ReadFile(pki.ServerKey), HttpFailure::ClientCertificate},  // key of another certificate
      {"-----BEGIN PRIVATE KEY-----\nnonsense\n-----END PRIVATE KEY-----\n", HttpFailure::ClientCertificate},
  };
  HttpClient client;
  for (const Case& c : cases) {
    HttpRequest rq = Request(Url("/echo"));
    rq.ClientCertificate = ClientCert(&c.key);
    HttpResponse rs = client.Perform(rq);
    EXPECT_EQ(rs.Failure, c.expected) << rs.ErrorText;
    EXPECT_EQ(rs.StatusCode, 0);
  }
}

TEST(HttpClient, ServerThatRequiresACertificateRefusesARequestWithout) {
  HttpClient client;
  HttpRequest rq = Request(Url("/echo", "required"));
  HttpResponse rs = client.Perform(rq);
  EXPECT_FALSE(rs.Ok());
  EXPECT_EQ(rs.StatusCode, 0);

  rq.ClientCertificate = ClientCert();
  rs = client.Perform(rq);
  ASSERT_TRUE(rs.Ok()) << rs.ErrorText;
  EXPECT_EQ(EchoedRequest::Parse(rs.Body).ClientCert, "Cliente Teste");
}

TEST(HttpClient, ServerCertificatesThatDoNotVerifyAreRefused) {
  const TestPki& pki = TestPki::Get();
  struct Case {
    const char* server;
    std::string caFile;
    HttpFailure expected;
  };
  const Case cases[] = {
      {"selfsigned", pki.CaCert.string(), HttpFailure::ServerUntrusted},
      {"wrongname", pki.CaCert.string(), HttpFailure::ServerNameMismatch},
      {"main", "", HttpFailure::ServerUntrusted},  // the test CA is not in the system bundle
      {"main", pki.OtherCaCert.string(), HttpFailure::ServerUntrusted},
  };
  HttpClient client;
  for (const Case& c : cases) {
    HttpRequest rq = Request(Url("/echo", c.server));
    rq.ExtraCaFile = c.caFile;
    HttpResponse rs = client.Perform(rq);
    std::string what = std::string(c.server) + " with CA file '" + c.caFile + "': " + rs.ErrorText;
    EXPECT_EQ(rs.Failure, c.expected) << what;
    EXPECT_EQ(rs.Phase, HttpPhase::Send) << what;
    EXPECT_EQ(rs.StatusCode, 0) << what;
    EXPECT_EQ(rs.Body, "") << what;
  }
  // An unreadable extra CA file is an error, not a silent fallback.
  HttpRequest rq = Request(Url("/echo"));
  rq.ExtraCaFile = (pki.Dir / "missing.pem").string();
  EXPECT_EQ(client.Perform(rq).Failure, HttpFailure::CaFile);
}

TEST(HttpClient, SilentServerTimesOutWhileTheAnswerIsAwaited) {
  // The timeout leaves room for the TLS handshake on a loaded machine, so the time
  // runs out while the headers are awaited and not earlier.
  HttpRequest rq = Request(Url("/slow?ms=4000"));
  rq.TimeoutMs = 1500;
  HttpClient client;
  auto t0 = std::chrono::steady_clock::now();
  HttpResponse rs = client.Perform(rq);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(rs.Failure, HttpFailure::Timeout);
  EXPECT_EQ(rs.Phase, HttpPhase::ReceiveHeaders);
  EXPECT_GE(ms, 1490);
  EXPECT_LT(ms, 3900);
}

TEST(HttpClient, TheTimeOutCoversTheWholeExchangeOfATricklingServer) {
  // One byte every 100 ms keeps the connection busy but never ends the answer. The
  // time-out leaves room for the handshake and the headers on a loaded machine (or a
  // sanitizer build), so it runs out while the body trickles.
  HttpRequest rq = Request(Url("/trickle?ms=100"));
  rq.TimeoutMs = 3000;
  HttpClient client;
  auto t0 = std::chrono::steady_clock::now();
  HttpResponse rs = client.Perform(rq);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(rs.Failure, HttpFailure::Timeout);
  EXPECT_EQ(rs.Phase, HttpPhase::ReceiveBody);
  EXPECT_EQ(rs.StatusCode, 200);
  EXPECT_EQ(rs.ErrorText, "a troca não terminou dentro do tempo limite de 3000 ms");
  EXPECT_GE(ms, 2990);
  EXPECT_LT(ms, 5400);
  // What came before the time ran out is kept: a few bytes, not the declared megabyte.
  EXPECT_FALSE(rs.Body.empty());
  EXPECT_LT(rs.Body.size(), 100u);
}

TEST(HttpClient, AnswersLargerThanTheMaximumSizeAreRefused) {
  HttpClient client;
  {
    SCOPED_TRACE("an endless answer without a length is cut off at the limit");
    HttpRequest rq = Request(Url("/endless"));
    rq.MaxResponseBytes = 1 << 20;
    HttpResponse rs = client.Perform(rq);
    EXPECT_EQ(rs.Failure, HttpFailure::ResponseTooLarge);
    EXPECT_EQ(rs.Phase, HttpPhase::ReceiveBody);
    EXPECT_EQ(rs.StatusCode, 200);
    EXPECT_EQ(rs.ErrorText, "a resposta excede o tamanho máximo de 1048576 bytes");
    EXPECT_EQ(rs.Body, "");  // what came of it is dropped
    EXPECT_EQ(rs.Body.capacity(), std::string().capacity());
  }
  {
    SCOPED_TRACE("a declared 200 MB answer is refused before its body is read");
    HttpRequest rq = Request(Url("/big?bytes=209715200"));
    rq.TimeoutMs = 5000;
    HttpResponse rs = client.Perform(rq);
    EXPECT_EQ(rs.Failure, HttpFailure::ResponseTooLarge);
    EXPECT_EQ(rs.Phase, HttpPhase::ReceiveHeaders);  // the limit is the default, 64 MiB
    EXPECT_EQ(rs.ErrorText, "a resposta excede o tamanho máximo de " + std::to_string(DefaultMaxResponseBytes) + " bytes");
    EXPECT_EQ(rs.Body, "");
    // The same length announced to HEAD carries no body and is no reason to refuse.
    rq.Method = "HEAD";
    rs = client.Perform(rq);
    EXPECT_TRUE(rs.Ok()) << rs.ErrorText;
    EXPECT_EQ(rs.StatusCode, 200);
  }
  {
    SCOPED_TRACE("the limit counts header lines and body together");
    HttpRequest rq = Request(Url("/big?bytes=100000"));
    HttpResponse rs = client.Perform(rq);
    ASSERT_TRUE(rs.Ok()) << rs.ErrorText;
    ASSERT_EQ(rs.Body.size(), 100000u);
    size_t headerBytes = 0;
    for (const std::string& h : rs.Headers) headerBytes += h.size() + 2;
    headerBytes += 2;  // the empty line that ends them
    rq.MaxResponseBytes = static_cast<int64_t>(headerBytes + 100000);
    EXPECT_TRUE(client.Perform(rq).Ok());
    rq.MaxResponseBytes -= 1;
    EXPECT_EQ(client.Perform(rq).Failure, HttpFailure::ResponseTooLarge);
  }
}

TEST(HttpClient, AbortFromAnotherThreadEndsTheRequestAtOnce) {
  HttpRequest rq = Request(Url("/slow?ms=4000"));
  HttpClient client;
  HttpResponse rs;
  auto t0 = std::chrono::steady_clock::now();
  std::thread worker([&] { rs = client.Perform(rq); });
  while (!client.Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  client.Abort();
  worker.join();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(rs.Failure, HttpFailure::Aborted);
  EXPECT_LT(ms, 2500);
  // The client serves the next request normally.
  rq.Url = Url("/echo");
  EXPECT_TRUE(client.Perform(rq).Ok());
}

TEST(HttpClient, RefusedConnectionAndBadUrlsAreReported) {
  HttpClient client;
  HttpRequest rq = Request("https://127.0.0.1:" + std::to_string(UnusedPort()) + "/");
  HttpResponse rs = client.Perform(rq);
  EXPECT_EQ(rs.Failure, HttpFailure::Connect) << rs.ErrorText;
  EXPECT_EQ(rs.Phase, HttpPhase::Send);

  rq.Url = "ftp://127.0.0.1/file";
  EXPECT_EQ(client.Perform(rq).Failure, HttpFailure::UnsupportedScheme);
  rq.Url = "";
  EXPECT_EQ(client.Perform(rq).Failure, HttpFailure::InvalidUrl);
}

// BeforeSend comes once the connection is up and before the server has anything of the
// request; a failure before that point never calls it; what it throws keeps the request
// from going out and leaves Perform.
TEST(HttpClient, BeforeSendComesWhenTheRequestIsAboutToGoOut) {
  auto& servidor = testsupport::TestRestServer::Shared();
  servidor.Reset();
  testsupport::TestRestServer::Route rota;
  rota.Method = "POST";
  rota.Path = "/lote";
  rota.Body = "{}";
  servidor.SetRoutes({rota});
  HttpRequest rq = Request("https://" + servidor.Host() + "/lote");
  rq.Method = "POST";
  rq.Body = "<Lote/>";
  int avisos = 0;
  size_t recebidasNoAviso = 99;
  rq.BeforeSend = [&] {
    ++avisos;
    recebidasNoAviso = servidor.Requests().size();
  };
  HttpClient client;
  HttpResponse rs = client.Perform(rq);
  ASSERT_TRUE(rs.Ok()) << rs.ErrorText;
  EXPECT_EQ(avisos, 1);
  EXPECT_EQ(recebidasNoAviso, 0u);
  ASSERT_EQ(servidor.Requests().size(), 1u);
  EXPECT_EQ(servidor.Requests()[0].Body, "<Lote/>");

  rq.BeforeSend = [] { throw std::runtime_error("marca recusada"); };
  try {
    client.Perform(rq);
    ADD_FAILURE() << "the exception of BeforeSend was lost";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "marca recusada");
  }
  EXPECT_EQ(servidor.Requests().size(), 1u);  // nothing of it reached the server

  avisos = 0;
  rq.BeforeSend = [&] { ++avisos; };
  HttpRequest semCa = rq;
  semCa.ExtraCaFile.clear();  // the server's authority not trusted
  EXPECT_EQ(client.Perform(semCa).Failure, HttpFailure::ServerUntrusted);
  HttpRequest fechada = rq;
  fechada.Url = "https://127.0.0.1:" + std::to_string(UnusedPort()) + "/lote";
  EXPECT_EQ(client.Perform(fechada).Failure, HttpFailure::Connect);
  HttpRequest semChave = rq;
  const std::string chaveVazia;
  semChave.ClientCertificate = ClientCert(&chaveVazia);
  EXPECT_EQ(client.Perform(semChave).Failure, HttpFailure::ClientKeyMissing);
  EXPECT_EQ(avisos, 0);
  EXPECT_EQ(servidor.Requests().size(), 1u);
  EXPECT_TRUE(client.Perform(rq).Ok());  // the client serves the next request normally
  EXPECT_EQ(avisos, 1);
}

TEST(HttpClient, ProxyWithCredentialsTunnelsAndKeepsThemFromTheServer) {
  HttpClient client;
  HttpRequest rq = Request(Url("/echo"));
  rq.ProxyHost = "127.0.0.1";
  rq.ProxyPort = std::to_string(TestServers::Get().Port("proxy"));
  rq.ProxyUser = TestServers::ProxyUser;
  rq.ProxyPass = TestServers::ProxyPassword;
  HttpResponse rs = client.Perform(rq);
  ASSERT_TRUE(rs.Ok()) << rs.ErrorText;
  EXPECT_EQ(rs.StatusCode, 200);
  EchoedRequest e = EchoedRequest::Parse(rs.Body);
  EXPECT_EQ(e.RequestLine, "GET /echo HTTP/1.1");
  EXPECT_FALSE(e.HasHeader("Proxy-Authorization"));
  EXPECT_EQ(rs.Headers.at(0), "HTTP/1.1 200 OK");  // the proxy's own answer is not mixed in

  rq.ProxyPass = "wrong";
  rs = client.Perform(rq);
  EXPECT_EQ(rs.Failure, HttpFailure::Proxy) << rs.ErrorText;
  EXPECT_EQ(rs.StatusCode, 407);
  EXPECT_EQ(rs.ErrorText.find("wrong"), std::string::npos);
}

TEST(HttpClient, EnvironmentProxyIsNotUsedForThisMachine) {
  // A proxy that cannot be reached: were it used, the request would fail.
  std::string dead = "http://127.0.0.1:" + std::to_string(UnusedPort());
  ::setenv("https_proxy", dead.c_str(), 1);
  ::setenv("HTTPS_PROXY", dead.c_str(), 1);
  HttpClient client;
  HttpResponse rs = client.Perform(Request(Url("/echo")));
  ::unsetenv("https_proxy");
  ::unsetenv("HTTPS_PROXY");
  EXPECT_TRUE(rs.Ok()) << rs.ErrorText;
  EXPECT_EQ(rs.StatusCode, 200);
}

// A client keeps its connection for its next request to the same server, but never
// carries a request over a connection set up with another client certificate or other
// trusted authorities.
TEST(HttpClient, AKeptConnectionServesOnlyRequestsSetUpAlike) {
  testsupport::TempDir dir;
  const std::string outraCopiaDaCa = (dir / "ca.pem").string();
  fs::copy_file(TestPki::Get().CaCert, outraCopiaDaCa);
  HttpClient client;
  auto Pedir = [&](const HttpRequest& rq) {
    HttpResponse rs = client.Perform(rq);
    EXPECT_TRUE(rs.Ok()) << rs.ErrorText;
    return EchoedRequest::Parse(rs.Body);
  };
  const HttpRequest simples = Request(Url("/echo"));
  const EchoedRequest primeira = Pedir(simples);
  ASSERT_FALSE(primeira.Connection.empty());
  EXPECT_EQ(Pedir(simples).Connection, primeira.Connection);

  HttpRequest comCertificado = simples;
  comCertificado.ClientCertificate = ClientCert();
  const EchoedRequest comCert = Pedir(comCertificado);
  EXPECT_EQ(comCert.ClientCert, "Cliente Teste");
  EXPECT_NE(comCert.Connection, primeira.Connection);
  EXPECT_EQ(Pedir(comCertificado).Connection, comCert.Connection);

  const EchoedRequest semCert = Pedir(simples);
  EXPECT_EQ(semCert.ClientCert, "-");
  EXPECT_NE(semCert.Connection, comCert.Connection);

  HttpRequest outraCa = simples;
  outraCa.ExtraCaFile = outraCopiaDaCa;
  EXPECT_NE(Pedir(outraCa).Connection, semCert.Connection);
  HttpRequest semCa = simples;
  semCa.ExtraCaFile.clear();
  EXPECT_EQ(client.Perform(semCa).Failure, HttpFailure::ServerUntrusted);
}

// libcurl sends a request again when a kept connection closes before any answer; the
// server may have acted on it, so only GET and HEAD are repeated.
TEST(HttpClient, ARequestThatMayNotBeRepeatedGoesOutOnce) {
  HttpClient client;
  auto Descartados = [&] {
    HttpResponse rs = client.Perform(Request(Url("/drops")));
    EXPECT_TRUE(rs.Ok()) << rs.ErrorText;
    return std::stoi(rs.Body);
  };
  const int antes = Descartados();  // also leaves a kept connection
  HttpRequest post = Request(Url("/drop"));
  post.Method = "POST";
  post.Body = "<Lote/>";
  int avisos = 0;
  post.BeforeSend = [&] { ++avisos; };
  HttpResponse rs = client.Perform(post);
  EXPECT_EQ(rs.Failure, HttpFailure::Receive) << rs.ErrorText;
  EXPECT_EQ(rs.Phase, HttpPhase::ReceiveHeaders);
  EXPECT_EQ(avisos, 1);
  EXPECT_EQ(Descartados(), antes + 1);

  // A GET is repeated on a new connection, which the server drops too.
  rs = client.Perform(Request(Url("/drop")));
  EXPECT_EQ(rs.Failure, HttpFailure::Receive) << rs.ErrorText;
  EXPECT_EQ(Descartados(), antes + 3);
}

// A request that may not be repeated never goes out on a kept connection, so it never
// meets one that the server ends just as the request comes (which libcurl would only
// get past by sending it again).
TEST(HttpClient, ARequestThatMayNotBeRepeatedGoesOutOnAConnectionOfItsOwn) {
  for (const char* servidor : {"main", "plain"}) {
    SCOPED_TRACE(servidor);
    HttpClient client;
    // The kept connection ends at the next request that comes on it.
    ASSERT_TRUE(client.Perform(Request(Url("/last", servidor))).Ok());
    HttpRequest post = Request(Url("/echo", servidor));
    post.Method = "POST";
    post.Body = "<Lote/>";
    int avisos = 0;
    post.BeforeSend = [&] { ++avisos; };
    HttpResponse rs = client.Perform(post);
    ASSERT_TRUE(rs.Ok()) << rs.ErrorText;
    EXPECT_EQ(EchoedRequest::Parse(rs.Body).Body, "<Lote/>");
    EXPECT_EQ(avisos, 1);
  }
}

// The trust store is built once per process for each extra CA file: the file is not read
// again, by this client or another.
TEST(HttpClient, TheExtraCaFileIsReadOncePerProcess) {
  testsupport::TempDir dir;
  HttpRequest rq = Request(Url("/echo"));
  rq.ExtraCaFile = (dir / "ca.pem").string();
  fs::copy_file(TestPki::Get().CaCert, rq.ExtraCaFile);
  {
    HttpClient client;
    EXPECT_TRUE(client.Perform(rq).Ok());
  }
  fs::remove(rq.ExtraCaFile);
  HttpClient outro;
  HttpResponse rs = outro.Perform(rq);
  EXPECT_TRUE(rs.Ok()) << rs.ErrorText;
  // Another file that cannot be read is still reported.
  rq.ExtraCaFile = (dir / "outra.pem").string();
  EXPECT_EQ(outro.Perform(rq).Failure, HttpFailure::CaFile);
}

TEST(HttpClient, PercentEncodeKeepsOnlyUnreservedCharacters) {
  using vexa::platform::PercentEncode;
  EXPECT_EQ(PercentEncode(""), "");
  EXPECT_EQ(PercentEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(PercentEncode("15&NumeroNfse=1 2/#?"), "15%26NumeroNfse%3D1%202%2F%23%3F");
  EXPECT_EQ(PercentEncode("é"), "%C3%A9");
  EXPECT_EQ(PercentEncode(std::string("a\0b", 3)), "a%00b");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
