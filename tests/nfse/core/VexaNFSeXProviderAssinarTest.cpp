// Signing steps of the provider base: which switch each tests, which elements reach
// the security facade, and how a failure is recorded. The facade's before-signing
// hook stands in for the signer, so no certificate is needed except for the failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderTestSupport.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Records each id request as "element|attribute" and then lets the base answer it, so a test can
// see which id attribute a signing step asked for without changing the result.
class TProvedorAssinatura : public teste::TProvedorTeste {
public:
  using TProvedorTeste::TProvedorTeste;
  std::string SetIdSignatureValue(const std::string& ConteudoXml, const std::string& docElement,
                                  const std::string& IdAttr) override {
    IdsPedidos.push_back(docElement + "|" + IdAttr);
    return TProvedorTeste::SetIdSignatureValue(ConteudoXml, docElement, IdAttr);
  }
  std::vector<std::string> IdsPedidos;
};

// Gives a provider whose messages have distinct element names, so a step that picks the wrong
// message shows up in the recorded text. Both recordings accumulate within a test unless it clears
// them.
class Assinatura : public ::testing::Test {
protected:
  void SetUp() override {
    p = TVexaNFSeXProvider::Criar<TProvedorAssinatura>(&c);
    // Notes the document and information elements it receives and appends a marker to the text.
    // Finding the marker in ArquivoEnvio proves that the signed text was written back to the
    // response.
    c.SetOnAntesDeAssinar([this](std::string& xml, const std::string& doc, const std::string& inf,
                                 const std::string&, const std::string&, const std::string&) {
      Assinados.push_back(doc + "|" + inf);
      xml += "<Signature/>";
    });
    TConfigMsgDados& m = p->ConfigMsgDados();
    // In these triples the second value is the information element and the third the document
    // element, so this lot is recorded as "EnviarLote|InfLote".
    m.LoteRps() = {"", "InfLote", "EnviarLote"};
    m.LoteRpsSincrono() = {"", "InfLoteS", "EnviarLoteS"};
    m.GerarNFSe() = {"", "InfGerar", "GerarNfse"};
    m.ConsultarNFSePorFaixa() = {"", "InfFaixa", "ConsFaixa"};
    m.ConsultarNFSe() = {"", "InfNum", "ConsNum"};
    m.ConsultarSeqRps() = {"", "InfSeq", "ConsSeq"};
    // With IncluirURI off the attribute asked for is "ID", which is why the expected ids below end
    // in it.
    p->ConfigAssinar().IncluirURI = false;
  }

  TVexaNFSeX c;
  std::shared_ptr<TProvedorAssinatura> p;
  std::vector<std::string> Assinados;
};

// The prefix of the information element depends on the mode: none for the asynchronous lot and the
// test, Prefixo for the synchronous lot, PrefixoTS for the unit message. The document element
// takes Prefixo in all five cases, but the id request names it without a prefix.
TEST_F(Assinatura, EmitirByModeUsesTheElementsAndPrefixesOfThatMode) {
  struct Caso {
    TmodoEnvio modo;
    std::string assinado, id;
  };
  const std::vector<Caso> casos = {
      {meLoteAssincrono, "ns:EnviarLote|InfLote", "EnviarLote|ID"},
      {meTeste, "ns:EnviarLote|InfLote", "EnviarLote|ID"},
      {meLoteSincrono, "ns:EnviarLoteS|ns:InfLoteS", "EnviarLoteS|ID"},
      {meUnitario, "ns:GerarNfse|tc:InfGerar", "GerarNfse|ID"},
      {meAutomatico, "ns:GerarNfse|tc:InfGerar", "GerarNfse|ID"},
  };
  p->ConfigMsgDados().Prefixo = "ns";
  p->ConfigMsgDados().PrefixoTS = "tc";
  p->ConfigAssinar().LoteRps = true;
  p->ConfigAssinar().LoteGerarNFSe = true;
  TVexaNFSeXServicosDispobilizados& s = p->ConfigGeral().ServicosDisponibilizados();
  // Every mode is offered here, and the automatic one then signs as the unit message does.
  s.EnviarLoteAssincrono = s.EnviarLoteSincrono = s.EnviarUnitario = s.TestarEnvio = true;
  for (const Caso& k : casos) {
    SCOPED_TRACE(static_cast<int>(k.modo));
    Assinados.clear();
    p->IdsPedidos.clear();
    TNFSeEmiteResponse r;
    r.ModoEnvio = k.modo;
    r.ArquivoEnvio = "<x/>";
    p->AssinarEmitir(r);
    EXPECT_EQ(Assinados, std::vector<std::string>{k.assinado});
    EXPECT_EQ(p->IdsPedidos, std::vector<std::string>{k.id});
    EXPECT_EQ(r.ArquivoEnvio, "<x/><Signature/>");
    EXPECT_EQ(r.Erros().Count(), 0);
  }
}

// Signing needs both conditions: the mode must be offered by the provider and its switch must be
// on. If either is missing, the text stays as it was and no error is recorded.
TEST_F(Assinatura, EmitirLeavesUnofferedModesAndSwitchedOffMessagesUnsigned) {
  p->ConfigAssinar().LoteRps = true;
  TNFSeEmiteResponse r;
  r.ArquivoEnvio = "<x/>";
  // No service is offered yet, so LoteRps being on is not enough for the lot modes.
  for (TmodoEnvio m : {meTeste, meLoteSincrono, meLoteAssincrono, meUnitario}) {
    r.ModoEnvio = m;
    p->AssinarEmitir(r);
  }
  // Offered, but the unit switch is off.
  p->ConfigGeral().ServicosDisponibilizados().EnviarUnitario = true;
  r.ModoEnvio = meUnitario;
  p->AssinarEmitir(r);
  r.ModoEnvio = meAutomatico;
  p->AssinarEmitir(r);
  EXPECT_TRUE(Assinados.empty());
  EXPECT_EQ(r.ArquivoEnvio, "<x/>");
  EXPECT_EQ(r.Erros().Count(), 0);
}

// With IncluirURI off the attribute is "ID" whatever Identificador holds; with it on,
// Identificador is used as it stands, even when empty. An empty one does not prevent the signing,
// hence three signatures.
TEST_F(Assinatura, IdAttrFollowsIncluirURI) {
  p->ConfigAssinar().ConsultarSeqRps = true;
  p->ConfigGeral().Identificador = "Id";
  TNFSeConsultarSeqRpsResponse r;
  p->AssinarConsultarSeqRps(r);
  p->ConfigAssinar().IncluirURI = true;
  p->AssinarConsultarSeqRps(r);
  p->ConfigGeral().Identificador.clear();
  p->AssinarConsultarSeqRps(r);
  EXPECT_EQ(p->IdsPedidos, (std::vector<std::string>{"ConsSeq|ID", "ConsSeq|Id", "ConsSeq|"}));
  EXPECT_EQ(Assinados, std::vector<std::string>(3, "ConsSeq|InfSeq"));

  // With the switch off nothing is signed.
  p->ConfigAssinar().ConsultarSeqRps = false;
  p->AssinarConsultarSeqRps(r);
  EXPECT_EQ(Assinados.size(), 3u);
}

// A query by period uses the switch and elements of ConsultarNFSePorFaixa; queries by number and
// by key use those of ConsultarNFSe. The second call leaves no record, so three calls give two
// entries.
TEST_F(Assinatura, ConsultaNFSeChoosesSwitchAndElementByKind) {
  p->ConfigAssinar().ConsultarNFSePorFaixa = true;
  p->ConfigMsgDados().Prefixo = "ns";
  TNFSeConsultaNFSeResponse r;
  r.InfConsultaNFSe().tpConsulta = tcPorPeriodo;
  p->AssinarConsultaNFSe(r);
  r.InfConsultaNFSe().tpConsulta = tcPorNumero;  // its own switch is off
  p->AssinarConsultaNFSe(r);
  p->ConfigAssinar().ConsultarNFSe = true;
  r.InfConsultaNFSe().tpConsulta = tcPorChave;
  p->AssinarConsultaNFSe(r);
  EXPECT_EQ(Assinados, (std::vector<std::string>{"ns:ConsFaixa|InfFaixa", "ns:ConsNum|InfNum"}));
  EXPECT_EQ(p->IdsPedidos, (std::vector<std::string>{"ConsFaixa|ID", "ConsNum|ID"}));
}

// An error in the signer does not escape the step. It becomes one entry in the response, and the
// caller has to look at Erros to learn that the text is unsigned.
TEST_F(Assinatura, FailureLeavesTheMessageUnsignedWithOneX801) {
  c.SetOnAntesDeAssinar(nullptr);  // the real signer, with no certificate loaded
  p->ConfigAssinar().CancelarNFSe = true;
  p->ConfigMsgDados().CancelarNFSe() = {"", "InfPedidoCancelamento", "CancelarNfseEnvio"};
  TNFSeCancelaNFSeResponse r;
  r.ArquivoEnvio = "<CancelarNfseEnvio><InfPedidoCancelamento Id=\"c1\"/></CancelarNfseEnvio>";
  const std::string antes = r.ArquivoEnvio;
  p->AssinarCancelaNFSe(r);
  EXPECT_EQ(r.ArquivoEnvio, antes);
  ASSERT_EQ(r.Erros().Count(), 1);
  EXPECT_EQ(r.Erros().Items(0).Codigo, "X801");
  EXPECT_EQ(r.Erros().Items(0).Descricao.rfind("Erro ao Assinar: ", 0), 0u) << r.Erros().Items(0).Descricao;
  // Being longer than the fixed prefix shows that the reason for the failure follows it.
  EXPECT_GT(r.Erros().Items(0).Descricao.size(), std::string("Erro ao Assinar: ").size());
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
