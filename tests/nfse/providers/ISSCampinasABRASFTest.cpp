// The ISSCampinas family's ABRASF 2.03 layout over the recording transport: the ten
// operations in both environments, messages without any namespace declaration and
// signed throughout, a golden lot of two RPS, the writer's settings, and the
// signatures of a lot checked by xmlsec1.
#include <gtest/gtest.h>

#include <filesystem>

#include "FamiliasTesteSupport.hpp"
#include "TestXmlsec.hpp"
#include "ISSCampinas.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Drives the ISSCampinas 2.03 provider through Cenario, which records the request and plays back a
// prepared answer. The options built first choose the provider and the environment, Linha supplies
// the element names and signatures expected for an operation, and RespostaISSCampinas builds an
// answer carrying one error. A test has to queue that answer before it runs the operation;
// afterwards it compares the recorded request, the list of signed elements and the component's
// response object. Each scenario is local to its test, so requests and signatures do not carry
// over from one test to another.
OpcoesCenario ISSCampinas(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "ISSCampinas";
  o.Versao = "2.03";
  o.Producao = Producao;
  return o;
}

// The body element of each operation, its answer element, and the messages the
// marking signer saw (document element | signed element) for one RPS.
struct LinhaISSCampinas {
  // The key Linha searches by, so a method should have a single row: the first match wins.
  TMetodo Metodo;
  // Both names are spelled out because one cannot be derived from the other: ConsultarNfsePorRps
  // is answered by ConsultarNfseRpsResposta.
  std::string Operacao, Resposta;
  // Order and repeats count, since the tests compare the whole list. An entry that ends at the bar
  // names no signed element, as for the queries.
  std::vector<std::string> Assinados;
};

// Looks the operation up by linear search and throws for one without a row, so a new operation
// fails its test until its names and signatures are added here.
const LinhaISSCampinas& Linha(TMetodo m) {
  const std::string rps = "Rps|InfDeclaracaoPrestacaoServico";
  // Static because the function returns a reference into the table; a local one would be gone by
  // the time the caller read it.
  static const std::vector<LinhaISSCampinas> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta", {rps, "EnviarLoteRpsEnvio|LoteRps"}},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta",
       {rps, "EnviarLoteRpsSincronoEnvio|LoteRps"}},
      {tmGerar, "GerarNfse", "GerarNfseResposta", {rps}},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta", {"ConsultarLoteRpsEnvio|"}},
      {tmConsultarNFSePorFaixa, "ConsultarNfseFaixa", "ConsultarNfseFaixaResposta", {"ConsultarNfseFaixaEnvio|"}},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta", {"ConsultarNfseRpsEnvio|"}},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta",
       {"ConsultarNfseServicoPrestadoEnvio|"}},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta",
       {"ConsultarNfseServicoTomadoEnvio|"}},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta", {"Pedido|InfPedidoCancelamento"}},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta",
       {"Pedido|InfPedidoCancelamento", rps, "SubstituirNfseEnvio|SubstituicaoNfse"}},
  };
  for (const LinhaISSCampinas& l : t)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

// The service's answer: the ABRASF answer element, prefixed, inside the operation's
// response element, in a document with its own declaration.
std::string RespostaISSCampinas(const LinhaISSCampinas& l, const std::string& Codigo, const std::string& Mensagem) {
  // Codigo and Mensagem are joined in without escaping, so callers must pass text that is already
  // valid XML. The ns2 prefix is declared once, on the outer element, and the inner elements
  // inherit it. For tmGerar the nesting is GerarNfseResponse, GerarNfseResposta, then the message
  // list.
  return "<ns2:" + l.Operacao + "Response xmlns:ns2=\"http://nfse.abrasf.org.br\"><ns2:" + l.Resposta +
         "><ns2:ListaMensagemRetorno><ns2:MensagemRetorno><ns2:Codigo>" + Codigo + "</ns2:Codigo><ns2:Mensagem>" +
         Mensagem + "</ns2:Mensagem></ns2:MensagemRetorno></ns2:ListaMensagemRetorno></ns2:" + l.Resposta +
         "></ns2:" + l.Operacao + "Response>";
}

// The pointer is dereferenced before the cast, so the scenario must have a provider. A provider of
// another type throws std::bad_cast.
TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

}  // namespace

TEST(ISSCampinasABRASF, FactoryAndConfiguration) {
  Cenario s(ISSCampinas());
  // Stays an ASSERT, because Provedor dereferences the provider right after it.
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderISSCampinas203*>(s.c.Provider().get()), nullptr);
  TVexaNFSeXProvider& p = Provedor(s);
  EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.03");
  EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "2.03");
  // The setting is four literal characters, backslash, s, backslash, n, and not a blank and a line
  // feed.
  EXPECT_EQ(p.ConfigGeral().QuebradeLinha, "\\s\\n");
  EXPECT_EQ(p.ConfigMsgDados().XmlRps().xmlns, "");
  EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, "");
  EXPECT_EQ(p.ConfigMsgDados().CancelarNFSe().xmlns, "");
  const TConfigAssinar& a = p.ConfigAssinar();
  for (bool v : {a.Rps, a.LoteRps, a.RpsGerarNFSe, a.ConsultarLote, a.ConsultarNFSeRps, a.ConsultarNFSePorFaixa,
                 a.ConsultarNFSeServicoPrestado, a.ConsultarNFSeServicoTomado, a.CancelarNFSe, a.RpsSubstituirNFSe,
                 a.SubstituirNFSe})
    EXPECT_TRUE(v);

  // Only version 2.03 is served by these classes.
  OpcoesCenario o = ISSCampinas();
  // An unsupported version must give no provider at all, not fall back to the 2.03 one.
  o.Versao = "2.04";
  Cenario outra(o);
  EXPECT_EQ(outra.c.Provider(), nullptr);
}

TEST(ISSCampinasABRASF, EveryOperationInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      // A new scenario for each pass, so that the single request and the signed elements counted
      // below belong to this operation alone.
      Cenario s(ISSCampinas(producao));
      const LinhaISSCampinas& l = Linha(op.Metodo);
      s.Responder(RespostaISSCampinas(l, "E160", "Número inválido"));
      op.Executar(s);

      const TNFSeWebserviceResponse& r = op.Resposta(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), "");
      EXPECT_EQ(InicioEnvelope(req.Body), "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                          "xmlns:nfse=\"http://nfse.abrasf.org.br\">");
      EXPECT_NE(req.Body.find("<soapenv:Header/>"), std::string::npos);
      // The message unchanged inside the operation's element, and no namespace in it.
      EXPECT_EQ(CorpoSoap(req.Body), "<nfse:" + l.Operacao + ">" + r.ArquivoEnvio + "</nfse:" + l.Operacao + ">");
      // rfind from position 0 is a starts-with test. The closing bracket straight after the name
      // also rules out attributes on the root.
      EXPECT_EQ(r.ArquivoEnvio.rfind("<" + std::string(op.Envio) + ">", 0), 0u) << r.ArquivoEnvio;
      EXPECT_EQ(r.ArquivoEnvio.find("xmlns"), std::string::npos) << r.ArquivoEnvio;
      EXPECT_EQ(s.Assinados, l.Assinados);

      ASSERT_GE(r.Erros().Count(), 1);
      EXPECT_EQ(r.Erros().Items(0).Codigo, "E160");
      EXPECT_EQ(r.Erros().Items(0).Descricao, "Número inválido");
    }
  }
}

// A lot of two RPS, as the service receives it: no namespace declaration on the
// message, on the lot or on an RPS, and a signature in each RPS and on the lot.
TEST(ISSCampinasABRASF, GoldenLotOfTwoRps) {
  Cenario s(ISSCampinas());
  s.NovaNota("1");
  TNFSe& segunda = s.NovaNota("2");
  // Differs from the first RPS in text and rate, so the golden lot also shows a line break and
  // values that cannot be swapped unnoticed.
  segunda.Servico.Discriminacao = "Corte|Escova";
  segunda.Servico.Valores.Aliquota = 2.5;
  s.Responder(RespostaISSCampinas(Linha(tmRecepcionar), "E160", "Teste"));
  s.c.Emitir("7", meLoteAssincrono, false);

  const std::string corpo = CorpoSoap(s.Ultima().Body);
  const auto golden = testsupport::SourceDir() / "tests/nfse/providers/golden/isscampinas_203_lote.xml";
  // Trims just the golden file, whose final newline is not part of the message; stray blanks in
  // the sent body still fail.
  EXPECT_EQ(corpo, Trim(testsupport::ReadFile(golden)));
  // Each RPS is signed before the lot, so the lot's signature covers RPS that already carry
  // theirs.
  EXPECT_EQ(s.Assinados, (std::vector<std::string>{"Rps|InfDeclaracaoPrestacaoServico",
                                                   "Rps|InfDeclaracaoPrestacaoServico", "EnviarLoteRpsEnvio|LoteRps"}));
}

// An answer in Windows-1252, with its own declaration, keeps its accents.
TEST(ISSCampinasABRASF, AnswerInWindows1252) {
  Cenario s(ISSCampinas());
  // Queued directly on the transport with its own envelope, to control the declaration and the raw
  // bytes. A hex escape in C++ runs on through every hex digit: here the m and the l end \xfa and
  // \xe1, but a letter from a to f would be swallowed.
  s.http->Responder(200, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><soap:Envelope xmlns:soap=\"" +
                             std::string(CSoap11EnvelopeNS) + "\"><soap:Body>" +
                             RespostaISSCampinas(Linha(tmConsultarLote), "E10", "N\xfamero inv\xe1lido") +
                             "</soap:Body></soap:Envelope>");
  s.c.ConsultarLoteRps("PROT1");
  const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
  ASSERT_GE(r.Erros().Count(), 1);
  EXPECT_EQ(r.Erros().Items(0).Codigo, "E10");
  EXPECT_EQ(r.Erros().Items(0).Descricao, "Número inválido");
}

TEST(ISSCampinasABRASF, WriterRatesAndLineBreaks) {
  Cenario s(ISSCampinas());
  TNFSe& n = s.NovaNota("10");
  // The component's line-break text becomes the family's.
  n.Servico.Discriminacao = "Linha 1|Linha 2";
  n.Servico.Valores.Aliquota = 0.05;  // a fraction is read as a percentage
  // Writes the XML without sending, so no answer is queued.
  const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
  EXPECT_EQ(xml.find("xmlns"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Aliquota>5.00</Aliquota>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Discriminacao>Linha 1\\s\\nLinha 2</Discriminacao>"), std::string::npos) << xml;
}

TEST(ISSCampinasABRASF, SignedLotVerifies) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = ISSCampinas();
  // Real signatures are needed here, as xmlsec1 recomputes them.
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("1");
  s.NovaNota("2");
  s.Responder(RespostaISSCampinas(Linha(tmRecepcionar), "E160", "Teste"));
  s.c.Emitir("7", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  ASSERT_GE(r.Erros().Count(), 1);
  // The canned code proves that the lot was sent and answered; a failure before sending would show
  // another error.
  ASSERT_EQ(r.Erros().Items(0).Codigo, "E160") << r.Erros().Items(0).Descricao;
  const std::string& lote = r.ArquivoEnvio;
  // Looks for the ABRASF namespace alone, because a real Signature element declares a namespace of
  // its own.
  EXPECT_EQ(lote.find(" xmlns=\"http://www.abrasf"), std::string::npos) << lote;

  const std::string arquivo = (s.dir / "lote.xml").string();
  testsupport::WriteFile(arquivo, lote);
  // Without a DTD xmlsec1 does not know that Id is an identifier, and a signature's reference to
  // the element could not be resolved.
  const std::string ids = " --id-attr:Id InfDeclaracaoPrestacaoServico --id-attr:Id LoteRps";
  std::string out;
  // XPath counts from 1. Each signature is picked by position, in document order, because one run
  // of xmlsec1 checks one signature; --insecure leaves out the certificate chain.
  for (const char* xpath : {"(//*[local-name()='Signature'])[1]", "(//*[local-name()='Signature'])[2]",
                            "(//*[local-name()='Signature'])[3]"}) {
    EXPECT_EQ(testsupport::RunCommand("xmlsec1 --verify --insecure" + ids + " --node-xpath \"" + xpath + "\" '" +
                                          arquivo + "' 2>&1",
                                      &out),
              0)
        << xpath << "\n" << out << "\n" << lote;
  }
  EXPECT_EQ(lote.find("<Signature ", lote.rfind("<Signature ") + 1), std::string::npos);
  for (int i = 0; i < s.c.NotasFiscais().Count(); ++i) {
    const std::string arqRps = (s.dir / ("rps" + std::to_string(i) + ".xml")).string();
    // Each RPS is also checked alone, so its signature must hold outside the lot.
    testsupport::WriteFile(arqRps, s.c.NotasFiscais().Items(i)->XmlRps);
    EXPECT_EQ(testsupport::RunCommand("xmlsec1 --verify --insecure" + ids + " '" + arqRps + "' 2>&1", &out), 0)
        << out;
  }

  // A query and the cancellation, signed the same way.
  for (TMetodo m : {tmConsultarLote, tmCancelarNFSe}) {
    // Points into the list from OperacoesABRASFv2(), which must outlive the search loop. The inner
    // o hides the scenario options of the same name.
    const OperacaoComponente* op = nullptr;
    for (const OperacaoComponente& o : OperacoesABRASFv2())
      if (o.Metodo == m) op = &o;
    ASSERT_NE(op, nullptr);
    SCOPED_TRACE(op->Nome);
    s.Responder(RespostaISSCampinas(Linha(m), "E160", "Teste"));
    op->Executar(s);
    const std::string& msg = op->Resposta(s).ArquivoEnvio;
    ASSERT_NE(msg.find("<Signature "), std::string::npos) << msg;
    // The same file is overwritten in each pass, after the earlier message has been checked.
    const std::string arqMsg = (s.dir / "msg.xml").string();
    testsupport::WriteFile(arqMsg, msg);
    EXPECT_EQ(testsupport::RunCommand("xmlsec1 --verify --insecure --id-attr:Id InfPedidoCancelamento '" + arqMsg +
                                          "' 2>&1",
                                      &out),
              0)
        << out << "\n" << msg;
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
