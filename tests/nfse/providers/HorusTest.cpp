// The Horus family over the recording transport: the factory and the settings, golden
// requests of the six operations in both environments (the service URI of the alias:
// "teste" in homologation, the Params' AliasCidade in production), the alias and the
// domain it needs, the escaped answers under "return", and the ABRASF schema of the lot.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "Horus.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";
// The vendor's domain of the test catalogue.
const std::string kDominio = "servicos.horus.teste";
const std::string kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
const char* kSchemaAbrasf = "schemas/providers_uninfe_via_nfselib/BHISS/nfse.xsd";

OpcoesCenario Horus(bool Producao = true, const std::string& Params = "AliasCidade:cidadeteste") {
  OpcoesCenario o;
  o.Provedor = "Horus";
  o.Producao = Producao;
  o.Params = Params;
  o.NameSpace = {kDominio, kDominio};
  return o;
}

TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

std::filesystem::path Golden(const std::string& AArquivo) {
  return testsupport::SourceDir() / "tests/nfse/providers/golden" / AArquivo;
}

struct Linha {
  TMetodo Metodo;
  std::string Envio, Resposta, Golden;
};

const Linha& LinhaDe(TMetodo m) {
  static const std::vector<Linha> t = {
      {tmRecepcionar, "EnviarLoteRpsEnvio", "EnviarLoteRpsResposta", "horus_enviar_lote.xml"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRpsEnvio", "ConsultarSituacaoLoteRpsResposta",
       "horus_consultar_situacao.xml"},
      {tmConsultarLote, "ConsultarLoteRpsEnvio", "ConsultarLoteRpsResposta", "horus_consultar_lote.xml"},
      {tmConsultarNFSePorRps, "ConsultarNfseRpsEnvio", "ConsultarNfseRpsResposta", "horus_consultar_rps.xml"},
      {tmConsultarNFSe, "ConsultarNfseEnvio", "ConsultarNfseResposta", "horus_consultar_nfse.xml"},
      {tmCancelarNFSe, "CancelarNfseEnvio", "CancelarNfseResposta", "horus_cancelar.xml"},
  };
  for (const Linha& l : t)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

std::string Servico(const std::string& AAlias) { return "http://" + AAlias + "." + kDominio + "/service?wsdl"; }

// The service's answer: the ABRASF answer escaped in "return".
std::string Resposta(const std::string& AEnvio, const std::string& Abrasf) {
  return "<ns1:" + AEnvio + "Response xmlns:ns1=\"" + Servico("cidadeteste") + "\"><return>" +
         EscaparTextoXml(Abrasf) + "</return></ns1:" + AEnvio + "Response>";
}

std::string Abrasf(const std::string& Raiz, const std::string& AConteudo) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + Raiz + " xmlns=\"" + kAbrasf + "\">\n  " + AConteudo +
         "\n</" + Raiz + ">";
}

}  // namespace

TEST(Horus, OneClassForEveryVersionWithTheFamilysSettings) {
  for (const char* versao : {"", "1.00", "2.02"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = Horus();
    o.Versao = versao;
    Cenario s(o);
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderHorus*>(s.c.Provider().get()), nullptr);
    TVexaNFSeXProvider& p = Provedor(s);
    EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteAssincrono);
    EXPECT_FALSE(p.ConfigGeral().ServicosDisponibilizados().EnviarUnitario);
    EXPECT_FALSE(p.ConfigAssinar().LoteRps);
    EXPECT_FALSE(p.ConfigAssinar().Rps);
    EXPECT_FALSE(p.ConfigAssinar().CancelarNFSe);
    EXPECT_EQ(p.ConfigWebServices().AtribVerLote, "versao");
    EXPECT_EQ(p.ConfigWebServices().VersaoDados, "1.00");
    EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "1.00");
    EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, kAbrasf);
  }
}

// Each request against its golden message, as it travels: the service URI of the
// environment's alias declared as "ser" on the envelope, the action that URI + "#" +
// the request's root, the body "ser:<root>" holding "xml" with the message escaped
// whole (one parse gives it back). In homologation the alias is "teste" whatever the
// Params hold.
TEST(Horus, GoldenRequestsInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (TMetodo m : {tmRecepcionar, tmConsultarSituacao, tmConsultarLote, tmConsultarNFSePorRps, tmConsultarNFSe,
                      tmCancelarNFSe}) {
      const Linha& l = LinhaDe(m);
      const OperacaoComponente& op = OperacaoABRASFv1(m);
      SCOPED_TRACE(l.Envio + (producao ? " producao" : " homologacao"));
      Cenario s(Horus(producao));
      s.Responder(Resposta(l.Envio, RespostaComErro(l.Resposta, "H3", "Recusado")));
      op.Executar(s);

      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      const std::string servico = Servico(producao ? "cidadeteste" : "teste");
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.MimeType, "text/xml");
      EXPECT_EQ(req.Header("SOAPAction"), servico + "#" + l.Envio);
      EXPECT_EQ(req.Body, "<soapenv:Envelope xmlns:soapenv=\"" + kSoap11 + "\" xmlns:ser=\"" + servico +
                              "\"><soapenv:Header/><soapenv:Body><ser:" + l.Envio + "><xml>" +
                              EscaparTextoXml(r.ArquivoEnvio) + "</xml></ser:" + l.Envio +
                              "></soapenv:Body></soapenv:Envelope>");
      EXPECT_EQ(TextoEm(req.Body, {"Body", l.Envio, "xml"}), r.ArquivoEnvio);
      EXPECT_EQ(r.ArquivoEnvio, Trim(testsupport::ReadFile(Golden(l.Golden)))) << r.ArquivoEnvio;
      // The vendor's message first (a query then misses its list).
      ASSERT_FALSE(Itens(r.Erros()).empty());
      EXPECT_EQ(Itens(r.Erros()).front(), (Item{"H3", "Recusado"}));
      EXPECT_FALSE(r.Sucesso);
    }
  }
}

TEST(Horus, LotAnswerGivesTheProtocol) {
  Cenario s(Horus());
  s.NovaNota().Servico.Discriminacao = "Corte & escova <promo>";
  s.Responder(Resposta("EnviarLoteRpsEnvio",
                       Abrasf("EnviarLoteRpsResposta", "<NumeroLote>1</NumeroLote>\n  <DataRecebimento>"
                                                       "2026-03-10T09:30:00</DataRecebimento>\n  <Protocolo>P-90"
                                                       "</Protocolo>")));
  s.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.Protocolo, "P-90");
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), Servico("cidadeteste") + "#EnviarLoteRpsEnvio");
  EXPECT_TRUE(s.Assinados.empty());
  const std::string msg = TextoEm(s.Ultima().Body, {"Body", "EnviarLoteRpsEnvio", "xml"});
  EXPECT_EQ(TextoEm(msg, {"LoteRps", "ListaRps", "Rps", "InfRps", "Servico", "Discriminacao"}),
            "Corte & escova <promo>");
}

// The alias must be there in production, and be a host label; the domain must be there
// and be a host name: otherwise nothing is sent and the error names the key.
TEST(Horus, AliasAndDomainAreCheckedBeforeSending) {
  // A value the catalogue holds and is no host name: the message says so, nothing to add,
  // and it is no connection error.
  auto invalido = [](const std::string& AMensagem) { return Item{"X999", AMensagem}; };
  struct Caso {
    const char* nome;
    bool producao;
    std::string params;
    std::string dominio;
    std::optional<Item> erro;  // none: sent
  };
  const std::vector<Caso> casos = {
      {"production without alias", true, "Outro:1", kDominio, FaltaParametro("Horus", "AliasCidade")},
      {"homologation without alias", false, "", kDominio, std::nullopt},
      {"alias that is no host label", true, "AliasCidade:evil.example/x", kDominio,
       invalido("O AliasCidade do provedor Horus no catálogo de municípios (chave Params) não é um nome de host "
                "válido: \"evil.example/x\".")},
      {"alias with a quote", true, "AliasCidade:a\"b", kDominio,
       invalido("O AliasCidade do provedor Horus no catálogo de municípios (chave Params) não é um nome de host "
                "válido: \"a\"b\".")},
      {"no domain", true, "AliasCidade:cidade", "", FaltaChave("Horus", "ProNameSpace")},
      {"domain that is a URI", false, "", "http://horus.teste/",
       invalido("O NameSpace do provedor Horus no catálogo de municípios (chave HomNameSpace) não é um domínio "
                "válido: \"http://horus.teste/\".")},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = Horus(k.producao, k.params);
    o.NameSpace = {k.dominio, k.dominio};
    Cenario s(o);
    s.Responder(Resposta("ConsultarSituacaoLoteRpsEnvio", RespostaComErro("ConsultarSituacaoLoteRpsResposta", "H1", "x")));
    s.c.ConsultarSituacao("PROT1");
    const TNFSeConsultaSituacaoResponse& r = s.c.WebService().ConsultaSituacao();
    if (!k.erro) {
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      EXPECT_EQ(s.Ultima().Header("SOAPAction"), Servico("teste") + "#ConsultarSituacaoLoteRpsEnvio");
      continue;
    }
    EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{*k.erro});
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// The lot as sent passes the ABRASF version 1 schema of its namespace.
TEST(Horus, LotPassesTheSchema) {
  QV_REQUIRE_SHARED(kSchemaAbrasf);
  Cenario s(Horus());
  s.NovaNota();
  s.Responder(Resposta("EnviarLoteRpsEnvio", RespostaComErro("EnviarLoteRpsResposta", "H1", "x")));
  s.c.Emitir("1", meAutomatico, false);
  const std::string enviado = s.c.WebService().Emite().ArquivoEnvio;
  EXPECT_EQ(ValidarComSchema(s.dir.path(), testsupport::SharedDir() / kSchemaAbrasf, enviado), "") << enviado;
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
