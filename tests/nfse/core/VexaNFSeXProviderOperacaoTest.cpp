// The operation template of the provider base over a model family whose steps record
// themselves and whose client answers without the network.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXHttpTeste.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderTestSupport.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Log and switches shared by the family and the clients it creates. Assigning a fresh Registro
// clears the log and also turns both failure switches off, so tests set the switches after the
// reset.
struct Registro {
  std::vector<std::string> Passos;
  std::vector<TMetodo> Metodos;
  std::vector<std::string> Prefixos;
  bool SemURL = false;
  bool FalharChamada = false;
};

class TClienteModelo : public TVexaNFSeXWebservice {
public:
  TClienteModelo(TVexaDFe* AOwner, TMetodo AMetodo, Registro& R)
      : TVexaNFSeXWebservice(AOwner, AMetodo, "https://127.0.0.1:1/ws", "POST"), r(R) {}
  // The prefix is recorded on destruction because the operation sets it after construction.
  // Prefixos therefore gains its entry when the operation releases the client, and a client that
  // was not created leaves none.
  ~TClienteModelo() override { r.Prefixos.push_back(Prefixo()); }

  std::string DefinirMsgEnvio(const std::string& Message, const std::string&, const std::string&,
                              const std::vector<std::string>&) override {
    // Returns the message without an envelope, so the recorded steps can be compared with the
    // exact text the family prepared.
    return Message;
  }
  // Common end of every call of this client. The step is logged before the failure switch is
  // looked at, so a failed call still leaves an entry such as "Recepcionar:<Lote/>".
  std::string Responder(const std::string& Nome, const std::string& AMSG) {
    r.Passos.push_back(Nome + ":" + AMSG);
    if (r.FalharChamada) throw EVexaDFeException("tempo esgotado");
    return "<ret/>";
  }
  std::string Recepcionar(const std::string&, const std::string& m) override { return Responder("Recepcionar", m); }
  std::string GerarNFSe(const std::string&, const std::string& m) override { return Responder("GerarNFSe", m); }
  std::string TesteEnvio(const std::string&, const std::string& m) override { return Responder("TesteEnvio", m); }
  std::string ConsultarSituacao(const std::string&, const std::string& m) override {
    return Responder("ConsultarSituacao", m);
  }
  std::string ConsultarNFSePorFaixa(const std::string&, const std::string& m) override {
    return Responder("ConsultarNFSePorFaixa", m);
  }
  std::string ConsultarNFSe(const std::string&, const std::string& m) override { return Responder("ConsultarNFSe", m); }
  std::string SubstituirNFSe(const std::string&, const std::string& m) override {
    return Responder("SubstituirNFSe", m);
  }

  // Refers to the family's R, so the family must outlive its clients. Resetting with p->R =
  // Registro() assigns into the same object and keeps this reference valid.
  Registro& r;
};

// A SOAP 1.1 client as a family writes it: the real envelope and transport of the
// client kind, with the answer element taken out of the SOAP body.
class TClienteSoap11 : public TVexaNFSeXWebserviceSoap11 {
public:
  TClienteSoap11(TVexaDFe* AOwner, TMetodo AMetodo)
      : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, "https://127.0.0.1:1/ws") {}
  std::string Recepcionar(const std::string&, const std::string& AMSG) override {
    FPMsgOrig = AMSG;
    // The two names are the path to the answer: Executar goes from RecepcionarResponse down to
    // Retorno, so the envelope does not reach TratarRetornoEmitir.
    return Executar("urn:Recepcionar", "<ns:Recepcionar>" + AMSG + "</ns:Recepcionar>",
                    {"RecepcionarResponse", "Retorno"}, {"xmlns:ns=\"urn:nfse\""});
  }
};

// The token call of a REST family: the request's body as it is, the answer unchanged.
class TClienteToken : public TVexaNFSeXWebserviceRest {
public:
  TClienteToken(TVexaDFe* AOwner, TMetodo AMetodo)
      : TVexaNFSeXWebserviceRest(AOwner, AMetodo, "https://127.0.0.1:1/token", "POST", "application/json") {}
  std::string GerarToken(const std::string&, const std::string& AMSG) override {
    FPMsgOrig = AMSG;
    // The empty action and the two empty lists leave the call with nothing but the JSON body that
    // PrepararGerarToken wrote.
    return Executar("", AMSG, {}, {});
  }
};

class TFamiliaModelo : public teste::TProvedorTeste {
public:
  using TProvedorTeste::TProvedorTeste;

  // The qualified call runs the body in TVexaNFSeXProvider directly, whatever TProvedorTeste does
  // with the same virtual method. The forwarding overrides further down work the same way, and
  // they make the real operation template the thing under test.
  void GerarToken() override { TVexaNFSeXProvider::GerarToken(); }
  void PrepararGerarToken(TNFSeGerarTokenResponse& r) override { r.ArquivoEnvio = "{\"chave\":\"k\"}"; }
  void TratarRetornoGerarToken(TNFSeGerarTokenResponse& r) override {
    // Logs that the answer was read at all. The refused token calls rely on this entry being
    // absent.
    R.Passos.push_back("TratarToken:" + r.ArquivoRetorno.Texto());
    r.Token = r.ArquivoRetorno;
  }

  void Emite() override { TVexaNFSeXProvider::Emite(); }
  void GeraLote() override { TVexaNFSeXProvider::GeraLote(); }
  void ConsultaSituacao() override { TVexaNFSeXProvider::ConsultaSituacao(); }
  void ConsultaNFSe() override { TVexaNFSeXProvider::ConsultaNFSe(); }
  void SubstituiNFSe() override { TVexaNFSeXProvider::SubstituiNFSe(); }

  // Chooses the client for one operation. The method is logged before the missing URL throws, so
  // Metodos shows that a client was asked for, not that one was built. An empty Metodos means the
  // operation stopped earlier. The token method is checked before UsarSoap11, so that switch does
  // not affect token calls.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo m) override {
    R.Metodos.push_back(m);
    if (R.SemURL) throw EVexaDFeException("Não informado a URL de Homologação");
    if (m == tmGerarToken) return std::make_unique<TClienteToken>(Owner(), m);
    if (UsarSoap11) return std::make_unique<TClienteSoap11>(Owner(), m);
    return std::make_unique<TClienteModelo>(Owner(), m, R);
  }

  void PrepararEmitir(TNFSeEmiteResponse& r) override {
    R.Passos.push_back("Preparar");
    r.ArquivoEnvio = "<Lote/>";
    // The error is added after the message is written, so a stop at this point is due to the error
    // list and not to an empty message.
    if (ErroPreparar) r.Erros().New().Codigo = "E1";
  }
  void TratarRetornoEmitir(TNFSeEmiteResponse& r) override {
    R.Passos.push_back("Tratar:" + r.ArquivoRetorno.Texto());
    // Throws a plain EVexaException after logging the step, to tell an unreadable answer apart
    // from one that was read and reports errors.
    if (FalharTratar) throw EVexaException("resposta ilegível");
    if (ErroTratar) r.Erros().New().Codigo = "E2";
  }
  void PrepararConsultaSituacao(TNFSeConsultaSituacaoResponse& r) override { r.ArquivoEnvio = "<Sit/>"; }
  void PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& r) override {
    r.ArquivoEnvio = "<Cons/>";
    // The family decides the method here, and the base then picks the call and the query kind from
    // it.
    r.Metodo = MetodoConsulta;
  }
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& r) override {
    R.Passos.push_back("PrepararCancela:" + r.InfCancelamento().NumeroNFSe);
    // The outer element carries a prefix so that the substitution has something to strip: PedCanc
    // must arrive as "<Pedido>1</Pedido>", without CancelarNfseEnvio.
    r.ArquivoEnvio = "<x:CancelarNfseEnvio><Pedido>1</Pedido></x:CancelarNfseEnvio>";
    for (const char* c : ErrosCancela) {
      TNFSeEventoCollectionItem& e = r.Erros().New();
      e.Codigo = c;
      e.Descricao = std::string("desc ") + c;
      // Filled so that a test can see that the substitution does not carry this field over.
      e.Correcao = "corrigir";
    }
  }
  void PrepararSubstituiNFSe(TNFSeSubstituiNFSeResponse& r) override {
    R.Passos.push_back("PrepararSubstitui:" + r.PedCanc);
    r.ArquivoEnvio = "<Subst/>";
  }

  Registro R;
  bool ErroPreparar = false, FalharTratar = false, ErroTratar = false, UsarSoap11 = false;
  TMetodo MetodoConsulta = tmConsultarNFSe;
  std::vector<const char*> ErrosCancela;
};

// Gives each test a component, a model family owned by it and the list of statuses it went
// through. The provider is created directly, not through the manager, so the tests can reach its
// switches.
class Operacao : public ::testing::Test {
protected:
  void SetUp() override {
    p = TVexaNFSeXProvider::Criar<TFamiliaModelo>(&c);
    // Schema validation is off by default, since it would need schema files. The two schema tests
    // turn it on again.
    p->ConfigSchemas().Validar = false;
    c.OnStatusChange = [this](TVexaDFe&) { Estados.push_back(c.Status()); };
  }
  // Runs one send with lot number L7. The result is the component's own response object, so a
  // second call clears and refills what an earlier reference points to.
  TNFSeEmiteResponse& Emitir(TmodoEnvio Modo) {
    TNFSeEmiteResponse& r = c.WebService().Emite();
    r.Clear();
    r.NumeroLote = "L7";
    r.ModoEnvio = Modo;
    p->Emite();
    return r;
  }

  // Declared before the provider, which was given its address, so it is destroyed after the
  // provider.
  TVexaNFSeX c;
  std::shared_ptr<TFamiliaModelo> p;
  std::vector<TStatusVexaNFSe> Estados;
};

TEST_F(Operacao, EmiteRunsEveryStepAndEndsIdle) {
  const TNFSeEmiteResponse& r = Emitir(meLoteAssincrono);
  EXPECT_EQ(p->R.Passos, (std::vector<std::string>{"Preparar", "Recepcionar:<Lote/>", "Tratar:<ret/>"}));
  EXPECT_EQ(p->R.Metodos, std::vector<TMetodo>{tmRecepcionar});
  // The lot number becomes the client's prefix, read back when the client was destroyed.
  EXPECT_EQ(p->R.Prefixos, std::vector<std::string>{"L7"});
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.ArquivoRetorno, "<ret/>");
  // The callback stores the status at each change, so this fixes the order as well as the set:
  // receiving, sending, waiting, then idle.
  EXPECT_EQ(Estados, (std::vector<TStatusVexaNFSe>{stNFSeRecepcao, stNFSeEnvioWebService, stNFSeAguardaProcesso,
                                                    stNFSeIdle}));
}

TEST_F(Operacao, GeraLoteSavesTheLotWithoutSending) {
  testsupport::TempDir dir;
  c.Configuracoes().Arquivos().SetPathSalvar(dir.path().string());
  p->ConfigGeral().NumMaxRpsEnviar = 3;
  TNFSeEmiteResponse& r = c.WebService().Gerar();
  r.Clear();
  r.NumeroLote = "L8";
  r.ModoEnvio = meLoteAssincrono;
  // The requested limit of 99 is replaced by the provider's own limit of 3, as the check after
  // GeraLote shows.
  r.MaxRps = 99;
  p->GeraLote();
  EXPECT_EQ(r.MaxRps, 3);
  EXPECT_TRUE(r.Sucesso);
  // No client was requested, which is how the test knows that nothing was sent.
  EXPECT_TRUE(p->R.Metodos.empty());
  EXPECT_EQ(r.NomeArq, c.Configuracoes().Arquivos().PathSalvar() + "L8-env-lot.xml");
  EXPECT_NE(testsupport::ReadFile(r.NomeArq).find("<Lote/>"), std::string::npos);

  // A preparation error writes nothing.
  p->ErroPreparar = true;
  r.Clear();
  r.NumeroLote = "L9";
  p->GeraLote();
  EXPECT_FALSE(r.Sucesso);
  EXPECT_FALSE(std::filesystem::exists(c.Configuracoes().Arquivos().PathSalvar() + "L9-env-lot.xml"));
}

// Walks through a table of the caller's mode, the provider's configured mode and the expected
// outcome. An automatic request takes over the provider's mode: with meLoteAssincrono configured
// it goes to Recepcionar, and with automatic on both sides it goes to GerarNFSe. An explicit mode
// is used as it stands.
TEST_F(Operacao, SendModesChooseMethodAndCall) {
  struct Caso {
    TmodoEnvio modo, doProvedor;
    TMetodo metodo;
    std::string chamada;
  };
  const std::vector<Caso> casos = {
      {meAutomatico, meAutomatico, tmGerar, "GerarNFSe:<Lote/>"},
      {meAutomatico, meLoteAssincrono, tmRecepcionar, "Recepcionar:<Lote/>"},
      {meUnitario, meAutomatico, tmGerar, "GerarNFSe:<Lote/>"},
      {meTeste, meAutomatico, tmTeste, "TesteEnvio:<Lote/>"},
  };
  for (const Caso& k : casos) {
    // Clears the log of the previous case, otherwise Metodos and Passos would add up over the
    // loop.
    p->R = Registro();
    p->ConfigGeral().ModoEnvio = k.doProvedor;
    Emitir(k.modo);
    EXPECT_EQ(p->R.Metodos, std::vector<TMetodo>{k.metodo});
    // Preparation, call and answer make three steps, so index 1 is the call. The size is asserted
    // first because a shorter list would make that index invalid.
    ASSERT_EQ(p->R.Passos.size(), 3u);
    EXPECT_EQ(p->R.Passos[1], k.chamada);
  }
}

TEST_F(Operacao, SchemaMarkedMissingGivesOneX001AndNoClient) {
  p->ConfigSchemas().Validar = true;
  // Three asterisks in place of a file name mark the operation as having no schema. With
  // validation on, that ends in X001 before a client is created.
  p->ConfigSchemas().Recepcionar = "***";
  const TNFSeEmiteResponse& r = Emitir(meLoteAssincrono);
  ASSERT_EQ(r.Erros().Count(), 1);
  EXPECT_EQ(r.Erros().Items(0).Codigo, "X001");
  EXPECT_TRUE(p->R.Metodos.empty());
  EXPECT_FALSE(r.Sucesso);
  EXPECT_EQ(c.Status(), stNFSeIdle);
}

// A schema file that is not there stops the send with an X800 naming it; the caller
// gets no exception and nothing is sent.
TEST_F(Operacao, MissingSchemaFileGivesX800NamingItAndNoClient) {
  testsupport::TempDir dir;
  // Without this the schema folder would be assembled from further parts. Switched off, the file
  // is looked for directly in the temporary folder, which makes the path in the message
  // predictable.
  c.Configuracoes().Geral().MontarPathSchema = false;
  c.Configuracoes().Arquivos().SetPathSchemas(dir.path().string());
  p->ConfigSchemas().Validar = true;
  p->ConfigSchemas().Recepcionar = "lote_v9.xsd";
  // A pointer, because a reference could not be bound inside the ASSERT_NO_THROW statement and
  // still be used after it.
  const TNFSeEmiteResponse* r = nullptr;
  ASSERT_NO_THROW(r = &Emitir(meLoteAssincrono));
  ASSERT_EQ(r->Erros().Count(), 1);
  EXPECT_EQ(r->Erros().Items(0).Codigo, "X800");
  EXPECT_NE(r->Erros().Items(0).Descricao.find((dir.path() / "lote_v9.xsd").string()), std::string::npos)
      << r->Erros().Items(0).Descricao;
  EXPECT_TRUE(p->R.Metodos.empty());
  EXPECT_FALSE(r->Sucesso);
  EXPECT_EQ(c.Status(), stNFSeIdle);
}

TEST_F(Operacao, PreparationErrorStopsBeforeTheCall) {
  p->ErroPreparar = true;
  const TNFSeEmiteResponse& r = Emitir(meLoteAssincrono);
  EXPECT_EQ(p->R.Passos, std::vector<std::string>{"Preparar"});
  EXPECT_FALSE(r.Sucesso);
  // An early stop must also return the component to idle.
  EXPECT_EQ(c.Status(), stNFSeIdle);
}

TEST_F(Operacao, ConnectionFailuresBecomeX999) {
  // Two points of failure share one result. With semURL true the exception comes while the client
  // is being created; with false it comes from the call itself. Both must be caught and turned
  // into a single X999.
  for (bool semURL : {true, false}) {
    SCOPED_TRACE(semURL);
    p->R = Registro();
    p->R.SemURL = semURL;
    p->R.FalharChamada = !semURL;
    const TNFSeEmiteResponse& r = Emitir(meLoteAssincrono);
    ASSERT_EQ(r.Erros().Count(), 1);
    EXPECT_EQ(r.Erros().Items(0).Codigo, "X999");
    // A result of 0 from rfind with start position 0 means that the text begins with this prefix.
    EXPECT_EQ(r.Erros().Items(0).Descricao.rfind("Erro de Conexão: ", 0), 0u);
    EXPECT_NE(r.Erros().Items(0).Descricao.find(semURL ? "URL" : "tempo esgotado"), std::string::npos);
    EXPECT_EQ(r.Erros().Items(0).Correcao, "");
    EXPECT_FALSE(r.Sucesso);
    // The last step is "Preparar" when the client could not be created and "Recepcionar:<Lote/>"
    // when the call failed.
    EXPECT_EQ(p->R.Passos.back().rfind("Tratar", 0), std::string::npos);  // the answer is never read
    EXPECT_EQ(c.Status(), stNFSeIdle);
  }
}

TEST_F(Operacao, EmiteOverASoap11ClientAndTheRecordingTransport) {
  c.Configuracoes().Geral().Salvar = false;
  c.Configuracoes().WebServices().Salvar = false;
  // Replaces the transport beneath the real SOAP client, so the envelope, headers and answer
  // parsing are exercised without a network. Prepared answers are used up in the order they were
  // queued, one per request.
  TDFeHttpTeste& http = TDFeHttpTeste::Instalar(c.SSL());
  p->UsarSoap11 = true;
  http.Responder(200, "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                      "<RecepcionarResponse><Retorno><Protocolo>77</Protocolo></Retorno></RecepcionarResponse>"
                      "</soap:Body></soap:Envelope>");
  http.Falhar(12029, "Conexão com o Servidor falhou");  // the answer to the second send

  const TNFSeEmiteResponse& r = Emitir(meLoteAssincrono);
  ASSERT_EQ(http.Requisicoes().size(), 1u);
  const TDFeHttpTeste::Requisicao& req = http.Ultima();
  EXPECT_EQ(req.URL, "https://127.0.0.1:1/ws");
  EXPECT_EQ(req.Method, "POST");
  EXPECT_EQ(req.MimeType, "text/xml");
  // The action given to Executar travels as an HTTP header, as SOAP 1.1 requires.
  EXPECT_EQ(req.Header("SOAPAction"), "urn:Recepcionar");
  EXPECT_NE(req.Body.find("<soapenv:Body><ns:Recepcionar><Lote/></ns:Recepcionar></soapenv:Body>"),
            std::string::npos)
      << req.Body;
  EXPECT_EQ(r.Erros().Count(), 0);
  EXPECT_TRUE(r.Sucesso);
  EXPECT_NE(r.ArquivoRetorno.find("<Protocolo>77</Protocolo>"), std::string::npos) << r.ArquivoRetorno;
  // Together with the check above, this shows that the inner answer was kept and the SOAP envelope
  // removed.
  EXPECT_EQ(r.ArquivoRetorno.find("Envelope"), std::string::npos);
  EXPECT_EQ(p->R.Passos.back(), "Tratar:" + r.ArquivoRetorno.Texto());
  EXPECT_EQ(c.Status(), stNFSeIdle);

  // A transport failure of the real client becomes X999 and the answer is not read.
  p->R = Registro();
  // This refers to the same response object as r, so r must not be used from here on to check the
  // first send.
  const TNFSeEmiteResponse& f = Emitir(meLoteAssincrono);
  ASSERT_EQ(f.Erros().Count(), 1);
  EXPECT_EQ(f.Erros().Items(0).Codigo, "X999");
  EXPECT_EQ(f.Erros().Items(0).Descricao.rfind("Erro de Conexão: ", 0), 0u);
  EXPECT_FALSE(f.Sucesso);
  // TClienteSoap11 keeps no log of its own, so preparation is the sole entry and the absence of
  // "Tratar" is what counts.
  EXPECT_EQ(p->R.Passos, std::vector<std::string>{"Preparar"});
}

// A token call the service refuses (a status outside 2xx) is a login error naming the
// status, whatever its answer holds; its answer is never read for a token.
TEST_F(Operacao, TokenCallRefusedByTheServiceIsALoginErrorNamingTheStatus) {
  c.Configuracoes().Geral().Salvar = false;
  c.Configuracoes().WebServices().Salvar = false;
  TDFeHttpTeste& http = TDFeHttpTeste::Instalar(c.SSL());
  struct Caso {
    int Status;
    std::string Resposta, Correcao;
  };
  const std::string html = "<!DOCTYPE html><html><head><title>403 Forbidden</title></head><body>x</body></html>";
  const std::string falha = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope xmlns:s=\"" +
                            std::string(CSoap11EnvelopeNS) +
                            "\"><s:Body><s:Fault><faultcode>s:Client</faultcode><faultstring>Chave inválida"
                            "</faultstring></s:Fault></s:Body></s:Envelope>";
  // Each row gives a status, a body and the expected correction text. An HTML page is reduced to
  // its title, so the 403 page gives "403 Forbidden". Plain text and the SOAP fault are kept
  // whole, and an empty body gives an empty correction. The 302 row holds text that looks like a
  // token, to prove that the status decides and not the content.
  for (const Caso& k : std::vector<Caso>{{401, "Unauthorized", "Unauthorized"},
                                          {403, html, "403 Forbidden"},
                                          {500, falha, falha},
                                          {401, "", ""},
                                          {302, "tok3n-abc123", "tok3n-abc123"}}) {
    SCOPED_TRACE(k.Status);
    p->R = Registro();
    http.Responder(k.Status, k.Resposta);
    p->GerarToken();
    const TNFSeGerarTokenResponse& r = c.WebService().GerarToken();
    ASSERT_EQ(r.Erros().Count(), 1);
    EXPECT_EQ(r.Erros().Items(0).Codigo, "X213");
    EXPECT_EQ(r.Erros().Items(0).Descricao,
              "Não foi retornado nenhum Token. Login recusado pelo serviço: HTTP " + std::to_string(k.Status) + ".");
    EXPECT_EQ(r.Erros().Items(0).Correcao, k.Correcao);
    EXPECT_FALSE(r.Sucesso);
    // Compared after every row, so the token-like body of the 302 answer must not end up here.
    EXPECT_EQ(r.Token, "");
    EXPECT_TRUE(p->R.Passos.empty());  // the answer is not read
    EXPECT_EQ(c.Status(), stNFSeIdle);
  }
  // A 2xx answer is read by the family.
  http.Responder(201, "tok3n-abc123");
  p->GerarToken();
  EXPECT_TRUE(c.WebService().GerarToken().Sucesso);
  EXPECT_EQ(c.WebService().GerarToken().Token, "tok3n-abc123");
}

TEST_F(Operacao, AnswerErrorsAndUnreadableAnswers) {
  p->ErroTratar = true;
  EXPECT_FALSE(Emitir(meLoteAssincrono).Sucesso);
  EXPECT_EQ(c.Status(), stNFSeIdle);

  // An answer that cannot be read is no success, and the failure reaches the caller.
  p->ErroTratar = false;
  p->FalharTratar = true;
  // Unlike a connection failure, an exception while reading the answer is passed on. The response
  // must still not claim success, which is read from the component because Emitir returned
  // nothing.
  EXPECT_THROW(Emitir(meLoteAssincrono), EVexaException);
  EXPECT_FALSE(c.WebService().Emite().Sucesso);
}

TEST_F(Operacao, ConsultaNFSeNamesFilesAndSetsTheKindByMethod) {
  TNFSeConsultaNFSeResponse& r = c.WebService().ConsultaNFSe();
  r.Clear();
  r.InfConsultaNFSe().tpConsulta = tcPorPeriodo;
  r.InfConsultaNFSe().DataInicial = 45306;  // 15/01/2024
  r.InfConsultaNFSe().DataFinal = 45307;
  // The caller asked by period, but the family answers with the range method. The base then
  // changes the query kind to tcPorFaixa to match.
  p->MetodoConsulta = tmConsultarNFSePorFaixa;
  p->ConsultaNFSe();
  EXPECT_EQ(r.InfConsultaNFSe().tpConsulta, tcPorFaixa);
  // Both dates are written as year, month and day and joined: 45306 gives 20240115 and 45307 gives
  // 20240116.
  EXPECT_EQ(p->R.Prefixos.back(), "2024011520240116");
  EXPECT_EQ(p->R.Passos.back(), "ConsultarNFSePorFaixa:<Cons/>");

  r.Clear();
  // Starts with a kind that does not fit the method, to show that tmConsultarNFSe sets it to
  // tcPorNumero.
  r.InfConsultaNFSe().tpConsulta = tcPorCodigoVerificacao;
  r.InfConsultaNFSe().NumeroIniNFSe = "abc";
  r.InfConsultaNFSe().NumeroFinNFSe = "42";
  r.InfConsultaNFSe().Pagina = 3;
  p->MetodoConsulta = tmConsultarNFSe;
  p->ConsultaNFSe();
  EXPECT_EQ(r.InfConsultaNFSe().tpConsulta, tcPorNumero);
  // The name joins the first number, the last number and the page, padded to 15, 15 and 6 digits.
  // "abc" is not a number and counts as zero, "42" becomes 000000000000042 and page 3 becomes
  // 000003.
  EXPECT_EQ(p->R.Prefixos.back(), std::string(15, '0') + "000000000000042" + "000003");
}

TEST_F(Operacao, SubstituiNFSeCarriesTheCancellationOrItsErrors) {
  TNFSeSubstituiNFSeResponse& r = c.WebService().SubstituiNFSe();
  r.Clear();
  r.InfCancelamento().NumeroNFSe = "55";
  p->SubstituiNFSe();
  // The cancellation request is prepared first, because its inner element goes into the
  // substitution message. It is not sent by itself: the one call logged is SubstituirNFSe.
  EXPECT_EQ(p->R.Passos, (std::vector<std::string>{"PrepararCancela:55",
                                                   "PrepararSubstitui:<Pedido>1</Pedido>",
                                                   "SubstituirNFSe:<Subst/>"}));
  EXPECT_TRUE(r.Sucesso);

  p->R = Registro();
  // Both cancellation errors must reach the substitution's response in order, with code and
  // description but without the correction text. The substitution is then neither prepared nor
  // sent.
  p->ErrosCancela = {"E7", "E8"};
  r.Clear();
  r.InfCancelamento().NumeroNFSe = "55";
  p->SubstituiNFSe();
  ASSERT_EQ(r.Erros().Count(), 2);
  EXPECT_EQ(r.Erros().Items(0).Codigo, "E7");
  EXPECT_EQ(r.Erros().Items(1).Descricao, "desc E8");
  EXPECT_EQ(r.Erros().Items(1).Correcao, "");
  EXPECT_EQ(p->R.Passos, std::vector<std::string>{"PrepararCancela:55"});
  EXPECT_EQ(c.Status(), stNFSeIdle);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
