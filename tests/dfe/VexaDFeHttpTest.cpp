// HTTP workers and request engine against the local HTTPS test servers.
#include "VexaDFeHttpIndy.hpp"
#include "VexaDFeHttpOpenSSL.hpp"
#include "VexaDFeHttpWinApi.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaWinHTTPReqResp.hpp"

#include "TestHttpsServer.hpp"
#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <fstream>
#include <thread>

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;
using testsupport::EchoedRequest;
using testsupport::TestPki;
using testsupport::TestServers;

namespace {

std::string Url(const std::string& path, const std::string& server = "main") {
  return TestServers::Get().Url(server, path);
}

std::string HostLine(const std::string& server = "main") {
  return "Host: 127.0.0.1:" + std::to_string(TestServers::Get().Port(server));
}

// The test client certificate as a PFX file protected by "1234".
std::string ClientPfx() { return TestPki::Get().ClientPfx.string(); }

// A facade with the given HTTP selection, trusting the test CA, with or without the
// test client certificate loaded from its PFX.
std::unique_ptr<TDFeSSL> Facade(TSSLHttpLib lib, bool withCertificate = true) {
  auto ssl = std::make_unique<TDFeSSL>();
  ssl->SetSSLHttpLib(lib);
  ssl->CAFile = TestPki::Get().CaCert.string();
  ssl->TimeOut = 5000;
  if (withCertificate) {
    ssl->SetSSLCryptLib(cryOpenSSL);
    ssl->SetArquivoPFX(ClientPfx());
    ssl->SetSenha("1234");
  } else {
    ssl->UseCertificateHTTP = false;
  }
  return ssl;
}

std::string ExceptionText(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no exception>";
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Request engine without a server

TEST(VexaWinReqResp, UrlPartsAndHostLine) {
  struct Case {
    const char* url;
    int port;
    const char* uri;
    const char* hostLine;
  };
  const Case cases[] = {
      {"https://nfse.exemplo.gov.br/ws/servico.asmx?wsdl", 443, "/ws/servico.asmx?wsdl", "Host: nfse.exemplo.gov.br"},
      {"https://nfse.exemplo.gov.br:8443/ws", 8443, "/ws", "Host: nfse.exemplo.gov.br:8443"},
      {"http://nfse.exemplo.gov.br:80/ws", 80, "/ws", "Host: nfse.exemplo.gov.br"},
      {"http://nfse.exemplo.gov.br:443/ws", 443, "/ws", "Host: nfse.exemplo.gov.br:443"},
      {"https://usuario:senha@h.exemplo/a#parte", 443, "/a", "Host: h.exemplo"},
      {"nfse.exemplo.gov.br/ws", 80, "/ws", "Host: nfse.exemplo.gov.br"},
      {"https://h.exemplo?x=1", 443, "/?x=1", "Host: h.exemplo"},
  };
  for (const Case& c : cases) {
    TVexaWinHTTPReqResp e;
    e.SetURL(c.url);
    EXPECT_EQ(e.GetPortNumber(), c.port) << c.url;
    EXPECT_EQ(e.URI(), c.uri) << c.url;
    std::string text = e.CalculateHeaderReq();
    EXPECT_EQ(text.substr(0, text.find("\r\n")), c.hostLine) << c.url;
  }
}

TEST(VexaWinReqResp, HeaderTextLines) {
  TVexaWinHTTPReqResp e;
  e.SetURL("https://h.exemplo/ws");
  e.MimeType = "text/xml";
  e.SOAPAction = "urn:a\"b";
  e.HeaderReq.Add("X-Cliente: 1");
  e.HeaderReq.Add("Content-Type: application/json");
  e.CalculateHeaderReq();
  std::string text = e.CalculateHeaderReq();  // computed twice: still one host line
  EXPECT_EQ(text,
            "Host: h.exemplo\r\nX-Cliente: 1\r\nContent-Type: text/xml; charset=utf-8\r\n"
            "Accept-Charset: utf-8\r\nSOAPAction: \"urn:a\"\"b\"\r\n");

  TVexaWinHTTPReqResp sem;
  sem.SetURL("https://h.exemplo/ws");
  sem.MimeType = "text/xml";
  sem.Charsets = "";
  EXPECT_EQ(sem.CalculateHeaderReq(), "Host: h.exemplo\r\nContent-Type: text/xml\r\n");
  // A content type that already names its charset is not given a second one.
  sem.Charsets = "utf-8";
  sem.MimeType = "application/soap+xml; charset=utf-8";
  EXPECT_EQ(sem.HeaderReq.GetHeaderValue("Content-Type"), "text/xml");
  sem.CalculateHeaderReq();
  EXPECT_EQ(sem.HeaderReq.GetHeaderValue("Content-Type"), "application/soap+xml; charset=utf-8");
}

TEST(VexaWinReqResp, ErrorTexts) {
  TVexaWinHTTPReqResp e;
  EXPECT_EQ(e.GetWinInetError(12002), "Erro: 12002 - TimeOut de Requisição");
  EXPECT_EQ(e.GetWinInetError(12045), "Erro: 12045 - Certificado raiz não é confiável pelo provedor de confiança");
  EXPECT_EQ(e.GetWinInetError(12017), "Erro: 12017 - A operação foi cancelada");
  EXPECT_EQ(e.GetWinInetError(0), "");
  EXPECT_EQ(e.GetWinInetError(99999), "Erro: 99999 - ");
}

TEST(VexaWinReqResp, EngineOnTheServer) {
  // A body in Windows-1252 goes out as UTF-8 when asked.
  TVexaWinHTTPReqResp e;
  e.CAFile = TestPki::Get().CaCert.string();
  e.SetURL(Url("/echo"));
  e.EncodeDataToUTF8 = true;
  std::string resp;
  e.Execute(std::string("a\xE7\xE3o"), resp);  // "ação" in Windows-1252
  EXPECT_EQ(EchoedRequest::Parse(resp).Body, "a\xC3\xA7\xC3\xA3o");
  EXPECT_EQ(e.HttpResultCode(), 200u);

  // A certificate set for a plain http address is not presented.
  const TestPki& pki = TestPki::Get();
  e.Clear();
  e.CertContext = platform::HttpClientCertificate::FromPem(testsupport::ReadFile(pki.ClientCert),
                                                          testsupport::ReadFile(pki.ClientKey));
  e.SetURL(Url("/echo", "plain"));
  EXPECT_FALSE(e.UseCertificate());
  e.Execute(resp);
  EXPECT_EQ(EchoedRequest::Parse(resp).ClientCert, "-");
  e.SetURL(Url("/echo"));
  EXPECT_TRUE(e.UseCertificate());
  e.Execute(resp);
  EXPECT_EQ(EchoedRequest::Parse(resp).ClientCert, "Cliente Teste");

  // Nothing listens: the failure of the send step with its code.
  e.SetURL("https://127.0.0.1:1/ws");
  EXPECT_EQ(ExceptionText([&] { e.Execute(resp); }),
            "Falha Enviando a Requisição. Erro: 12029 - Conexão com o Servidor falhou");
  EXPECT_EQ(e.InternalErrorCode(), 12029u);
  EXPECT_EQ(e.HttpResultCode(), 0u);
}

TEST(VexaWinReqResp, LogHoldsTheStepsButNoCredentialsOrBodies) {
  testsupport::TempDir tmp;
  TVexaWinHTTPReqResp e;
  e.CAFile = TestPki::Get().CaCert.string();
  e.LogFile = (tmp / "http.log").string();
  e.ProxyHost = "127.0.0.1";
  e.ProxyPort = std::to_string(TestServers::Get().Port("proxy"));
  e.ProxyUser = TestServers::ProxyUser;
  e.ProxyPass = TestServers::ProxyPassword;
  e.SetURL(Url("/echo"));
  e.HeaderReq.Add("Authorization: Bearer segredo-do-token");
  e.HeaderReq.Add("postman-token: segredo-do-cabecalho");
  e.HeaderReq.AddCredentialHeader("codigoCidade", "segredo-marcado");
  std::string resp;
  e.Execute(std::string("<Senha>senha-do-corpo</Senha>"), resp);
  EXPECT_EQ(e.HttpResultCode(), 200u);
  EXPECT_EQ(EchoedRequest::Parse(resp).Header("Authorization"), "Bearer segredo-do-token");
  std::string log = testsupport::ReadFile(tmp / "http.log");
  EXPECT_NE(log.find("OpenSession, URL: " + Url("/echo")), std::string::npos) << log;
  EXPECT_NE(log.find("Authorization: ***"), std::string::npos) << log;
  EXPECT_NE(log.find("SendData: 29 bytes"), std::string::npos) << log;
  EXPECT_NE(log.find("postman-token: ***"), std::string::npos) << log;
  EXPECT_NE(log.find("codigoCidade: ***"), std::string::npos) << log;
  for (const char* secret : {"segredo-do-token", "segredo-do-cabecalho", "segredo-marcado", "senha-do-corpo",
                             TestServers::ProxyPassword})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

// A key passed in the address is masked in the log, where the address is written;
// the other parameters stay readable.
TEST(VexaWinReqResp, LogMasksCredentialParametersOfTheAddress) {
  testsupport::TempDir tmp;
  TVexaWinHTTPReqResp e;
  e.CAFile = TestPki::Get().CaCert.string();
  e.LogFile = (tmp / "http.log").string();
  e.SetURL(Url("/echo?lote=7&tokenAuth=segredo-da-url&X-Api-Key=outro-segredo"));
  std::string resp;
  e.Execute(std::string("<a/>"), resp);
  EXPECT_EQ(e.HttpResultCode(), 200u);
  const std::string log = testsupport::ReadFile(tmp / "http.log");
  EXPECT_NE(log.find("OpenSession, URL: " + Url("/echo?lote=7&tokenAuth=***&X-Api-Key=***")), std::string::npos)
      << log;
  for (const char* secret : {"segredo-da-url", "outro-segredo"}) EXPECT_EQ(log.find(secret), std::string::npos) << log;
}

TEST(UrlSemCredenciais, MasksUserInfoAndCredentialParameters) {
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"https://h/ws", "https://h/ws"},
      {"https://u:p@h/ws?a=1", "https://***@h/ws?a=1"},
      {"https://h/ws?tokenAuth=k%26x", "https://h/ws?tokenAuth=***"},
      {"https://h/ws?a=1&senha=x;api_key=y&b=2#f", "https://h/ws?a=1&senha=***;api_key=***&b=2#f"},
      {"https://h/ws?Password=&token", "https://h/ws?Password=***&token"},
      {"/caminho?secretWord=z", "/caminho?secretWord=***"},
  };
  for (const auto& [url, esperado] : casos) EXPECT_EQ(UrlSemCredenciais(url), esperado) << url;
}

// ---------------------------------------------------------------------------------------
// WinHTTP worker through the facade

TEST(DFeHttpWinHttp, EnviarSendsExactHeadersBodyAndClientCertificate) {
  auto ssl = Facade(httpWinHttp);
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Envio>Serviço ç</Envio>";
  std::string resp = ssl->Enviar(xml, Url("/echo"), "http://nfse.exemplo/Enviar", "", "Bearer tok3n", true);
  EXPECT_EQ(ssl->HTTPResultCode(), 200);
  EchoedRequest e = EchoedRequest::Parse(resp);
  EXPECT_EQ(e.RequestLine, "POST /echo HTTP/1.1");
  EXPECT_EQ(e.Body, xml);
  EXPECT_EQ(e.ClientCert, "Cliente Teste");
  std::vector<std::string> expected = {HostLine(),
                                       "User-Agent: WinHTTP Vexa/1.0",
                                       "Authorization: Bearer tok3n",
                                       "Content-Type: application/soap+xml; charset=utf-8",
                                       "Accept-Charset: utf-8",
                                       "SOAPAction: \"http://nfse.exemplo/Enviar\"",
                                       "Content-Length: " + std::to_string(xml.size())};
  EXPECT_EQ(e.Headers, expected);
  EXPECT_EQ(ssl->SSLHttpClass().HeaderResp.Strings(0), "HTTP/1.1 200 OK");

  // Without UseCertificateHTTP no certificate goes out, even with one loaded.
  ssl->UseCertificateHTTP = false;
  resp = ssl->Enviar(xml, Url("/echo"), "", "text/xml", "", true);
  EXPECT_EQ(EchoedRequest::Parse(resp).ClientCert, "-");
  EXPECT_TRUE(ssl->CertificadoLido());
}

// Every HTTP worker gives the facade's AntesDeEnviar notice once the connection is up and
// before the request goes out; a request refused before that (an untrusted server) never
// gives it, and what it throws ends the request and reaches the caller.
TEST(DFeHttpWorkers, AntesDeEnviarComesWhenTheRequestIsAboutToGoOut) {
  for (TSSLHttpLib lib : {httpWinHttp, httpOpenSSL, httpIndy}) {
    SCOPED_TRACE(static_cast<int>(lib));
    auto ssl = Facade(lib, false);
    int avisos = 0;
    ssl->AntesDeEnviar = [&] { ++avisos; };
    std::string xml = "<a/>";
    EXPECT_EQ(EchoedRequest::Parse(ssl->Enviar(xml, Url("/echo"), "", "text/xml", "", true)).Body, "<a/>");
    EXPECT_EQ(avisos, 1);
    EXPECT_NE(ExceptionText([&] { ssl->Enviar(xml, Url("/echo", "selfsigned"), "", "text/xml", "", true); }),
              "<no exception>");
    EXPECT_EQ(avisos, 1);
    // What it throws leaves the worker as it was thrown.
    ssl->AntesDeEnviar = [] { throw EVexaException("marca recusada"); };
    TDFeSSLHttpClass& worker = ssl->SSLHttpClass();
    worker.Clear();
    worker.URL = Url("/echo");
    worker.Method = "GET";
    EXPECT_EQ(ExceptionText([&] { worker.Execute(); }), "marca recusada");
  }
}

TEST(DFeHttpWinHttp, EnviarWithoutContentGetsAndChecksTheStatusOnlyWhenAsked) {
  auto ssl = Facade(httpWinHttp, false);
  std::string vazio;
  std::string resp = ssl->Enviar(vazio, Url("/status/404"), "", "text/plain", "", false);
  EchoedRequest e = EchoedRequest::Parse(resp);
  EXPECT_EQ(e.RequestLine, "GET /status/404 HTTP/1.1");
  EXPECT_FALSE(e.HasHeader("Content-Length"));
  EXPECT_EQ(ssl->HTTPResultCode(), 404);

  std::string xml = "<a/>";
  std::string msg = ExceptionText([&] { ssl->Enviar(xml, Url("/status/500"), "", "text/xml", "", true); });
  std::string prefix = "Erro HTTP: 500\r\nURL: " + Url("/status/500") + "\r\n";
  ASSERT_EQ(msg.substr(0, prefix.size()), prefix);
  EXPECT_EQ(EchoedRequest::Parse(msg.substr(prefix.size())).Body, "<a/>");  // ends with the answer's body
}

TEST(DFeHttpWinHttp, PostRedirectedBy302BecomesGetWithoutBodyOrCredentials) {
  auto ssl = Facade(httpWinHttp);
  std::string xml = "<Lote/>";
  std::string resp = ssl->Enviar(xml, Url("/redirect?code=302&to=/echo"), "urn:x", "text/xml", "Basic dTpw", true);
  EchoedRequest e = EchoedRequest::Parse(resp);
  EXPECT_EQ(e.RequestLine, "GET /echo HTTP/1.1");
  EXPECT_EQ(e.Body, "");
  EXPECT_FALSE(e.HasHeader("Authorization"));
  EXPECT_FALSE(e.HasHeader("Content-Length"));
  EXPECT_EQ(e.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(e.ClientCert, "Cliente Teste");  // same host: the certificate still goes
  auto& worker = static_cast<TDFeHttpWinHttp&>(ssl->SSLHttpClass());
  EXPECT_EQ(worker.WinHTTPReqResp().Redirections(), 1);
}

TEST(DFeHttpWinHttp, Redirect307KeepsMethodBodyAndContentType) {
  auto ssl = Facade(httpWinHttp, false);
  std::string xml = "<Lote>ç</Lote>";
  // A relative name replaces the last part of the path.
  std::string resp = ssl->Enviar(xml, Url("/redirect?code=307&to=echo"), "urn:x", "text/xml", "", true);
  EchoedRequest e = EchoedRequest::Parse(resp);
  EXPECT_EQ(e.RequestLine, "POST /echo HTTP/1.1");
  EXPECT_EQ(e.Body, xml);
  EXPECT_EQ(e.Header("Content-Type"), "text/xml; charset=utf-8");
  EXPECT_EQ(e.Header("SOAPAction"), "\"urn:x\"");
}

TEST(DFeHttpWinHttp, RedirectionsStopAfterTenAndNeverLeaveHttpsOrCarryTheCertificateAway) {
  auto ssl = Facade(httpWinHttp);
  auto& worker = static_cast<TDFeHttpWinHttp&>(ssl->SSLHttpClass());
  // Eleven requests within one time-out, on a slow (sanitizer) build too.
  ssl->TimeOut = 30000;

  // An endless chain: the eleventh redirection answer is the response.
  std::string resp = ssl->HTTPGet(Url("/loop/0"));
  EXPECT_EQ(worker.HTTPResultCode(), 302);
  EXPECT_EQ(worker.WinHTTPReqResp().Redirections(), 10);
  EXPECT_EQ(EchoedRequest::Parse(resp).RequestLine, "GET /loop/10 HTTP/1.1");

  // To another host name of the same server: followed, without the client certificate.
  std::string other = "https://localhost:" + std::to_string(TestServers::Get().Port("main")) + "/echo";
  resp = ssl->HTTPGet(Url("/redirect?code=302&to=" + other));
  EXPECT_EQ(worker.HTTPResultCode(), 200);
  EchoedRequest e = EchoedRequest::Parse(resp);
  EXPECT_EQ(e.ClientCert, "-");
  EXPECT_EQ(e.Header("Host"), "localhost:" + std::to_string(TestServers::Get().Port("main")));

  // To a plain http address: not followed, the redirection is the answer.
  resp = ssl->HTTPGet(Url("/redirect?code=302&to=" + Url("/echo", "plain")));
  EXPECT_EQ(worker.HTTPResultCode(), 302);
  EXPECT_EQ(worker.WinHTTPReqResp().Redirections(), 0);
  EXPECT_EQ(worker.HeaderResp.GetHeaderValue("Location:"), Url("/echo", "plain"));

  // The time-out covers the chain, not each request: hops of 400 ms each stop once
  // 1500 ms are spent.
  ssl->TimeOut = 1500;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(ExceptionText([&] { ssl->HTTPGet(Url("/loop/0?ms=400")); }).rfind("Falha ", 0), 0u);
  EXPECT_EQ(worker.InternalErrorCode(), 12002);
  EXPECT_LT(worker.WinHTTPReqResp().Redirections(), 4);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(3900));
}

TEST(DFeHttpWinHttp, TimeoutAndUntrustedServerGiveTheEngineTexts) {
  auto ssl = Facade(httpWinHttp, false);
  // Room for the TLS handshake on a loaded machine: the time must run out while the
  // answer is awaited.
  ssl->TimeOut = 1500;
  std::string xml = "<a/>";
  std::string url = Url("/slow?ms=4000");
  // The engine's step, code and text once, then the address.
  EXPECT_EQ(ExceptionText([&] { ssl->Enviar(xml, url, "", "text/xml", "", true); }),
            "Falha ao Receber Resposta. Erro: 12002 - TimeOut de Requisição (TimeOut: 1500 ms)\r\nURL: " + url);
  EXPECT_EQ(ssl->InternalErrorCode(), 12002);

  // The engine's own text for a server that took the request and never answered.
  TDFeSSLHttpClass& worker = ssl->SSLHttpClass();
  worker.Clear();
  worker.URL = url;
  worker.Method = "GET";
  EXPECT_EQ(ExceptionText([&] { worker.Execute(); }),
            "Falha ao Receber Resposta. Erro: 12002 - TimeOut de Requisição (TimeOut: 1500 ms)");

  ssl->TimeOut = 5000;
  worker.Clear();
  worker.URL = Url("/echo", "selfsigned");
  worker.Method = "GET";
  try {
    worker.Execute();
    FAIL() << "untrusted server accepted";
  } catch (const EVexaWinReqResp& e) {
    EXPECT_STREQ(e.what(),
                 "Falha Enviando a Requisição. Erro: 12045 - Certificado raiz não é confiável pelo provedor de "
                 "confiança");
  }
  EXPECT_EQ(worker.InternalErrorCode(), 12045);
  EXPECT_EQ(worker.HTTPResultCode(), 0);
  EXPECT_EQ(worker.LastErrorDesc(), "Erro: 12045 - Certificado raiz não é confiável pelo provedor de confiança");

  worker.URL = Url("/echo", "wrongname");
  EXPECT_NE(ExceptionText([&] { worker.Execute(); }).find("Erro: 12175"), std::string::npos);
  EXPECT_EQ(worker.DataResp, "");
}

TEST(DFeHttpWinHttp, TricklingAndOversizedAnswersEndWithTheLimitNamed) {
  auto ssl = Facade(httpWinHttp, false);
  TDFeSSLHttpClass& worker = ssl->SSLHttpClass();
  const auto executar = [&](const std::string& caminho) {
    worker.Clear();
    worker.URL = Url(caminho);
    worker.Method = "GET";
    return ExceptionText([&] { worker.Execute(); });
  };
  // A byte every 100 ms: the time-out is the whole exchange's, not the silence's. It
  // leaves room for the handshake and the headers on a loaded machine.
  ssl->TimeOut = 3000;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(executar("/trickle?ms=100"),
            "Falha ao Ler Dados da Resposta. Erro: 12002 - TimeOut de Requisição (TimeOut: 3000 ms)");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(5400));
  EXPECT_EQ(worker.InternalErrorCode(), 12002);
  EXPECT_EQ(worker.HTTPResultCode(), 200);

  ssl->TimeOut = 5000;
  ssl->TamanhoMaximoResposta = 1 << 20;
  EXPECT_EQ(executar("/endless"),
            "Falha ao Ler Dados da Resposta. Erro: 12184 - A resposta excede o tamanho máximo permitido "
            "(TamanhoMaximoResposta: 1048576 bytes)");
  EXPECT_EQ(worker.InternalErrorCode(), 12184);
  EXPECT_EQ(worker.DataResp, "");
  EXPECT_EQ(worker.LastErrorDesc(), "Erro: 12184 - A resposta excede o tamanho máximo permitido");

  // The default, 64 MiB, refuses a declared 200 MB answer before its body.
  ssl->TamanhoMaximoResposta = 0;
  EXPECT_EQ(executar("/big?bytes=209715200"),
            "Falha ao Receber Resposta. Erro: 12184 - A resposta excede o tamanho máximo permitido "
            "(TamanhoMaximoResposta: 67108864 bytes)");

  // The OpenSSL worker takes the same settings.
  ssl->SetSSLHttpLib(httpOpenSSL);
  ssl->TamanhoMaximoResposta = 1 << 20;
  TDFeSSLHttpClass& openssl = ssl->SSLHttpClass();
  openssl.Clear();
  const std::string msg = ExceptionText([&] { openssl.HTTPMethod("GET", Url("/endless")); });
  EXPECT_NE(msg.find("a resposta excede o tamanho máximo de 1048576 bytes"), std::string::npos) << msg;
}

namespace {

// The peak of the process's resident memory, or -1 when it cannot be read. Writing 5 to
// clear_refs starts a new peak from the current size.
long long PicoDeMemoria(bool zerar) {
  if (zerar) {
    std::ofstream limpar("/proc/self/clear_refs");
    if (!(limpar << "5" << std::flush)) return -1;
  }
  std::ifstream status("/proc/self/status");
  for (std::string linha; std::getline(status, linha);)
    if (linha.rfind("VmHWM:", 0) == 0) return std::stoll(linha.substr(6)) * 1024;
  return -1;
}

}  // namespace

// gcc says __SANITIZE_ADDRESS__, clang __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define QV_ENDERECOS_SANITIZADOS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ENDERECOS_SANITIZADOS 1
#endif
#endif

TEST(DFeHttpWinHttp, AnAnswerIsHeldOnceOnItsWayToTheCaller) {
#if defined(QV_ENDERECOS_SANITIZADOS)
  GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks aside: its peaks say nothing of our copies";
#endif
  auto ssl = Facade(httpWinHttp, false);
  ssl->TimeOut = 60000;
  std::string xml = "<a/>";
  ssl->Enviar(xml, Url("/big?bytes=1000"), "", "text/xml", "", true);  // first use's set-up out of the count
  constexpr long long kTamanho = 48ll << 20;
  const long long antes = PicoDeMemoria(true);
  if (antes < 0) GTEST_SKIP() << "the peak of resident memory cannot be read or reset here";
  const std::string resposta =
      ssl->Enviar(xml, Url("/big?bytes=" + std::to_string(kTamanho)), "", "text/xml", "", true);
  const long long pico = PicoDeMemoria(false);
  ASSERT_EQ(static_cast<long long>(resposta.size()), kTamanho);
  // Transport, request engine, worker and facade hand the same bytes on: one copy of
  // the answer and some change, not one copy per step.
  EXPECT_LT(pico - antes, kTamanho * 3 / 2) << "peak grew by " << (pico - antes) / (1 << 20) << " MiB";
}

TEST(DFeHttpWinHttp, AbortFromAnotherThreadEndsTheRequest) {
  auto ssl = Facade(httpWinHttp, false);
  TDFeSSLHttpClass& worker = ssl->SSLHttpClass();
  worker.Clear();
  std::string msg;
  std::thread t([&] { msg = ExceptionText([&] { worker.HTTPMethod("GET", Url("/slow?ms=4000")); }); });
  auto t0 = std::chrono::steady_clock::now();
  // Keep aborting until the request has started and ended (an abort before the start is lost).
  while (msg.empty() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(3)) {
    worker.Abortar();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  t.join();
  EXPECT_EQ(msg, "Conexão foi abortada");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
}

TEST(DFeHttpWinHttp, WinINetSelectionAndPlainHttp) {
  auto ssl = Facade(httpWinINet, false);
  std::string xml = "x=1";
  std::string resp = ssl->Enviar(xml, Url("/echo", "plain"), "", "application/x-www-form-urlencoded", "", true);
  EchoedRequest e = EchoedRequest::Parse(resp);
  EXPECT_EQ(e.Header("User-Agent"), "WinINet Vexa/1.0");
  EXPECT_EQ(e.Header("Host"), "127.0.0.1:" + std::to_string(TestServers::Get().Port("plain")));
  EXPECT_EQ(e.Body, "x=1");
}

TEST(DFeHttpWinHttp, EngineChosenAtConstructionIsKept) {
  auto ssl = Facade(httpWinINet, false);
  TDFeHttpWinHttp worker(*ssl);
  ssl->SetSSLHttpLib(httpWinHttp);  // the facade makes a new worker; this one stays WinINet
  worker.Clear();
  worker.HTTPMethod("GET", Url("/echo"));
  EXPECT_EQ(EchoedRequest::Parse(worker.DataResp).Header("User-Agent"), "WinINet Vexa/1.0");
  EXPECT_EQ(ssl->SSLHttpClass().ClassName(), "TDFeHttpWinHttp");
}

TEST(DFeHttpWinHttp, ProxyWithCredentials) {
  auto ssl = Facade(httpWinHttp, false);
  ssl->ProxyHost = "127.0.0.1";
  ssl->ProxyPort = std::to_string(TestServers::Get().Port("proxy"));
  ssl->ProxyUser = TestServers::ProxyUser;
  ssl->ProxyPass = TestServers::ProxyPassword;
  std::string resp = ssl->HTTPGet(Url("/echo"));
  EXPECT_EQ(ssl->HTTPResultCode(), 200);
  EXPECT_FALSE(EchoedRequest::Parse(resp).HasHeader("Proxy-Authorization"));
  ssl->ProxyPass = "errada";
  ssl->HTTPGet(Url("/echo"));
  EXPECT_EQ(ssl->HTTPResultCode(), 407);
}

// ---------------------------------------------------------------------------------------
// Send thread

TEST(DFeSendThread, TimedSendAnswersFailsOrGivesUp) {
  auto ssl = Facade(httpWinHttp, false);
  ssl->TimeOutPorThread = true;
  std::string xml = "<a/>";

  ssl->TimeOut = 5000;
  std::string resp = ssl->Enviar(xml, Url("/echo"), "", "text/xml", "Bearer nao-vai", false);
  EchoedRequest e = EchoedRequest::Parse(resp);
  EXPECT_EQ(e.Body, xml);
  EXPECT_FALSE(e.HasHeader("Authorization"));  // this road sends none

  // The status is always checked on this road.
  std::string msg = ExceptionText([&] { ssl->Enviar(xml, Url("/status/500"), "", "text/xml", "", false); });
  EXPECT_EQ(msg.rfind("Erro na thread de envio: Erro HTTP: 500\r\nURL: " + Url("/status/500") + "\r\n", 0), 0u) << msg;

  // 999 ms are 0 whole seconds: the send is given up at once.
  ssl->TimeOut = 999;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(ExceptionText([&] { ssl->Enviar(xml, Url("/slow?ms=4000"), "", "text/xml", "", true); }),
            "Timeout - Não foi possível obter a resposta do servidor");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

TEST(DFeSendThread, FailedRequestIsDoneThroughItsErrorText) {
  auto ssl = Facade(httpWinHttp, false);
  TDFeSendThread t(ssl.get(), httpWinHttp, "<a/>", Url("/echo", "selfsigned"), "", "text/xml");
  ASSERT_TRUE(t.WaitDone(5000));
  EXPECT_TRUE(t.Done());
  EXPECT_EQ(t.Response(), "");
  const std::string msg = t.ExceptMessage();
  EXPECT_NE(msg.find("Erro: 12045 - "), std::string::npos) << msg;
  EXPECT_EQ(msg.find("12045"), msg.rfind("12045")) << msg;
}

TEST(DFeSendThread, InvalidParametersRaiseBeforeAnyThreadStarts) {
  auto ssl = Facade(httpWinHttp, false);
  EXPECT_EQ(ExceptionText([&] { TDFeSendThread t(ssl.get(), httpWinHttp, "<a/>", "", "", ""); }),
            "TDFeSendThread, parâmetros inválidos");
  EXPECT_EQ(ExceptionText([&] { TDFeSendThread t(ssl.get(), httpWinHttp, "", Url("/echo"), "", ""); }),
            "TDFeSendThread, parâmetros inválidos");
  EXPECT_EQ(ExceptionText([&] { TDFeSendThread t(nullptr, httpWinHttp, "<a/>", Url("/echo"), "", ""); }),
            "TDFeSendThread, parâmetros inválidos");
}

// ---------------------------------------------------------------------------------------
// Alternative workers

TEST(DFeHttpOpenSSL, RequestHeadersAndProtocolChoice) {
  auto ssl = Facade(httpOpenSSL);
  EXPECT_EQ(ssl->SSLHttpClass().ClassName(), "TDFeHttpOpenSSL");
  std::string xml = "<a/>";
  std::string resp = ssl->Enviar(xml, Url("/echo"), "urn:acao", "text/xml", "", true);
  EchoedRequest e = EchoedRequest::Parse(resp);
  std::vector<std::string> expected = {"Host: 127.0.0.1", "User-Agent: Synapse OpenSSL Vexa/1.0",
                                       "Content-Type: text/xml", "SOAPAction: \"urn:acao\"", "Content-Length: 4"};
  EXPECT_EQ(e.Headers, expected);
  EXPECT_EQ(e.ClientCert, "Cliente Teste");
  EXPECT_EQ(ssl->SSLHttpClass().HeaderResp.Strings(0).rfind("Server:", 0), 0u);

  resp = ssl->Enviar(xml, Url("/echo"), "", "text/xml", "", true);
  EXPECT_FALSE(EchoedRequest::Parse(resp).HasHeader("SOAPAction"));

  ssl->SSLType = LT_TLSv1_3;
  EXPECT_NO_THROW(ssl->Enviar(xml, Url("/echo"), "", "text/xml", "", true));
  ssl->SSLType = LT_SSLv2;
  std::string msg = ExceptionText([&] { ssl->Enviar(xml, Url("/echo"), "", "text/xml", "", true); });
  EXPECT_NE(msg.find("OpenSSL 3"), std::string::npos) << msg;
  EXPECT_NE(msg.find(", não suporta LT_SSLv2"), std::string::npos) << msg;
}

TEST(DFeHttpOpenSSL, FailedRequestCarriesItsCodes) {
  auto ssl = Facade(httpOpenSSL, false);
  ssl->TimeOut = 1500;
  TDFeSSLHttpClass& worker = ssl->SSLHttpClass();
  worker.Clear();
  std::string url = Url("/slow?ms=4000");
  std::string msg = ExceptionText([&] { worker.HTTPMethod("GET", url); });
  // The engine's code and text once, then the address, as every worker gives them.
  EXPECT_EQ(msg.rfind("Erro: 10060 - ", 0), 0u) << msg;
  EXPECT_EQ(msg.find("10060"), msg.rfind("10060")) << msg;
  const std::string fim = "\r\nURL: " + url;
  EXPECT_EQ(msg.substr(msg.size() - std::min(msg.size(), fim.size())), fim) << msg;
  EXPECT_EQ(worker.InternalErrorCode(), 10060);
  EXPECT_EQ(msg.rfind(worker.LastErrorDesc(), 0), 0u) << msg;
}

// An address that carries a user, a password or a token never reaches the message of a
// failed exchange as it was given: every worker, and the generic send over it, name it
// with its credentials masked, and give the engine's code once.
TEST(DFeHttpWorkers, FailedExchangeNamesTheAddressWithoutItsCredentials) {
  const std::string url = "https://usuario:segredo@127.0.0.1:1/ws?token=abc123&lote=7";
  const std::string mascarada = "URL: https://***@127.0.0.1:1/ws?token=***&lote=7";
  for (TSSLHttpLib lib : {httpOpenSSL, httpWinHttp}) {
    auto ssl = Facade(lib, false);
    TDFeSSLHttpClass& worker = ssl->SSLHttpClass();
    SCOPED_TRACE(worker.ClassName());
    worker.Clear();
    std::string xml = "<a/>";
    // The worker's own message (the WinHTTP engine's names no address), then the send's.
    const std::pair<bool, std::function<void()>> chamadas[] = {
        {lib == httpOpenSSL, [&] { worker.HTTPMethod("GET", url); }},
        {true, [&] { ssl->Enviar(xml, url, "", "text/xml", "", true); }}};
    for (const auto& [comEndereco, chamada] : chamadas) {
      const std::string msg = ExceptionText(chamada);
      for (const char* segredo : {"usuario", "segredo", "abc123"}) EXPECT_EQ(msg.find(segredo), std::string::npos) << msg;
      EXPECT_EQ(msg.find(mascarada) != std::string::npos, comEndereco) << msg;
      EXPECT_EQ(msg.find(mascarada), msg.rfind(mascarada)) << msg;
      const std::string codigo = std::to_string(worker.InternalErrorCode());
      EXPECT_NE(worker.InternalErrorCode(), 0);
      EXPECT_NE(msg.find("Erro: " + codigo + " - "), std::string::npos) << msg;
      EXPECT_EQ(msg.find(codigo), msg.rfind(codigo)) << msg;
      EXPECT_EQ(msg.find("Erro Interno"), std::string::npos) << msg;
    }
  }
}

TEST(DFeHttpIndy, PostsWithOneContentTypeAndReportsTheRealStatus) {
  auto ssl = Facade(httpIndy);
  TDFeSSLHttpClass& worker = ssl->SSLHttpClass();
  EXPECT_EQ(worker.ClassName(), "TDFeHttpIndy");
  worker.Clear();
  worker.URL = Url("/status/500");
  worker.MimeType = "application/soap+xml; action=\"urn:x\"";
  worker.DataReq = "<env/>";
  worker.Execute();
  EXPECT_EQ(worker.HTTPResultCode(), 500);  // not guessed from the body
  EchoedRequest e = EchoedRequest::Parse(worker.DataResp);
  EXPECT_EQ(e.RequestLine, "POST /status/500 HTTP/1.1");
  int contentTypes = 0;
  for (const auto& h : e.Headers)
    if (h.rfind("Content-Type:", 0) == 0) ++contentTypes;
  EXPECT_EQ(contentTypes, 1);
  EXPECT_EQ(e.Header("Content-Type"), "application/soap+xml; action=\"urn:x\"");
  EXPECT_EQ(e.Body, "<env/>");
  EXPECT_EQ(e.ClientCert, "Cliente Teste");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
