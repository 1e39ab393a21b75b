/*
 * Exercises the preparation and signing steps that proprietary layouts inherit, without sending
 * anything. A small family registers itself with the manager, and the fixture obtains it through
 * the component as an application would. Preparation then gathers the notes, checks the limits,
 * generates each RPS and hands a bag of parameters to the message builder, which keeps a copy for
 * the assertions. Problems come back either as error codes in the response or, for operations the
 * family does not offer, as an exception.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.hpp"

#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// A proprietary family that writes an RPS spread over lines and records the bags its
// message builders receive.
class TProvedorProprioTeste : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;
  bool GerarXml(TNFSe& n, std::string& xml, std::string&) override {
    // The line breaks and indentation are deliberate: the tests check that they are gone from the
    // stored RPS, from the bag and from the saved file. The number makes each note recognizable in
    // the joined list.
    xml = "<Rps xmlns=\"http://rps\">\r\n  <Numero>" + n.IdentificacaoRps.Numero + "</Numero>\n</Rps>";
    return true;
  }
  bool LerXML(const std::string&, TNFSe&, TtpXML&, std::string&) override { return false; }
  std::string GerarIni(TNFSe&) override { return {}; }
  bool LerIni(const std::string&, TNFSe&) override { return false; }
  // A null client is enough because these tests call preparation and signing methods directly and
  // do not run a whole operation.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo) override { return nullptr; }

  // Stores a copy, so the bag can be examined after the preparation that filled it has returned.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse&, TNFSeParamsResponse& p) override { Bag = p; }
  void GerarMsgDadosSubstituiNFSe(TNFSeSubstituiNFSeResponse&, TNFSeParamsResponse& p) override { Bag = p; }
  TNFSeParamsResponse Bag;
};
// Built during static initialization, before a test runs, so that SetProvedor can find the class.
// Without this object the fixture would get no provider of this type.
const TVexaNFSeXProviderManager::TRegistro<TProvedorProprioTeste> RegProprio(proAsten);

class ProviderProprio : public ::testing::Test {
protected:
  void SetUp() override {
    c.SetProvedor(proAsten, ve100);
    // A plain view of the provider that the component owns. It is valid while the component keeps
    // this provider, so a test must not select another one and go on using p.
    p = dynamic_cast<TProvedorProprioTeste*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    // Keeps the tests from writing RPS files. The last test turns saving on again for a temporary
    // folder.
    c.Configuracoes().Arquivos().Salvar = false;
  }
  // Appends n notes numbered from 1 to n. It does not clear the list, so tests that need a new
  // count call Clear first.
  void Notas(int n) {
    for (int i = 0; i < n; ++i) c.NotasFiscais().New()->NFSe().IdentificacaoRps.Numero = std::to_string(i + 1);
  }
  // Keeps the order of the errors, so comparing the result also checks the order of the
  // validations.
  std::vector<std::string> Codigos(const TNFSeWebserviceResponse& r) const {
    std::vector<std::string> v;
    for (int i = 0; i < r.Erros().Count(); ++i) v.push_back(r.Erros().Items(i).Codigo);
    return v;
  }
  TVexaNFSeX c;
  TProvedorProprioTeste* p = nullptr;
  TNFSeEmiteResponse r;
};

TEST_F(ProviderProprio, MarksTheLayoutAsProprietary) { EXPECT_EQ(p->GetConfigGeral().Layout, loProprio); }

TEST_F(ProviderProprio, LotWithoutNumberAndNotes) {
  r.MaxRps = 50;
  p->PrepararEmitir(r);
  // The checks do not stop at the first problem: the missing lot number and the empty note list
  // are reported together.
  EXPECT_EQ(Codigos(r), (std::vector<std::string>{"X111", "X002"}));
  EXPECT_EQ(r.Erros().Items(0).Descricao, "Número do Lote não informado.");
}

TEST_F(ProviderProprio, LotLimits) {
  r.NumeroLote = "1";
  r.MaxRps = 50;
  Notas(51);
  p->PrepararEmitir(r);
  ASSERT_EQ(Codigos(r), (std::vector<std::string>{"X003"}));
  EXPECT_EQ(r.Erros().Items(0).Descricao, "Conjunto de RPS transmitidos (máximo de 50 RPS) excedido. Quantidade atual: 51");
  // The limit is checked before the RPS are generated, so a refused lot leaves the notes
  // untouched.
  EXPECT_TRUE(c.NotasFiscais().Items(0)->XmlRps.empty());

  c.NotasFiscais().Clear();
  Notas(1);
  TNFSeEmiteResponse r2;
  r2.NumeroLote = "1";
  // With a maximum of 0 a single note is already too many, and with a minimum of 2 it is also too
  // few, so both codes appear.
  r2.MaxRps = 0;
  r2.MinRps = 2;
  r2.ModoEnvio = meLoteAssincrono;
  p->PrepararEmitir(r2);
  ASSERT_EQ(Codigos(r2), (std::vector<std::string>{"X003", "X005"}));
  EXPECT_EQ(r2.Erros().Items(1).Descricao, "Conjunto de RPS transmitidos (mínimo de 2 RPS). Quantidade atual: 1");

  TNFSeEmiteResponse r3;
  r3.NumeroLote = "1";
  r3.MaxRps = 1;
  r3.MinRps = 2;
  // In unitary mode the minimum is not applied: one note against a minimum of 2 passes, while the
  // maximum of 1 is met exactly.
  r3.ModoEnvio = meUnitario;
  p->PrepararEmitir(r3);
  EXPECT_EQ(r3.Erros().Count(), 0);
}

TEST_F(ProviderProprio, LotListNamespacesAndBag) {
  // The two namespaces differ and each has its own prefix, so the bag must declare both: ns1 for
  // the lot and tc for the RPS types.
  auto& md = p->GetConfigMsgDados();
  md.LoteRps().xmlns = "http://lote";
  md.LoteRps().DocElemento = "EnviarLoteRpsEnvio";
  md.XmlRps().xmlns = "http://rps";
  md.Prefixo = "ns1";
  md.PrefixoTS = "tc";
  md.GerarNSLoteRps = true;
  p->GetConfigWebServices().AtribVerLote = "versao";
  p->GetConfigWebServices().VersaoDados = "2.01";
  Notas(2);
  // A note that already has a lot number keeps it. The first note has none and receives the lot's
  // 9.
  c.NotasFiscais().Items(1)->NFSe().NumeroLote = "77";
  r.NumeroLote = "9";
  r.MaxRps = 50;
  r.ModoEnvio = meLoteAssincrono;
  p->PrepararEmitir(r);
  ASSERT_EQ(r.Erros().Count(), 0);
  EXPECT_EQ(c.NotasFiscais().Items(0)->NFSe().NumeroLote, "9");
  EXPECT_EQ(c.NotasFiscais().Items(1)->NFSe().NumeroLote, "77");
  const auto& b = p->Bag;
  EXPECT_EQ(b.TagEnvio, "EnviarLoteRpsEnvio");
  EXPECT_EQ(b.NameSpace, " xmlns:ns1=\"http://lote\" xmlns:tc=\"http://rps\"");
  EXPECT_EQ(b.NameSpace2, b.NameSpace);
  // The bag holds prefixes with their colon and attributes with a leading blank, so builders can
  // join them to element names without adding separators.
  EXPECT_EQ(b.Prefixo, "ns1:");
  EXPECT_EQ(b.Prefixo2, "tc:");
  EXPECT_EQ(b.Versao, " versao=\"2.01\"");
  EXPECT_EQ(b.Xml.find('\n'), std::string::npos);
  EXPECT_EQ(b.Xml.find('\r'), std::string::npos);
  EXPECT_NE(b.Xml.find("<Numero>1</Numero>"), std::string::npos);
  EXPECT_NE(b.Xml.find("<Numero>2</Numero>"), std::string::npos);
  // The breaks are removed from the note's own XML too, not just from the joined list.
  EXPECT_EQ(c.NotasFiscais().Items(0)->XmlRps.find('\n'), std::string::npos);
}

TEST_F(ProviderProprio, SameRpsNamespaceAddsNoDeclarationButKeepsThePrefix) {
  auto& md = p->GetConfigMsgDados();
  md.LoteRps().xmlns = "http://lote";
  // The RPS namespace equals the lot's, so a second declaration would add nothing. PrefixoTS still
  // appears as "tc:" in Prefixo2.
  md.XmlRps().xmlns = "http://lote";
  md.PrefixoTS = "tc";
  Notas(1);
  r.NumeroLote = "9";
  r.MaxRps = 50;
  p->PrepararEmitir(r);
  // Without a lot prefix the namespace is declared as the default one.
  EXPECT_EQ(p->Bag.NameSpace, " xmlns=\"http://lote\"");
  EXPECT_EQ(p->Bag.Prefixo, "");
  EXPECT_EQ(p->Bag.Prefixo2, "tc:");
  EXPECT_EQ(p->Bag.NameSpace2, "");
}

TEST_F(ProviderProprio, Substitution) {
  TNFSeSubstituiNFSeResponse s;
  p->PrepararSubstituiNFSe(s);
  // The missing cancellation request is the single error reported, although there are no notes
  // either.
  EXPECT_EQ(Codigos(s), (std::vector<std::string>{"X107"}));

  Notas(2);
  TNFSeSubstituiNFSeResponse s2;
  s2.PedCanc = "<Pedido/>";
  // A substitution replaces one note, so the limit here is fixed at 1 and does not come from the
  // response.
  p->PrepararSubstituiNFSe(s2);
  ASSERT_EQ(Codigos(s2), (std::vector<std::string>{"X003"}));
  EXPECT_EQ(s2.Erros().Items(0).Descricao,
            "Conjunto de RPS transmitidos (máximo de 1 RPS) excedido. Quantidade atual: 2");

  c.NotasFiscais().Clear();
  // The letter and the hyphen are dropped when the identifier is built, so "A-12" gives "Sub_12".
  c.NotasFiscais().New()->NFSe().IdentificacaoRps.Numero = "A-12";
  p->GetConfigMsgDados().SubstituirNFSe().DocElemento = "SubstituirNfseEnvio";
  p->GetConfigGeral().Identificador = "Id";
  TNFSeSubstituiNFSeResponse s3;
  s3.PedCanc = "<Pedido/>";
  p->PrepararSubstituiNFSe(s3);
  EXPECT_EQ(s3.Erros().Count(), 0);
  EXPECT_EQ(p->Bag.IdAttr, " Id=\"Sub_12\"");
  EXPECT_EQ(p->Bag.TagEnvio, "SubstituirNfseEnvio");
  // The attribute takes its name from Identificador, so an empty name must leave out the whole
  // attribute and not produce a nameless one.
  p->GetConfigGeral().Identificador.clear();
  p->PrepararSubstituiNFSe(s3);
  EXPECT_EQ(p->Bag.IdAttr, "");
}

TEST_F(ProviderProprio, QueryByKeyIsSignedWithItsOwnSwitchAndElement) {
  std::vector<std::string> assinados;
  // The hook sees each document before it is signed. It logs the document and signed element
  // names, and appends a marker that later shows whether the changed XML was written back to the
  // query.
  c.SetOnAntesDeAssinar([&](std::string& xml, const std::string& doc, const std::string& inf, const std::string&,
                            const std::string&, const std::string&) {
    assinados.push_back(doc + "|" + inf);
    xml += "<Signature/>";
  });
  p->ConfigMsgDados().Prefixo = "ns";
  // The number and key queries get different element names, so the log tells which configuration
  // was used. The prefix is put before the document element and not before the signed one.
  p->ConfigMsgDados().ConsultarNFSe() = {"", "InfNum", "ConsNum"};
  p->ConfigMsgDados().ConsultarNFSePorChave() = {"", "InfChave", "ConsChave"};
  TConfigAssinar& a = p->ConfigAssinar();

  TNFSeConsultaNFSeResponse q;
  q.InfConsultaNFSe().tpConsulta = tcPorChave;
  q.ArquivoEnvio = "<ConsChave><InfChave Id=\"k\">1</InfChave></ConsChave>";
  a.ConsultarNFSe = true;  // the number query's switch does not sign the key query
  a.ConsultarNFSePorChave = false;
  // An empty log means that signing was skipped altogether, not merely done with other names.
  p->AssinarConsultaNFSe(q);
  EXPECT_TRUE(assinados.empty());

  a.ConsultarNFSePorChave = true;
  p->AssinarConsultaNFSe(q);
  EXPECT_EQ(assinados, std::vector<std::string>{"ns:ConsChave|InfChave"});
  EXPECT_NE(q.ArquivoEnvio.find("<Signature/>"), std::string::npos);
  EXPECT_EQ(q.Erros().Count(), 0);

  // The number query keeps the base's element.
  assinados.clear();
  TNFSeConsultaNFSeResponse n;
  n.InfConsultaNFSe().tpConsulta = tcPorNumero;
  n.ArquivoEnvio = "<ConsNum><InfNum Id=\"n\">1</InfNum></ConsNum>";
  // Its switch has been on since the start of the test, so the kind of query is the one thing that
  // changes which element is signed.
  p->AssinarConsultaNFSe(n);
  EXPECT_EQ(assinados, std::vector<std::string>{"ns:ConsNum|InfNum"});
}

TEST_F(ProviderProprio, QueryKindsAndOperationsNotOffered) {
  struct Caso {
    TtpConsulta tipo;
    TMetodo metodo;
    std::string caption;
  };
  // Each kind with the method it must select and the caption used in the message. Range and period
  // share one method, so they share one caption too.
  const Caso casos[] = {
      {tcPorNumero, tmConsultarNFSe, "Consultar NFSe"},
      {tcPorFaixa, tmConsultarNFSePorFaixa, "Consultar NFSe Por Faixa"},
      {tcPorPeriodo, tmConsultarNFSePorFaixa, "Consultar NFSe Por Faixa"},
      {tcServicoPrestado, tmConsultarNFSeServicoPrestado, "Consultar Serviço Prestado NFSe"},
      {tcServicoTomado, tmConsultarNFSeServicoTomado, "Consultar Serviço Tomado NFSe"},
      {tcPorChave, tmConsultarNFSePorChave, "Consultar NFSe Por Chave"},
  };
  for (const auto& k : casos) {
    TNFSeConsultaNFSeResponse q;
    q.InfConsultaNFSe().tpConsulta = k.tipo;
    // Set to a busy status so that the return to idle, checked below, is an effect of the refused
    // call.
    c.SetStatus(stNFSeConsulta);
    try {
      p->PrepararConsultaNFSe(q);
      ADD_FAILURE() << k.caption;
    } catch (const EVexaDFeException& e) {
      EXPECT_EQ(std::string(e.what()), "Serviço " + k.caption + " não implementado para este provedor.");
    }
    // The response lives outside the try block, so this shows that the method is chosen before the
    // exception is thrown.
    EXPECT_EQ(q.Metodo, k.metodo);
    EXPECT_EQ(c.Status(), stNFSeIdle);
  }
  TNFSeConsultaNFSeResponse cv;
  cv.InfConsultaNFSe().tpConsulta = tcPorCodigoVerificacao;
  // A query by verification code has no method here. It is reported as X001 in the response and
  // does not throw, unlike the kinds above.
  p->PrepararConsultaNFSe(cv);
  EXPECT_EQ(Codigos(cv), (std::vector<std::string>{"X001"}));

  TNFSeConsultaSituacaoResponse sit;
  try {
    p->PrepararConsultaSituacao(sit);
    FAIL();
  } catch (const EVexaDFeException& e) {
    EXPECT_STREQ(e.what(), "Serviço Consultar Situação não implementado para este provedor.");
  }
  // The refusal travels in the exception alone and is not added to the response as well.
  EXPECT_EQ(sit.Erros().Count(), 0);
}

TEST_F(ProviderProprio, RpsFilesSavedWithoutLineBreaksAndUnsignedInAutomaticMode) {
  testsupport::TempDir d;
  auto& arq = c.Configuracoes().Arquivos();
  arq.Salvar = true;
  // Both folders point to the temporary one, so the file lands there whichever of them is used to
  // build its name.
  arq.PathRPS = d.str();
  arq.SetPathSalvar(d.str());
  // Signing switches on, but the automatic mode never signs an RPS: without a
  // certificate a signature attempt would raise.
  p->GetConfigAssinar().Rps = true;
  p->GetConfigAssinar().RpsGerarNFSe = true;
  Notas(1);
  r.NumeroLote = "4";
  r.MaxRps = 50;
  r.ModoEnvio = meAutomatico;
  ASSERT_NO_THROW(p->PrepararEmitir(r));
  const TNotaFiscal& n = *c.NotasFiscais().Items(0);
  ASSERT_FALSE(n.NomeArqRps.empty());
  // The name must start with the temporary folder, which shows that the configured path was used.
  EXPECT_TRUE(n.NomeArqRps.rfind(d.str(), 0) == 0) << n.NomeArqRps;
  EXPECT_NE(n.NomeArqRps.find("-rps.xml"), std::string::npos);
  const std::string salvo = testsupport::ReadFile(n.NomeArqRps);
  EXPECT_NE(salvo.find("<Numero>1</Numero>"), std::string::npos);
  // The file is read back from disk, so this covers what was saved and not just the XML held in
  // memory.
  EXPECT_EQ(salvo.find('\n'), std::string::npos);
  EXPECT_EQ(salvo.find("Signature"), std::string::npos);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
