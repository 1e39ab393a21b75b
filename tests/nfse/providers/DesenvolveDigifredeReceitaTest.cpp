// What the Desenvolve, Digifred and eReceita families do of their own: settings,
// signed queries, writer switches, answers, and a Digifred lot against the ABRASF 2.01
// schema.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Desenvolve.Provider.hpp"
#include "Digifred.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "eReceita.Provider.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Drives three providers through the same helpers: Opcoes builds the scenario from a family name,
// a version and parameters, and Provedor gives access to the settings the provider chose. Tests of
// the writer change an invoice and read it back from GerarXML by a path that starts at kInf. Tests
// of an operation queue the answer before the call, because the component reads it during the
// call, and then check the request, the signatures recorded or the response object.
const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";

// Params stays empty except in the eReceita settings test, which passes formatting switches
// through it.
OpcoesCenario Opcoes(const char* Provedor, const char* Versao, const std::string& Params = "") {
  OpcoesCenario o;
  o.Provedor = Provedor;
  o.Versao = Versao;
  o.Params = Params;
  o.NameSpace = {"urn:servico-pro", "urn:servico-hom"};
  o.SoapAction = {"https://acao-pro.teste/", "https://acao-hom.teste/"};
  return o;
}

// Throws std::bad_cast when the component holds a provider of another type.
TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

const std::string kInf = "InfDeclaracaoPrestacaoServico";

// Wraps an ABRASF document the way this service answers: "consultarLoteRpsEnvio" gives an element
// ns2:consultarLoteRpsEnvioResponse with a "return" child. The document is escaped because it is
// carried as text and parsed again after it is taken out.
std::string Return(const std::string& Elemento, const std::string& Abrasf) {
  return "<ns2:" + Elemento + "Response xmlns:ns2=\"urn:servico-pro\"><return>" + EscaparTextoXml(Abrasf) +
         "</return></ns2:" + Elemento + "Response>";
}

}  // namespace

// ---- Desenvolve

TEST(Desenvolve, SettingsOfTheFamily) {
  for (const char* versao : {"2.03", "2.00", ""}) {
    SCOPED_TRACE(versao);
    Cenario s(Opcoes("Desenvolve", versao));
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderDesenvolve203*>(s.c.Provider().get()), nullptr);
    TVexaNFSeXProvider& p = Provedor(s);
    EXPECT_FALSE(p.ConfigGeral().UseCertificateHTTP);
    EXPECT_FALSE(p.ConfigGeral().ConsultaNFSe);
    const TVexaNFSeXServicosDispobilizados& d = p.ConfigGeral().ServicosDisponibilizados();
    // The four services are joined with "or" under EXPECT_FALSE, so one of them being on is enough
    // to fail; the line after it needs all three ways of sending to be on.
    EXPECT_FALSE(d.ConsultarFaixaNfse || d.ConsultarServicoPrestado || d.ConsultarServicoTomado || d.SubstituirNfse);
    EXPECT_TRUE(d.EnviarLoteAssincrono && d.EnviarLoteSincrono && d.EnviarUnitario);
    EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.03");
  }
}

// The lot and RPS queries are signed before sending; the request has no header and
// the SOAPAction header is there, empty; the answer is read from "return".
TEST(Desenvolve, SignedQueriesWithoutHeaderOrAction) {
  struct Caso {
    const char* nome;
    std::function<void(Cenario&)> executar;
    std::string elemento, resposta, assinado;
  };
  // In each row the element has a small initial while the signed document has a capital one.
  // Nothing follows the bar in the expected signature record, whereas a record such as
  // "Rps|InfDeclaracaoPrestacaoServico" names an element after it.
  const std::vector<Caso> casos = {
      {"lote", [](Cenario& s) { s.c.ConsultarLoteRps("PROT1"); }, "consultarLoteRpsEnvio", "ConsultarLoteRpsResposta",
       "ConsultarLoteRpsEnvio|"},
      {"rps", [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1"); }, "consultarNfseRpsEnvio",
       "ConsultarNfseRpsResposta", "ConsultarNfseRpsEnvio|"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(Opcoes("Desenvolve", "2.03"));
    s.Responder(Return(k.elemento, RespostaComErro(k.resposta, "E9", "Protocolo inexistente")));
    k.executar(s);
    // Has to hold before Ultima() is used below, since that reads the last recorded request.
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    EXPECT_EQ(s.Assinados, std::vector<std::string>{k.assinado});
    // Presence and value are checked apart, so that a missing header can't pass for an empty one.
    EXPECT_TRUE(s.Ultima().HasHeader("SOAPAction"));
    EXPECT_EQ(s.Ultima().Header("SOAPAction"), "");
    EXPECT_EQ(s.Ultima().Body.find("nfseCabecMsg"), std::string::npos);
    EXPECT_EQ(s.Ultima().Body.find("cabecalho"), std::string::npos);
  }
}

// A zero rate must still give "0.00" and an empty code must still leave its element. The search
// text stops before the closing bracket of the tag, so both forms of an empty element are
// accepted.
TEST(Desenvolve, RateAndCnaeAlwaysWritten) {
  Cenario s(Opcoes("Desenvolve", "2.03"));
  TNFSe& n = s.NovaNota();
  n.Servico.Valores.Aliquota = 0;
  n.Servico.CodigoCnae = "";
  const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
  EXPECT_EQ(TextoEm(xml, {kInf, "Servico", "Valores", "Aliquota"}), "0.00") << xml;
  EXPECT_NE(xml.find("<CodigoCnae"), std::string::npos) << xml;
}

// ---- Digifred

TEST(Digifred, SettingsAndWriterDatesWithTimeAndNoServiceCountry) {
  Cenario s(Opcoes("Digifred", "2.00"));
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderDigifred200*>(s.c.Provider().get()), nullptr);
  TVexaNFSeXProvider& p = Provedor(s);
  EXPECT_TRUE(p.ConfigGeral().ConsultaPorFaixaPreencherNumNfseFinal);
  EXPECT_TRUE(p.ConfigGeral().UseCertificateHTTP);
  const TConfigAssinar& a = p.ConfigAssinar();
  EXPECT_TRUE(a.Rps && a.LoteRps && a.CancelarNFSe && a.RpsGerarNFSe && a.RpsSubstituirNFSe);
  // Substitution splits in two here: the RPS inside the request is signed, but the substitution
  // request itself is not.
  EXPECT_FALSE(a.SubstituirNFSe);
  EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.00");

  TNFSe& n = s.NovaNota();
  n.Servico.Valores.Aliquota = 5;
  // The country is filled on purpose: its absence from the XML then shows that the writer leaves
  // it out, not that there was nothing to write.
  n.Servico.CodigoPais = 32;  // a service abroad
  const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
  // A date with its time, such as 2024-03-15T10:30:00, has 10 + 1 + 8 = 19 characters. A date
  // alone has 10 and "<ausente>" has 9, so both of those fail.
  EXPECT_EQ(TextoEm(xml, {kInf, "Rps", "DataEmissao"}).size(), 19u) << xml;
  EXPECT_EQ(TextoEm(xml, {kInf, "Competencia"}).size(), 19u) << xml;
  EXPECT_EQ(TextoEm(xml, {kInf, "Servico", "CodigoPais"}), "<ausente>") << xml;
  EXPECT_EQ(TextoEm(xml, {kInf, "Servico", "Valores", "Aliquota"}), "5.00");
}

// The synchronous lot as sent, RPS and lot signed, against the ABRASF 2.01 schema.
TEST(Digifred, LotAgainstTheAbrasf201SchemaDiffersOnlyInItsDates) {
  const std::string esquema = "schemas/abrasf_v2.01/nfse_v2-01.xsd";
  QV_REQUIRE_SHARED(esquema);
  OpcoesCenario o = Opcoes("Digifred", "2.00");
  o.CertificadoReal = true;
  Cenario s(o);
  // The "&" makes the lot depend on escaping: written raw, it would leave the document not
  // well-formed and the validation below would report more than the two dates.
  s.NovaNota("10").Tomador.RazaoSocial = "Cliente & Filhos";
  s.Responder("<ns2:RecepcionarLoteRpsSincronoResponse xmlns:ns2=\"http://nfse.abrasf.org.br\"><outputXML>" +
              EscaparTextoXml(RespostaComErro("EnviarLoteRpsSincronoResposta", "E160", "T")) +
              "</outputXML></ns2:RecepcionarLoteRpsSincronoResponse>");
  s.c.Emitir("4", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  // The service takes the RPS issue date and competence with their time, which the
  // ABRASF schema types as dates: those two are the only differences.
  const std::string erros = ValidarComSchema(s.dir.path(), testsupport::SharedDir() / esquema, r.ArquivoEnvio);
  std::vector<std::string> linhas;
  // Cuts the validator's output into lines. When no line feed is left, q becomes the size of the
  // text and the next p goes past it, which ends the loop: for "a\nb" the pieces start at 0 and 2,
  // and p = 4 stops.
  for (size_t p = 0, q; p < erros.size(); p = q + 1) {
    q = erros.find('\n', p);
    if (q == std::string::npos) q = erros.size();
    const std::string linha = erros.substr(p, q - p);
    // Other lines the validator may print are left out, so the count below is a count of schema
    // errors.
    if (linha.find("validity error") != std::string::npos) linhas.push_back(linha);
  }
  // Exactly two are required, so a new difference from the schema fails with the full output
  // shown; it also protects the two index accesses below.
  ASSERT_EQ(linhas.size(), 2u) << erros;
  EXPECT_NE(linhas[0].find("DataEmissao': '2024-03-15T10:30:00' is not a valid value of the atomic type 'xs:date'"),
            std::string::npos)
      << linhas[0];
  EXPECT_NE(linhas[1].find("Competencia': '2024-03-15T00:00:00' is not a valid value of the atomic type 'xs:date'"),
            std::string::npos)
      << linhas[1];
}

// ---- eReceita

TEST(eReceita, SettingsAndItemCodeWhateverTheParams) {
  // The two switches ask for opposite things and the empty text asks for nothing, yet all three
  // must give the same settings and the same item code.
  for (const char* params : {"", "NaoFormatarItemServico:", "FormatarItemServico:"}) {
    SCOPED_TRACE(params);
    Cenario s(Opcoes("eReceita", "2.02", params));
    ASSERT_NE(dynamic_cast<TVexaNFSeProvidereReceita202*>(s.c.Provider().get()), nullptr);
    TVexaNFSeXProvider& p = Provedor(s);
    EXPECT_FALSE(p.ConfigGeral().UseCertificateHTTP);
    EXPECT_FALSE(p.ConfigGeral().ServicosDisponibilizados().ConsultarServicoPrestado);
    EXPECT_FALSE(p.ConfigGeral().ServicosDisponibilizados().ConsultarServicoTomado);
    EXPECT_TRUE(p.ConfigGeral().ServicosDisponibilizados().ConsultarFaixaNfse);
    EXPECT_EQ(p.ConfigMsgDados().DadosCabecalho,
              "<cabecalho versao=\"2.02\" xmlns=\"" + kAbrasf + "\"><versaoDados>2.02</versaoDados></cabecalho>");
    // "01.07" loses its leading zero, while "14.01" has none to lose and must come out unchanged.
    for (const auto& [item, esperado] : {std::pair{"01.07", "1.07"}, std::pair{"14.01", "14.01"}}) {
      // Both items share one Cenario. Without the Clear, Items(0) would still be the first note on
      // the second pass and would give "1.07" where "14.01" is expected.
      s.c.NotasFiscais().Clear();
      TNFSe& n = s.NovaNota();
      n.Servico.ItemListaServico = item;
      n.Servico.Valores.Aliquota = 0;
      const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
      EXPECT_EQ(TextoEm(xml, {kInf, "Servico", "ItemListaServico"}), esperado);
      EXPECT_EQ(TextoEm(xml, {kInf, "Servico", "Valores", "Aliquota"}), "0.00");
    }
  }
}

// A send answer with the NFS-e, escaped in outputXML, is read.
TEST(eReceita, SynchronousLotAnswerGivesTheNfse) {
  Cenario s(Opcoes("eReceita", "2.02"));
  s.NovaNota("10");
  // The invoice in the answer has the number 321, expected in NumeroNota below, and carries the
  // same "10" that was given to NovaNota.
  const std::string comp = testsupport::CompNfseTeste("321", "10", 2, "", false, "Corte de cabelo");
  s.Responder("<ns:RecepcionarLoteRpsSincronoResponse xmlns:ns=\"urn:servico-pro\"><outputXML>" +
              EscaparTextoXml("<EnviarLoteRpsSincronoResposta xmlns=\"" + kAbrasf +
                              "\"><NumeroLote>1</NumeroLote><Protocolo>P1</Protocolo><ListaNfse>" + comp +
                              "</ListaNfse></EnviarLoteRpsSincronoResposta>") +
              "</outputXML></ns:RecepcionarLoteRpsSincronoResponse>");
  s.c.Emitir("1", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  // Comparing with an empty list, instead of testing a count, makes a failure print the errors
  // that were read.
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_EQ(r.NumeroNota, "321");
  EXPECT_TRUE(r.Sucesso);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
