// The Tinus family over the recording transport, in its three layout versions: the
// factory and the settings, golden requests of every operation in both environments
// (the message as XML inside "tin:" + the operation, the namespace and the action by
// version and environment, the root "Arg" of 1.00), validation with the ABRASF root,
// text that names the vendor's host or a root left alone, the writer's Simples Nacional
// rule and rate, the canned lot answer, the signatures as sent in homologation
// (xmlsec1) and the 1.02 RPS against the ABRASF schema ending in "/nfse.xsd".
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "Tinus.Provider.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kTinus = "http://www.tinus.com.br";
const std::string kTinusHom = "http://www2.tinus.com.br";
const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";
const std::string kSoap = "http://schemas.xmlsoap.org/soap/envelope/";

OpcoesCenario Tinus(const std::string& Versao, bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Tinus";
  o.Versao = Versao;
  o.Producao = Producao;
  return o;
}

TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

// What the vendor calls each operation, the ABRASF answer root and the golden file's stem.
struct LinhaTinus {
  TMetodo Metodo;
  std::string Operacao, Resposta, Golden;
};

const LinhaTinus& Linha(TMetodo m) {
  static const std::vector<LinhaTinus> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta", "enviar_lote"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRps", "ConsultarSituacaoLoteRpsResposta", "consultar_situacao"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta", "consultar_lote"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta", "consultar_rps"},
      {tmConsultarNFSe, "ConsultarNfse", "ConsultarNfseResposta", "consultar_nfse"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta", "cancelar"},
  };
  for (const LinhaTinus& l : t)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

std::vector<OperacaoComponente> OperacoesTinus() {
  std::vector<OperacaoComponente> r;
  for (const OperacaoComponente& op : OperacoesABRASFv1())
    if (op.Metodo != tmGerar) r.push_back(op);
  return r;
}

// The golden message of the version ("100", "101", "102") with its namespace.
std::string Golden(const std::string& AVersao, const LinhaTinus& l, const std::string& ANameSpace) {
  const auto arquivo = testsupport::SourceDir() / "tests/nfse/providers/golden" / ("tinus" + AVersao + "_" + l.Golden + ".xml");
  return FastStringReplace(Trim(testsupport::ReadFile(arquivo)), "${NS}", ANameSpace, rfReplaceAll);
}

// The service's answer: the ABRASF answer inside "<operation>Result".
std::string Resposta(const std::string& AOperacao, const std::string& ANameSpace, const std::string& Abrasf) {
  return "<" + AOperacao + "Response xmlns=\"" + ANameSpace + "\"><" + AOperacao + "Result>" + Abrasf + "</" +
         AOperacao + "Result></" + AOperacao + "Response>";
}

void Cancelar(Cenario& s) {
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  s.c.CancelarNFSe(inf);
}

}  // namespace

TEST(Tinus, FactoryServesVersions100To102) {
  for (TVersaoNFSe v : {ve100, ve101, ve102}) EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proTinus, v)) << v;
  for (TVersaoNFSe v : {ve103, ve200, ve201, ve202, ve203, ve204})
    EXPECT_FALSE(TVexaNFSeXProviderManager::Registrado(proTinus, v)) << v;
  for (const char* versao : {"", "1.00", "1.01"}) {
    Cenario s(Tinus(versao));
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderTinus*>(s.c.Provider().get()), nullptr) << versao;
    EXPECT_EQ(dynamic_cast<TVexaNFSeProviderTinus102*>(s.c.Provider().get()), nullptr) << versao;
  }
  {
    Cenario s(Tinus("1.02"));
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderTinus102*>(s.c.Provider().get()), nullptr);
  }
  for (const char* versao : {"1.03", "2.02"}) {
    Cenario s(Tinus(versao));
    EXPECT_EQ(s.c.Provider(), nullptr) << versao;
  }
}

TEST(Tinus, SettingsByVersionAndEnvironment) {
  struct Caso {
    const char* Versao;
    bool Producao;
    std::string NameSpace, Identificador, Schema, RaizLote;
  };
  const std::vector<Caso> casos = {
      {"1.00", true, kTinus, "id", "nfsetinus.xsd", "Arg"},
      {"1.00", false, kTinusHom, "id", "nfsetinus.xsd", "Arg"},
      {"1.01", true, kTinus, "id", "nfsetinus.xsd", "EnviarLoteRpsEnvio"},
      {"1.01", false, kTinusHom, "id", "nfsetinus.xsd", "EnviarLoteRpsEnvio"},
      {"1.02", true, kAbrasf, "Id", "nfse.xsd", "EnviarLoteRpsEnvio"},
      {"1.02", false, kAbrasf, "Id", "nfse.xsd", "EnviarLoteRpsEnvio"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.Versao) + (k.Producao ? " producao" : " homologacao"));
    Cenario s(Tinus(k.Versao, k.Producao));
    TVexaNFSeXProvider& p = Provedor(s);
    EXPECT_EQ(p.ConfigGeral().Identificador, k.Identificador);
    EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteAssincrono);
    EXPECT_TRUE(p.ConfigAssinar().Rps);
    EXPECT_TRUE(p.ConfigAssinar().LoteRps);
    EXPECT_TRUE(p.ConfigAssinar().CancelarNFSe);
    EXPECT_FALSE(p.ConfigAssinar().ConsultarLote);
    const TConfigMsgDados& md = p.ConfigMsgDados();
    for (const TDocElement* d : {&md.XmlRps(), &md.LoteRps(), &md.ConsultarSituacao(), &md.ConsultarLote(),
                                 &md.ConsultarNFSeRps(), &md.ConsultarNFSe(), &md.CancelarNFSe()})
      EXPECT_EQ(d->xmlns, k.NameSpace);
    EXPECT_EQ(md.LoteRps().DocElemento, k.RaizLote);
    EXPECT_NE(md.DadosCabecalho.find("xmlns=\"" + k.NameSpace + "\""), std::string::npos) << md.DadosCabecalho;
    const TConfigSchemas& sc = p.ConfigSchemas();
    for (const std::string* x : {&sc.Recepcionar, &sc.ConsultarSituacao, &sc.ConsultarLote, &sc.ConsultarNFSeRps,
                                 &sc.ConsultarNFSe, &sc.CancelarNFSe})
      EXPECT_EQ(*x, k.Schema);
  }
}

// Each request against its golden message, as it travels: the operation's address, the
// action by version (the production namespace in both environments for 1.00 and 1.01),
// "tin" declared on the envelope by version and environment, and the body the message
// itself inside "tin:" + the operation. The vendor's message inside "<op>Result" is read.
TEST(Tinus, GoldenRequestsByVersionAndEnvironment) {
  for (const char* versao : {"100", "101", "102"}) {
    const std::string v = versao;
    for (bool producao : {true, false}) {
      const std::string ns = v == "102" ? kAbrasf : producao ? kTinus : kTinusHom;
      const std::string acao = (v == "102" ? kAbrasf : kTinus) + "/WSNFSE.";
      for (const OperacaoComponente& op : OperacoesTinus()) {
        SCOPED_TRACE(v + " " + op.Nome + (producao ? " producao" : " homologacao"));
        const LinhaTinus& l = Linha(op.Metodo);
        Cenario s(Tinus(v.substr(0, 1) + "." + v.substr(1), producao));
        s.Responder(Resposta(l.Operacao, ns, RespostaComErro(l.Resposta, "E4", "Recusado")));
        op.Executar(s);

        ASSERT_EQ(s.http->Requisicoes().size(), 1u);
        const TDFeHttpTeste::Requisicao& req = s.Ultima();
        TNFSeWebserviceResponse& r = op.Resposta(s);
        EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
        EXPECT_EQ(req.MimeType, "text/xml");
        EXPECT_EQ(req.Header("SOAPAction"), acao + l.Operacao + "." + l.Operacao);
        EXPECT_EQ(InicioEnvelope(req.Body),
                  "<soapenv:Envelope xmlns:soapenv=\"" + kSoap + "\" xmlns:tin=\"" + ns + "\">");
        EXPECT_EQ(CorpoSoap(req.Body), "<tin:" + l.Operacao + ">" + r.ArquivoEnvio + "</tin:" + l.Operacao + ">");
        EXPECT_EQ(r.ArquivoEnvio, Golden(v, l, ns));

        ASSERT_GE(r.Erros().Count(), 1);
        EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E4", "Recusado"}));
        EXPECT_FALSE(r.Sucesso);
      }
    }
  }
}

// In 1.00 the lot is sent rooted in "Arg" and 1.01 keeps "EnviarLoteRpsEnvio"; the
// lot is signed in that root, after the RPS. A description naming the vendor's production
// host and a root reaches the service as written, in homologation too.
TEST(Tinus, RootArgOnlyIn100AndTextIsNeverRewritten) {
  const std::string descricao = "Ver http://www.tinus.com.br/csp e EnviarLoteRpsEnvio <Arg>";
  for (const char* versao : {"1.00", "1.01"}) {
    SCOPED_TRACE(versao);
    const bool arg = std::string(versao) == "1.00";
    Cenario s(Tinus(versao, false));
    s.NovaNota("10").Servico.Discriminacao = descricao;
    s.Responder(Resposta("RecepcionarLoteRps", kTinusHom, RespostaComErro("EnviarLoteRpsResposta", "E4", "x")));
    s.c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    const std::string raiz = arg ? "Arg" : "EnviarLoteRpsEnvio";
    EXPECT_EQ(CorpoSoap(s.Ultima().Body).rfind("<tin:RecepcionarLoteRps><" + raiz + " xmlns=\"" + kTinusHom + "\">", 0),
              0u)
        << s.Ultima().Body;
    EXPECT_TRUE(r.ArquivoEnvio.ends_with("</" + raiz + ">")) << r.ArquivoEnvio;
    EXPECT_EQ(s.Assinados, (std::vector<std::string>{"Rps|InfRps", raiz + "|LoteRps"}));
    EXPECT_EQ(TextoEm(r.ArquivoEnvio, {"LoteRps", "ListaRps", "Rps", "InfRps", "Servico", "Discriminacao"}),
              descricao);
  }
}

// The environment may change after the provider was built: the messages follow the
// environment in use, from the RPS on, as the envelope's declaration does.
TEST(Tinus, NamespaceFollowsTheEnvironmentInUse) {
  Cenario s(Tinus("1.01", true));
  for (bool producao : {false, true}) {
    SCOPED_TRACE(producao);
    const std::string ns = producao ? kTinus : kTinusHom;
    s.c.Configuracoes().WebServices().Ambiente = producao ? taProducao : taHomologacao;
    s.c.NotasFiscais().Clear();
    s.NovaNota("10");
    s.Responder(Resposta("RecepcionarLoteRps", ns, RespostaComErro("EnviarLoteRpsResposta", "E4", "x")));
    s.c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(s.Ultima().URL, producao ? kURLProducao : kURLHomologacao);
    EXPECT_NE(s.Ultima().Body.find("xmlns:tin=\"" + ns + "\""), std::string::npos);
    EXPECT_EQ(r.ArquivoEnvio.rfind("<EnviarLoteRpsEnvio xmlns=\"" + ns + "\">", 0), 0u) << r.ArquivoEnvio;
    EXPECT_NE(s.c.NotasFiscais().Items(0)->XmlRps.find("<Rps xmlns=\"" + ns + "\">"), std::string::npos);
    EXPECT_NE(Provedor(s).ConfigMsgDados().DadosCabecalho.find(ns + "\""), std::string::npos);
  }
}

// A schema that knows the lot and the lot query by their ABRASF roots accepts the 1.00
// messages (validated with those roots); what is sent and kept is rooted in "Arg". A
// message the schema refuses is not sent (X800).
TEST(Tinus, Version100IsValidatedWithTheABRASFRoot) {
  Cenario s(Tinus("1.00"));
  s.c.Configuracoes().Geral().MontarPathSchema = false;
  s.c.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
  testsupport::WriteFile(s.dir / "nfsetinus.xsd",
                         "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"" + kTinus +
                             "\" elementFormDefault=\"qualified\">"
                             "<xsd:element name=\"EnviarLoteRpsEnvio\"><xsd:complexType><xsd:sequence>"
                             "<xsd:any processContents=\"skip\" maxOccurs=\"unbounded\"/></xsd:sequence>"
                             "</xsd:complexType></xsd:element></xsd:schema>");
  Provedor(s).ConfigSchemas().Validar = true;
  s.NovaNota("10");
  s.Responder(Resposta("RecepcionarLoteRps", kTinus, RespostaComErro("EnviarLoteRpsResposta", "E4", "x")));
  s.c.Emitir("1", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"E4"});
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  EXPECT_EQ(r.ArquivoEnvio.rfind("<Arg xmlns=\"" + kTinus + "\">", 0), 0u) << r.ArquivoEnvio;

  // The lot situation has no element in that schema: refused, nothing sent.
  s.c.ConsultarSituacao("PROT1");
  const TNFSeConsultaSituacaoResponse& c = s.c.WebService().ConsultaSituacao();
  EXPECT_EQ(CodigosErro(c), std::vector<std::string>{"X800"});
  EXPECT_EQ(c.ArquivoEnvio.rfind("<Arg xmlns=", 0), 0u) << c.ArquivoEnvio;
  EXPECT_EQ(s.http->Requisicoes().size(), 1u);
}

// The rate as a fraction unless "NaoDividir100"; ValorIss always written; an issuer in
// the Simples Nacional gives Aliquota always and no ValorIss.
TEST(Tinus, WriterRateAndSimplesNacional) {
  struct Caso {
    const char* Params;
    TnfseSimNao Optante;
    double Aliquota;
    std::string Valores;
  };
  const std::vector<Caso> casos = {
      {"", snNao, 5, "<ValorServicos>100.00</ValorServicos><IssRetido>2</IssRetido><ValorIss>0.00</ValorIss>"
                     "<BaseCalculo>100.00</BaseCalculo><Aliquota>0.0500</Aliquota>"},
      {"NaoDividir100:1", snNao, 5, "<ValorServicos>100.00</ValorServicos><IssRetido>2</IssRetido>"
                                  "<ValorIss>0.00</ValorIss><BaseCalculo>100.00</BaseCalculo>"
                                  "<Aliquota>5.0000</Aliquota>"},
      {"", snSim, 0, "<ValorServicos>100.00</ValorServicos><IssRetido>2</IssRetido>"
                     "<BaseCalculo>100.00</BaseCalculo><Aliquota>0.0000</Aliquota>"},
      {"", snSim, 2, "<ValorServicos>100.00</ValorServicos><IssRetido>2</IssRetido>"
                     "<BaseCalculo>100.00</BaseCalculo><Aliquota>0.0200</Aliquota>"},
  };
  for (const char* versao : {"1.00", "1.02"}) {
    for (const Caso& k : casos) {
      SCOPED_TRACE(std::string(versao) + " " + k.Params + " optante " + std::to_string(k.Optante));
      OpcoesCenario o = Tinus(versao);
      o.Params = k.Params;
      Cenario s(o);
      TNFSe& n = s.NovaNota("10");
      n.OptanteSimplesNacional = k.Optante;
      n.Servico.Valores.Aliquota = k.Aliquota;
      std::string xml, alertas;
      s.c.Provider()->GerarXml(n, xml, alertas);
      EXPECT_NE(xml.find("<Valores>" + k.Valores + "</Valores>"), std::string::npos) << xml;
    }
  }
}

// The lot answer inside RecepcionarLoteRpsResult, as XML and escaped: reception date and
// protocol.
TEST(Tinus, LotAnswer) {
  const std::string abrasf = "<EnviarLoteRpsResposta xmlns=\"" + kTinus + "\"><NumeroLote>1</NumeroLote>"
                             "<DataRecebimento>2024-03-15T10:31:02</DataRecebimento><Protocolo>PRT-77</Protocolo>"
                             "</EnviarLoteRpsResposta>";
  for (const std::string& resultado : {abrasf, EscaparTextoXml(abrasf)}) {
    Cenario s(Tinus("1.00"));
    s.NovaNota("10");
    s.Responder(Resposta("RecepcionarLoteRps", kTinus, resultado));
    s.c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.Protocolo, "PRT-77");
    EXPECT_EQ(FormatDateTimeBr(r.Data, "yyyy-mm-dd hh:nn:ss"), "2024-03-15 10:31:02");
  }
}

// What is signed is what is sent: in homologation (the homologation namespace from the
// start) the RPS, the lot rooted in "Arg" and the cancellation verify as they travel.
TEST(Tinus, SignaturesVerifyAsSentInHomologation) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  for (const char* versao : {"1.00", "1.01"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = Tinus(versao, false);
    o.CertificadoReal = true;
    Cenario s(o);
    s.NovaNota("10").Servico.Discriminacao = "Corte & escova <promo> http://www.tinus.com.br";
    s.NovaNota("11");
    s.Responder(Resposta("RecepcionarLoteRps", kTinusHom, RespostaComErro("EnviarLoteRpsResposta", "E4", "x")));
    s.c.Emitir("1", meLoteAssincrono, false);
    s.Responder(Resposta("CancelarNfse", kTinusHom, RespostaComErro("CancelarNfseResposta", "E4", "x")));
    Cancelar(s);
    ASSERT_EQ(s.http->Requisicoes().size(), 2u);
    const int esperadas[] = {3, 1};  // two RPS and the lot; the cancellation
    const std::string operacoes[] = {"RecepcionarLoteRps", "CancelarNfse"};
    for (size_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      const std::string corpo = CorpoSoap(s.http->Requisicoes()[i].Body);
      const std::string abre = "<tin:" + operacoes[i] + ">", fecha = "</tin:" + operacoes[i] + ">";
      ASSERT_TRUE(corpo.starts_with(abre) && corpo.ends_with(fecha)) << corpo;
      const std::string enviado = corpo.substr(abre.size(), corpo.size() - abre.size() - fecha.size());
      EXPECT_NE(enviado.find("xmlns=\"" + kTinusHom + "\""), std::string::npos) << enviado;
      const auto arquivo = s.dir / ("enviado" + std::to_string(i) + ".xml");
      testsupport::WriteFile(arquivo, enviado);
      EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), esperadas[i]);
      EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
    }
  }
}

// Version 1.02 writes the ABRASF structure of version 1 under the namespace ending in
// "/nfse.xsd" with the attribute "Id": each signed RPS of a lot is valid against that
// schema ("nfse.xsd", with the RPS as a document of its own) and its signature verifies.
TEST(Tinus, Version102RpsValidatesAgainstNfseXsd) {
  QV_REQUIRE_SHARED("schemas/providers_uninfe_via_nfselib/BHISS/nfse.xsd");
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  const auto nfse = testsupport::SharedDir() / "schemas/providers_uninfe_via_nfselib/BHISS/nfse.xsd";
  OpcoesCenario o = Tinus("1.02");
  o.CertificadoReal = true;
  Cenario s(o);
  EXPECT_EQ(Provedor(s).ConfigSchemas().Recepcionar, nfse.filename().string());
  // The schema's RPS type as a document element.
  const auto schema = s.dir / "rps.xsd";
  testsupport::WriteFile(schema, "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"" +
                                     kAbrasf + "\" xmlns=\"" + kAbrasf + "\" elementFormDefault=\"qualified\">"
                                     "<xsd:include schemaLocation=\"" + nfse.string() + "\"/>"
                                     "<xsd:element name=\"Rps\" type=\"tcRps\"/></xsd:schema>");
  TNFSe& n = s.NovaNota("10");
  n.Servico.Discriminacao = "Corte & escova <promo>";
  n.OptanteSimplesNacional = snSim;
  s.NovaNota("11");
  s.Responder(Resposta("RecepcionarLoteRps", kAbrasf, RespostaComErro("EnviarLoteRpsResposta", "E4", "x")));
  s.c.Emitir("1", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"E4"});
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::string rps = s.c.NotasFiscais().Items(i)->XmlRps;
    EXPECT_NE(rps.find("<Rps xmlns=\"" + kAbrasf + "\"><InfRps Id=\"Rps_1" + std::to_string(i) + "A\">"),
              std::string::npos)
        << rps;
    EXPECT_EQ(ErrosSchema(s.dir, schema, rps), "");
    const auto arquivo = s.dir / ("rps" + std::to_string(i) + ".xml");
    testsupport::WriteFile(arquivo, rps);
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
