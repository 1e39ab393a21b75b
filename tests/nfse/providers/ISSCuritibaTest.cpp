// The ISSCuritiba family over the recording transport: the factory and the settings,
// golden requests of the six operations in both environments (SOAP 1.2, the action in
// the content type, no SOAPAction header), the catalogue values it needs, the answers
// under "<Operation>Result", the writer's switches, the signed lot as sent (xmlsec1)
// and the embedded catalogue's Curitiba.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "ISSCuritiba.Provider.hpp"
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

// The service namespace of the catalogue's Curitiba; the schema namespace is the test's.
const std::string kServico = "http://www.e-governeapps2.com.br/";
const std::string kSchemaPro = "http://producao.cidade.teste/iss/nfse.xsd";
const std::string kSchemaHom = "http://homologacao.cidade.teste/iss/nfse.xsd";
const std::string kSoap12 = "http://www.w3.org/2003/05/soap-envelope";

OpcoesCenario ISSCuritiba(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "ISSCuritiba";
  o.Producao = Producao;
  o.NameSpace = {kServico, kServico};
  o.XMLNameSpace = {kSchemaPro, kSchemaHom};
  return o;
}

TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

std::filesystem::path Golden(const std::string& AArquivo) {
  return testsupport::SourceDir() / "tests/nfse/providers/golden" / AArquivo;
}

struct Linha {
  TMetodo Metodo;
  std::string Operacao, Resposta, Golden;
};

const Linha& LinhaDe(TMetodo m) {
  static const std::vector<Linha> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta", "isscuritiba_enviar_lote.xml"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRps", "ConsultarSituacaoLoteRpsResposta",
       "isscuritiba_consultar_situacao.xml"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta", "isscuritiba_consultar_lote.xml"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta", "isscuritiba_consultar_rps.xml"},
      {tmConsultarNFSe, "ConsultarNfse", "ConsultarNfseResposta", "isscuritiba_consultar_nfse.xml"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta", "isscuritiba_cancelar.xml"},
  };
  for (const Linha& l : t)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

// The service's SOAP 1.2 answer: the answer's children in "<Operation>Result".
std::string Resposta(const std::string& AOperacao, const std::string& AConteudo) {
  return "<soap:Envelope xmlns:soap=\"" + kSoap12 + "\"><soap:Body><" + AOperacao + "Response xmlns=\"" + kServico +
         "\"><" + AOperacao + "Result>" + AConteudo + "</" + AOperacao + "Result></" + AOperacao +
         "Response></soap:Body></soap:Envelope>";
}

std::string Erro(const std::string& C, const std::string& M) {
  return "<ListaMensagemRetorno><MensagemRetorno><Codigo>" + C + "</Codigo><Mensagem>" + M +
         "</Mensagem><Correcao/></MensagemRetorno></ListaMensagemRetorno>";
}

}  // namespace

TEST(ISSCuritiba, OneClassForEveryVersionWithTheFamilysSettings) {
  for (const char* versao : {"", "1.00", "2.04"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = ISSCuritiba();
    o.Versao = versao;
    Cenario s(o);
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderISSCuritiba*>(s.c.Provider().get()), nullptr);
    TVexaNFSeXProvider& p = Provedor(s);
    EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteAssincrono);
    EXPECT_FALSE(p.ConfigGeral().ServicosDisponibilizados().EnviarUnitario);
    EXPECT_EQ(p.ConfigGeral().Identificador, "id");
    EXPECT_TRUE(p.ConfigAssinar().LoteRps);
    EXPECT_FALSE(p.ConfigAssinar().CancelarNFSe);
    EXPECT_FALSE(p.ConfigAssinar().Rps);
    EXPECT_EQ(p.ConfigWebServices().AtribVerLote, "");
    const TConfigMsgDados& md = p.ConfigMsgDados();
    for (const TDocElement* d : {&md.XmlRps(), &md.LoteRps(), &md.ConsultarSituacao(), &md.ConsultarLote(),
                                 &md.ConsultarNFSeRps(), &md.ConsultarNFSe(), &md.CancelarNFSe()})
      EXPECT_EQ(d->xmlns, kSchemaPro);
  }
}

// Each request against its golden message, as it travels: SOAP 1.2 with the action
// (the service namespace + the operation) in the content type and no SOAPAction
// header; the body the operation's element in the service namespace holding the
// message itself; no header; the messages in the environment's schema namespace.
TEST(ISSCuritiba, GoldenRequestsInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (TMetodo m : {tmRecepcionar, tmConsultarSituacao, tmConsultarLote, tmConsultarNFSePorRps, tmConsultarNFSe,
                      tmCancelarNFSe}) {
      const Linha& l = LinhaDe(m);
      const OperacaoComponente& op = OperacaoABRASFv1(m);
      SCOPED_TRACE(l.Operacao + (producao ? " producao" : " homologacao"));
      Cenario s(ISSCuritiba(producao));
      s.ResponderTexto(Resposta(l.Operacao, Erro("E9", "Recusado")));
      op.Executar(s);

      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.MimeType, "application/soap+xml;action=\"" + kServico + l.Operacao + "\"");
      EXPECT_FALSE(req.HasHeader("SOAPAction"));
      EXPECT_EQ(req.Body, "<soapenv:Envelope xmlns:soapenv=\"" + kSoap12 + "\"><soapenv:Header/><soapenv:Body><" +
                              l.Operacao + " xmlns=\"" + kServico + "\">" + r.ArquivoEnvio + "</" + l.Operacao +
                              "></soapenv:Body></soapenv:Envelope>");
      // One golden message for both environments: only the schema namespace differs.
      const std::string golden = Trim(testsupport::ReadFile(Golden(l.Golden)));
      EXPECT_EQ(r.ArquivoEnvio, producao ? golden : FastStringReplace(golden, kSchemaPro, kSchemaHom, rfReplaceAll))
          << r.ArquivoEnvio;
      // The vendor's message first (a query then misses its list).
      ASSERT_FALSE(Itens(r.Erros()).empty());
      EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E9", "Recusado"}));
      EXPECT_FALSE(r.Sucesso);
    }
  }
}

TEST(ISSCuritiba, LotIsSentAndItsResultRead) {
  Cenario s(ISSCuritiba());
  s.NovaNota();
  s.ResponderTexto(Resposta("RecepcionarLoteRps", "<NumeroLote>1</NumeroLote><DataRecebimento>2026-03-10T09:30:00"
                                                  "</DataRecebimento><Protocolo>P-41</Protocolo>"));
  s.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.Protocolo, "P-41");
  EXPECT_EQ(s.Assinados, std::vector<std::string>{"EnviarLoteRpsEnvio|LoteRps"});
  EXPECT_NE(s.Ultima().Body.find("<RecepcionarLoteRps xmlns=\"" + kServico + "\"><EnviarLoteRpsEnvio xmlns=\"" +
                                 kSchemaPro + "\"><LoteRps id=\"Lote_1\">"),
            std::string::npos)
      << s.Ultima().Body;
}

// Without the schema namespace (the embedded catalogue has none) or the service
// namespace, nothing is sent and the error names the catalogue key.
TEST(ISSCuritiba, MissingNamespacesStopBeforeSending) {
  struct Caso {
    const char* nome;
    bool producao;
    std::pair<std::string, std::string> servico, schema;
    std::string chave;
  };
  const std::vector<Caso> casos = {
      {"schema namespace", true, {kServico, kServico}, {"", kSchemaHom}, "ProXMLNameSpace"},
      {"service namespace", false, {kServico, ""}, {kSchemaPro, kSchemaHom}, "HomNameSpace"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = ISSCuritiba(k.producao);
    o.NameSpace = k.servico;
    o.XMLNameSpace = k.schema;
    Cenario s(o);
    s.c.ConsultarSituacao("PROT1");
    EXPECT_EQ(Itens(s.c.WebService().ConsultaSituacao().Erros()),
              std::vector<Item>{FaltaChave("ISSCuritiba", k.chave)});
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// The rate as a fraction and the item code as digits, whatever the Params say.
TEST(ISSCuritiba, RateAsAFractionAndItemCodeAsDigitsWhateverTheParams) {
  for (const char* params : {"", "NaoDividir100:", "FormatarItemServicoSemZeroEsquerda:"}) {
    SCOPED_TRACE(params);
    OpcoesCenario o = ISSCuritiba();
    o.Params = params;
    Cenario s(o);
    TNFSe& n = s.NovaNota();
    n.Servico.Valores.Aliquota = 5;
    n.Servico.ItemListaServico = "1.07";
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_NE(xml.find("<InfRps id=\"Rps_10A\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Aliquota>0.0500</Aliquota>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ItemListaServico>0107</ItemListaServico>"), std::string::npos) << xml;
  }
}

// The lot signed as sent verifies, its reference pointing at the "id" of LoteRps.
TEST(ISSCuritiba, SignedLotVerifies) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = ISSCuritiba();
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota();
  s.ResponderTexto(Resposta("RecepcionarLoteRps", "<Protocolo>P-1</Protocolo>"));
  s.c.Emitir("1", meAutomatico, false);
  const std::string enviado = s.c.WebService().Emite().ArquivoEnvio;
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  EXPECT_NE(s.Ultima().Body.find(enviado), std::string::npos);
  EXPECT_NE(enviado.find("<LoteRps id=\"Lote_1\">"), std::string::npos) << enviado;
  const auto arquivo = s.dir / "lote.xml";
  testsupport::WriteFile(arquivo, enviado);
  EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
}

// The embedded catalogue gives Curitiba this family, its addresses and its service
// namespace; the schema namespace is the installation's to give.
TEST(ISSCuritiba, CuritibaInTheEmbeddedCatalogue) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao);
    TVexaNFSeX c;
    c.Configuracoes().Geral().Salvar = false;
    c.Configuracoes().WebServices().Salvar = false;
    c.Configuracoes().WebServices().Ambiente = producao ? taProducao : taHomologacao;
    c.Configuracoes().Geral().SetCodigoMunicipio(4106902);
    auto* p = dynamic_cast<TVexaNFSeProviderISSCuritiba*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    const TWebserviceInfo& w = producao ? p->ConfigWebServices().Producao() : p->ConfigWebServices().Homologacao();
    EXPECT_EQ(w.Recepcionar, producao ? "https://isscuritiba.curitiba.pr.gov.br/Iss.NfseWebService/NfseWs.asmx"
                                      : "https://piloto-iss.curitiba.pr.gov.br/nfse_ws/NfseWs.asmx");
    EXPECT_EQ(w.NameSpace, kServico);
    TDFeHttpTeste& http = TDFeHttpTeste::Instalar(c.SSL());
    c.ConsultarSituacao("PROT1");
    const TNFSeConsultaSituacaoResponse& r = c.WebService().ConsultaSituacao();
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
    EXPECT_NE(r.Erros().Items(0).Descricao.find(producao ? "(chave ProXMLNameSpace)" : "(chave HomXMLNameSpace)"),
              std::string::npos)
        << r.Erros().Items(0).Descricao;
    EXPECT_TRUE(http.Requisicoes().empty());
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
