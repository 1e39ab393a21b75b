// What the ISSe and ISSVitoria families do of their own: settings, ISSe's line breaks
// and writer switches, ISSVitoria's answer codes and its answer under the operation's
// "Result".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "ISSVitoria.Provider.hpp"
#include "ISSe.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";
const std::string kInf = "InfDeclaracaoPrestacaoServico";

// The first SoapAction entry is the one that reaches the request: the lot test below expects it,
// followed by "#" and the operation, in the SOAPAction header.
OpcoesCenario Opcoes(const char* Provedor, const char* Versao) {
  OpcoesCenario o;
  o.Provedor = Provedor;
  o.Versao = Versao;
  o.SoapAction = {"http://isse.teste/ws", "http://homologa.isse.teste/ws"};
  return o;
}

// Casting to a reference throws std::bad_cast when the provider is of another class, so no caller
// needs a null check. The result belongs to the scene and must not outlive s.
TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

}  // namespace

// ---- ISSe

TEST(ISSe, SettingsLineBreaksAndWriterSwitches) {
  Cenario s(Opcoes("ISSe", "2.01"));
  // ASSERT rather than EXPECT: with another class behind the name, the settings checked below
  // would say nothing about this family.
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderISSe201*>(s.c.Provider().get()), nullptr);
  TVexaNFSeXProvider& p = Provedor(s);
  // The C++ literal stands for four characters, backslash, s, backslash, n, and not for a real
  // line break.
  EXPECT_EQ(p.ConfigGeral().QuebradeLinha, "\\s\\n");
  EXPECT_TRUE(p.ConfigGeral().ConsultaPorFaixaPreencherNumNfseFinal);
  const TConfigAssinar& a = p.ConfigAssinar();
  EXPECT_TRUE(a.LoteRps && a.CancelarNFSe && a.RpsGerarNFSe);
  // The "or" inside EXPECT_FALSE demands that both switches be off; one of them on is enough to
  // fail.
  EXPECT_FALSE(a.Rps || a.RpsSubstituirNFSe);
  EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.01");
  EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "2.01");

  // n refers to the invoice held by the scene, so what is set here is what Items(0)->GerarXML()
  // writes.
  TNFSe& n = s.NovaNota();
  // The component's line-break mark in free text becomes the service's four characters.
  n.Servico.Discriminacao = "Linha um" + s.c.Configuracoes().WebServices().QuebradeLinha + "Linha dois";
  n.Servico.ItemListaServico = "01.07";
  // The rate is zero on purpose: the loop below still wants Aliquota in the document.
  n.Servico.Valores.Aliquota = 0;
  const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
  EXPECT_EQ(TextoEm(xml, {kInf, "Servico", "Discriminacao"}), "Linha um\\s\\nLinha dois");
  EXPECT_EQ(TextoEm(xml, {kInf, "Servico", "ItemListaServico"}), "0107");
  // Only the presence of each element is checked, not its amount, so a value of zero passes.
  for (const char* v : {"ValorPis", "ValorCofins", "ValorInss", "ValorIr", "ValorCsll", "ValorIss", "Aliquota"})
    EXPECT_NE(TextoEm(xml, {kInf, "Servico", "Valores", v}), "<ausente>") << v << "\n" << xml;
}

// The asynchronous lot is answered as a synchronous one, escaped in "return", with the
// service's indentation.
TEST(ISSe, LotAnswerUnderTheSynchronousAnswer) {
  Cenario s(Opcoes("ISSe", "2.01"));
  s.NovaNota();
  // The answer has to be in place before Emitir sends the lot. The inner document is escaped so
  // that it travels as the text of "return" and not as child elements.
  s.Responder("<ns:EnviarLoteRpsResponse xmlns:ns=\"http://isse.teste/ws\"><return>" +
              EscaparTextoXml("<EnviarLoteRpsSincronoResposta xmlns=\"" + kAbrasf +
                              "\">\n  <NumeroLote>1</NumeroLote>\n  <Protocolo>P-5</Protocolo>\n"
                              "</EnviarLoteRpsSincronoResposta>") +
              "</return></ns:EnviarLoteRpsResponse>");
  s.c.Emitir("1", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_EQ(r.Protocolo, "P-5");
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "http://isse.teste/ws#EnviarLoteRps");
}

// ---- ISSVitoria

TEST(ISSVitoria, SettingsOfTheFamily) {
  for (const char* versao : {"2.00", "2.01", ""}) {
    SCOPED_TRACE(versao);
    Cenario s(Opcoes("ISSVitoria", versao));
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderISSVitoria200*>(s.c.Provider().get()), nullptr);
    TVexaNFSeXProvider& p = Provedor(s);
    const TConfigAssinar& a = p.ConfigAssinar();
    EXPECT_TRUE(a.Rps && a.LoteRps && a.CancelarNFSe && a.RpsGerarNFSe && a.RpsSubstituirNFSe);
    // The versions do not follow the one configured: all three passes, the empty version included,
    // expect 2.01 for the data and 2.00 for the attribute.
    EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.01");
    EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "2.00");
    EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, kAbrasf);
  }
}

// The answer codes: A31 is an alert whatever its text (the send stays successful);
// L000 with a text is an alert, without text nor correction nothing; any other code an
// error.
TEST(ISSVitoria, AnswerCodeA31IsAnAlert) {
  // erros and alertas are the complete lists expected, so a message filed under both, or one too
  // many, fails the case.
  struct Caso {
    const char* nome;
    std::string mensagens;
    std::vector<Item> erros, alertas;
  };
  // All three elements are written each time, so a case "sem texto" has an empty Mensagem, not a
  // missing one.
  auto M = [](const std::string& c, const std::string& m, const std::string& r) {
    return "<MensagemRetorno><Codigo>" + c + "</Codigo><Mensagem>" + m + "</Mensagem><Correcao>" + r +
           "</Correcao></MensagemRetorno>";
  };
  // A310 guards the comparison of the code: a match on its first three characters would take it
  // for A31 and turn the error into an alert. An Item given two values expects an empty
  // correction.
  const std::vector<Caso> casos = {
      {"A31 com texto", M("A31", "RPS ja informado", "Verifique"), {}, {{"A31", "RPS ja informado", "Verifique"}}},
      {"A31 sem texto", M("A31", "", ""), {}, {{"A31", ""}}},
      {"L000 com texto", M("L000", "Lote recebido", ""), {}, {{"L000", "Lote recebido"}}},
      {"L000 sem texto", M("L000", "", ""), {}, {}},
      {"A310 e erro", M("A310", "Outro", ""), {{"A310", "Outro"}}, {}},
      {"E1 e erro", M("E1", "Recusado", ""), {{"E1", "Recusado"}}, {}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    // A new scene for each case keeps the messages and answers of one from reaching the next.
    Cenario s(Opcoes("ISSVitoria", "2.00"));
    s.NovaNota();
    s.Responder("<RecepcionarLoteRpsResponse xmlns=\"" + kAbrasf + "\"><RecepcionarLoteRpsResult>" +
                EscaparTextoXml("<EnviarLoteRpsResposta xmlns=\"" + kAbrasf +
                                "\"><NumeroLote>1</NumeroLote><Protocolo>P-31</Protocolo><ListaMensagemRetorno>" +
                                k.mensagens + "</ListaMensagemRetorno></EnviarLoteRpsResposta>") +
                "</RecepcionarLoteRpsResult></RecepcionarLoteRpsResponse>");
    s.c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_EQ(Itens(r.Alertas()), k.alertas);
    // Success depends on errors alone: the A31 cases, with one alert and no error, expect true,
    // and E1 expects false.
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    // The protocol is expected in the error cases too, so a refused answer must still have it
    // read.
    EXPECT_EQ(r.Protocolo, "P-31");
    // The message found inside the SOAP body must be the same text the response keeps in
    // ArquivoEnvio.
    EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "RecepcionarLoteRps", "mensagemXML"}), r.ArquivoEnvio);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
