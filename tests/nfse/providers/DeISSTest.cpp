// What the DeISS family does of its own: settings and header, ValorIss decided per
// invoice, the values always written, an answer in Windows-1252, and the signed RPS and
// lot as sent (xmlsec1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeISS.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Runs the DeISS provider inside a Cenario, which holds the component, the recording transport and
// the invoices. Tests of the writer fill the invoice that NovaNota returns and then read single
// values back from GerarXML, using the path built by Em(). Tests of the transport prepare an
// answer first, then call the operation, and only then look at the response object or at what was
// sent. A new Cenario is built for each case, so neither invoices nor answers pass from one case
// to the next.
const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";

// The answers built below use "urn:deiss-pro", the first of the pair, as the namespace of their
// response element.
OpcoesCenario DeISS(const std::string& Versao = "2.03") {
  OpcoesCenario o;
  o.Provedor = "DeISS";
  o.Versao = Versao;
  o.NameSpace = {"urn:deiss-pro", "urn:deiss-hom"};
  o.SoapAction = {"urn:deiss-pro/", "urn:deiss-hom/"};
  return o;
}

// The cast is to a reference, so a provider of another type throws std::bad_cast here instead of
// giving a null pointer to the lines that follow.
TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

const std::vector<std::string> kValores = {"InfDeclaracaoPrestacaoServico", "Servico", "Valores"};

// Works on a copy, so kValores stays as the common prefix: Em("ValorIss") gives
// InfDeclaracaoPrestacaoServico, Servico, Valores, ValorIss.
std::vector<std::string> Em(std::string AFolha) {
  std::vector<std::string> r = kValores;
  r.push_back(std::move(AFolha));
  return r;
}

}  // namespace

TEST(DeISS, OneClassForEveryVersionWithTheFamilysSettings) {
  // Whichever version the scenario asks for, "2.02" and the empty one included, the class and the
  // data version must come out as those of 2.03.
  for (const char* versao : {"2.03", "2.02", ""}) {
    SCOPED_TRACE(versao);
    Cenario s(DeISS(versao));
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderDeISS203*>(s.c.Provider().get()), nullptr);
    TVexaNFSeXProvider& p = Provedor(s);
    const TConfigAssinar& a = p.ConfigAssinar();
    EXPECT_TRUE(a.Rps && a.LoteRps && a.CancelarNFSe && a.RpsGerarNFSe && a.RpsSubstituirNFSe && a.SubstituirNFSe);
    EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.03");
    EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "2.03");
    EXPECT_EQ(p.ConfigMsgDados().DadosCabecalho,
              "<cabecalho versao=\"2.03\" xmlns=\"" + kAbrasf + "\"><versaoDados>2.03</versaoDados></cabecalho>");
    EXPECT_TRUE(p.ConfigGeral().ServicosDisponibilizados().ConsultarServicoTomado);
  }
}

// ValorIss: always when retained (even zero); when not retained only where the tax is
// due elsewhere than the provider's municipality, the codes compared as codes.
TEST(DeISS, ValorIssDecidedPerInvoice) {
  struct Caso {
    const char* nome;
    TnfseSituacaoTributaria iss;
    int incidencia;
    std::string municipioPrestador;
    double valorIss;
    const char* esperado;  // "<ausente>": not written
  };
  // The row with blanks separates a comparison of codes from one of texts: as texts, " 3520509 "
  // differs from "3520509" and the value would be written. In the last two rows one of the codes
  // is lacking, which counts as a different municipality, so 5 is written as "5.00".
  const Caso casos[] = {
      {"retido, zero", stRetencao, 3520509, "3520509", 0, "0.00"},
      {"retido, outro municipio", stRetencao, 3550308, "3520509", 5, "5.00"},
      {"nao retido, mesmo municipio", stNormal, 3520509, "3520509", 5, "<ausente>"},
      {"nao retido, mesmo municipio com brancos", stNormal, 3520509, " 3520509 ", 5, "<ausente>"},
      {"nao retido, outro municipio", stNormal, 3550308, "3520509", 5, "5.00"},
      {"nao retido, incidencia nao informada", stNormal, 0, "3520509", 5, "5.00"},
      {"nao retido, prestador sem municipio", stNormal, 3520509, "", 5, "5.00"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(DeISS());
    TNFSe& n = s.NovaNota();
    n.Servico.Valores.IssRetido = k.iss;
    // The place of incidence is an int and the provider's municipality a string, so the writer has
    // to bring both to one form before it compares them.
    n.Servico.MunicipioIncidencia = k.incidencia;
    n.Prestador.Endereco.CodigoMunicipio = k.municipioPrestador;
    n.Servico.Valores.ValorIss = k.valorIss;
    EXPECT_EQ(TextoEm(s.c.NotasFiscais().Items(0)->GerarXML(), Em("ValorIss")), k.esperado);
  }
}

// The values written even when zero, and rates with two decimals.
TEST(DeISS, ValuesAlwaysWrittenAndRateWithTwoDecimals) {
  Cenario s(DeISS());
  TNFSe& n = s.NovaNota();
  n.Servico.Valores.Aliquota = 5;
  // Only ValorPis is set to zero here; the other values in the list below have to be zero already
  // in the invoice NovaNota makes.
  n.Servico.Valores.ValorPis = 0;
  const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
  EXPECT_EQ(TextoEm(xml, Em("Aliquota")), "5.00");
  for (const char* v : {"ValorPis", "ValorCofins", "ValorInss", "ValorIr", "ValorCsll", "OutrasRetencoes",
                        "ValorDeducoes", "DescontoIncondicionado", "DescontoCondicionado"})
    EXPECT_EQ(TextoEm(xml, Em(v)), "0.00") << v << "\n" << xml;
}

// An answer in Windows-1252 (its declaration says so or not) is read as UTF-8.
TEST(DeISS, AnswerInWindows1252IsReadAsUtf8) {
  for (const std::string& declaracao : {std::string(), std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")}) {
    SCOPED_TRACE(declaracao);
    Cenario s(DeISS());
    // The bytes ED and E1 are "í" and "á" in Windows-1252. Neither is valid UTF-8 before a plain
    // letter, so the answer can't be read without conversion. Each escape ends at "p" or "l"
    // because those aren't hexadecimal digits; a letter from "a" to "f" there would be taken into
    // the escape.
    const std::string abrasf = "<ConsultarNfseRpsResposta xmlns=\"" + kAbrasf +
                               "\"><ListaMensagemRetorno><MensagemRetorno><Codigo>E10</Codigo><Mensagem>"
                               "Munic\xEDpio inv\xE1lido</Mensagem></MensagemRetorno></ListaMensagemRetorno>"
                               "</ConsultarNfseRpsResposta>";
    // The envelope is written out in full because the declaration under test has to stand in front
    // of it. The ABRASF document is escaped, as it travels as the text of outputXML.
    s.ResponderTexto(declaracao + "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                     "<soapenv:Body><ns:ConsultarNfsePorRpsResponse xmlns:ns=\"urn:deiss-pro\"><outputXML>" +
                     EscaparTextoXml(abrasf) + "</outputXML></ns:ConsultarNfsePorRpsResponse></soapenv:Body>"
                     "</soapenv:Envelope>");
    s.c.ConsultarNFSePorRps("10", "A", "1");
    const std::vector<Item> erros = Itens(s.c.WebService().ConsultaNFSeporRps().Erros());
    // Stops the test before front() is called on an empty vector.
    ASSERT_FALSE(erros.empty());
    EXPECT_EQ(erros.front(), (Item{"E10", "Município inválido"}));
  }
}

// RPS and lot signed with a real certificate: the RPS as stored and the lot as sent
// verify with xmlsec1.
TEST(DeISS, SignedRpsAndLotVerify) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = DeISS();
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("10");
  // The answer is just an error, since this test looks only at what was signed and sent.
  s.Responder("<ns:RecepcionarLoteRpsSincronoResponse xmlns:ns=\"urn:deiss-pro\"><outputXML>" +
              EscaparTextoXml(RespostaComErro("EnviarLoteRpsSincronoResposta", "E160", "T")) +
              "</outputXML></ns:RecepcionarLoteRpsSincronoResponse>");
  s.c.Emitir("3", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  const auto lote = s.dir / "lote.xml";
  testsupport::WriteFile(lote, r.ArquivoEnvio);
  // One signature belongs to the single RPS and one to the lot around it; the stored RPS checked
  // further down has only its own.
  EXPECT_EQ(testsupport::ContarAssinaturas(lote), 2);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(lote), std::vector<std::string>{});
  const auto rps = s.dir / "rps.xml";
  testsupport::WriteFile(rps, s.c.NotasFiscais().Items(0)->XmlRps);
  EXPECT_EQ(testsupport::ContarAssinaturas(rps), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(rps), std::vector<std::string>{});
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
