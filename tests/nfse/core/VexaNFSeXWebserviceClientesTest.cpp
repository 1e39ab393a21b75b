#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <set>

#include "TestCerts.hpp"
#include "TestHttpsServer.hpp"
#include "TestSegredos.hpp"
#include "TestSupport.hpp"
#include "VexaCertStore.hpp"
#include "VexaDFe.hpp"
#include "VexaDFeConfiguracoes.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXHttpTeste.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;
namespace fs = std::filesystem;

namespace {

const std::string kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";

// An NFS-e component as the clients see it: NFS-e configuration, a provider's general
// parameters and the answer kind of the NFS-e query.
class ComponenteTeste : public TVexaDFe, public INFSeConfigOwner, public IVexaNFSeXWebserviceOwner {
public:
  TConfigGeral ConfigGeral;
  TtpRetorno TpRetorno = trXml;
  TConfiguracoesNFSe& Cfg() { return static_cast<TConfiguracoesNFSe&>(Configuracoes()); }
  TEmitenteConfNFSe& Emitente() { return Cfg().Geral().Emitente(); }
  void LerCidades() override {}
  void SetProvider() override {}
  TConfigGeral* ConfigGeralProvedor() override { return &ConfigGeral; }
  TtpRetorno ConsultaNFSeTpRetorno() override { return TpRetorno; }

protected:
  std::unique_ptr<TConfiguracoes> CreateConfiguracoes() override {
    return std::make_unique<TConfiguracoesNFSe>(this);
  }
};

struct Ambiente {
  testsupport::TempDir dir;
  ComponenteTeste comp;
  TDFeHttpTeste* http;
  std::vector<std::string> log;

  Ambiente() {
    comp.Configuracoes().Arquivos().SetPathSalvar(dir.str());
    comp.Configuracoes().Geral().Salvar = false;
    comp.Configuracoes().WebServices().Salvar = false;
    http = &TDFeHttpTeste::Instalar(comp.SSL());
    comp.OnGerarLog = [this](const std::string& linha, bool&) { log.push_back(linha); };
  }
  void SalvarTudo() {
    comp.Configuracoes().Geral().Salvar = true;
    comp.Configuracoes().WebServices().Salvar = true;
  }
  std::string Arquivo(const std::string& nome) const { return testsupport::ReadFile(dir / nome); }
};

// A family client that runs one operation with the given path and namespaces.
template <class Kind>
class Cliente : public Kind {
public:
  using Kind::Kind;
  std::vector<std::string> Caminho;
  std::vector<std::string> Namespaces;
  std::string Cabecalho;
  std::string RecepcionarSincrono(const std::string&, const std::string& AMSG) override {
    this->FPMsgOrig = AMSG;
    return this->Executar("urn:acao", "<e>" + AMSG + "</e>", Cabecalho, Caminho, Namespaces);
  }
};

std::string Envelope11(const std::string& corpo) {
  return "<soapenv:Envelope xmlns:soapenv=\"" + kSoap11 + "\"><soapenv:Header/><soapenv:Body>" + corpo +
         "</soapenv:Body></soapenv:Envelope>";
}

// An answer of that status and body with its content type.
TDFeHttpTeste::Resposta ComTipo(int AStatus, const std::string& ACorpo, const std::string& ATipo) {
  TDFeHttpTeste::Resposta r;
  r.HTTPResultCode = AStatus;
  r.Body = ACorpo;
  r.Headers = {"Content-Type: " + ATipo};
  return r;
}

// The declaration of the envelope's namespace, which an element taken out of the Body
// keeps (it was in scope there).
const std::string kNsEnvelope = " xmlns:soapenv=\"" + kSoap11 + "\"";

}  // namespace

// ---------------------------------------------------------------------------------------
// Bodies, content types and headers of the kinds

TEST(WebserviceKinds, Soap11EnvelopeNamespacesHeaderAndAction) {
  Ambiente a;
  a.http->Responder(200, Envelope11("<r>ok</r>"));
  TVexaNFSeXWebserviceSoap11 c(&a.comp, tmRecepcionar, "https://h/ws", "POST", "text/xml");
  c.Executar("urn:Recepcionar", "<m>1</m>", {}, {"xmlns:D1=\"u1\"", "xmlns:D2=\"u2\""});
  const auto& req = a.http->Ultima();
  EXPECT_EQ(req.Body, "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                      "xmlns:D1=\"u1\" xmlns:D2=\"u2\"><soapenv:Header/><soapenv:Body><m>1</m></soapenv:Body>"
                      "</soapenv:Envelope>");
  EXPECT_EQ(c.Envio(), req.Body);
  EXPECT_EQ(req.Header("SOAPAction"), "urn:Recepcionar");
  EXPECT_EQ(req.SoapAction, "");
  EXPECT_EQ(req.MimeType, "text/xml");
  EXPECT_EQ(req.Method, "POST");
  EXPECT_EQ(req.URL, "https://h/ws");

  TVexaNFSeXWebserviceSoap11 c2(&a.comp, tmRecepcionar, "https://h/ws", "POST", "text/xml");
  c2.Executar("", "<m/>", "<cab>x</cab>", {}, {});
  EXPECT_EQ(a.http->Ultima().Body, "<soapenv:Envelope xmlns:soapenv=\"" + kSoap11 +
                                       "\"><soapenv:Header><cab>x</cab></soapenv:Header><soapenv:Body><m/>"
                                       "</soapenv:Body></soapenv:Envelope>");
  ASSERT_TRUE(a.http->Ultima().HasHeader("SOAPAction"));
  EXPECT_EQ(a.http->Ultima().Header("SOAPAction"), "");
}

TEST(WebserviceKinds, Soap12ActionTravelsInTheContentType) {
  Ambiente a;
  TVexaNFSeXWebserviceSoap12 c(&a.comp, tmRecepcionar, "https://h/ws", "POST", "application/soap+xml");
  a.http->Responder(200, "<x/>");
  c.Executar("A", "<m/>", {}, {});
  const auto& req = a.http->Ultima();
  EXPECT_EQ(req.MimeType, "application/soap+xml;action=\"A\"");
  EXPECT_FALSE(req.HasHeader("SOAPAction"));
  EXPECT_EQ(req.Body, "<soapenv:Envelope xmlns:soapenv=\"http://www.w3.org/2003/05/soap-envelope\">"
                      "<soapenv:Header/><soapenv:Body><m/></soapenv:Body></soapenv:Envelope>");
}

TEST(WebserviceKinds, PlainAndRestBodies) {
  Ambiente a;
  a.http->Responder(200, "<r><a>1</a></r>");
  TVexaNFSeXWebserviceNoSoap n(&a.comp, tmConsultarLote, "https://h/ws", "POST", "text/xml");
  // The answer is used whole: an element named Body is not cut out.
  EXPECT_EQ(n.Executar("", "<m/>", {}, {}), "<r><a>1</a></r>");
  EXPECT_EQ(a.http->Ultima().Body, "<m/>");
  ASSERT_TRUE(a.http->Ultima().HasHeader("SOAPAction"));

  TVexaNFSeXWebserviceRest r(&a.comp, tmConsultarLote, "https://h/api", "POST", "");
  EXPECT_EQ(r.MimeType(), "");  // the given type wins, also when empty
  r.Executar("acao", "<m/>", "<h/>", {}, {"xmlns:x=\"y\""});
  EXPECT_EQ(a.http->Ultima().Body, "<m/>");
  EXPECT_TRUE(a.http->Ultima().Headers.empty());

  TVexaNFSeXWebserviceRest g(&a.comp, tmConsultarLote, "https://h/api/1", "GET", "application/json");
  g.Executar("", "{\"a\":1}", {}, {});
  EXPECT_EQ(a.http->Ultima().Method, "GET");
  EXPECT_EQ(a.http->Ultima().Body, "");  // only POST carries the body
}

TEST(WebserviceKinds, Rest2JsonEscapesQuotesAndDropsLineBreaks) {
  Ambiente a;
  a.comp.Emitente().WSUser = " usu\"ario ";
  a.comp.Emitente().WSSenha = "se\\nha";
  a.http->Responder(200, "{}");
  TVexaNFSeXWebserviceRest2 c(&a.comp, tmRecepcionar, "https://h/api", "POST", "application/json");
  c.Executar("", "<a x=\"1\">\r\n<b>c:\\d</b>\n</a>", {}, {});
  const std::string body = a.http->Ultima().Body;
  EXPECT_EQ(body, "{\"xml\": \"<a x=\\\"1\\\"><b>c:\\\\d</b></a>\", \"usuario\": \"usu\\\"ario\", "
                  "\"senha\": \"se\\\\nha\"}");
  auto json = TVexaJSONObject::Parse(body);
  EXPECT_EQ(json->GetAsString("xml"), "<a x=\"1\"><b>c:\\d</b></a>");
  EXPECT_EQ(json->GetAsString("senha"), "se\\nha");
}

TEST(WebserviceKinds, MissingCredentialsRaiseTheProviderMessage) {
  Ambiente a;
  a.comp.Emitente().WSUser = "   ";
  a.comp.Emitente().WSSenha = "x";
  TVexaNFSeXWebserviceMulti1 m(&a.comp, tmRecepcionar, "https://h/api");
  EXPECT_EQ(testsupport::MessageOf<std::exception>([&] { m.Executar("", "<m/>", {}, {}); }),
            "O provedor  necessita que a propriedade: Configuracoes.Geral.Emitente.WSUser seja informada.");
  EXPECT_TRUE(a.http->Requisicoes().empty());

  a.comp.Emitente().WSUser = "u";
  a.comp.Emitente().WSSenha = "";
  TVexaNFSeXWebserviceRest2 r(&a.comp, tmRecepcionar, "https://h/api", "POST", "application/json");
  EXPECT_EQ(testsupport::MessageOf<std::exception>([&] { r.Executar("", "<m/>", {}, {}); }),
            "O provedor  necessita que a propriedade: Configuracoes.Geral.Emitente.WSSenha seja informada.");

  // A log handler that takes the error lets the request go out with the empty value.
  a.comp.OnGerarLog = [](const std::string&, bool& Tratado) { Tratado = true; };
  a.http->Responder(200, "{}");
  r.Executar("", "<m/>", {}, {});
  EXPECT_EQ(a.http->Ultima().Body, "{\"xml\": \"<m/>\", \"usuario\": \"u\", \"senha\": \"\"}");
}

TEST(WebserviceKinds, MultipartBodiesAndBoundaries) {
  Ambiente a;
  a.comp.Emitente().WSUser = "usuario";
  a.comp.Emitente().WSSenha = "senha1";
  a.http->Responder(200, "ok");
  TVexaNFSeXWebserviceMulti1 m1(&a.comp, tmRecepcionar, "https://h/up");
  m1.SetPrefixo("12.3");
  const std::string B1 = m1.Bound();
  EXPECT_TRUE(std::regex_match(B1, std::regex("[0-9A-F]{8}_Synapse_boundary")));
  EXPECT_EQ(m1.MimeType(), "multipart/form-data; boundary=\"" + B1 + "\"");
  m1.Executar("", "<m/>", {}, {});
  EXPECT_EQ(a.http->Ultima().Body,
            "--" + B1 + "\r\nContent-Disposition: form-data; name=\"login\"\r\n\r\nusuario\r\n" + "--" + B1 +
                "\r\nContent-Disposition: form-data; name=\"senha\"\r\n\r\nsenha1\r\n" + "--" + B1 +
                "\r\nContent-Disposition: form-data; name=\"f1\"; filename=\"123-env-lot.xml\"\r\n"
                "Content-Type: text/xml\r\n\r\n<m/>\r\n--" + B1 + "--\r\n");
  EXPECT_EQ(m1.Prefixo(), "12.3");  // building the file name does not change the prefix
  EXPECT_TRUE(a.http->Ultima().Headers.empty());

  TVexaNFSeXWebserviceMulti2 m2(&a.comp, tmConsultarLote, "https://h/up");
  m2.SetPrefixo("7");
  const std::string B2 = m2.Bound();
  EXPECT_TRUE(std::regex_match(B2, std::regex("----=_Part_3_[0-9A-F]{8}")));
  // The file part is labelled with the charset its bytes are in: the message's UTF-8.
  m2.Executar("", "<m>Serviço de instalação</m>", {}, {});
  EXPECT_EQ(a.http->Ultima().Body, "--" + B2 + "\r\nContent-Type: text/xml; charset=UTF-8; name=7-con-lot.xml\r\n"
                                               "Content-Transfer-Encoding: binary\r\n"
                                               "Content-Disposition: form-data; name=\"7-con-lot.xml\"; "
                                               "filename=\"7-con-lot.xml\"\r\n\r\n"
                                               "<m>Servi\xC3\xA7o de instala\xC3\xA7\xC3\xA3o</m>\r\n--" + B2 + "--\r\n");

  std::set<std::string> vistos;
  for (int i = 0; i < 8; ++i) vistos.insert(TVexaNFSeXWebserviceMulti2(&a.comp, tmRecepcionar, "u").Bound());
  EXPECT_GT(vistos.size(), 1u);
}

TEST(WebserviceKinds, NonAsciiMessageIsSentAsItsUtf8BytesOnce) {
  Ambiente a;
  a.http->Responder(200, "<x/>");
  TVexaNFSeXWebserviceSoap11 c(&a.comp, tmRecepcionar, "https://h/ws");
  c.Executar("", "<m>Serviço São José</m>", {}, {});
  EXPECT_NE(a.http->Ultima().Body.find("<m>Servi\xC3\xA7o S\xC3\xA3o Jos\xC3\xA9</m>"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// The base: names, files, certificate, faults, hooks

TEST(WebserviceBase, NamePartsAndUnimplementedOperations) {
  struct Caso {
    TMetodo m;
    const char* env;
    const char* resp;
  } casos[] = {{tmRecepcionarSincrono, "env-lot-sinc", "lista-nfse-sinc"},
               {tmGerarLote, "request", "response"},
               {tmTodos, "request", "response"},
               {tmObterDANFSE, "con-nfse-chv", "lista-nfse-chv"},
               {tmConsultarEvento, "con-eve", "eve"},
               {tmCancelarNFSe, "ped-can", "can"}};
  for (const Caso& c : casos) {
    TVexaNFSeXWebserviceSoap11 w(nullptr, c.m, "u");
    EXPECT_EQ(w.ArqEnv(), c.env);
    EXPECT_EQ(w.ArqResp(), c.resp);
  }
  TVexaNFSeXWebserviceSoap11 w(nullptr, tmRecepcionar, "u");
  EXPECT_EQ(testsupport::MessageOf<std::exception>([&] { w.ConsultarSituacao("", ""); }),
            "Serviço Consultar Situação não implementado para este provedor.");
  EXPECT_EQ(testsupport::MessageOf<std::exception>([&] { w.ConsultarNFSeServicoTomado("", ""); }),
            "Serviço Consultar Serviço Tomado NFSe não implementado para este provedor.");
  EXPECT_EQ(testsupport::MessageOf<std::exception>([&] { w.ConsultarParam("", ""); }),
            "Serviço Consultar Parâmetro não implementado para este provedor.");
}

TEST(WebserviceBase, BaseUrlAndPrefix) {
  struct Caso {
    const char* url;
    const char* base;
  } casos[] = {{"https://h.gov.br/ws/nfse.asmx", "https://h.gov.br/"},
               {"https://h.gov.br", "https://h.gov.br"},
               {"h/x/y", "h/"},
               {"", ""}};
  for (const Caso& c : casos) EXPECT_EQ(TVexaNFSeXWebserviceSoap11(nullptr, tmRecepcionar, c.url).GetBaseUrl(), c.base);

  TVexaNFSeXWebserviceSoap11 w(nullptr, tmRecepcionar, "u");
  w.SetPrefixo("1.234/5");
  EXPECT_EQ(w.GerarPrefixoArquivo(), "12345");
  w.SetPrefixo("");
  EXPECT_TRUE(std::regex_match(w.GerarPrefixoArquivo(), std::regex("20[0-9]{12}")));
}

TEST(WebserviceBase, SynchronousLotWritesTheFourFilesMaskedAndPrivate) {
  Ambiente a;
  a.SalvarTudo();
  a.comp.Emitente().WSSenha = "s3nh@&";
  a.http->Responder(200, Envelope11("<Resp><Lista>ok</Lista></Resp>"));
  Cliente<TVexaNFSeXWebserviceSoap11> c(&a.comp, tmRecepcionarSincrono, "https://h/ws");
  c.SetPath(a.dir.str());
  c.SetPrefixo("123");
  c.Cabecalho = "<senha>s3nh@&amp;</senha>";
  c.Caminho = {"Lista"};
  const std::string r = c.RecepcionarSincrono("", "<lote>s3nh@&amp;</lote>");
  EXPECT_EQ(r, "<Lista" + kNsEnvelope + ">ok</Lista>");

  // The wire carries the real value; the files show it masked.
  EXPECT_NE(a.http->Ultima().Body.find("<senha>s3nh@&amp;</senha>"), std::string::npos);
  for (const char* nome : {"123-env-lot-sinc.xml", "123-env-lot-sinc-soap.xml", "123-lista-nfse-sinc-soap.xml",
                           "123-lista-nfse-sinc.xml"}) {
    ASSERT_TRUE(fs::exists(a.dir / nome)) << nome;
    struct stat st {};
    ASSERT_EQ(stat((a.dir / nome).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << nome;
    EXPECT_EQ(a.Arquivo(nome).find("s3nh@"), std::string::npos) << nome;
  }
  EXPECT_NE(a.Arquivo("123-env-lot-sinc.xml").find("<lote>********</lote>"), std::string::npos);
  EXPECT_NE(a.Arquivo("123-env-lot-sinc-soap.xml").find("<senha>********</senha>"), std::string::npos);
  EXPECT_NE(a.Arquivo("123-lista-nfse-sinc.xml").find("<Lista" + kNsEnvelope + ">ok</Lista>"), std::string::npos);
  EXPECT_EQ(c.Prefixo(), "123");
}

TEST(WebserviceBase, EmptyPrefixGivesOneTimeStampForAllFiles) {
  Ambiente a;
  a.SalvarTudo();
  a.http->Responder(200, Envelope11("<Resp/>"));
  Cliente<TVexaNFSeXWebserviceSoap11> c(&a.comp, tmRecepcionarSincrono, "https://h/ws");
  c.SetPath(a.dir.str());
  c.RecepcionarSincrono("", "<l/>");
  ASSERT_TRUE(std::regex_match(c.Prefixo(), std::regex("[0-9]{14}")));
  for (const char* parte : {"-env-lot-sinc.xml", "-env-lot-sinc-soap.xml", "-lista-nfse-sinc-soap.xml",
                            "-lista-nfse-sinc.xml"})
    EXPECT_TRUE(fs::exists(a.dir / (c.Prefixo() + parte))) << parte;
}

TEST(WebserviceBase, JsonFormatWritesPlainTextWithoutDeclaration) {
  Ambiente a;
  a.SalvarTudo();
  a.comp.ConfigGeral.FormatoArqEnvio = tfaJson;
  a.comp.ConfigGeral.FormatoArqRetornoSoap = tfaTxt;
  a.http->Responder(200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>");
  TVexaNFSeXWebserviceRest c(&a.comp, tmConsultarLote, "https://h/api", "POST", "application/xml");
  c.SetPath(a.dir.str());
  c.SetPrefixo("9");
  c.Executar("", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><m/>", {}, {});
  // The envelope file keeps the .xml ending but is plain text without declaration; the
  // answer is saved as it came, in the format's file, whatever the format.
  EXPECT_EQ(a.Arquivo("9-con-lot-soap.xml"), "<m/>");
  EXPECT_TRUE(fs::exists(a.dir / "9-con-lot.json"));
  EXPECT_EQ(a.Arquivo("9-lista-nfse-con-lot-soap.txt"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>");

  // So it is while the NFS-e query asks for a PDF.
  a.comp.TpRetorno = trPDF;
  TVexaNFSeXWebserviceRest p(&a.comp, tmConsultarLote, "https://h/api", "POST", "application/xml");
  p.SetPath(a.dir.str());
  p.SetPrefixo("10");
  p.Executar("", "<m/>", {}, {});
  EXPECT_EQ(a.Arquivo("10-lista-nfse-con-lot-soap.txt"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>");
}

// A request body that is no XML envelope (IPM's multipart upload of the signed RPS) is
// saved as it was sent (the portal password masked): no XML declaration glued in front
// of the multipart body, and the XML document inside it keeps its own declaration.
TEST(WebserviceBase, MultipartRequestIsSavedAsSent) {
  Ambiente a;
  a.SalvarTudo();
  a.comp.ConfigGeral.FormatoArqEnvioSoap = tfaTxt;
  a.comp.Emitente().WSUser = "usuario";
  a.comp.Emitente().WSSenha = "s3nha-do-portal";
  a.http->Responder(200, "<retorno/>");
  const std::string rps = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfse><rps>1</rps></nfse>";
  for (const bool layout101 : {false, true}) {
    SCOPED_TRACE(layout101 ? "file alone" : "file with login fields");
    std::unique_ptr<TVexaNFSeXWebservice> c;
    if (layout101)
      c = std::make_unique<TVexaNFSeXWebserviceMulti2>(&a.comp, tmRecepcionar, "https://h/ipm");
    else
      c = std::make_unique<TVexaNFSeXWebserviceMulti1>(&a.comp, tmRecepcionar, "https://h/ipm");
    const std::string prefixo = layout101 ? "8" : "7";
    c->SetPath(a.dir.str());
    c->SetPrefixo(prefixo);
    c->Executar("", rps, {}, {});
    const std::string enviado = a.http->Ultima().Body;
    ASSERT_EQ(enviado.rfind("--", 0), 0u) << enviado;
    const std::string salvo = a.Arquivo(prefixo + "-env-lot-soap.txt");
    EXPECT_EQ(salvo, StringReplace(enviado, "s3nha-do-portal", "********", rfReplaceAll));
    EXPECT_NE(salvo.find(rps), std::string::npos) << salvo;
    EXPECT_EQ(salvo.find("s3nha"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat((a.dir / (prefixo + "-env-lot-soap.txt")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

TEST(WebserviceBase, ExpiredCertificateIsRefusedBeforeSending) {
  Ambiente a;
  testsupport::TestCertOptions o;
  o.Days = 0;
  const auto cert = testsupport::MakeTestCert(a.dir.path(), "vencido", o);
  a.comp.Configuracoes().Geral().SetSSLCryptLib(cryOpenSSL);
  a.comp.Configuracoes().Certificados().SetArquivoPFX(cert.PfxFile.string());
  a.comp.Configuracoes().Certificados().SetSenha(o.Password);
  TDFeHttpTeste& http = TDFeHttpTeste::Instalar(a.comp.SSL());
  http.Responder(200, "<x/>");

  a.comp.ConfigGeral.UseCertificateHTTP = true;
  TVexaNFSeXWebserviceSoap11 c(&a.comp, tmRecepcionar, "https://h/ws");
  const std::string venc = FormatDateBr(a.comp.SSL().CertDataVenc());
  EXPECT_EQ(testsupport::MessageOf<std::exception>([&] { c.Executar("", "<m/>", {}, {}); }),
            "Data de Validade do Certificado já expirou: " + venc);
  EXPECT_TRUE(http.Requisicoes().empty());

  // Without the client certificate for the provider there is no expiry test.
  a.comp.ConfigGeral.UseCertificateHTTP = false;
  TVexaNFSeXWebserviceSoap11 d(&a.comp, tmRecepcionar, "https://h/ws");
  d.Executar("", "<m/>", {}, {});
  EXPECT_EQ(http.Requisicoes().size(), 1u);
  EXPECT_FALSE(a.comp.SSL().UseCertificateHTTP);
}

TEST(WebserviceBase, SoapFaults) {
  const std::string fault11 =
      "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Lote inválido</faultstring></soap:Fault>";
  {  // status 200, fault inside the body: found by ExtrairRetorno, no wrapper; raw answer saved first
    Ambiente a;
    a.SalvarTudo();
    a.http->Responder(200, "<soap:Envelope xmlns:soap=\"" + kSoap11 + "\"><soap:Body>" + fault11 +
                               "</soap:Body></soap:Envelope>");
    Cliente<TVexaNFSeXWebserviceSoap11> c(&a.comp, tmRecepcionarSincrono, "https://h/ws");
    c.SetPath(a.dir.str());
    c.SetPrefixo("5");
    c.Caminho = {"Resp"};
    EXPECT_EQ(testsupport::MessageOf<std::exception>([&] { c.RecepcionarSincrono("", "<l/>"); }), "Falha informada pela prefeitura (HTTP 200): soap:Server - Lote inválido");
    EXPECT_TRUE(fs::exists(a.dir / "5-lista-nfse-sinc-soap.xml"));
    EXPECT_FALSE(fs::exists(a.dir / "5-lista-nfse-sinc.xml"));
  }
  {  // status 200 and no answer element names given: the fault still raises
    Ambiente a;
    a.http->Responder(200, "<soap:Envelope xmlns:soap=\"" + kSoap11 + "\"><soap:Body>" + fault11 +
                               "</soap:Body></soap:Envelope>");
    Cliente<TVexaNFSeXWebserviceSoap11> c(&a.comp, tmRecepcionarSincrono, "https://h/ws");
    c.Caminho = {};
    EXPECT_EQ(testsupport::MessageOf<std::exception>([&] { c.RecepcionarSincrono("", "<l/>"); }), "Falha informada pela prefeitura (HTTP 200): soap:Server - Lote inválido");
  }
  {  // status 500, UTF-8 answer whose root is the fault: raised inside the send, no
     // failure of the connection named, the fault saved like any answer
    Ambiente a;
    a.SalvarTudo();
    a.http->Responder(500, "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Fault xmlns:s=\"" + kSoap11 +
                               "\"><faultstring>Falhou</faultstring></s:Fault>");
    Cliente<TVexaNFSeXWebserviceSoap11> c(&a.comp, tmRecepcionarSincrono, "https://h/ws");
    c.SetPath(a.dir.str());
    c.SetPrefixo("6");
    c.Caminho = {"Resp"};
    EXPECT_EQ(testsupport::MessageOf<EVexaNFSeRespostaPrefeitura>([&] { c.RecepcionarSincrono("", "<l/>"); }),
              "Falha informada pela prefeitura (HTTP 500): 999 - Falhou");
    EXPECT_NE(testsupport::ReadFile(a.dir / "6-lista-nfse-sinc-soap.xml").find("Falhou"), std::string::npos);
  }
  {  // SOAP 1.2 fault: Code - Reason - Detail
    Ambiente a;
    a.http->Responder(200, "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body>"
                           "<env:Fault><env:Code><env:Value>env:Sender</env:Value></env:Code>"
                           "<env:Reason><env:Text>Ruim</env:Text></env:Reason><env:Detail>D1</env:Detail>"
                           "</env:Fault></env:Body></env:Envelope>");
    Cliente<TVexaNFSeXWebserviceSoap12> c(&a.comp, tmRecepcionarSincrono, "https://h/ws");
    c.Caminho = {"Resp"};
    EXPECT_EQ(testsupport::MessageOf<std::exception>([&] { c.RecepcionarSincrono("", "<l/>"); }),
              "Falha informada pela prefeitura (HTTP 200): env:Sender - Ruim - D1");
  }
}

TEST(WebserviceBase, ExtrairRetornoPaths) {
  TVexaNFSeXWebserviceSoap11 w(nullptr, tmRecepcionar, "u");
  const std::string corpo = "<R><A><B>1</B></A><C>2</C></R>";
  const std::string recebido = "<R" + kNsEnvelope + "><A><B>1</B></A><C>2</C></R>";
  EXPECT_EQ(w.ExtrairRetorno(Envelope11(corpo), {"A", "B"}), "<B" + kNsEnvelope + ">1</B>");
  EXPECT_EQ(w.ExtrairRetorno(Envelope11(corpo), {}), recebido);
  EXPECT_EQ(w.ExtrairRetorno(Envelope11(corpo), {"X", "Y"}), recebido);
  EXPECT_EQ(w.ExtrairRetorno(Envelope11(corpo), {"A", "Z"}), "<A" + kNsEnvelope + "><B>1</B></A>");
  EXPECT_EQ(w.ExtrairRetorno(Envelope11(corpo), {"R"}), recebido);  // the root is never matched itself
  EXPECT_EQ(w.ExtrairRetorno("<a><B>1</B></a>", {"B"}), "<a><B>1</B></a>");
  EXPECT_EQ(w.ExtrairRetorno("{\"a\": 1}", {"A"}), "{\"a\": 1}");
  EXPECT_EQ(w.ExtrairRetorno("", {"A"}), "");
  w.SetUseOuterXml(false);
  EXPECT_EQ(w.ExtrairRetorno(Envelope11(corpo), {"A", "B"}), "1");
  EXPECT_THROW(w.ExtrairRetorno("<R><A></R>", {"A"}), std::exception);
}

// What a client that keeps its parse gives for an answer whose list holds CompNfse until
// it is larger than Tamanho: the answer element, the answer moved out of the client (and
// where its bytes were before), the parse handed over, and whether the client still held
// the answer afterwards.
struct TLeituraMantida {
  std::string Resposta, Retorno;
  const char* Bytes = nullptr;
  TTextoRecebido Envelope;
  std::shared_ptr<const TRespostaAnalisada> Analisada;
  bool RetornoFicou = false;
};
TLeituraMantida LerMantendoAnalise(size_t Tamanho, bool ComNomes) {
  std::string lista;
  for (int i = 0; lista.size() <= Tamanho; ++i)
    lista += "<CompNfse><Nfse><Numero>" + std::to_string(i) + "</Numero></Nfse></CompNfse>";
  TLeituraMantida r;
  r.Resposta = "<Resp xmlns=\"urn:r\"><Msg>ok</Msg><ListaNfse>" + lista + "</ListaNfse></Resp>";
  Ambiente a;
  a.http->Responder(200, Envelope11(r.Resposta));
  Cliente<TVexaNFSeXWebserviceSoap11> c(&a.comp, tmRecepcionarSincrono, "https://h/ws");
  c.Caminho = {"Resp"};
  c.SetManterAnalise(true);
  if (ComNomes) c.SetFechadosNaAnalise({"CompNfse"});
  r.Retorno = c.RecepcionarSincrono("", "<l/>");
  r.Bytes = c.Retorno().data();
  c.TomarRetorno(r.Envelope);
  r.Analisada = c.TomarRespostaAnalisada();
  r.RetornoFicou = !c.Retorno().empty();
  return r;
}

// A large answer whose parse the provider asked to keep, naming the elements it reads one
// at a time: the client's one parse keeps those closed (and only those) and is handed
// over, and the answer moves to the response without a copy, the parse reading it there.
// Without names, such an answer's parse is not kept (the provider parses the answer
// element itself).
TEST(WebserviceBase, LargeAnswerParsedOnceAndKeptWithItsElementsClosed) {
  for (const bool comNomes : {true, false}) {
    SCOPED_TRACE(comNomes);
    const TLeituraMantida r = LerMantendoAnalise(kRespostaLidaInteira, comNomes);
    const std::string esperado =
        "<Resp xmlns=\"urn:r\"" + kNsEnvelope + r.Resposta.substr(std::string("<Resp xmlns=\"urn:r\"").size());
    EXPECT_EQ(r.Retorno, esperado);
    EXPECT_EQ(r.Envelope.Texto().data(), r.Bytes);  // moved, not copied
    EXPECT_EQ(r.Envelope, Envelope11(r.Resposta));
    EXPECT_FALSE(r.RetornoFicou);
    if (!comNomes) {
      EXPECT_EQ(r.Analisada, nullptr);
      continue;
    }
    ASSERT_NE(r.Analisada, nullptr);
    EXPECT_EQ(r.Analisada->Fechados, std::vector<std::string>{"CompNfse"});
    const TVexaXmlNode& elemento = *r.Analisada->Elemento;
    EXPECT_TRUE(elemento.EhXmlComoDocumento(r.Retorno));
    EXPECT_EQ(elemento.Childrens().FindAnyNs("Msg")->Content(), "ok");
    const TVexaXmlNodeArray comps = elemento.Childrens().FindAnyNs("ListaNfse")->Childrens().FindAllAnyNs("CompNfse");
    ASSERT_GT(comps.size(), 1000u);
    EXPECT_TRUE(comps[7]->Podado());
    EXPECT_EQ(comps[7]->XmlComoDocumento(),
              "<CompNfse xmlns=\"urn:r\"" + kNsEnvelope + "><Nfse><Numero>7</Numero></Nfse></CompNfse>");
    EXPECT_EQ(comps[7]->Content(), "7");
  }
}

// A list the provider reads one element at a time is kept closed whatever its size, one
// element or a few, so that what a read holds grows as the list does and a page costs no
// more for each of its elements than a smaller one; an answer of that size whose elements
// nobody names is kept built whole.
TEST(WebserviceBase, ListReadOneAtATimeIsKeptClosedWhateverItsSize) {
  for (const size_t tamanho : {size_t{0}, size_t{16 * 1024}})
    for (const bool comNomes : {true, false}) {
      SCOPED_TRACE(std::to_string(tamanho) + (comNomes ? " named" : ""));
      const TLeituraMantida r = LerMantendoAnalise(tamanho, comNomes);
      ASSERT_LT(r.Resposta.size(), kRespostaLidaInteira);
      ASSERT_NE(r.Analisada, nullptr);
      const TVexaXmlNode* primeiro = r.Analisada->Elemento->Childrens().FindAnyNs("ListaNfse")->Childrens()[0];
      EXPECT_EQ(primeiro->Podado(), comNomes);
      EXPECT_EQ(r.Analisada->Fechados.empty(), !comNomes);
      EXPECT_EQ(primeiro->Content(), "0");
    }
}

// A list carried as a document inside an element of the answer - in a CDATA section or
// escaped - is parsed once: the walk reads the carried document with the elements the
// provider reads one at a time kept closed, and hands that parse over. In a CDATA section
// the document is read where it stands in the answer, which the parse then shares with
// the response (a line end after its declaration changes nothing kept); escaped, or with
// line ends inside it that the parser changes, from the one text the parser's decoding
// gives. The answer element is the carried document as the parser decodes it.
TEST(WebserviceBase, CarriedListParsedOnceAndKeptWithItsElementsClosed) {
  std::string lista;
  for (int i = 0; i < 40; ++i) lista += "<CompNfse><Nfse><Numero>" + std::to_string(i) + "</Numero></Nfse></CompNfse>";
  const std::string documento = "<Resp xmlns=\"urn:r\"><Msg>ok &amp; bem</Msg><ListaNfse>" + lista + "</ListaNfse></Resp>";
  const std::string comLinhas = FastStringReplace(documento, "<ListaNfse>", "\r\n<ListaNfse>", rfReplaceAll);
  struct Caso {
    const char* Nome;
    std::string Portado, Documento;
    bool LidoNaResposta;
  };
  const Caso casos[] = {
      {"CDATA", "<![CDATA[<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + documento + "]]>", documento, true},
      {"escaped", EscaparTextoXml(documento), documento, false},
      {"CDATA with line ends inside", "<![CDATA[" + comLinhas + "]]>",
       FastStringReplace(comLinhas, "\r\n", "\n", rfReplaceAll), false},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    Ambiente a;
    a.http->Responder(200, Envelope11("<Op><outputXML>" + k.Portado + "</outputXML></Op>"));
    Cliente<TVexaNFSeXWebserviceSoap11> c(&a.comp, tmRecepcionarSincrono, "https://h/ws");
    c.Caminho = {"outputXML", "Resp"};
    c.SetManterAnalise(true);
    c.SetFechadosNaAnalise({"CompNfse"});
    const std::string retorno = c.RecepcionarSincrono("", "<l/>");
    EXPECT_EQ(retorno, k.Documento);
    TTextoRecebido envelope;
    c.TomarRetorno(envelope);
    const std::shared_ptr<const TRespostaAnalisada> analisada = c.TomarRespostaAnalisada();
    ASSERT_NE(analisada, nullptr);
    EXPECT_EQ(analisada->Fechados, std::vector<std::string>{"CompNfse"});
    const TVexaXmlNode& elemento = *analisada->Elemento;
    EXPECT_TRUE(elemento.EhXmlComoDocumento(retorno));
    EXPECT_EQ(elemento.Childrens().FindAnyNs("Msg")->Content(), "ok & bem");
    const TVexaXmlNodeArray comps = elemento.Childrens().FindAnyNs("ListaNfse")->Childrens().FindAllAnyNs("CompNfse");
    ASSERT_EQ(comps.size(), 40u);
    EXPECT_TRUE(comps[7]->Podado());
    EXPECT_EQ(comps[7]->XmlComoDocumento(), "<CompNfse xmlns=\"urn:r\"><Nfse><Numero>7</Numero></Nfse></CompNfse>");
    EXPECT_EQ(comps[7]->Content(), "7");
    // Read in the answer: the parse holds the answer the response holds, not a copy.
    EXPECT_EQ(envelope.Compartilhado().use_count() > 2, k.LidoNaResposta);  // the copy asked for counts
  }
}

TEST(WebserviceBase, HtmlNote) {
  EXPECT_EQ(TVexaNFSeXWebservice::RetornaHTMLNota("<r>&lt;codigo_html&gt;x&lt;/codigo_html&gt;</r>"), "");
  EXPECT_EQ(TVexaNFSeXWebservice::RetornaHTMLNota("<r><codigo_html>&lt;b&gt;&quot;x&quot;&lt;/b&gt;</codigo_html></r>"),
            "<codigo_html><b>\"x\"</b></codigo_html>");
}

TEST(WebserviceBase, TransportFailureAndTransmitErrorHook) {
  Ambiente a;
  a.http->Falhar(12029, "Erro: 12029 - Conexão com o Servidor falhou");
  TVexaNFSeXWebserviceSoap11 c(&a.comp, tmRecepcionar, "https://u:p@h/ws");
  // The failure with its code once, then the address without credentials.
  EXPECT_EQ(testsupport::MessageOf<std::exception>([&] { c.Executar("", "<m/>", {"X"}, {}); }),
            "Erro: 12029 - Conexão com o Servidor falhou\r\nURL: https://***@h/ws");

  // Handled: no exception, empty result.
  int chamadas = 0;
  a.comp.OnTransmitError = [&](int32_t, int32_t interno, const std::string&, const std::string&,
                               const std::string&, bool&, bool& Tratado) {
    ++chamadas;
    EXPECT_EQ(interno, 12029);
    Tratado = true;
  };
  TVexaNFSeXWebserviceSoap11 d(&a.comp, tmRecepcionar, "https://h/ws");
  EXPECT_EQ(d.Executar("", "<m/>", {"X"}, {}), "");
  EXPECT_EQ(chamadas, 1);

  // Retry: the same body goes out again until an attempt succeeds.
  Ambiente b;
  b.http->Falhar(12002, "tempo").Falhar(12002, "tempo").Responder(200, Envelope11("<ok/>"));
  b.comp.OnTransmitError = [&](int32_t, int32_t, const std::string&, const std::string&, const std::string&,
                               bool& Retentar, bool&) { Retentar = true; };
  TVexaNFSeXWebserviceSoap11 e(&b.comp, tmRecepcionar, "https://h/ws");
  EXPECT_EQ(e.Executar("", "<m/>", {"ok"}, {}), "<ok" + kNsEnvelope + "/>");
  ASSERT_EQ(b.http->Requisicoes().size(), 3u);
  EXPECT_EQ(b.http->Requisicoes()[0].Body, b.http->Requisicoes()[2].Body);
}

TEST(WebserviceBase, EmptyAnswerAndTransmitHook) {
  Ambiente a;
  // An answer without a body, whatever its status, is said as such: what came (status and
  // type), never a failure of the connection (no internal code, no address).
  a.http->Responder(ComTipo(200, "", "text/xml; charset=utf-8"));
  a.http->Responder(500, "");
  TVexaNFSeXWebserviceSoap11 c(&a.comp, tmRecepcionar, "https://h/ws");
  EXPECT_EQ(testsupport::MessageOf<EVexaNFSeRespostaVazia>([&] { c.Executar("", "<m/>", {}, {}); }),
            "WebService retornou um XML vazio. A prefeitura respondeu sem conteúdo (HTTP 200, text/xml, 0 bytes).");
  EXPECT_EQ(testsupport::MessageOf<EVexaNFSeRespostaVazia>([&] { c.Executar("", "<m/>", {}, {}); }),
            "WebService retornou um XML vazio. A prefeitura respondeu sem conteúdo (HTTP 500, sem tipo, 0 bytes).");

  std::string recebido;
  a.comp.OnTransmit = [&](const std::string& Dados, const std::string&, const std::string& SoapAction,
                          const std::string& MimeType, std::string& Resposta, int32_t& Status, int32_t&) {
    recebido = Dados + "|" + SoapAction + "|" + MimeType;
    Resposta = Envelope11("<ok>1</ok>");
    Status = 200;
  };
  TVexaNFSeXWebserviceSoap11 d(&a.comp, tmRecepcionar, "https://h/ws");
  EXPECT_EQ(d.Executar("urn:x", "<m/>", {"ok"}, {}), "<ok" + kNsEnvelope + ">1</ok>");
  EXPECT_EQ(recebido, d.Envio() + "|urn:x|text/xml");
  EXPECT_EQ(a.http->Requisicoes().size(), 2u);  // the worker was not used

  a.comp.OnTransmit = [](const std::string&, const std::string&, const std::string&, const std::string&,
                         std::string&, int32_t&, int32_t& Interno) { Interno = 5; };
  TVexaNFSeXWebserviceSoap11 e(&a.comp, tmRecepcionar, "https://h/ws");
  EXPECT_EQ(testsupport::MessageOf<std::exception>([&] { e.Executar("", "<m/>", {}, {}); }), "Erro ao Transmitir");
}

// An answer that cannot be read says what came (status, type, size), the file it was saved
// in (the one written, holding the answer as received) and where and how its text breaks;
// bytes outside the encoding the answer declares are given as such. Without saving, the
// message names no file.
TEST(WebserviceBase, UnreadableAnswerNamesWhatCameAndItsSavedFile) {
  const std::string inicio = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope xmlns:soapenv=\"" +
                             kSoap11 + "\"><soapenv:Body><Resp><Msg>";
  const std::string fim = "</Msg></Resp></soapenv:Body></soapenv:Envelope>";
  const struct {
    const char* nome;
    std::string corpo;
    std::string quebra;  // the end of the message
  } casos[] = {
      {"Windows-1252 declared UTF-8", inicio + "C\xF3" "digo inv\xE1lido" + fim,
       "XML mal formado na linha 1, coluna " + std::to_string(inicio.size() + 2) +
           ": bytes que não estão na codificação do documento (UTF-8): 0xF3"},
      {"stray 0xFF", inicio + "ok\xFF" + fim,
       "XML mal formado na linha 1, coluna " + std::to_string(inicio.size() + 3) +
           ": bytes que não estão na codificação do documento (UTF-8): 0xFF"},
      {"cut short", inicio + "ok",
       "XML mal formado na linha 1, coluna " + std::to_string(inicio.size() + 3) +
           ": o texto termina antes de fechar os seus elementos (está cortado)"},
      // A line break before the declaration, which the reading passes over: the byte, at
      // its place in the answer as it came.
      {"a line break before the declaration, and a stray 0xFF", "\r\n" + inicio + "ok\xFF" + fim,
       "XML mal formado na linha 2, coluna " + std::to_string(inicio.size() + 3) +
           ": bytes que não estão na codificação do documento (UTF-8): 0xFF"},
      {"a byte US-ASCII does not have", StringReplace(inicio, "UTF-8", "US-ASCII", rfReplaceAll) + "Servi\xE7o" + fim,
       "XML mal formado na linha 1, coluna " + std::to_string(inicio.size() + 9) +
           ": bytes que não estão na codificação do documento (US-ASCII): 0xE7"},
  };
  for (const auto& k : casos) {
    for (const bool salvar : {true, false}) {
      SCOPED_TRACE(std::string(k.nome) + (salvar ? ", saved" : ", not saved"));
      Ambiente a;
      if (salvar) a.SalvarTudo();
      a.http->Responder(ComTipo(200, k.corpo, "text/xml; charset=utf-8"));
      Cliente<TVexaNFSeXWebserviceSoap11> c(&a.comp, tmRecepcionarSincrono, "https://h/ws");
      c.SetPath(a.dir.str());
      c.SetPrefixo("77");
      c.Caminho = {"Msg"};
      const std::string msg =
          testsupport::MessageOf<EVexaNFSeRespostaPrefeitura>([&] { c.RecepcionarSincrono("", "<l/>"); });
      const std::string arquivo = (a.dir / "77-lista-nfse-sinc-soap.xml").string();
      EXPECT_EQ(c.ArquivoRetornoGravado(), salvar ? arquivo : "");
      EXPECT_EQ(msg, "Resposta ilegível da prefeitura: HTTP 200, text/xml, " + std::to_string(k.corpo.size()) +
                         " bytes" + (salvar ? " (guardada em " + arquivo + ")" : "") + ": " + k.quebra);
      if (salvar) {
        EXPECT_EQ(testsupport::ReadFile(arquivo), k.corpo);
      }
    }
  }
}

// A client whose service answers in XML only (LeJson false) takes a JSON document, at any
// status but a 404 (an address of no service), for no answer of its service: "Resposta
// inválida", saying what came; a client that reads JSON leaves it to its reader.
TEST(WebserviceBase, JsonToAServiceThatAnswersInXmlIsAnInvalidAnswer) {
  struct SoXml : Cliente<TVexaNFSeXWebserviceSoap11> {
    using Cliente::Cliente;
    bool LeJson() const override { return false; }
  };
  const std::string json = "{\"erro\":\"indisponivel\"}";
  for (const int status : {200, 500}) {
    SCOPED_TRACE(status);
    Ambiente a;
    a.http->Responder(ComTipo(status, json, "application/json"));
    SoXml c(&a.comp, tmRecepcionarSincrono, "https://h/ws");
    c.SetPath(a.dir.str());
    c.Caminho = {"Msg"};
    const std::string msg =
        testsupport::MessageOf<EVexaNFSeRespostaPrefeitura>([&] { c.RecepcionarSincrono("", "<l/>"); });
    EXPECT_EQ(msg, "Resposta inválida da prefeitura: HTTP " + std::to_string(status) + ", application/json, " +
                       std::to_string(json.size()) + " bytes");
  }
  Ambiente a;
  a.http->Responder(ComTipo(200, json, "application/json"));
  Cliente<TVexaNFSeXWebserviceSoap11> c(&a.comp, tmRecepcionarSincrono, "https://h/ws");
  c.Caminho = {"Msg"};
  std::string msg;
  try {
    c.RecepcionarSincrono("", "<l/>");
  } catch (const std::exception& e) {
    msg = e.what();
  }
  EXPECT_EQ(msg.find("Resposta inválida"), std::string::npos) << msg;
}

// The answer saved for support is the answer as it came, byte for byte, whatever it is:
// text that is no XML, a document declared in another encoding than UTF-8 (which reads,
// and stays well-formed as saved), a page of another kind.
TEST(WebserviceBase, TheAnswerSavedIsTheAnswerAsItCame) {
  const struct {
    const char* nome;
    int status;
    std::string corpo;
    const char* tipo;
    std::string lido;  // what the operation gives back, when it reads
  } casos[] = {
      {"no XML", 200, "isto nao e um XML", "text/plain", "isto nao e um XML"},
      {"declared ISO-8859-1", 200,
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + Envelope11("<Resp><Msg>S\xE3o Jos\xE9</Msg></Resp>"),
       "text/xml; charset=iso-8859-1", "<Msg" + kNsEnvelope + ">S\xC3\xA3o Jos\xC3\xA9</Msg>"},
      {"a page", 503, "<html><body>Em manuten\xE7\xE3o</body></html>", "text/html", ""},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.nome);
    Ambiente a;
    a.SalvarTudo();
    a.http->Responder(ComTipo(k.status, k.corpo, k.tipo));
    Cliente<TVexaNFSeXWebserviceSoap11> c(&a.comp, tmRecepcionarSincrono, "https://h/ws");
    c.SetPath(a.dir.str());
    c.SetPrefixo("77");
    c.Caminho = {"Msg"};
    std::string lido;
    try {
      lido = c.RecepcionarSincrono("", "<l/>");
    } catch (const std::exception&) {
      lido.clear();
    }
    if (!k.lido.empty()) {
      EXPECT_EQ(lido, k.lido);
    }
    const std::string arquivo = (a.dir / "77-lista-nfse-sinc-soap.xml").string();
    EXPECT_EQ(c.ArquivoRetornoGravado(), arquivo);
    EXPECT_EQ(testsupport::ReadFile(arquivo), k.corpo);
    if (k.corpo.rfind("<?xml", 0) == 0) {
      EXPECT_TRUE(XmlBemFormado(testsupport::ReadFile(arquivo)));
    }
  }
}

TEST(WebserviceBase, AuthorizationHeaderIsSentButNeverLogged) {
  Ambiente a;
  a.comp.ConfigGeral.UseAuthorizationHeader = true;
  a.comp.Emitente().WSChaveAutoriz = "Bearer tok-123";
  a.http->Responder(200, "{}");
  TVexaNFSeXWebserviceRest c(&a.comp, tmRecepcionar, "https://h/api", "POST", "application/json");
  c.Executar("", "{}", {}, {});
  EXPECT_EQ(a.http->Ultima().Header("Authorization"), "Bearer tok-123");
  c.FazerLog("Authorization: Bearer tok-123\r\nHost: h");
  ASSERT_FALSE(a.log.empty());
  EXPECT_EQ(a.log.back(), "Authorization: ********\r\nHost: h");
}

// ---------------------------------------------------------------------------------------
// Every kind against the local HTTPS server

// A secret is masked where a token stands for it, whatever delimits the token: an element's
// text (blanks around it too, also escaped once or twice as a message carried as text, or in
// CDATA), an attribute's or a quoted word's value (also with the quotes escaped as XML or
// JSON), a parameter's value, a header line's value, a whole line; never inside a longer
// value.
TEST(WebserviceBase, SecretsAreMaskedAsWholeTokens) {
  const std::string segredo = " a&b <c>+/d ";
  const std::string texto = "<s> a&amp;b &lt;c&gt;+/d </s><s>\n  a&amp;b &lt;c&gt;+/d\n</s>"
                            "<m>&lt;s&gt;a&amp;amp;b &amp;lt;c&amp;gt;+/d&lt;/s&gt;</m>"
                            "<m>&amp;lt;s&amp;gt;a&amp;amp;b &amp;lt;c&amp;gt;+/d&amp;lt;/s&amp;gt;</m>"
                            "<![CDATA[a&b <c>+/d]]><e v=\"a&amp;b &lt;c&gt;+/d\" w='a&amp;b &lt;c&gt;+/d'/>"
                            "<j>{\"x\":\"<e v=\\\"a&b <c>+/d\\\"/>\"}</j><q>&quot;a&amp;b &lt;c&gt;+/d&quot;</q>"
                            "[https://h/ws?tokenAuth=a%26b%20%3Cc%3E%2B%2Fd&p=1]\nX-Token: a&b <c>+/d\r\n"
                            "a&b <c>+/d\n[outro]<p>Xa&amp;b &lt;c&gt;+/d</p><p>a&amp;b &lt;c&gt;+/d2</p>";
  EXPECT_EQ(MascararSegredos(texto, {segredo, "", "   "}),
            "<s> ******** </s><s>\n  ********\n</s><m>&lt;s&gt;********&lt;/s&gt;</m>"
            "<m>&amp;lt;s&amp;gt;********&amp;lt;/s&amp;gt;</m><![CDATA[********]]><e v=\"********\" w='********'/>"
            "<j>{\"x\":\"<e v=\\\"********\\\"/>\"}</j><q>&quot;********&quot;</q>"
            "[https://h/ws?tokenAuth=********&p=1]\nX-Token: ********\r\n********\n[outro]"
            "<p>Xa&amp;b &lt;c&gt;+/d</p><p>a&amp;b &lt;c&gt;+/d2</p>");
}

// The secrets the issuer's clients send, with letters outside ASCII: a password, an access
// key, and the user and password joined as a basic authentication header joins them.
const std::string kSenhaEcoada = "Se\xC3\xA7\xE2\x82\xAC" "1";  // "Seç€1"
const std::string kChaveEcoada = "chave-\xC3\xA1gil";         // "chave-ágil"
const std::string kUsuarioEcoado = "jos\xC3\xA9";             // "josé"
const std::pair<const char*, std::string> kSegredosEcoados[] = {
    {"password", kSenhaEcoada}, {"access key", kChaveEcoada}, {"user:password", kUsuarioEcoado + ":" + kSenhaEcoada}};

// Each form over each secret: masked as the token it stands in, and nothing else of the
// text.
TEST(WebserviceBase, EchoedSecretsAreMaskedInEveryForm) {
  for (const auto& [nome, segredo] : kSegredosEcoados)
    for (const testsupport::TFormaEcoada& f : testsupport::FormasEcoadas()) {
      SCOPED_TRACE(std::string(nome) + ", " + f.Nome);
      const std::string forma = f.De(segredo);
      const std::string texto = "<r><Numero>2026</Numero><a>" + forma + "</a><b v=\"" + forma +
                                "\"/><c>{\"senha\":\"" + forma + "\"}</c><d>?senha=" + forma +
                                "&amp;x=1</d></r>\nX-Senha: " + forma + "\r\n";
      const std::string esperado = "<r><Numero>2026</Numero><a>********</a><b v=\"********\"/>"
                                   "<c>{\"senha\":\"********\"}</c><d>?senha=********&amp;x=1</d></r>\n"
                                   "X-Senha: ********\r\n";
      EXPECT_EQ(MascararSegredos(texto, {kSenhaEcoada, kChaveEcoada, kUsuarioEcoado + ":" + kSenhaEcoada}), esperado);
    }
}

// A service that echoes each secret its client sends, in each form: the answer is saved
// as it came but for the token of the echo, and the log line of it likewise; the answer
// element taken out of it holds none of them either.
TEST(WebserviceBase, EchoedSecretsAreMaskedInTheSavedAnswerAndTheLog) {
  for (const auto& [nome, segredo] : kSegredosEcoados)
    for (const testsupport::TFormaEcoada& f : testsupport::FormasEcoadas()) {
      SCOPED_TRACE(std::string(nome) + ", " + f.Nome);
      Ambiente a;
      a.SalvarTudo();
      a.comp.Emitente().WSUser = kUsuarioEcoado;
      a.comp.Emitente().WSSenha = kSenhaEcoada;
      a.comp.Emitente().WSChaveAcesso = kChaveEcoada;
      const std::string forma = f.De(segredo);
      auto resposta = [&](const std::string& AEco) {
        return Envelope11("<Resp><Lista><Numero>202600012</Numero><Data>2026-12-18</Data><Eco>" + AEco +
                          "</Eco><Msg>Senha \"" + AEco + "\" recusada</Msg></Lista></Resp>");
      };
      a.http->Responder(200, resposta(forma));
      Cliente<TVexaNFSeXWebserviceSoap11> c(&a.comp, tmRecepcionarSincrono, "https://h/ws");
      c.SetPath(a.dir.str());
      c.SetPrefixo("9");
      c.Caminho = {"Lista"};
      // An HTML named entity makes the answer an HTML page, not XML: it is saved, not read.
      bool lida = true;
      try {
        c.RecepcionarSincrono("", "<lote/>");
      } catch (const EVexaNFSeRespostaPrefeitura&) {
        lida = false;
      }
      EXPECT_EQ(lida, forma.find("&ccedil;") == std::string::npos);
      c.FazerLog(resposta(forma));
      EXPECT_EQ(a.Arquivo("9-lista-nfse-sinc-soap.xml"), resposta("********"));
      ASSERT_FALSE(a.log.empty());
      EXPECT_EQ(a.log.back(), resposta("********"));
      if (!lida) continue;
      const std::string lista = a.Arquivo("9-lista-nfse-sinc.xml");
      EXPECT_NE(lista.find("<Eco>********</Eco><Msg>Senha \"********\" recusada</Msg>"), std::string::npos) << lista;
      EXPECT_NE(lista.find("<Numero>202600012</Numero><Data>2026-12-18</Data>"), std::string::npos) << lista;
    }
}

// A short or common secret (a password 1 or 2026, the CNPJ's root, the municipal
// registration) is never masked inside a number, a date, a key or a name: only where a
// whole token is it. Base64 that holds its form inside a longer run stays too.
TEST(WebserviceBase, ShortSecretsNeverMaskAPartOfAValue) {
  const std::string documento =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CompNfse><Nfse><Numero>202675677202</Numero>"
      "<CodigoVerificacao>2A1B37E364</CodigoVerificacao><DataEmissao>2026-12-18T10:20:30</DataEmissao>"
      "<NumeroLote>1001</NumeroLote><BaseCalculo>1250.00</BaseCalculo><Cnpj>11222333000181</Cnpj>"
      "<InscricaoMunicipal>123456</InscricaoMunicipal><RazaoSocial>Sal\xC3\xA3o 2026 Beleza 1</RazaoSocial>"
      "<Chave>3526121122233300018112345000000000120261</Chave><DigestValue>QUJDMjAyNkRFRg==</DigestValue>"
      "<a n=\"2026-12\"/><Outro>x 1</Outro></Nfse></CompNfse>\n"
      "18/12/2026 10:20:31 - Data de Emiss\xC3\xA3o.: 18/12/2026\n"
      "18/12/2026 10:20:31 - NFS-e N\xC3\xBAmero....: 202675677202\n";
  for (const char* segredo : {"1", "2026", "11222333", "12345", "0"}) {
    SCOPED_TRACE(segredo);
    EXPECT_EQ(MascararSegredos(documento, {segredo}), documento);
  }
  // A secret long enough to be told from any word is masked as a word of a sentence too.
  EXPECT_EQ(MascararSegredos("token abcd-1234-efgh expirado (abcd-1234-efgh). x-abcd-1234-efgh", {"abcd-1234-efgh"}),
            "token ******** expirado (********). x-abcd-1234-efgh");
  // The same secrets where a whole token stands for them.
  EXPECT_EQ(MascararSegredos("<Senha>2026</Senha><x s='1'/>", {"2026", "1"}), "<Senha>********</Senha><x s='********'/>");
}

// A secret with a letter outside ASCII reaches a text in the forms a service writes it:
// in the encoding its answer declares, as a character reference, escaped for JSON or an
// address, transliterated by a layout that takes accents off, in Base64 as a header
// carries it. Each is masked; Base64 that only happens to hold the same characters
// inside a longer run (a signature, a document) is not a secret's form and stays.
TEST(WebserviceBase, SecretsAreMaskedInTheFormsTextsCarryThem) {
  const std::string senha = "se\xC3\xB1ha";  // "señha", as the settings hold it
  struct Caso {
    const char* Nome;
    std::string Texto, Mascarado;
  };
  const std::vector<Caso> casos = {
      {"ISO-8859-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>se\xF1ha</r>",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>********</r>"},
      {"Windows-1252 without a declaration", "{\"pw\":\"se\xF1ha\"}", "{\"pw\":\"********\"}"},
      {"an encoding iconv knows, declared", "<?xml version='1.0' encoding='IBM850'?><r>se\xA4ha</r>",
       "<?xml version='1.0' encoding='IBM850'?><r>********</r>"},
      {"decimal reference", "<r>se&#241;ha</r>", "<r>********</r>"},
      {"hexadecimal reference", "<r>se&#xF1;ha</r><r>se&#xf1;ha</r><r>&#115;&#x65;&#0241;ha</r>",
       "<r>********</r><r>********</r><r>********</r>"},
      {"reference escaped once more", "<m>&lt;s&gt;se&amp;#241;ha&lt;/s&gt;</m>", "<m>&lt;s&gt;********&lt;/s&gt;</m>"},
      {"HTML named entity", "<p>se&ntilde;ha</p>", "<p>********</p>"},
      {"JSON escape", "{\"s\":\"se\\u00f1ha\",\"t\":\"se\\u00F1ha\"}", "{\"s\":\"********\",\"t\":\"********\"}"},
      {"percent-encoded", "https://h/ws?pw=se%C3%B1ha&x=1", "https://h/ws?pw=********&x=1"},
      {"transliterated", "<pwd>senha</pwd>", "<pwd>********</pwd>"},
      {"Base64 of its UTF-8", "Authorization: c2XDsWhh\r\n", "Authorization: ********\r\n"},
      {"Base64 of its Windows-1252, JSON", "{\"Authorization\":\"c2XxaGE=\"}", "{\"Authorization\":\"********\"}"},
      {"Base64 inside a longer run", "<DigestValue>QUJDc2XDsWhhREVG</DigestValue>",
       "<DigestValue>QUJDc2XDsWhhREVG</DigestValue>"},
      {"inside a word", "<r>a se\xC3\xB1ha b</r><r>se\xC3\xB1has</r>", "<r>a se\xC3\xB1ha b</r><r>se\xC3\xB1has</r>"},
      {"another letter", "<r>sexha</r><r>se&#242;ha</r>", "<r>sexha</r><r>se&#242;ha</r>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    EXPECT_EQ(MascararSegredos(k.Texto, {senha}), k.Mascarado);
  }
}

// The filter that finds, 64 bytes at a time, the few places where a masked token may begin
// misses none: masking with it gives, byte for byte, what looking at every place gives.
// The texts are built at random (a fixed seed) from the secrets' echoed forms, their
// pieces, and the delimiters, entities, numbers and dates around tokens. Some are long
// enough to cross the filter's blocks and batches.
TEST(WebserviceBase, TheMaskingFilterMissesNoPlaceATokenBeginsAt) {
  const std::vector<std::vector<std::string>> conjuntos = {
      {"2026"},
      {"1"},
      {"ab"},
      {"a b"},
      {"&x;9"},
      {"12345", "abc123"},
      {"se\xC3\xB1ha"},
      {"\xC3\xA9"},
      {"a\"<>'&b"},
      {"Se\xC3\xA7\xE2\x82\xAC" "12"},
      // More short secrets and conditions than the filter's closest form holds.
      {"abc", "wxyz", "123456", "9876543", "s\xC3\xA9nha-longa-1", "\xC3\xA9", "k&1"},
      SegredosDoEmitente("jos\xC3\xA9", "2026", "chave-\xC3\xA1gil-0123456789abcdef", "", "")};
  const std::vector<std::string> ao_redor = {
      "<a>", "</a>", "<b x=\"", "\"/>", "'", "=", " ", "  ", "\n", "\r\n", ": ", "\t", ">", "<", "&amp;", "&gt;",
      "&lt;", "&quot;", "&apos;", "&amp;gt;", "&amp;lt;", "&amp;quot;", "<![CDATA[", "]]>", "\\\"", "\"", ",", ".",
      ";", "#", "(", ")", "-", "_", "/", "+", "%", "&", "\\", "x", "Z", "9", "0", "2026-12-18", "202600001",
      "Sal\xC3\xA3o", "\xC3", "\xA9", "\xE9", "\xFF", "&#50;", "&#x32;", "%32", "\\u0032", "Authorization: Basic ",
      "?k=", " &amp; Cia", "&#", "&amp;#", "\nX-Senha: ", ">\t", "\r", "&amp;e", "am"};
  std::mt19937 gerador(20261218);
  size_t mascarados = 0;
  for (const std::vector<std::string>& segredos : conjuntos) {
    const TSegredosMascarados m(segredos);
    std::vector<std::string> pecas = ao_redor;
    for (const std::string& s : segredos) {
      if (s.empty()) continue;
      for (const testsupport::TFormaEcoada& f : testsupport::FormasEcoadas()) pecas.push_back(f.De(s));
      pecas.push_back(TiraAcentos(s));
      for (size_t k = 1; k < s.size(); ++k) {
        pecas.push_back(s.substr(0, k));
        pecas.push_back(s.substr(k));
        // Its first bytes as they are, then one escaped (percent, a reference, JSON).
        char escapado[16];
        for (const char* formato : {"%%%02X", "&#%d;", "\\u%04x"}) {
          std::snprintf(escapado, sizeof escapado, formato, static_cast<unsigned char>(s[k]));
          pecas.push_back(s.substr(0, k) + escapado + s.substr(k + 1));
        }
      }
    }
    for (int t = 0; t < 400; ++t) {
      std::string texto;
      const size_t tamanho = t % 40 == 0 ? 40000 : gerador() % 600;
      while (texto.size() < tamanho) texto += pecas[gerador() % pecas.size()];
      const std::string esperado = m.MascararPosicaoAPosicao(texto);
      ASSERT_EQ(m.Mascarar(texto), esperado) << "secrets: " << segredos.front() << "\ntext: " << texto;
      mascarados += esperado != texto ? 1 : 0;
    }
  }
  // The texts hold tokens that are masked, not only places that are not.
  EXPECT_GT(mascarados, 1000u);
}

// An answer that repeats the portal password, with a letter outside ASCII, in the forms
// an ISO-8859-1 answer gives it (its own bytes, a decimal and a hexadecimal reference)
// and in the header of basic authentication the request sent: the saved answer is the
// answer as it came with each of them masked, and neither the document taken out of it
// nor the log holds any.
TEST(WebserviceBase, EchoedPasswordIsMaskedInTheFormsOfTheAnswer) {
  Ambiente a;
  a.SalvarTudo();
  a.comp.Emitente().WSUser = "usuario";
  a.comp.Emitente().WSSenha = "se\xC3\xB1ha";
  const std::string resposta = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
                               Envelope11("<Resp><Lista><a>se\xF1ha</a><b>se&#241;ha</b><c>se&#xF1;ha</c>"
                                          "<d>Basic dXN1YXJpbzpzZfFoYQ==</d><e>ok \xE7</e></Lista></Resp>");
  a.http->Responder(200, resposta);
  Cliente<TVexaNFSeXWebserviceSoap11> c(&a.comp, tmRecepcionarSincrono, "https://h/ws");
  c.SetPath(a.dir.str());
  c.SetPrefixo("9");
  c.Caminho = {"Lista"};
  c.RecepcionarSincrono("", "<lote/>");
  c.FazerLog(resposta);

  std::string esperado = resposta;
  for (const char* forma : {"se\xF1ha", "se&#241;ha", "se&#xF1;ha", "dXN1YXJpbzpzZfFoYQ=="})
    esperado = StringReplace(esperado, forma, "********", rfReplaceAll);
  EXPECT_EQ(a.Arquivo("9-lista-nfse-sinc-soap.xml"), esperado);
  ASSERT_FALSE(a.log.empty());
  EXPECT_EQ(a.log.back(), esperado);
  const std::string lista = a.Arquivo("9-lista-nfse-sinc.xml");
  for (const char* elemento : {"a", "b", "c"})
    EXPECT_NE(lista.find(std::string("<") + elemento + ">********</" + elemento + ">"), std::string::npos)
        << elemento << ": " << lista;
  EXPECT_EQ(lista.find("dXN1YXJpbzpz"), std::string::npos) << lista;
}

TEST(WebserviceHttps, EveryKindReachesTheServerByteForByte) {
  Ambiente a;
  a.comp.SSL().SetSSLHttpLib(httpWinHttp);
  a.comp.SSL().CAFile = testsupport::TestPki::Get().CaCert.string();
  a.comp.Emitente().WSUser = "usuario";
  a.comp.Emitente().WSSenha = "senha";
  const std::string url = testsupport::TestServers::Get().Url("main", "/echo");
  const std::string msg = "<m a=\"1\">Ação</m>";

  std::vector<std::unique_ptr<TVexaNFSeXWebservice>> clientes;
  clientes.push_back(std::make_unique<TVexaNFSeXWebserviceSoap11>(&a.comp, tmRecepcionar, url));
  clientes.push_back(std::make_unique<TVexaNFSeXWebserviceSoap12>(&a.comp, tmRecepcionar, url));
  clientes.push_back(std::make_unique<TVexaNFSeXWebserviceNoSoap>(&a.comp, tmRecepcionar, url, "POST", "text/xml"));
  clientes.push_back(std::make_unique<TVexaNFSeXWebserviceRest>(&a.comp, tmRecepcionar, url, "POST", "application/xml"));
  clientes.push_back(
      std::make_unique<TVexaNFSeXWebserviceRest2>(&a.comp, tmRecepcionar, url, "POST", "application/json"));
  clientes.push_back(std::make_unique<TVexaNFSeXWebserviceMulti1>(&a.comp, tmRecepcionar, url));
  clientes.push_back(std::make_unique<TVexaNFSeXWebserviceMulti2>(&a.comp, tmRecepcionar, url));
  for (auto& c : clientes) {
    SCOPED_TRACE(c->MimeType());
    c->Executar("urn:acao", msg, {}, {});
    const auto eco = testsupport::EchoedRequest::Parse(c->Retorno());
    EXPECT_EQ(eco.RequestLine, "POST /echo HTTP/1.1");
    EXPECT_EQ(eco.Body, c->Envio());
    EXPECT_NE(eco.Body.find("A\xC3\xA7\xC3\xA3o"), std::string::npos);
    EXPECT_EQ(eco.Header("Content-Type"), c->MimeType() + "; charset=utf-8");
  }
  // SOAP 1.1 and plain kinds carry the action in a header line, SOAP 1.2 in the type.
  EXPECT_EQ(testsupport::EchoedRequest::Parse(clientes[0]->Retorno()).Header("SOAPAction"), "urn:acao");
  EXPECT_FALSE(testsupport::EchoedRequest::Parse(clientes[1]->Retorno()).HasHeader("SOAPAction"));
  EXPECT_EQ(clientes[1]->MimeType(), "application/soap+xml;action=\"urn:acao\"");
  EXPECT_EQ(testsupport::EchoedRequest::Parse(clientes[2]->Retorno()).Header("SOAPAction"), "urn:acao");
}

// An exchange that the deadline or the size cap ends is one message: what failed, with
// the engine's code and text once, then the address; never the code again under another
// caption.
TEST(WebserviceHttps, TimeoutAndSizeCapGiveTheirCodeOnce) {
  const struct {
    const char* Nome;
    const char* Caminho;
    int TimeOut;
    int64_t TamanhoMaximo;
    std::string Falha;  // the engine's text of the failure, with its code
  } casos[] = {
      // Room for the TLS handshake on a loaded machine: the time runs out while the
      // answer is awaited.
      {"deadline", "/slow?ms=4000", 1500, 1 << 20, "Erro: 12002 - TimeOut de Requisição (TimeOut: 1500 ms)"},
      {"size cap", "/big?bytes=300000", 30000, 1000,
       "Erro: 12184 - A resposta excede o tamanho máximo permitido (TamanhoMaximoResposta: 1000 bytes)"},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.Nome);
    Ambiente a;
    a.comp.SSL().SetSSLHttpLib(httpWinHttp);
    a.comp.SSL().CAFile = testsupport::TestPki::Get().CaCert.string();
    a.comp.SSL().TimeOut = k.TimeOut;
    a.comp.SSL().TamanhoMaximoResposta = k.TamanhoMaximo;
    const std::string url = testsupport::TestServers::Get().Url("main", k.Caminho);
    TVexaNFSeXWebserviceSoap11 c(&a.comp, tmRecepcionar, url);
    const std::string msg = testsupport::MessageOf<std::exception>([&] { c.Executar("", "<m/>", {"X"}, {}); });
    // "Falha <step>. <the engine's failure>", the status when one came, the address.
    EXPECT_EQ(msg.rfind("Falha ", 0), 0u) << msg;
    EXPECT_NE(msg.find(". " + k.Falha + "\r\n"), std::string::npos) << msg;
    const std::string fim = "\r\nURL: " + url;
    EXPECT_EQ(msg.compare(msg.size() - std::min(msg.size(), fim.size()), std::string::npos, fim), 0) << msg;
    const std::string codigo = k.Falha.substr(6, 5);
    EXPECT_EQ(msg.find(codigo), msg.rfind(codigo)) << msg;
    EXPECT_EQ(msg.find("Erro Interno"), std::string::npos) << msg;
  }
}

// The recording transport gives each queued answer once and repeats the last one given
// only while nothing new is queued: an answer queued before each step is that step's.
TEST(RecordingTransport, EachQueuedAnswerOnceThenTheLastRepeats) {
  Ambiente a;
  auto enviar = [&] { return a.http->Enviar("<x/>", "https://h/ws", "", "text/xml"); };
  EXPECT_EQ(enviar(), "");  // nothing queued: an empty 200
  a.http->Responder(200, "<a/>");
  EXPECT_EQ(enviar(), "<a/>");
  EXPECT_EQ(enviar(), "<a/>");  // repeated, as a polling loop sees it
  a.http->Responder(200, "<b/>");
  EXPECT_EQ(enviar(), "<b/>");
  a.http->Responder(200, "<c/>").Responder(200, "<d/>");
  EXPECT_EQ(enviar(), "<c/>");
  EXPECT_EQ(enviar(), "<d/>");
  EXPECT_EQ(enviar(), "<d/>");
  a.http->Falhar(12029, "Conexão com o Servidor falhou");
  EXPECT_THROW(enviar(), std::exception);
  EXPECT_EQ(a.http->Requisicoes().size(), 8u);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
