// What each family on the standard ABRASF version 2 wrapper does of its own: ADPM's
// authorisation key and rate, Futurize's send mode and signing, GestaoISS's item code,
// rate and signed lot, GovDigital's rate and versions, SH3's response tag, line breaks
// and signing, Virtual's Id and missing addresses.
#include <gtest/gtest.h>

#include "ADPM.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "Futurize.Provider.hpp"
#include "GestaoISS.Provider.hpp"
#include "GovDigital.Provider.hpp"
#include "SH3.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "Virtual.Provider.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The canned answers below are written in this namespace, and the xmlsec1 options of the GestaoISS
// test use it to name the elements whose Id is an identifier. It must stay above
// kRespostaSincrona, which is built from it: constants of one unit are initialised in the order
// they are written.
const std::string kNsABRASF = "http://www.abrasf.org.br/nfse.xsd";

// Sets only what these tests vary. A test that needs more (an empty key, a real certificate, no
// addresses) changes the returned object before it builds the Cenario from it.
OpcoesCenario Opcoes(const char* Provedor, const char* Versao, const std::string& Params = "") {
  OpcoesCenario o;
  o.Provedor = Provedor;
  o.Versao = Versao;
  o.Params = Params;
  return o;
}

// The standard answer: the operation's answer element holding outputXML, which holds
// the ABRASF answer escaped (or, with CDATA, in a CDATA section).
std::string Resposta(const std::string& Operacao, const std::string& abrasf, const std::string& Saida = "outputXML",
                     bool CDATA = false) {
  // Saida names both the opening and the closing tag, so a test can move the answer to another
  // element. With CDATA the text goes in raw, so it must not itself contain the mark that closes a
  // CDATA section; without it the text is escaped once.
  return "<nfse:" + Operacao + "Response xmlns:nfse=\"http://nfse.abrasf.org.br\"><" + Saida + ">" +
         (CDATA ? "<![CDATA[" + abrasf + "]]>" : EscaparTextoXml(abrasf)) + "</" + Saida + "></nfse:" + Operacao +
         "Response>";
}

// A synchronous answer with one invoice, 321, tied to RPS 10 of series A and type 1. The tests
// take NumeroNota "321" as proof that the answer was unwrapped and read down to the invoice.
const std::string kRespostaSincrona =
    "<EnviarLoteRpsSincronoResposta xmlns=\"" + kNsABRASF + "\"><NumeroLote>1</NumeroLote><DataRecebimento>"
    "2024-03-15T10:31:00</DataRecebimento><Protocolo>P77</Protocolo><ListaNfse><CompNfse><Nfse versao=\"2.00\">"
    "<InfNfse Id=\"n1\"><Numero>321</Numero><CodigoVerificacao>ABC9</CodigoVerificacao><DataEmissao>"
    "2024-03-15T10:31:00</DataEmissao><DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico><Rps>"
    "<IdentificacaoRps><Numero>10</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps></Rps>"
    "</InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico></InfNfse></Nfse></CompNfse></ListaNfse>"
    "</EnviarLoteRpsSincronoResposta>";

// Generates the XML of the first note at the moment of the call, so the note must already exist
// and carry its changes.
std::string TextoRps(Cenario& s, const std::vector<std::string>& Caminho) {
  return TextoEm(s.c.NotasFiscais().Items(0)->GerarXML(), Caminho);
}

const std::vector<std::string> kAliquota = {"InfDeclaracaoPrestacaoServico", "Servico", "Valores", "Aliquota"};

}  // namespace

// ---- ADPM

TEST(ADPM, FactoryServesEveryVersion) {
  // A version other than 2.03, even an empty one, still gives the 2.03 class. The cast also yields
  // null when there is no provider at all, so one check covers both failures.
  for (const char* versao : {"2.03", "2.02", ""}) {
    Cenario s(Opcoes("ADPM", versao));
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderADPM203*>(s.c.Provider().get()), nullptr) << versao;
  }
}

TEST(ADPM, WithoutAuthorisationKeyNothingIsSent) {
  OpcoesCenario o = Opcoes("ADPM", "2.03");
  // The key is emptied before the scenario is built, since the scenario takes its settings from
  // these options.
  o.WSChaveAutoriz = "";
  Cenario s(o);
  s.NovaNota();
  s.c.Emitir("1", meLoteAssincrono, false);
  // The whole list is compared, so a second error beside X125 fails the test too.
  EXPECT_EQ(Itens(s.c.WebService().Emite().Erros()),
            (std::vector<Item>{{"X125", "Emitente.WSChaveAutoriz não informada.", ""}}));
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

TEST(ADPM, RateHasTwoDecimalsWhateverTheParams) {
  // Only Dividir100 changes the value: 5.00 becomes 5 / 100 = 0.05. Aliquota4Casas does not lead
  // to 5.0000.
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"", "5.00"}, {"Aliquota2Casas:", "5.00"}, {"Aliquota4Casas:", "5.00"}, {"Dividir100:", "0.05"}};
  for (const auto& [params, esperado] : casos) {
    SCOPED_TRACE(params);
    Cenario s(Opcoes("ADPM", "2.03", params));
    s.NovaNota();
    EXPECT_EQ(TextoRps(s, kAliquota), esperado);
  }
}

// The message goes escaped whole: an ampersand of a value is "&amp;" in the message and
// comes back so from one parse of the body; the answer, escaped in outputXML with its
// own declaration, is read.
TEST(ADPM, MessageEscapedWholeAndEscapedAnswerWithDeclarationRead) {
  Cenario s(Opcoes("ADPM", "2.03"));
  s.NovaNota().Servico.Discriminacao = "Corte & escova";
  // The answer's own XML declaration sits inside outputXML as escaped text; as plain markup it
  // could not stand in the middle of a document.
  s.Responder(Resposta("RecepcionarLoteRpsSincrono",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + kRespostaSincrona));
  s.c.Emitir("1", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_EQ(r.NumeroNota, "321");
  // Reading the body undoes one level of escaping. The value "Corte & escova" is "Corte &amp;
  // escova" in the message and "Corte &amp;amp; escova" on the wire, so the text read here must
  // equal ArquivoEnvio exactly.
  const std::string msg = TextoEm(s.Ultima().Body, {"Body", "RecepcionarLoteRpsSincronoRequest", "nfseDadosMsg"});
  EXPECT_EQ(msg, r.ArquivoEnvio);
  EXPECT_NE(msg.find("Corte &amp; escova"), std::string::npos) << msg;
  // RPS signed, the lot not.
  EXPECT_EQ(s.Assinados, std::vector<std::string>{"Rps|InfDeclaracaoPrestacaoServico"});
}

// ---- Futurize

TEST(Futurize, AutomaticModeSendsEachRpsOnItsOwnSignedWithoutClientCertificate) {
  Cenario s(Opcoes("Futurize", "2.02"));
  s.NovaNota();
  s.Responder(Resposta("GerarNfse", RespostaComErro("GerarNfseResposta", "E160", "Teste")));
  s.c.Emitir("1", meAutomatico, false);
  // Stops the test here when nothing was sent, since the checks below read the last request.
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  EXPECT_NE(CorpoSoap(s.Ultima().Body).find("<nfse:GerarNfseRequest>"), std::string::npos);
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "http://nfse.abrasf.org.br/GerarNfse");
  EXPECT_EQ(s.Assinados, std::vector<std::string>{"Rps|InfDeclaracaoPrestacaoServico"});
  // Signing and the connection are separate matters: the RPS is recorded as signed above while the
  // connection presents no certificate.
  EXPECT_FALSE(s.c.SSL().UseCertificateHTTP);
}

// The synchronous lot is the asynchronous lot's message, its answer read under
// EnviarLoteRpsResposta.
TEST(Futurize, SynchronousLotUsesTheLotMessage) {
  Cenario s(Opcoes("Futurize", "2.02"));
  s.NovaNota();
  std::string resposta = kRespostaSincrona;
  // All occurrences are replaced because the name stands in both the opening and the closing tag;
  // changing only the first would leave XML that is not well formed.
  resposta = FastStringReplace(resposta, "EnviarLoteRpsSincronoResposta", "EnviarLoteRpsResposta", rfReplaceAll);
  // The service operation keeps its synchronous name; only the message and the ABRASF answer
  // element are those of the asynchronous lot.
  s.Responder(Resposta("RecepcionarLoteRpsSincrono", resposta));
  s.c.Emitir("1", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  // The 20 characters are the bracket, the 18 letters of the name and the space after it, so a
  // longer element name cannot pass.
  EXPECT_EQ(r.ArquivoEnvio.substr(0, 20), "<EnviarLoteRpsEnvio ");
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_EQ(r.NumeroNota, "321");
}

// ---- GestaoISS

TEST(GestaoISS, ItemCodeAsDigitsAndRateOfSimplesNacional) {
  // The two formatting params pull in opposite directions, and the code must come out as "0101"
  // with either of them and with none.
  for (const char* params : {"", "FormatarItemServico:", "NaoFormatarItemServico:"}) {
    SCOPED_TRACE(params);
    Cenario s(Opcoes("GestaoISS", "2.02", params));
    s.NovaNota();
    EXPECT_EQ(TextoRps(s, {"InfDeclaracaoPrestacaoServico", "Servico", "ItemListaServico"}), "0101");
  }
  struct Caso {
    TnfseSimNao optante;
    std::string aliquota;
  };
  // With a rate of zero the element is still written, as 0.0000, for a taxpayer under Simples
  // Nacional. Otherwise it is left out, and "<ausente>" is the text expected for a missing
  // element.
  for (const Caso& k : {Caso{snSim, "0.0000"}, Caso{snNao, "<ausente>"}}) {
    SCOPED_TRACE(k.optante);
    Cenario s(Opcoes("GestaoISS", "2.02"));
    TNFSe& n = s.NovaNota();
    n.OptanteSimplesNacional = k.optante;
    n.Servico.Valores.Aliquota = 0;
    EXPECT_EQ(TextoRps(s, kAliquota), k.aliquota);
  }
}

// A synchronous lot signed with a real certificate: valid against the ABRASF 2.02
// schema, the lot's and the RPS's signatures verify.
TEST(GestaoISS, SignedSynchronousLotIsValidAndVerifies) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  const std::string esquema = "schemas/abrasf_v2.02/nfse_v2-02.xsd";
  QV_REQUIRE_SHARED(esquema);
  OpcoesCenario o = Opcoes("GestaoISS", "2.02");
  o.CertificadoReal = true;
  Cenario s(o);
  // The ampersand puts an escaped character into the signed content, so validation and both
  // signatures also cover escaping.
  s.NovaNota("10").Tomador.RazaoSocial = "Cliente & Filhos";
  s.Responder(Resposta("RecepcionarLoteRpsSincrono", RespostaComErro("EnviarLoteRpsSincronoResposta", "E160", "T")));
  s.c.Emitir("7", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  // The canned E160 shows that the lot was built, sent and answered. An earlier failure would put
  // another code first, and the files checked below would mean nothing.
  ASSERT_FALSE(CodigosErro(r).empty());
  ASSERT_EQ(CodigosErro(r).front(), "E160");
  const std::string arquivo = (s.dir / "lote.xml").string();
  testsupport::WriteFile(arquivo, r.ArquivoEnvio);
  std::string out;
  EXPECT_EQ(testsupport::ValidarComoXmllint(testsupport::SharedDir() / esquema, arquivo, &out), 0) << out << "\n" << r.ArquivoEnvio;
  // Without a DTD or schema xmlsec1 does not know that Id is an identifier, and a signature's
  // reference to "#..." would not resolve. Each option names one element, by namespace and name,
  // whose Id counts as one.
  const std::string ids = " --id-attr:Id '" + kNsABRASF + ":InfDeclaracaoPrestacaoServico' --id-attr:Id '" +
                          kNsABRASF + ":LoteRps'";
  // The parentheses make the index count over the whole document. Without them [1] would pick the
  // first Signature within each parent, and [2] might match nothing.
  for (const char* xpath : {"(//*[local-name()='Signature'])[1]", "(//*[local-name()='Signature'])[2]"}) {
    // The --insecure option leaves out the check of the certificate chain, so the result speaks
    // for digest and signature value only. The XPath holds single quotes, hence the double quotes
    // around it in the command.
    EXPECT_EQ(testsupport::RunCommand("xmlsec1 --verify --insecure" + ids + " --node-xpath \"" + xpath + "\" '" +
                                          arquivo + "' 2>&1",
                                      &out),
              0)
        << xpath << "\n" << out;
  }
  const std::string arqRps = (s.dir / "rps.xml").string();
  testsupport::WriteFile(arqRps, s.c.NotasFiscais().Items(0)->XmlRps);
  // The RPS stored in the note must verify on its own as well, outside the lot.
  EXPECT_EQ(testsupport::RunCommand("xmlsec1 --verify --insecure" + ids + " '" + arqRps + "' 2>&1", &out), 0) << out;
}

// ---- GovDigital

TEST(GovDigital, RateDividedBy100UnlessNaoDividir100) {
  // The division is the default here: 5 / 100 gives 0.0500, and NaoDividir100 keeps 5.0000. Both
  // have four decimals, unlike ADPM's two.
  for (const auto& [params, esperado] :
       std::vector<std::pair<std::string, std::string>>{{"", "0.0500"}, {"NaoDividir100:", "5.0000"}}) {
    SCOPED_TRACE(params);
    Cenario s(Opcoes("GovDigital", "2.00", params));
    s.NovaNota();
    EXPECT_EQ(TextoRps(s, kAliquota), esperado);
  }
}

TEST(GovDigital, VersionsServed) {
  {
    Cenario s(Opcoes("GovDigital", "2.00"));
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderGovDigital200*>(s.c.Provider().get()), nullptr);
  }
  {
    Cenario s(Opcoes("GovDigital", "2.01"));
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderGovDigital201*>(s.c.Provider().get()), nullptr);
    // Version 2.01 has a class of its own but still declares its data as 2.00.
    EXPECT_EQ(s.c.Provider()->ConfigWebServices().VersaoDados, "2.00");
  }
  // A version that is not served may show itself in two ways, and the test accepts both: the
  // scenario throws EVexaDFeException, or it is built with a null provider.
  for (const char* versao : {"2.02", "1.00"}) {
    SCOPED_TRACE(versao);
    try {
      Cenario s(Opcoes("GovDigital", versao));
      EXPECT_EQ(s.c.Provider(), nullptr);
    } catch (const EVexaDFeException&) {
      // A municipality without provider for its version.
    }
  }
}

// ---- SH3

TEST(SH3, ResponseTagFromParams) {
  struct Caso {
    std::string params, saida;
  };
  // The answer is wrapped in the element that the params name. The last case has no params and
  // must fall back to outputXML.
  for (const Caso& k : {Caso{"ResponseTag:nfseDadosMsg", "nfseDadosMsg"}, Caso{"ResponseTag:outputXML", "outputXML"},
                        Caso{"", "outputXML"}}) {
    SCOPED_TRACE(k.params);
    Cenario s(Opcoes("SH3", "2.00", k.params));
    s.NovaNota();
    s.Responder(Resposta("RecepcionarLoteRpsSincrono", kRespostaSincrona, k.saida));
    s.c.Emitir("1", meLoteSincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
    EXPECT_EQ(r.NumeroNota, "321");
  }
}

TEST(SH3, AnswerInCDATAIsRead) {
  Cenario s(Opcoes("SH3", "2.00", "ResponseTag:outputXML"));
  s.NovaNota();
  s.Responder(Resposta("RecepcionarLoteRps",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><EnviarLoteRpsResposta xmlns=\"" + kNsABRASF +
                           "\"><NumeroLote>1</NumeroLote><Protocolo>P-5</Protocolo></EnviarLoteRpsResposta>",
                       "outputXML", true));
  s.c.Emitir("1", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_EQ(r.Protocolo, "P-5");
}

// A line break (the component's line-break mark) is the text "&lt;br&gt"; only the lot
// is signed.
TEST(SH3, LineBreakTextAndOnlyTheLotSigned) {
  Cenario s(Opcoes("SH3", "2.00", "ResponseTag:outputXML"));
  // The mark is taken from the scenario's own configuration, so the test does not depend on which
  // characters it is.
  s.NovaNota().Servico.Discriminacao = "Corte" + s.c.Configuracoes().WebServices().QuebradeLinha + "Escova";
  EXPECT_EQ(TextoRps(s, {"InfDeclaracaoPrestacaoServico", "Servico", "Discriminacao"}), "Corte&lt;br&gtEscova");
  s.Responder(Resposta("RecepcionarLoteRpsSincrono", RespostaComErro("EnviarLoteRpsSincronoResposta", "E1", "T")));
  s.c.Emitir("1", meLoteSincrono, false);
  // An entry gives the document's root and the element signed. One entry for LoteRps means that no
  // RPS was signed on its own.
  EXPECT_EQ(s.Assinados, std::vector<std::string>{"EnviarLoteRpsSincronoEnvio|LoteRps"});
}

// ---- Virtual

TEST(Virtual, DeclarationIdIsTwoQuotesForEveryRps) {
  Cenario s(Opcoes("Virtual", "2.02"));
  s.NovaNota("10");
  s.NovaNota("11");
  s.Responder(Resposta("RecepcionarLoteRpsSincrono", RespostaComErro("EnviarLoteRpsSincronoResposta", "E1", "T"),
                       "outputXML"));
  s.c.Emitir("1", meLoteSincrono, false);
  const std::string& lote = s.c.WebService().Emite().ArquivoEnvio;
  // The attribute's value is two quote characters, which appear escaped in the XML.
  const std::string id = "<InfDeclaracaoPrestacaoServico Id=\"&quot;&quot;\"";
  const size_t a = lote.find(id);
  ASSERT_NE(a, std::string::npos) << lote;
  // Searching from a + 1 finds the second RPS; starting again at a would return the first one
  // twice.
  EXPECT_NE(lote.find(id, a + 1), std::string::npos) << lote;
  EXPECT_EQ(lote.find("<Rps Id="), std::string::npos);
  EXPECT_TRUE(s.Assinados.empty());
}

TEST(Virtual, WithoutAddressEveryOperationRecordsTheMissingAddress) {
  for (const OperacaoComponente& op : OperacoesABRASFv2()) {
    SCOPED_TRACE(op.Nome);
    OpcoesCenario o = Opcoes("Virtual", "2.02");
    // The addresses are removed before the scenario is built. No answer is prepared, since nothing
    // may reach the transport.
    o.ComEnderecos = false;
    Cenario s(o);
    op.Executar(s);
    EXPECT_EQ(Itens(op.Resposta(s).Erros()), std::vector<Item>{FaltaEndereco("Virtual", true, ChaveEndereco(op.Metodo))});
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
