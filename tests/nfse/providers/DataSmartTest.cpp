// The DataSmart family over the recording transport: the RPC/encoded body of the four
// operations in both environments, the login block, the checks that stop a request
// before it is sent, and the family's four answer readings with the service's gate.
#include <gtest/gtest.h>

#include "DataSmart.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The trailing slash counts: the expected SOAPAction is this string followed directly by the
// operation name. The same value is the dat namespace of the request and the ns1 namespace of the
// simulated answers.
const std::string kServico = "http://ws.datasmart.teste/";
// Must stay defined above kCabecalho, which is built from it when the file's constants are
// initialised, in the order they are written.
const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";

// Base options for the tests here; a test changes only what it is about. User and password are
// left at the support defaults, which the body test expects to arrive as usuario and senha.
OpcoesCenario DataSmart(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "DataSmart";
  o.Versao = "2.02";
  o.Producao = Producao;
  // Both entries hold the same namespace, so the expected envelope and SOAPAction do not vary with
  // the environment.
  o.NameSpace = {kServico, kServico};
  // The alias reaches the Prefeitura element in production only; in homologation the body is
  // expected to carry BANCO_DEMONSTRACAO even though this parameter is set.
  o.Params = "AliasCidade:cidade_teste";
  return o;
}

// One operation with its SOAP name, the element that carries its message, the call that triggers
// it and the accessor of its answer object. Resposta returns a reference taken from the scenario,
// so it is read after Executar and while that Cenario is still alive.
struct LinhaDataSmart {
  const char* Nome;
  TMetodo Metodo;
  std::string Operacao, Mensagem;
  std::function<void(Cenario&)> Executar;
  std::function<TNFSeWebserviceResponse&(Cenario&)> Resposta;
};

// Built on the first call and kept until the program ends, which is why Linha can hand out
// references into it. A row added here is picked up by the loop over all operations and both
// environments.
const std::vector<LinhaDataSmart>& Tabela() {
  static const std::vector<LinhaDataSmart> t = {
      {"unitario", tmGerar, "GerarNfse", "GerarNfseEnvio",
       [](Cenario& s) {
         s.NovaNota("10");
         s.c.Emitir("1", meUnitario, false);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }},
      {"consulta por rps", tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfsePorRpsEnvio",
       [](Cenario& s) {
         // The invoice is loaded before the query so that the answer has something to fill: when
         // the answer brings RPS 10, the count stays at 1 and this invoice receives the number.
         s.NovaNota("10");
         s.c.ConsultarNFSePorRps("10", "A", "1");
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); }},
      {"consulta faixa", tmConsultarNFSePorFaixa, "ConsultarNfseFaixa", "ConsultarNfseFaixaEnvio",
       [](Cenario& s) {
         // Loaded so that the range test can show it is left alone, even when the page returned
         // contains a note of RPS 10.
         s.NovaNota("10");
         s.c.ConsultarNFSePorFaixa("1", "5");
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSe(); }},
      {"cancelamento", tmCancelarNFSe, "CancelarNfse", "CancelarNfseEnvio",
       [](Cenario& s) {
         // Cancelling needs no loaded invoice; the note number and the cancellation code are
         // enough to build the request.
         TInfCancelamento inf;
         inf.NumeroNFSe = "7";
         inf.CodCancelamento = "1";
         s.c.CancelarNFSe(inf);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); }},
  };
  return t;
}

// Finds the row by method. An unknown method throws, so a mistaken call ends the test instead of
// running some other operation.
const LinhaDataSmart& Linha(TMetodo m) {
  for (const LinhaDataSmart& l : Tabela())
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

// The service's answer: return holding outputXML escaped.
std::string Resposta(const std::string& Operacao, const std::string& Saida) {
  // Saida is passed as plain XML, because the whole outputXML element is escaped once here and
  // travels as the text of return. Escaping it beforehand would leave it escaped after the
  // provider's reading.
  return "<ns1:" + Operacao + "Response xmlns:ns1=\"" + kServico + "\"><return>" +
         EscaparTextoXml("<outputXML>" + Saida + "</outputXML>") + "</return></ns1:" + Operacao + "Response>";
}

// A refusal by the service. The gerarNfseResponse wrapper is used for all four operations, and
// each is expected to report the same triple: E45, its message and its correction.
const std::string kPortao =
    "<gerarNfseResponse><GerarNfseResposta><ListaMensagemRetorno><MensagemRetorno><Codigo>E45</Codigo>"
    "<Mensagem>Login inválido</Mensagem><Correcao>Confira</Correcao></MensagemRetorno></ListaMensagemRetorno>"
    "</GerarNfseResposta></gerarNfseResponse>";

// Compared character by character after escaping, so the order of the attributes matters as much
// as their values.
const std::string kCabecalho =
    "<cabecalho versao=\"2.02\" xmlns=\"" + kAbrasf + "\"><versaoDados>2.02</versaoDados></cabecalho>";

std::string CompCancelado(const std::string& Numero, const std::string& Rps) {
  const std::string comp = testsupport::CompNfseTeste(Numero, Rps);
  // Drops the 11 characters of the closing CompNfse tag, adds the cancellation as the last child
  // and closes the element again. This relies on CompNfseTeste ending exactly with that tag, with
  // no space or line break after it.
  return comp.substr(0, comp.size() - std::string("</CompNfse>").size()) +
         "<NfseCancelamento><Confirmacao><DataHora>2026-03-12T08:15:00</DataHora></Confirmacao></NfseCancelamento>"
         "</CompNfse>";
}

}  // namespace

TEST(DataSmart, FactoryServesEveryVersionWithTheFamilyClass) {
  for (const char* versao : {"2.02", "2.00", ""}) {
    OpcoesCenario o = DataSmart();
    o.Versao = versao;
    Cenario s(o);
    // An assertion, not an expectation: the settings below are only worth reading once the
    // provider is known to be of the family class.
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderDataSmart202*>(s.c.Provider().get()), nullptr) << versao;
    const TConfigGeral& g = s.c.Provider()->ConfigGeral();
    EXPECT_TRUE(g.Autenticacao().RequerLogin);
    EXPECT_FALSE(g.Autenticacao().RequerCertificado);
    EXPECT_FALSE(g.UseCertificateHTTP);
    EXPECT_EQ(g.ModoEnvio, meUnitario);
  }
}

TEST(DataSmart, EveryOperationInBothEnvironments) {
  // Two environments times four rows give eight exchanges, each in a fresh scenario, so the count
  // of one request below refers to that operation alone.
  for (bool producao : {true, false}) {
    for (const LinhaDataSmart& l : Tabela()) {
      SCOPED_TRACE(std::string(l.Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(DataSmart(producao));
      // The answer is queued before the call because the request is made inside Executar.
      s.Responder(Resposta(l.Operacao, kPortao));
      l.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      // Its ArquivoEnvio supplies the expected nfseDadosMsg below. The comparison therefore proves
      // that the body carries the very message recorded in the answer object, not that the message
      // itself is correct; the schema test looks at that for the emission.
      const TNFSeWebserviceResponse& r = l.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), kServico + l.Operacao);
      EXPECT_EQ(InicioEnvelope(req.Body), "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                          "xmlns:dat=\"" + kServico + "\" xmlns:nfse=\"" + kAbrasf + "\">");
      // The two sibling elements exactly.
      EXPECT_EQ(CorpoSoap(req.Body),
                "<dat:" + l.Operacao + "><parameters href=\"#1\"/></dat:" + l.Operacao + "><nfse:" + l.Mensagem +
                    " id=\"1\"><nfseCabecMsg>" + EscaparTextoXml(kCabecalho) + "</nfseCabecMsg><nfseDadosMsg>" +
                    EscaparTextoXml(r.ArquivoEnvio) + "</nfseDadosMsg><Username>usuario</Username>"
                    "<Password>senha</Password><Prefeitura>" + (producao ? "cidade_teste" : "BANCO_DEMONSTRACAO") +
                    "</Prefeitura></nfse:" + l.Mensagem + ">");
      // Every answer passes the gate: the service's messages and nothing else.
      EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"E45", "Login inválido", "Confira"}}));
      EXPECT_FALSE(r.Sucesso);
    }
  }
  // Nothing is signed.
  Cenario s(DataSmart());
  s.Responder(Resposta("GerarNfse", kPortao));
  Linha(tmGerar).Executar(s);
  // Only the emission is run for this check; the other three operations are not covered by it.
  EXPECT_TRUE(s.Assinados.empty());
}

// Each row takes away one requirement and keeps the others, so the single code expected can only
// come from that one. No answer is queued, since nothing should reach the transport.
TEST(DataSmart, ChecksBeforeSending) {
  struct Caso {
    const char* nome;
    bool producao;
    std::string usuario, senha, params;
    std::vector<std::string> erros;
    // An empty string is found at position 0 of any text, so rows that leave it empty check the
    // code alone. The X999 row fills it to show that the message names the missing parameter.
    std::string trecho;  // of the error's text
  };
  const std::vector<Caso> casos = {
      {"no user", true, "", "senha", "AliasCidade:x", {"X119"}, ""},
      {"no password", true, "usuario", "", "AliasCidade:x", {"X120"}, ""},
      {"no alias in production", true, "usuario", "senha", "", {"X999"}, "AliasCidade"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = DataSmart(k.producao);
    o.WSUser = k.usuario;
    o.WSSenha = k.senha;
    o.Params = k.params;
    Cenario s(o);
    Linha(tmConsultarNFSePorRps).Executar(s);
    const TNFSeWebserviceResponse& r = s.c.WebService().ConsultaNFSeporRps();
    EXPECT_TRUE(s.http->Requisicoes().empty());
    // Stops the test when the codes differ, because the next line reads the first error and needs
    // it to exist.
    ASSERT_EQ(CodigosErro(r), k.erros);
    EXPECT_NE(r.Erros().Items(0).Descricao.find(k.trecho), std::string::npos) << r.Erros().Items(0).Descricao;
  }
  // Homologation needs no alias.
  OpcoesCenario o = DataSmart(false);
  o.Params = "";
  Cenario s(o);
  s.Responder(Resposta("ConsultarNfsePorRps", kPortao));
  Linha(tmConsultarNFSePorRps).Executar(s);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  EXPECT_NE(s.Ultima().Body.find("<Prefeitura>BANCO_DEMONSTRACAO</Prefeitura>"), std::string::npos);
}

TEST(DataSmart, LoginValuesAreEscapedAndThePasswordIsMaskedInFiles) {
  OpcoesCenario o = DataSmart();
  o.WSUser = "us<er&1";
  o.WSSenha = "se<nha";
  Cenario s(o);
  // Set before the call so that the exchange is written to the scenario's folder, where the saved
  // files are examined afterwards.
  s.c.Configuracoes().WebServices().Salvar = true;
  s.Responder(Resposta("ConsultarNfsePorRps", kPortao));
  Linha(tmConsultarNFSePorRps).Executar(s);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  const std::string corpo = CorpoSoap(s.Ultima().Body);
  // Searching for both elements in one string also fixes their order and that nothing stands
  // between them.
  EXPECT_NE(corpo.find("<Username>us&lt;er&amp;1</Username><Password>se&lt;nha</Password>"), std::string::npos)
      << corpo;
  // The password is given in its raw and its escaped form, since the request body holds the
  // escaped one and a search for the raw text would not find it.
  const ArquivosSalvos salvos = ConferirArquivosSalvos(s.dir.path(), {"se<nha", "se&lt;nha"}, "********");
  // Requires at least one masked occurrence, so the check cannot pass merely because no password
  // was ever written.
  EXPECT_GT(salvos.Mascarados, 0);
}

TEST(DataSmart, SendAnswers) {
  struct Caso {
    const char* nome;
    std::string saida;
    std::vector<std::string> erros;
    // Invoices in the list after the answer. One is loaded by the call itself, so 1 means nothing
    // was added.
    int notas;
    std::string numero;
  };
  // In the first row the loaded invoice of RPS 10 takes 321, and 322, whose RPS 11 matches no
  // invoice, becomes a second one; NumeroNota keeps the last number read. In the row without an
  // RPS, NumeroNota becomes 9 although X203 is reported, so a filled number is no sign of success.
  const std::vector<Caso> casos = {
      {"two CompNfse", testsupport::CompNfseTeste("321", "10") + testsupport::CompNfseTeste("322", "11"), {}, 2,
       "322"},
      // The invoice sent takes the first; the second never replaces it.
      {"two CompNfse of one RPS", testsupport::CompNfseTeste("321", "10") + testsupport::CompNfseTeste("322", "10"),
       {}, 2, "322"},
      {"gate at the first level wins over CompNfse", kPortao + testsupport::CompNfseTeste("321", "10"), {"E45"}, 1,
       ""},
      {"no CompNfse", "", {"X203"}, 1, ""},
      {"CompNfse without its RPS", "<CompNfse><Nfse><InfNfse><Numero>9</Numero></InfNfse></Nfse></CompNfse>",
       {"X203"}, 1, "9"},
      {"CompNfse without Nfse beside one with it", "<CompNfse/>" + testsupport::CompNfseTeste("321", "10"), {}, 1,
       "321"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(DataSmart());
    s.Responder(Resposta("GerarNfse", k.saida));
    Linha(tmGerar).Executar(s);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), k.erros);
    EXPECT_EQ(r.NumeroNota, k.numero);
    ASSERT_EQ(s.c.NotasFiscais().Count(), k.notas);
    if (k.erros.empty()) {
      EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
      EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Servico.Discriminacao, testsupport::kDiscriminacaoLida);
      EXPECT_EQ(r.Data, EncodeDate(2026, 3, 10));  // the date without its time
      EXPECT_TRUE(r.Sucesso);
    } else {
      // A failed answer must leave the loaded invoice without a number, including the rows where a
      // CompNfse did arrive.
      EXPECT_TRUE(s.c.NotasFiscais().Items(0)->NFSe().Numero.empty());
    }
  }
}

TEST(DataSmart, QueryAnswers) {
  {
    SCOPED_TRACE("query by RPS of a cancelled note");
    Cenario s(DataSmart());
    s.Responder(Resposta("ConsultarNfsePorRps", CompCancelado("321", "10")));
    Linha(tmConsultarNFSePorRps).Executar(s);
    const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_EQ(r.DescSituacao, "Nota Cancelada");
    // The cancellation moment keeps its time of 08:15, while the issue date below is cut to the
    // day.
    EXPECT_EQ(r.DataCanc, EncodeDateTime(2026, 3, 12, 8, 15, 0));
    EXPECT_EQ(r.Data, EncodeDate(2026, 3, 10));
    EXPECT_EQ(r.NumeroNota, "321");
    EXPECT_EQ(r.CodigoVerificacao, "AB12CD34");
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
  }
  {
    SCOPED_TRACE("range query");
    Cenario s(DataSmart());
    // The first note has the same RPS as the loaded invoice on purpose: matching by RPS would give
    // two invoices, while the page reading gives 1 + 2 = 3.
    s.Responder(Resposta("ConsultarNfseFaixa", testsupport::CompNfseTeste("321", "10") +
                                                   testsupport::CompNfseTeste("400", "40")));
    Linha(tmConsultarNFSePorFaixa).Executar(s);
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    // With several notes in a page, no single number is put in the answer.
    EXPECT_TRUE(r.NumeroNota.empty());
    // A page: each NFS-e is an invoice of its own, the invoice of RPS 10 stays as it was.
    ASSERT_EQ(s.c.NotasFiscais().Count(), 3);
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "");
    EXPECT_EQ(s.c.NotasFiscais().Items(1)->NFSe().Numero, "321");
    EXPECT_EQ(s.c.NotasFiscais().Items(2)->NFSe().Numero, "400");
  }
  {
    SCOPED_TRACE("range query answered with the messages only");
    Cenario s(DataSmart());
    s.Responder(Resposta("ConsultarNfseFaixa", kPortao));
    Linha(tmConsultarNFSePorFaixa).Executar(s);
    EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaNFSe()), std::vector<std::string>{"E45"});
  }
}

TEST(DataSmart, CancellationAnswers) {
  // The taxpayer is identified by a Cpf, not a Cnpj, to show below that the reader puts either
  // document in the Cnpj field.
  const std::string pedido =
      "<Pedido><InfPedidoCancelamento><IdentificacaoNfse><Numero>7</Numero><CpfCnpj><Cpf>12345678909</Cpf></CpfCnpj>"
      "<InscricaoMunicipal>12345</InscricaoMunicipal><CodigoMunicipio>9999901</CodigoMunicipio></IdentificacaoNfse>"
      "<CodigoCancelamento>1</CodigoCancelamento></InfPedidoCancelamento></Pedido>";
  auto Caminho = [](const std::string& Dentro) {
    return "<cancelarNfseResponse><CancelarNfseResposta><RetCancelamento>" + Dentro +
           "</RetCancelamento></CancelarNfseResposta></cancelarNfseResponse>";
  };
  struct Caso {
    const char* nome;
    std::string saida;
    std::vector<std::string> erros;
  };
  // The rows go one step deeper each time: root missing gives X209, path ending before
  // RetCancelamento gives X210, cancellation without Confirmacao gives X204, and the complete path
  // gives no error.
  const std::vector<Caso> casos = {
      {"no cancelarNfseResponse", "<outra/>", {"X209"}},
      {"path cut short", "<cancelarNfseResponse><CancelarNfseResposta/></cancelarNfseResponse>", {"X210"}},
      {"no Confirmacao", Caminho("<NfseCancelamento/>"), {"X204"}},
      {"confirmed", Caminho("<NfseCancelamento><Confirmacao>" + pedido +
                            "<DataHora>2026-03-12T08:15:00</DataHora></Confirmacao></NfseCancelamento>"),
       {}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(DataSmart());
    s.Responder(Resposta("CancelarNfse", k.saida));
    Linha(tmCancelarNFSe).Executar(s);
    const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
    EXPECT_EQ(CodigosErro(r), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    // The fields below exist only in a confirmed answer, so the failing rows end here.
    if (!k.erros.empty()) continue;
    const TRetCancelamento& rc = r.RetCancelamento();
    EXPECT_EQ(rc.DataHora, EncodeDateTime(2026, 3, 12, 8, 15, 0));
    EXPECT_EQ(rc.Pedido().CodigoCancelamento, "1");
    EXPECT_EQ(rc.Pedido().IdentificacaoNfse.Numero, "7");
    EXPECT_EQ(rc.Pedido().IdentificacaoNfse.Cnpj, "12345678909");
    EXPECT_EQ(rc.Pedido().IdentificacaoNfse.InscricaoMunicipal, "12345");
    EXPECT_EQ(rc.Pedido().IdentificacaoNfse.CodigoMunicipio, "9999901");
  }
}

// Looks at the XML of the invoice alone; no request is made and no answer is needed.
TEST(DataSmart, WriterSettings) {
  Cenario s(DataSmart());
  TNFSe& n = s.NovaNota("12");
  n.OutrasInformacoes = "Obs";
  // Filled in so that its absence from the XML below comes from the writer's settings and not from
  // an empty value.
  n.Servico.CodigoTributacaoMunicipio = "0601";
  const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
  // The Id joins the prefix, the RPS number 12 and the series A.
  EXPECT_NE(xml.find("<Rps Id=\"Rps_12A\">"), std::string::npos) << xml;
  // The closing bracket right after the name makes this fail if the element carries an Id or any
  // other attribute.
  EXPECT_NE(xml.find("<InfDeclaracaoPrestacaoServico>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<OutrasInformacoes>Obs</OutrasInformacoes>"), std::string::npos) << xml;
  // The bare name is searched, so an opening, closing or empty element would each be caught.
  EXPECT_EQ(xml.find("CodigoTributacaoMunicipio"), std::string::npos) << xml;
}

TEST(DataSmart, UnitaryMessageValidatesAgainstTheSchema) {
  const std::filesystem::path schema = testsupport::SharedFile("schemas/abrasf_v2.02/nfse_v2-02.xsd");
  // With an empty path the test ends here without having validated anything.
  if (schema.empty()) return;
  Cenario s(DataSmart());
  s.Responder(Resposta("GerarNfse", kPortao));
  Linha(tmGerar).Executar(s);
  // A refusal is enough as the answer, since what is validated is the message sent. Comparing with
  // an empty string makes a failure print the schema errors.
  EXPECT_EQ(ErrosSchema(s.dir, schema, s.c.WebService().Emite().ArquivoEnvio), "");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
