// The ISSJoinville family over the recording transport: the four operations in both
// environments with everything taken from the host of the environment's address, a
// switch of environment after the provider was built, the schema folder per
// environment, the family's reading of the lot query, a signed lot checked by xmlsec1
// and the ABRASF 2.04 schema.
#include <gtest/gtest.h>

#include "FamiliasTesteSupport.hpp"
#include "ISSJoinville.Provider.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

OpcoesCenario ISSJoinville(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "ISSJoinville";
  o.Versao = "2.04";
  o.Producao = Producao;
  return o;
}

std::string Host(bool Producao) { return Producao ? "producao.cidade.teste" : "homologacao.cidade.teste"; }

struct LinhaJoinville {
  TMetodo Metodo;
  std::string Envio, Resposta;
};
const std::vector<LinhaJoinville> kTabela = {
    {tmRecepcionar, "EnviarLoteRpsEnvio", "EnviarLoteRpsResposta"},
    {tmConsultarLote, "ConsultarLoteRpsEnvio", "ConsultarLoteRpsResposta"},
    {tmConsultarNFSePorRps, "ConsultarNfseRpsEnvio", "ConsultarNfseRpsResposta"},
    {tmCancelarNFSe, "CancelarNfseEnvio", "CancelarNfseResposta"},
};

// The answer element in the service's namespace, with a prefix the clean-up removes.
std::string Resposta(const std::string& Elemento, const std::string& Conteudo) {
  return "<ns2:" + Elemento + " xmlns:ns2=\"http://" + Host(true) + "\">" + Conteudo + "</ns2:" + Elemento + ">";
}

// A CompNfse whose InfNfse names its RPS in NumeroRps.
std::string CompComNumeroRps(const std::string& Numero, const std::string& Rps) {
  const std::string comp = testsupport::CompNfseTeste(Numero, Rps, 2, "", false);
  const std::string marca = "<InfNfse Id=\"nfse" + Numero + "\">";
  std::string r = comp;
  r.insert(r.find(marca) + marca.size(), "<NumeroRps>" + Rps + "</NumeroRps>");
  return r;
}

}  // namespace

TEST(ISSJoinville, FactoryServesEveryVersionWithTheFamilyClass) {
  for (const char* versao : {"2.04", "2.02", ""}) {
    OpcoesCenario o = ISSJoinville();
    o.Versao = versao;
    Cenario s(o);
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderISSJoinville204*>(s.c.Provider().get()), nullptr) << versao;
    // The asynchronous lot, the lot query, the query by RPS and the cancellation only.
    EXPECT_EQ(ServicosOferecidos(*s.c.Provider()),
              (std::vector<std::string>{"EnviarLoteAssincrono", "ConsultarLote", "ConsultarRps", "CancelarNfse"}));
    EXPECT_FALSE(s.c.Provider()->ConfigGeral().ConsultaNFSe);
  }
}

TEST(ISSJoinville, EveryOperationInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const LinhaJoinville& l : kTabela) {
      const OperacaoComponente& op = OperacaoABRASFv2(l.Metodo);
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(ISSJoinville(producao));
      s.Responder(RespostaComErro(l.Resposta, "E160", "Teste"));
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      const TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), "https://" + Host(producao) + "/" + l.Envio);
      EXPECT_EQ(InicioEnvelope(req.Body), "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                          "xmlns=\"https://" + Host(producao) + "/\">");
      // The message itself is the body, in the namespace of the host.
      EXPECT_EQ(CorpoSoap(req.Body), r.ArquivoEnvio);
      EXPECT_TRUE(r.ArquivoEnvio.starts_with("<" + l.Envio + " xmlns=\"http://" + Host(producao) + "\">"))
          << r.ArquivoEnvio;
      // The answer reached the reading (the base adds what the answer lacks).
      ASSERT_FALSE(CodigosErro(r).empty());
      EXPECT_EQ(CodigosErro(r).front(), "E160");
    }
  }
}

// The environment in force when the request is built decides action, SOAP namespace and
// message namespace together.
TEST(ISSJoinville, SwitchingEnvironmentChangesEverythingTogether) {
  Cenario s(ISSJoinville(true));
  s.c.Configuracoes().WebServices().Ambiente = taHomologacao;
  s.Responder(RespostaComErro("ConsultarLoteRpsResposta", "E1", "x"));
  s.c.ConsultarLoteRps("P1");
  const std::string h = Host(false);
  EXPECT_EQ(s.Ultima().URL, kURLHomologacao);
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "https://" + h + "/ConsultarLoteRpsEnvio");
  EXPECT_NE(InicioEnvelope(s.Ultima().Body).find("xmlns=\"https://" + h + "/\""), std::string::npos);
  EXPECT_NE(CorpoSoap(s.Ultima().Body).find("<ConsultarLoteRpsEnvio xmlns=\"http://" + h + "\">"), std::string::npos);
  // And back, the header's namespace too.
  s.c.Configuracoes().WebServices().Ambiente = taProducao;
  s.Responder(RespostaComErro("EnviarLoteRpsResposta", "E1", "x"));
  s.NovaNota("10");
  s.c.Emitir("1", meLoteAssincrono, false);
  const std::string lote = s.c.WebService().Emite().ArquivoEnvio;
  EXPECT_EQ(lote.find(h), std::string::npos) << lote;
  EXPECT_NE(lote.find("<Rps Id=\"Rps_10A\">"), std::string::npos) << lote;
}

// The namespaces are on the address's host: one missing address is one error naming it.
TEST(ISSJoinville, MissingAddressSendsNothing) {
  OpcoesCenario o = ISSJoinville();
  o.ComEnderecos = false;
  Cenario s(o);
  s.c.ConsultarLoteRps("P1");
  EXPECT_TRUE(s.http->Requisicoes().empty());
  EXPECT_EQ(Itens(s.c.WebService().ConsultaLoteRps().Erros()),
            std::vector<Item>{FaltaEndereco("ISSJoinville", true, "ConsultarLote")});
}

TEST(ISSJoinville, SchemaFolderPerEnvironment) {
  for (bool producao : {true, false}) {
    Cenario s(ISSJoinville(producao));
    const std::string pasta = s.c.Provider()->GetSchemaPath();
    EXPECT_TRUE(pasta.ends_with(producao ? "/Producao/" : "/Homologacao/")) << pasta;
    EXPECT_NE(pasta.find("ISSJoinville"), std::string::npos) << pasta;
  }
  EXPECT_EQ(Cenario(ISSJoinville()).c.Provider()->ConfigSchemas().Recepcionar, "nfse_v2-04.xsd");
}

TEST(ISSJoinville, LotQueryAnswers) {
  struct Caso {
    const char* nome;
    std::string conteudo;
    std::vector<std::string> erros;
    std::string situacao;
    int notas;
  };
  const std::string lote =
      "<ListaMensagemRetornoLote><MensagemRetornoLote><Codigo>E10</Codigo><Mensagem>Lote com erro</Mensagem>"
      "</MensagemRetornoLote></ListaMensagemRetornoLote>";
  const std::vector<Caso> casos = {
      {"Situacao 4 with two notes",
       "<Situacao>4</Situacao><ListaNfse>" + CompComNumeroRps("321", "10") + CompComNumeroRps("322", "11") +
           "</ListaNfse>",
       {}, "4", 2},
      {"messages without ListaNfse", "<Situacao>3</Situacao>" + lote, {"E10", "X202"}, "3", 1},
      {"a rejected query", "<ListaMensagemRetorno><MensagemRetorno><Codigo>E4</Codigo><Mensagem>Protocolo"
                           "</Mensagem></MensagemRetorno></ListaMensagemRetorno>", {"E4", "X202"}, "", 1},
      {"no Situacao and no ListaNfse", lote, {"E10", "X202"}, "", 1},
      {"empty ListaNfse", "<Situacao>4</Situacao><ListaNfse/>", {"X203"}, "4", 1},
      {"CompNfse without InfNfse", "<Situacao>4</Situacao><ListaNfse><CompNfse><Nfse/></CompNfse></ListaNfse>",
       {"X215"}, "4", 1},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(ISSJoinville());
    s.NovaNota("10");
    s.Responder(Resposta("ConsultarLoteRpsResposta", k.conteudo));
    s.c.ConsultarLoteRps("P1");
    const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    EXPECT_EQ(CodigosErro(r), k.erros);
    EXPECT_EQ(r.Situacao, k.situacao);
    ASSERT_EQ(s.c.NotasFiscais().Count(), k.notas);
    if (k.notas == 2) {
      EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
      EXPECT_EQ(s.c.NotasFiscais().Items(1)->NFSe().Numero, "322");
      EXPECT_TRUE(r.Sucesso);
    }
  }
}

TEST(ISSJoinville, WriterSettings) {
  Cenario s(ISSJoinville());
  TNFSe& n = s.NovaNota("10");
  n.Servico.ItemListaServico = "0101";
  n.Servico.CodigoPais = 1058;
  n.Tomador.Endereco.CodigoPais = 1058;
  const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
  for (const std::string t : {"<Aliquota>5.00</Aliquota>", "<ItemListaServico>1.01</ItemListaServico>",
                              "<TomadorServico>", "<Rps Id=\"Rps_10A\">"})
    EXPECT_NE(xml.find(t), std::string::npos) << t << "\n" << xml;
  EXPECT_EQ(xml.find("CodigoPais"), std::string::npos) << xml;
}

// The signed lot verifies with xmlsec1; with its namespace read as the ABRASF one it
// validates against the ABRASF 2.04 schema.
TEST(ISSJoinville, SignedLotVerifiesAndValidates) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = ISSJoinville();
  o.CertificadoReal = true;
  Cenario s(o);
  // A code the schema knows as the family writes it (without a leading zero).
  s.NovaNota("10").Servico.ItemListaServico = "14.01";
  s.Responder(RespostaComErro("EnviarLoteRpsResposta", "E1", "x"));
  s.c.Emitir("1", meLoteAssincrono, false);
  const std::string enviado = s.c.WebService().Emite().ArquivoEnvio;
  EXPECT_EQ(CorpoSoap(s.Ultima().Body), enviado);
  EXPECT_NE(enviado.find("<Prestador>"), std::string::npos) << enviado;
  const auto arquivo = s.dir / "lote.xml";
  testsupport::WriteFile(arquivo, enviado);
  EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 2);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});

  const std::filesystem::path schema = testsupport::SharedFile("schemas/abrasf_v2.04/nfse_v2-04.xsd");
  if (schema.empty()) return;
  const std::string comoAbrasf = StringReplace(enviado, "xmlns=\"http://" + Host(true) + "\"",
                                               "xmlns=\"http://www.abrasf.org.br/nfse.xsd\"", rfReplaceAll);
  EXPECT_EQ(ErrosSchema(s.dir, schema, comoAbrasf), "");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
