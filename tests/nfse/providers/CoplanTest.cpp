// The Coplan family over the recording transport: every operation in both
// environments, the answer clean-up, the writer's settings, the missing address and a
// signed lot checked by xmlsec1.
#include <gtest/gtest.h>

#include <regex>

#include "Coplan.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestXmlsec.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Starting options shared by the tests. The result is returned by value, so a test can change
// Versao, Params, ComEnderecos or CertificadoReal on its copy, and it must do so before the
// Cenario is built from it.
OpcoesCenario Coplan(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Coplan";
  o.Versao = "2.01";
  o.Producao = Producao;
  return o;
}

// The names one operation uses on the wire. Operacao serves twice, in the SOAPAction and in the
// outer body element; Requisicao and Resposta name the element inside that one, and RespostaABRASF
// is the root of the document carried in the answer.
struct LinhaCoplan {
  TMetodo Metodo;
  std::string Operacao, Requisicao, Resposta, RespostaABRASF;
};

// The names are spelled out because no single rule derives one from another: the range query is
// CONSULTARNFSEFAIXA as an operation but Consultarnfseporfaixarequest as an element, with "por"
// only in the second. The vector is a function static, so references to its rows stay valid for
// the whole run.
const std::vector<LinhaCoplan>& TabelaCoplan() {
  static const std::vector<LinhaCoplan> t = {
      {tmRecepcionar, "RECEPCIONARLOTERPS", "Recepcionarloterpsrequest", "Recepcionarloterpsresponse",
       "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "RECEPCIONARLOTERPSSINCRONO", "Recepcionarloterpssincronorequest",
       "Recepcionarloterpssincronoresponse", "EnviarLoteRpsSincronoResposta"},
      {tmGerar, "GERARNFSE", "Gerarnfserequest", "Gerarnfseresponse", "GerarNfseResposta"},
      {tmConsultarLote, "CONSULTARLOTERPS", "Consultarloterpsrequest", "Consultarloterpsresponse",
       "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "CONSULTARNFSEFAIXA", "Consultarnfseporfaixarequest", "Consultarnfseporfaixaresponse",
       "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSePorRps, "CONSULTARNFSEPORRPS", "Consultarnfseporrpsrequest", "Consultarnfseporrpsresponse",
       "ConsultarNfseRpsResposta"},
      {tmConsultarNFSeServicoPrestado, "CONSULTARNFSESERVICOPRESTADO", "Consultarnfseservicoprestadorequest",
       "Consultarnfseservicoprestadoresponse", "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "CONSULTARNFSESERVICOTOMADO", "Consultarnfseservicotomadorequest",
       "Consultarnfseservicotomadoresponse", "ConsultarNfseServicoTomadoResposta"},
      {tmCancelarNFSe, "CANCELARNFSE", "Cancelarnfserequest", "Cancelarnfseresponse", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "SUBSTITUIRNFSE", "Substituirnfserequest", "Substituirnfseresponse",
       "SubstituirNfseResposta"},
  };
  return t;
}

// Finds the row by linear search and returns a reference into the static table. A method without a
// row throws instead of returning an empty row, so an operation added to the shared list but not
// to the table fails its test at once.
const LinhaCoplan& Linha(TMetodo m) {
  for (const LinhaCoplan& l : TabelaCoplan())
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

// The service's answer: the operation's answer element around the request-named
// element, outputXML and the ABRASF answer in a CDATA section with its own declaration.
std::string RespostaCoplan(const LinhaCoplan& l, const std::string& abrasf) {
  // The ABRASF text goes into the CDATA section unescaped, so it must not contain "]]>", which
  // would end the section early. It must not bring its own XML declaration either, since one is
  // written just before it. Anything a caller puts ahead of the root element therefore lands
  // between the declaration and the root.
  return "<trib:nfse_web_service." + l.Operacao + "Response xmlns:trib=\"Tributario\"><trib:" + l.Resposta +
         "><outputXML><![CDATA[<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + abrasf +
         "]]></outputXML></trib:" + l.Resposta + "></trib:nfse_web_service." + l.Operacao + "Response>";
}

// Compared as literal text with the message sent, so attribute order and the absence of white
// space count. Both version numbers are the 2.01 set by Coplan().
const std::string kCabecalho =
    "<cabecalho versao=\"2.01\" xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><versaoDados>2.01</versaoDados>"
    "</cabecalho>";

}  // namespace

TEST(Coplan, FactoryServesEveryVersionWithTheFamilyClass) {
  // The empty version stands for a configuration that names none; it must reach the same class as
  // the numbered ones.
  for (const char* versao : {"2.01", "2.03", ""}) {
    OpcoesCenario o = Coplan();
    o.Versao = versao;
    Cenario s(o);
    // dynamic_cast gives null for an unrelated class but also accepts a derived one, so this pins
    // the family and not the exact type.
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderCoplan201*>(s.c.Provider().get()), nullptr) << versao;
  }
}

// Runs each shared ABRASF v2 operation against a fresh scenario, checks the request from the
// outside in (address, headers, envelope, body) and then checks that the canned error came back
// through the response object.
TEST(Coplan, EveryOperationInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(Coplan(producao));
      const LinhaCoplan& l = Linha(op.Metodo);
      // The answer is queued before the operation runs because the call reads it within the same
      // step. An error answer suits every operation, as only its root element has to change from
      // row to row.
      s.Responder(RespostaCoplan(l, RespostaComErro(l.RespostaABRASF, "E160", "Teste")));
      op.Executar(s);

      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.MimeType, "text/xml");
      EXPECT_EQ(req.Header("SOAPAction"), "Tributarioaction/ANFSE_WEB_SERVICE." + l.Operacao);
      // Only the trib1 namespace changes with the environment; trib stays "Tributario" in both.
      // The whole opening tag is compared, so the order of the declarations matters too.
      EXPECT_EQ(InicioEnvelope(req.Body),
                std::string("<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                            "xmlns:trib=\"Tributario\" xmlns:trib1=\"") +
                    (producao ? "Tributario_PRODUCAO_FULL" : "TributarioGx16New") + "\">");
      EXPECT_NE(req.Body.find("<soapenv:Header/>"), std::string::npos);

      const std::string corpo = CorpoSoap(req.Body);
      // The expected start stops at the name of the sent element, without its closing bracket, so
      // that attributes such as a namespace may follow. Together with the expected end it fixes
      // the wrapping and leaves the payload between them free.
      const std::string inicio = "<trib:nfse_web_service." + l.Operacao + "><trib:" + l.Requisicao +
                                 "><trib1:nfseCabecMsg><![CDATA[" + kCabecalho +
                                 "]]></trib1:nfseCabecMsg><trib1:nfseDadosMsg><![CDATA[<" + op.Envio;
      EXPECT_EQ(corpo.substr(0, inicio.size()), inicio);
      const std::string fim =
          "]]></trib1:nfseDadosMsg></trib:" + l.Requisicao + "></trib:nfse_web_service." + l.Operacao + ">";
      // The sizes are unsigned: with a body shorter than the expected end, the subtraction below
      // would wrap round and substr would throw out_of_range instead of reporting a plain failure.
      ASSERT_GE(corpo.size(), fim.size());
      EXPECT_EQ(corpo.substr(corpo.size() - fim.size()), fim);

      // The canned answer reached the base reading through the clean-up and the walk.
      const TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_FALSE(r.Sucesso);
      const std::vector<std::string> erros = CodigosErro(r);
      // front() on an empty vector is undefined behaviour, so the test has to stop here when no
      // error was read.
      ASSERT_FALSE(erros.empty());
      EXPECT_EQ(erros.front(), "E160");
    }
  }
}

TEST(Coplan, SynchronousLotReadsTheIssuedInvoice) {
  Cenario s(Coplan());
  // The number matches the RPS number 10 inside the canned answer, which ties the issued invoice
  // 321 to this note.
  s.NovaNota("10");
  const LinhaCoplan& l = Linha(tmRecepcionarSincrono);
  s.Responder(RespostaCoplan(
      l, "<EnviarLoteRpsSincronoResposta xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><NumeroLote>1</NumeroLote>"
         "<DataRecebimento>2024-03-15T10:31:00</DataRecebimento><Protocolo>P77</Protocolo><ListaNfse><CompNfse>"
         "<Nfse versao=\"2.01\"><InfNfse Id=\"n1\"><Numero>321</Numero><CodigoVerificacao>ABC9</CodigoVerificacao>"
         "<DataEmissao>2024-03-15T10:31:00</DataEmissao><DeclaracaoPrestacaoServico>"
         "<InfDeclaracaoPrestacaoServico><Rps><IdentificacaoRps><Numero>10</Numero><Serie>A</Serie><Tipo>1</Tipo>"
         "</IdentificacaoRps></Rps></InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico></InfNfse></Nfse>"
         "</CompNfse></ListaNfse></EnviarLoteRpsSincronoResposta>"));
  s.c.Emitir("1", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  // The first error is streamed only if there is one, since Sucesso may be false with an empty
  // error list.
  EXPECT_TRUE(r.Sucesso) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
  EXPECT_EQ(r.Protocolo, "P77");
  // Still one note: the answer filled in the note already loaded and did not add a second. The
  // check also protects the Items(0) reads below.
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().CodigoVerificacao, "ABC9");
  // RPS and lot are signed.
  EXPECT_EQ(s.Assinados.size(), 2u);
}

// Generates the XML of a single note for each case without sending anything, and looks for
// fragments that must or must not appear. Each case gets its own scenario, so Params from one
// cannot leak into the next.
TEST(Coplan, WriterSettings) {
  struct Caso {
    const char* nome;
    TnfseSituacaoTributaria retido;
    std::string params;
    std::vector<std::string> contem, naoContem;
  };
  // The first case is the default: zero amounts are still written as 0.00 and the rate as a
  // percentage. Dividir100 turns that 5.00 into 0.05 (5 / 100). In the last case the item-format
  // parameter changes nothing: the item stays 0101 and the rate 5.00.
  const std::vector<Caso> casos = {
      {"not retained", stNormal, "",
       {"<Aliquota>5.00</Aliquota>", "<ItemListaServico>0101</ItemListaServico>", "<ValorIss>0.00</ValorIss>",
        "<ValorPis>0.00</ValorPis>", "<ValorCofins>0.00</ValorCofins>", "<ValorInss>0.00</ValorInss>",
        "<ValorIr>0.00</ValorIr>", "<ValorCsll>0.00</ValorCsll>",
        "<DescontoIncondicionado>0.00</DescontoIncondicionado>", "<DescontoCondicionado>0.00</DescontoCondicionado>"},
       {"<ResponsavelRetencao>"}},
      {"retained", stRetencao, "", {"<ResponsavelRetencao>"}, {}},
      {"Dividir100", stNormal, "Dividir100:", {"<Aliquota>0.05</Aliquota>"}, {}},
      {"item Params lose", stNormal, "FormatarItemServicoNaoSeAplica:",
       {"<ItemListaServico>0101</ItemListaServico>", "<Aliquota>5.00</Aliquota>"}, {}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = Coplan();
    o.Params = k.params;
    Cenario s(o);
    TNFSe& n = s.NovaNota();
    n.Servico.Valores.IssRetido = k.retido;
    // Set in every case, retained or not, so that the missing ResponsavelRetencao element in the
    // first case is due to IssRetido and not to an unset value.
    n.Servico.ResponsavelRetencao = rtTomador;
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    for (const std::string& t : k.contem) EXPECT_NE(xml.find(t), std::string::npos) << t << "\n" << xml;
    for (const std::string& t : k.naoContem) EXPECT_EQ(xml.find(t), std::string::npos) << t << "\n" << xml;
  }
}

// Without configured addresses the operation must end in one X999 error whose text depends on the
// environment and on the key of the synchronous lot. No answer is queued, as no request may leave.
TEST(Coplan, MissingAddressStopsNamingItsKeys) {
  for (bool producao : {true, false}) {
    OpcoesCenario o = Coplan(producao);
    o.ComEnderecos = false;
    Cenario s(o);
    s.NovaNota();
    s.c.Emitir("1", meLoteSincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    // Comparing the whole vector demands exactly one error, which also makes Items(0) below valid.
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
    EXPECT_EQ(r.Erros().Items(0).Descricao,
              FaltaEndereco("Coplan", producao, ChaveEndereco(tmRecepcionarSincrono)).Descricao);
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

TEST(Coplan, OperationsOutsideTheTableAreNotImplemented) {
  Cenario s(Coplan());
  s.c.ConsultarNFSePorNumero("7");
  // The number query goes out as a range query, which Coplan offers.
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "Tributarioaction/ANFSE_WEB_SERVICE.CONSULTARNFSEFAIXA");
  // CriarServiceClient is reached through the TVexaNFSeXProvider type, hence the cast. Calling the
  // client directly lets its exception arrive here as thrown.
  auto p = std::dynamic_pointer_cast<TVexaNFSeXProvider>(s.c.Provider());
  ASSERT_NE(p, nullptr);
  std::unique_ptr<TVexaNFSeXWebservice> w = p->CriarServiceClient(tmConsultarSituacao);
  try {
    w->ConsultarSituacao("", "<x/>");
    // FAIL records the failure and returns from the test; it does not throw, so the handler below
    // cannot swallow it. An exception of another type passes the handler and is reported by the
    // test framework.
    FAIL() << "no exception";
  } catch (const EVexaDFeException& e) {
    EXPECT_STREQ(e.what(), "Serviço Consultar Situação não implementado para este provedor.");
  }
}

// Has an independent tool verify what was signed: the lot is sent with a real certificate, its
// message is cut out of the recorded request, written to a file and given to xmlsec1 once per
// signature.
TEST(Coplan, SignedRpsAndLotPassXmlsec1) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Coplan();
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("10");
  // Only the request is examined, so an error answer is enough to complete the call.
  s.Responder(RespostaCoplan(Linha(tmRecepcionarSincrono),
                             RespostaComErro("EnviarLoteRpsSincronoResposta", "E160", "Teste")));
  s.c.Emitir("1", meLoteSincrono, false);
  const std::string lote = s.Ultima().Body;
  const std::string ini = "<trib1:nfseDadosMsg><![CDATA[", fim = "]]></trib1:nfseDadosMsg>";
  const size_t a = lote.find(ini), b = lote.find(fim);
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  // Cuts the text strictly between the two markers. The opening marker is 29 characters long, so
  // with a = 100 and b = 500 this takes 371 characters from position 129 up to 499. CDATA content
  // is literal, so no unescaping alters the signed text.
  const std::string msg = lote.substr(a + ini.size(), b - a - ini.size());
  // One signature in the RPS, one on the lot.
  ASSERT_NE(msg.find("<Signature"), std::string::npos);
  ASSERT_NE(msg.find("<Signature"), msg.rfind("<Signature"));
  const std::string arquivo = (s.dir / "lote.xml").string();
  testsupport::WriteFile(arquivo, msg);
  const std::string ns = "http://www.abrasf.org.br/nfse.xsd";
  // The lot's signature (last in the document) and the RPS's (first).
  for (const char* xpath : {"(//*[local-name()='Signature'])[1]", "(//*[local-name()='Signature'])[last()]"}) {
    std::string out;
    // No DTD says which attributes are IDs, so both signed elements are declared with --id-attr;
    // otherwise the "#id" references could not be resolved. --insecure leaves out the certificate
    // check, so a pass speaks for digests and signature values, not for trust in the issuer. The
    // redirection brings the tool's error output into the failure message.
    const int rc = testsupport::RunCommand("xmlsec1 --verify --insecure --id-attr:Id '" + ns +
                                               ":InfDeclaracaoPrestacaoServico' --id-attr:Id '" + ns +
                                               ":LoteRps' --node-xpath \"" + xpath + "\" '" + arquivo + "' 2>&1",
                                           &out);
    EXPECT_EQ(rc, 0) << xpath << "\n" << out << "\n" << msg;
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {

TEST(Coplan, ValuesGivenByTheCallerAreEscapedInTheMessage) {
  {
    Cenario s(Coplan());
    // Changed on the provider's own configuration after the scenario is built, and before the
    // cancellation that reads it.
    s.c.Provider()->ConfigGeral().CancPreencherMotivo = true;
    s.Responder(RespostaCoplan(Linha(tmCancelarNFSe), RespostaComErro("CancelarNfseResposta", "E160", "T")));
    TInfCancelamento inf;
    inf.NumeroNFSe = "7";
    inf.CodCancelamento = "1";
    inf.MotCancelamento = "Erro <valor> & desconto";
    s.c.CancelarNFSe(inf);
    // The escapes must appear exactly once in the raw body: the message travels in CDATA, which
    // adds no escaping of its own, so the text seen here is what a reader of the inner document
    // will decode.
    EXPECT_NE(s.Ultima().Body.find("<MotivoCancelamento>Erro &lt;valor&gt; &amp; desconto</MotivoCancelamento>"),
              std::string::npos)
        << s.Ultima().Body;
  }
  Cenario s(Coplan());
  s.Responder(RespostaCoplan(Linha(tmConsultarLote), RespostaComErro("ConsultarLoteRpsResposta", "E160", "T")));
  // The same rule for a query value: P<1>&2 must go out as P&lt;1&gt;&amp;2, or the protocol would
  // break the message's markup.
  s.c.ConsultarLoteRps("P<1>&2");
  EXPECT_NE(s.Ultima().Body.find("<Protocolo>P&lt;1&gt;&amp;2</Protocolo>"), std::string::npos) << s.Ultima().Body;
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {

// The answer document comes in a CDATA section: read once, the NFS-e saved as received.
TEST(Coplan, AnswerIsReadAndTheNFSeSavedAsReceived) {
  // The signer is applied to the ABRASF text first, and the service's wrapper and CDATA section
  // are put round the signed result, so the signature belongs to the carried document alone.
  ConferirRespostaIntacta(Coplan(), {[](const std::string& abrasf, const auto& assinar) {
                            return EnvelopeResposta(RespostaCoplan(Linha(tmRecepcionarSincrono), assinar(abrasf)));
                          }});
}

// A page of NFS-e in the CDATA section (with its declaration and a Windows line end after
// it) is read in the answer as received: each NFS-e keeps its part of it.
TEST(Coplan, PageOfNFSeReadWhereItStandsInTheAnswer) {
  ConferirPaginaPortada(Coplan(), "ConsultarNfseFaixaResposta", [](const std::string& documento) {
    return RespostaCoplan(Linha(tmConsultarNFSePorFaixa), documento);
  }, true);
}

// An entity in the carried document: a reference XML does not know is mended and read; a
// document that declares entities of its own is refused and the answer says so, never
// "no NFS-e found".
TEST(Coplan, EntitiesInTheCarriedDocumentAreReadOrRefusedByName) {
  const std::string ns = "http://www.abrasf.org.br/nfse.xsd";
  // Builds a one-invoice page. Prologo falls after the XML declaration and before the root
  // element, where a DOCTYPE is allowed; Discriminacao is the text each case varies.
  auto Pagina = [&](const std::string& Prologo, const std::string& Discriminacao) {
    return RespostaCoplan(Linha(tmConsultarNFSePorFaixa),
                          Prologo + "<ConsultarNfseFaixaResposta xmlns=\"" + ns + "\"><ListaNfse>" +
                              testsupport::CompNfseTeste("501", "1", 2, "", false, Discriminacao) +
                              "</ListaNfse></ConsultarNfseFaixaResposta>");
  };
  {
    Cenario s(Coplan());
    // XML predefines only amp, lt, gt, apos and quot, so this HTML entity is unknown to a plain
    // XML parser.
    s.Responder(Pagina("", "Corte &ccedil; escova"));
    s.c.ConsultarNFSePorFaixa("501", "501");
    EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaNFSe()), std::vector<std::string>{});
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    // The two bytes are the UTF-8 form of the letter U+00E7. The space after them also ends the
    // hex escape, which would otherwise take in a following hex digit.
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Servico.Discriminacao, "Corte \xC3\xA7 escova");
  }
  {
    Cenario s(Coplan());
    s.Responder(Pagina("<!DOCTYPE ConsultarNfseFaixaResposta [<!ENTITY e \"escova\">]>", "Corte &e;"));
    s.c.ConsultarNFSePorFaixa("501", "501");
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(s.c.NotasFiscais().Count(), 0);
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
    // rfind with position 0 can match only at the very start, so a result of 0 means the
    // description begins with this prefix.
    EXPECT_EQ(r.Erros().Items(0).Descricao.rfind("Resposta ilegível da prefeitura: ", 0), 0u) << r.Erros().Items(0).Descricao;
    EXPECT_NE(r.Erros().Items(0).Descricao.find("declaração de entidades"), std::string::npos)
        << r.Erros().Items(0).Descricao;
  }
  {
    // A carried document that breaks: its line and column are the document's, not the
    // answer's, and the message says so.
    Cenario s(Coplan());
    // The unclosed "<b" makes the parser read the next word as an attribute without a value, which
    // is not well formed.
    s.Responder(Pagina("", "Corte <b escova"));
    s.c.ConsultarNFSePorFaixa("501", "501");
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
    // The digits are left open so that the test does not depend on the exact position. The anchors
    // make the closing remark the very end of the text, and since the dot does not match a line
    // break, the description has to be a single line.
    EXPECT_TRUE(std::regex_search(r.Erros().Items(0).Descricao,
                                  std::regex("^Resposta ilegível da prefeitura: .*: XML mal formado na linha [0-9]+, "
                                             "coluna [0-9]+: .* \\(a linha e a coluna são as do documento que a "
                                             "resposta traz, não as da resposta como veio\\)$")))
        << r.Erros().Items(0).Descricao;
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
