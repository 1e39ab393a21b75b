// The Tiplan family over the recording transport, in both layouts: the factory and the
// settings, golden requests of every operation in both environments (version 1 in the
// "request element + inputXML" form of its service namespace, 2.03 in the standard
// version 2 wrapper with the header escaped in "nfseCabecMsg"), the unitary limit of
// 2.03, the writers, the canned answers, the signatures as sent (xmlsec1) and the ABRASF
// schemas.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "Tiplan.Provider.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Both service namespaces end in "/" because the expected SOAPAction is the constant followed
// directly by the operation name; without the slash the two would run together.
const std::string kServico = "http://www.nfe.com.br/";
const std::string kServico203 = "http://nfse.abrasf.org.br/";
// The ABRASF namespaces belong to the message carried inside the envelope, the service namespaces
// to the wrapper around it. The two layouts differ in both, so a constant of one must not stand in
// for the other.
const std::string kAbrasf1 = "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd";
const std::string kAbrasf2 = "http://www.abrasf.org.br/nfse.xsd";
// Left without its closing ">" so that a test can append exactly what the layout declares: ">"
// alone for version 1, the "nfse" prefix and then ">" for 2.03. An extra declaration on the
// envelope then fails the comparison.
const std::string kSoap = "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"";

// An empty Versao leaves the choice to the component, which then builds the version 1 provider.
// The tests use the empty string as their mark for version 1.
OpcoesCenario Tiplan(bool Producao = true, const std::string& Versao = "") {
  OpcoesCenario o;
  o.Provedor = "Tiplan";
  o.Versao = Versao;
  o.Producao = Producao;
  return o;
}
OpcoesCenario Tiplan203(bool Producao = true) { return Tiplan(Producao, "2.03"); }

// Only for versions the factory serves: with another one Provider() is null and must not be
// dereferenced. A provider of another type makes the reference cast throw std::bad_cast.
TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

std::filesystem::path Golden(const std::string& AArquivo) {
  return testsupport::SourceDir() / "tests/nfse/providers/golden" / AArquivo;
}

// The service's answer: the ABRASF answer escaped in "outputXML" of the operation's
// response, in the namespace ANs.
std::string Resposta(const std::string& ANs, const std::string& AOperacao, const std::string& Abrasf) {
  // Abrasf must come in as plain XML, since the escaping is done here; text already escaped would
  // be escaped twice and no longer read as an answer after one decoding.
  return "<" + AOperacao + "Response xmlns=\"" + ANs + "\"><outputXML>" + EscaparTextoXml(Abrasf) + "</outputXML></" +
         AOperacao + "Response>";
}

// One row per operation: the method is the key, and the rest is what a test needs to fake the
// answer and check the request. Golden holds the whole file name, extension included.
struct Linha {
  TMetodo Metodo;
  std::string Operacao, Resposta, Golden;
};

// The table is static, so the returned reference stays valid after the call. A method without a
// row throws, which fails the test instead of comparing against the wrong operation.
const Linha& LinhaV1(TMetodo m) {
  static const std::vector<Linha> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta", "tiplan_enviar_lote.xml"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRps", "ConsultarSituacaoLoteRpsResposta",
       "tiplan_consultar_situacao.xml"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta", "tiplan_consultar_lote.xml"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta", "tiplan_consultar_rps.xml"},
      {tmConsultarNFSe, "ConsultarNfse", "ConsultarNfseResposta", "tiplan_consultar_nfse.xml"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta", "tiplan_cancelar.xml"},
  };
  for (const Linha& l : t)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

// The answer roots are spelled out because they can't be derived from the operation:
// RecepcionarLoteRps is answered by EnviarLoteRpsResposta, and ConsultarNfsePorFaixa by
// ConsultarNfseFaixaResposta. Each operation that OperacoesABRASFv2() lists needs a row here, or
// the golden test throws.
const Linha& Linha203(TMetodo m) {
  static const std::vector<Linha> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta", "tiplan203_enviar_lote.xml"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta",
       "tiplan203_enviar_lote_sincrono.xml"},
      {tmGerar, "GerarNfse", "GerarNfseResposta", "tiplan203_gerar.xml"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta", "tiplan203_consultar_lote.xml"},
      {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixa", "ConsultarNfseFaixaResposta", "tiplan203_consultar_faixa.xml"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta", "tiplan203_consultar_rps.xml"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta",
       "tiplan203_servico_prestado.xml"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta",
       "tiplan203_servico_tomado.xml"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta", "tiplan203_cancelar.xml"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta", "tiplan203_substituir.xml"},
  };
  for (const Linha& l : t)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

std::vector<OperacaoComponente> OperacoesV1() {
  std::vector<OperacaoComponente> r;
  // GerarNfse is dropped because LinhaV1 has no row for it and would throw.
  for (const OperacaoComponente& op : OperacoesABRASFv1())
    if (op.Metodo != tmGerar) r.push_back(op);
  return r;
}


// A plain function over the scenario, so that it can also serve as the "executar" step of a
// signature case.
void Cancelar(Cenario& s) {
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  s.c.CancelarNFSe(inf);
}

}  // namespace

TEST(Tiplan, FactoryServesVersions100And203Only) {
  EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proTiplan, ve100));
  EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proTiplan, ve203));
  Cenario s1(Tiplan());
  EXPECT_NE(dynamic_cast<TVexaNFSeProviderTiplan*>(s1.c.Provider().get()), nullptr);
  Cenario s203(Tiplan203());
  EXPECT_NE(dynamic_cast<TVexaNFSeProviderTiplan203*>(s203.c.Provider().get()), nullptr);
  // An unserved version shows up as a null provider, not as an exception while the scenario is
  // built. That is why Provider() is compared directly here, without going through Provedor().
  for (const char* versao : {"2.01", "2.02", "2.04"}) {
    SCOPED_TRACE(versao);
    Cenario s(Tiplan(true, versao));
    EXPECT_EQ(s.c.Provider(), nullptr);
  }
}

TEST(Tiplan, Settings) {
  {
    Cenario s(Tiplan());
    TVexaNFSeXProvider& p = Provedor(s);
    EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteAssincrono);
    EXPECT_TRUE(p.ConfigAssinar().LoteRps);
    // With the RPS unsigned, a lot carries a single signature however many RPS it holds; the
    // signature test counts on this.
    EXPECT_FALSE(p.ConfigAssinar().Rps);
    EXPECT_FALSE(p.ConfigAssinar().CancelarNFSe);
    EXPECT_FALSE(p.ConfigAssinar().IncluirURI);
  }
  Cenario s(Tiplan203());
  TVexaNFSeXProvider& p = Provedor(s);
  EXPECT_EQ(p.ConfigGeral().NumMaxRpsGerar, 3);
  // The escaped literal is four characters, backslash, s, backslash, n, and not a line feed.
  EXPECT_EQ(p.ConfigGeral().QuebradeLinha, "\\s\\n");
  EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.03");
  EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "2.03");
  EXPECT_TRUE(p.ConfigAssinar().LoteRps);
  EXPECT_TRUE(p.ConfigAssinar().CancelarNFSe);
  // RpsGerarNFSe is separate from Rps: in 2.03 the RPS is signed when it is sent by GerarNfse, but
  // not when it travels inside a lot.
  EXPECT_TRUE(p.ConfigAssinar().RpsGerarNFSe);
  EXPECT_FALSE(p.ConfigAssinar().Rps);
  EXPECT_EQ(p.ConfigMsgDados().DadosCabecalho,
            "<cabecalho versao=\"2.03\" xmlns=\"" + kAbrasf2 + "\"><versaoDados>2.03</versaoDados></cabecalho>");
}

// Version 1: the request element declaring the Tiplan service namespace, holding
// "inputXML" with the message escaped whole; nothing on the envelope; the action that
// namespace followed by the operation; the answer escaped in "outputXML".
TEST(Tiplan, Version1GoldenRequestsInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesV1()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const Linha& l = LinhaV1(op.Metodo);
      // A new scenario for each operation keeps the request count at one and the response object
      // free of earlier results. The answer has to be queued before the operation runs.
      Cenario s(Tiplan(producao));
      s.Responder(Resposta(kServico, l.Operacao, RespostaComErro(l.Resposta, "E160", "Teste")));
      op.Executar(s);

      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.MimeType, "text/xml");
      EXPECT_EQ(req.Header("SOAPAction"), kServico + l.Operacao);
      EXPECT_EQ(InicioEnvelope(req.Body), kSoap + ">");
      // The body is checked against ArquivoEnvio and ArquivoEnvio against the golden file below,
      // so together they tie what travels to the golden message. "Request" is part of the element
      // name but not of the action.
      EXPECT_EQ(CorpoSoap(req.Body), "<" + l.Operacao + "Request xmlns=\"" + kServico + "\"><inputXML>" +
                                         EscaparTextoXml(r.ArquivoEnvio) + "</inputXML></" + l.Operacao + "Request>");
      EXPECT_EQ(r.ArquivoEnvio, Trim(testsupport::ReadFile(Golden(l.Golden))));
      const std::vector<std::string> erros = CodigosErro(r);
      // Must stop the test here, as front() on an empty list is undefined. Getting E160 back shows
      // that the answer was unescaped from "outputXML" and its message read; later entries in the
      // list are not checked.
      ASSERT_FALSE(erros.empty());
      EXPECT_EQ(erros.front(), "E160");
    }
  }
}

// 2.03: "nfse" declared on the envelope with the ABRASF web-service namespace written
// with a trailing "/"; the header and the message escaped whole; the action that
// namespace followed by the operation.
TEST(Tiplan, Version203GoldenRequestsInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const Linha& l = Linha203(op.Metodo);
      Cenario s(Tiplan203(producao));
      s.Responder(Resposta(kServico203, l.Operacao, RespostaComErro(l.Resposta, "E160", "Teste")));
      op.Executar(s);

      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), kServico203 + l.Operacao);
      EXPECT_EQ(InicioEnvelope(req.Body), kSoap + " xmlns:nfse=\"" + kServico203 + "\">");
      // The header is written out already escaped instead of being passed through EscaparTextoXml,
      // so this also pins the escaping itself: the angle brackets become entities and the quotes
      // stay as they are. The operation element takes the "nfse" prefix, its two children do not.
      EXPECT_EQ(CorpoSoap(req.Body),
                "<nfse:" + l.Operacao + "Request><nfseCabecMsg>&lt;cabecalho versao=\"2.03\" xmlns=\"" + kAbrasf2 +
                    "\"&gt;&lt;versaoDados&gt;2.03&lt;/versaoDados&gt;&lt;/cabecalho&gt;</nfseCabecMsg><nfseDadosMsg>" +
                    EscaparTextoXml(r.ArquivoEnvio) + "</nfseDadosMsg></nfse:" + l.Operacao + "Request>");
      EXPECT_EQ(r.ArquivoEnvio, Trim(testsupport::ReadFile(Golden(l.Golden))));
      const std::vector<std::string> erros = CodigosErro(r);
      ASSERT_FALSE(erros.empty());
      EXPECT_EQ(erros.front(), "E160");
    }
  }
}

// At most 3 RPS in one GerarNfse.
TEST(Tiplan, Version203UnitarySendTakesThreeRpsAtMost) {
  // Both sides of the limit: notes 10 to 12 are sent, notes 10 to 13 are refused.
  for (int n : {3, 4}) {
    SCOPED_TRACE(n);
    Cenario s(Tiplan203());
    for (int i = 0; i < n; ++i) s.NovaNota(std::to_string(10 + i));
    // Queued in both rounds, though with four notes it stays unused: the refusal comes before
    // anything reaches the transport.
    s.Responder(Resposta(kServico203, "GerarNfse", RespostaComErro("GerarNfseResposta", "E160", "Teste")));
    s.c.Emitir("1", meUnitario, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    if (n == 3) {
      EXPECT_EQ(s.http->Requisicoes().size(), 1u);
      EXPECT_EQ(CodigosErro(r).front(), "E160");
    } else {
      // The whole list is compared, so X003 must be the only error, and the empty request list
      // shows that the first three notes were not sent on their own.
      EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"X003"});
      EXPECT_TRUE(s.http->Requisicoes().empty());
    }
  }
}

TEST(Tiplan, Writers) {
  {
    // Version 1: the item code as digits, whatever the Params say.
    for (const char* params : {"", "FormatarItemServicoNaoSeAplica:"}) {
      SCOPED_TRACE(params);
      OpcoesCenario o = Tiplan();
      o.Params = params;
      Cenario s(o);
      // "1.07" must come out as "0107": the dot goes and the code is filled with zeros on the left
      // to four digits.
      s.NovaNota().Servico.ItemListaServico = "1.07";
      const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
      EXPECT_NE(xml.find("<ItemListaServico>0107</ItemListaServico>"), std::string::npos) << xml;
    }
  }
  // 2.03: the ABRASF version 2 namespace declared on InfDeclaracaoPrestacaoServico.
  Cenario s(Tiplan203());
  s.NovaNota();
  const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
  // The searched text stops before ">" because other attributes may follow the namespace.
  EXPECT_NE(xml.find("<InfDeclaracaoPrestacaoServico xmlns=\"" + kAbrasf2 + "\""), std::string::npos) << xml;
  EXPECT_EQ(TextoEm(xml, {"InfDeclaracaoPrestacaoServico", "Servico", "Discriminacao"}), "Corte de cabelo");
}

// A lot answer of version 1 gives the protocol; the 2.03 synchronous answer is read once
// and the NFS-e kept as received.
TEST(Tiplan, LotAnswers) {
  Cenario s(Tiplan());
  s.NovaNota();
  s.Responder(Resposta(kServico, "RecepcionarLoteRps",
                       "<EnviarLoteRpsResposta xmlns=\"" + kAbrasf1 +
                           "\"><NumeroLote>1</NumeroLote><DataRecebimento>2026-03-10T09:30:00</DataRecebimento>"
                           "<Protocolo>P-77</Protocolo></EnviarLoteRpsResposta>"));
  // meAutomatico leaves the mode to the provider; the response must then report meLoteAssincrono,
  // the ModoEnvio of its settings.
  s.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(r.ModoEnvio, meLoteAssincrono);
  EXPECT_TRUE(r.Sucesso) << testing::PrintToString(CodigosErro(r));
  EXPECT_EQ(r.Protocolo, "P-77");
  // Checks that a reception date was read, not which one.
  EXPECT_GT(r.Data, 0);

  // The order inside the lambda matters: the ABRASF answer is signed first, then escaped into
  // "outputXML", then put in the envelope. The signature therefore covers the plain XML, which is
  // what the reader has after undoing the escaping.
  ConferirRespostaIntacta(Tiplan203(), {[](const std::string& abrasf, const auto& assinar) {
                            return EnvelopeResposta(Resposta(kServico203, "RecepcionarLoteRpsSincrono", assinar(abrasf)));
                          }});
}

// Every signed message, exactly as sent, verifies with xmlsec1 and validates against the
// ABRASF schema of its version (the version 1 writer's "Id" attributes, which the
// published 1.00 schema spells "id", checked under that name).
TEST(Tiplan, SignedMessagesVerifyAsSentAndLotsValidate) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  // An empty versao selects the version 1 table, namespace and message element in the loop below;
  // schema is a path relative to the shared directory.
  struct Caso {
    std::string versao;
    TMetodo metodo;
    std::function<void(Cenario&)> executar;
    std::string schema;
  };
  // Version 1 has only the lot here because its settings sign neither the RPS nor the
  // cancellation.
  const std::vector<Caso> casos = {
      {"", tmRecepcionar, [](Cenario& s) { s.c.Emitir("1", meLoteAssincrono, false); },
       "schemas/abrasf_v1.00/nfse.xsd"},
      {"2.03", tmRecepcionar, [](Cenario& s) { s.c.Emitir("1", meLoteAssincrono, false); },
       "schemas/abrasf_v2.03/nfse_v2-03.xsd"},
      {"2.03", tmGerar, [](Cenario& s) { s.c.Emitir("1", meUnitario, false); }, "schemas/abrasf_v2.03/nfse_v2-03.xsd"},
      {"2.03", tmCancelarNFSe, Cancelar, "schemas/abrasf_v2.03/nfse_v2-03.xsd"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.versao + " " + std::to_string(k.metodo));
    OpcoesCenario o = Tiplan(true, k.versao);
    o.CertificadoReal = true;
    Cenario s(o);
    // Markup characters and a fake Id attribute in the description: they must stay text through
    // writing, signing and escaping, or the signature or the schema check fails.
    s.NovaNota("10").Servico.Discriminacao = "Corte & escova <promo> Id=\"x\"";
    // Two RPS in the lots (the schema's GerarNfseEnvio holds one).
    if (k.metodo == tmRecepcionar) s.NovaNota("11");
    const Linha& l = k.versao.empty() ? LinhaV1(k.metodo) : Linha203(k.metodo);
    s.Responder(Resposta(k.versao.empty() ? kServico : kServico203, l.Operacao,
                         RespostaComErro(l.Resposta, "E160", "Teste")));
    k.executar(s);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    // Reading the element's text undoes the outer escaping, so the file holds the message itself,
    // ready for xmlsec1.
    const std::string enviado = TextoEm(s.Ultima().Body, {"Body", l.Operacao + "Request",
                                                          k.versao.empty() ? "inputXML" : "nfseDadosMsg"});
    const auto arquivo = s.dir / "enviado.xml";
    testsupport::WriteFile(arquivo, enviado);
    // One in each case: on the lot even with two RPS, on the RPS itself for GerarNfse, on the
    // request for the cancellation.
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1) << enviado;
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
    const std::filesystem::path schema = testsupport::SharedFile(k.schema);
    // Without the schema file only the validation is skipped; the signature has already been
    // checked.
    if (schema.empty()) continue;
    // The renaming is done on a copy after the signature checks, since changing an attribute name
    // in signed content would break its digest. It also touches the Id text in the description,
    // which makes no difference to the schema.
    EXPECT_EQ(ErrosSchema(s.dir, schema,
                          k.versao.empty() ? StringReplace(enviado, " Id=\"", " id=\"", rfReplaceAll) : enviado),
              "");
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
