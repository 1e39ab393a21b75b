// The VersaTecnologia family over the recording transport: the providers of 2.00, 2.01
// and 2.02 only; golden requests of every operation per version and environment; the
// SOAP action and "ns1" made of the Params host of the environment; the request's root
// in the environment's namespace and each RPS in the messages' own; the host and the
// namespaces required before anything is sent; the 2.01 values rule, taker group and
// cancellation; the withholding party both ways; xmlsec1 of the signed requests as sent
// in both environments and the 2.02 lot against the ABRASF 2.02 schema.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VersaTecnologia.Provider.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";
const std::string kHostProducao = "nfse.versa-producao.teste";
const std::string kHostHomologacao = "homologa.versa.teste";
// The service's namespaces of each environment; 2.01 sends without the first "/webservice".
const std::string kNsProducao = "http://nfse.versa-producao.teste/webservice/cidade";
const std::string kNsHomologacao = "http://nfse.versa-homologacao.teste/webservice/cidade";
const std::string kXmlNsProducao = "http://nfse.versa-producao.teste/nfse_v202.xsd";

OpcoesCenario Versa(const std::string& Versao, bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "VersaTecnologia";
  o.Versao = Versao;
  o.Producao = Producao;
  o.Params = "URLProducao:" + kHostProducao + "|URLHomologacao:" + kHostHomologacao;
  o.NameSpace = {kNsProducao, kNsHomologacao};
  o.XMLNameSpace = {kXmlNsProducao, "http://nao.usado.teste/hom"};
  return o;
}

TVexaNFSeProviderVersaTecnologia200& Provedor(Cenario& s) {
  return dynamic_cast<TVexaNFSeProviderVersaTecnologia200&>(*s.c.Provider());
}

std::string Resposta(TMetodo m, const std::string& abrasf) {
  const std::string& acao = NomesDe(m).Acao;
  return "<ns1:" + acao + "Response xmlns:ns1=\"urn:versa\"><outputXML>" + EscaparTextoXml(abrasf) +
         "</outputXML></ns1:" + acao + "Response>";
}

// Runs the operation of AMetodo in s with a canned error answer; the message sent.
std::string Enviar(Cenario& s, TMetodo AMetodo) {
  const OperacaoComponente& op = OperacaoABRASFv2(AMetodo);
  s.Responder(Resposta(AMetodo, RespostaComErro(NomesDe(AMetodo).Resposta, "E160", "Teste")));
  op.Executar(s);
  return op.Resposta(s).ArquivoEnvio;
}

std::string Raiz(const std::string& Xml) { return Xml.substr(0, Xml.find('>') + 1); }

}  // namespace

TEST(VersaTecnologia, ProvidersOf200201And202Only) {
  EXPECT_NE(dynamic_cast<TVexaNFSeProviderVersaTecnologia200*>(Cenario(Versa("2.00")).c.Provider().get()), nullptr);
  EXPECT_NE(dynamic_cast<TVexaNFSeProviderVersaTecnologia201*>(Cenario(Versa("2.01")).c.Provider().get()), nullptr);
  EXPECT_NE(dynamic_cast<TVexaNFSeProviderVersaTecnologia202*>(Cenario(Versa("2.02")).c.Provider().get()), nullptr);
  for (const char* versao : {"2.03", "2.04", "1.00"}) EXPECT_EQ(Cenario(Versa(versao)).c.Provider(), nullptr) << versao;

  struct Caso {
    const char* Versao;
    const char* VersaoDados;
    const char* VersaoAtrib;
    const char* Schema;
  };
  for (const Caso& k : {Caso{"2.00", "2.00", "2.00", "nfse.xsd"}, Caso{"2.01", "2.01", "201", "nfse_v201.xsd"},
                        Caso{"2.02", "2.02", "202", "nfse_v202.xsd"}}) {
    SCOPED_TRACE(k.Versao);
    Cenario s(Versa(k.Versao));
    TVexaNFSeXProvider& p = Provedor(s);
    EXPECT_FALSE(p.ConfigGeral().UseCertificateHTTP);
    const TConfigAssinar& a = p.ConfigAssinar();
    EXPECT_TRUE(a.Rps && a.LoteRps && a.CancelarNFSe && a.RpsGerarNFSe);
    EXPECT_FALSE(a.ConsultarLote || a.SubstituirNFSe);
    EXPECT_EQ(p.ConfigWebServices().VersaoDados, k.VersaoDados);
    EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, k.VersaoAtrib);
    EXPECT_EQ(p.ConfigSchemas().RecepcionarSincrono, k.Schema);
    EXPECT_EQ(p.ConfigSchemas().CancelarNFSe, k.Schema);
  }
}

TEST(VersaTecnologia, GoldenRequestsPerVersionAndEnvironment) {
  for (const char* versao : {"2.00", "2.01", "2.02"}) {
    std::string tabela;
    for (bool producao : {true, false}) {
      for (const OperacaoComponente& op : OperacoesABRASFv2()) {
        const std::string titulo = std::string(op.Nome) + (producao ? " producao" : " homologacao");
        SCOPED_TRACE(std::string(versao) + " " + titulo);
        Cenario s(Versa(versao, producao));
        s.Responder(Resposta(op.Metodo, RespostaComErro(NomesDe(op.Metodo).Resposta, "E160", "Teste")));
        op.Executar(s);
        ASSERT_EQ(s.http->Requisicoes().size(), 1u);
        tabela += DescreverRequisicao(titulo, s.Ultima());
        const TNFSeWebserviceResponse& r = op.Resposta(s);
        ASSERT_FALSE(Itens(r.Erros()).empty());
        EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E160", "Teste"}));
        EXPECT_EQ(s.Ultima().URL, producao ? kURLProducao : kURLHomologacao);
        // The message read back from the escaped text exactly as built and signed.
        EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", NomesDe(op.Metodo).Acao + "Request", "nfseDadosMsg"}),
                  r.ArquivoEnvio);
      }
    }
    ConferirGolden(std::string("versatecnologia_") + versao + ".txt", tabela);
  }
}

// The action and "ns1" from the host of the environment: "/webservice" in 2.01,
// "/webservices/2.02" otherwise.
TEST(VersaTecnologia, ActionAndServiceNamespaceFromTheEnvironmentsHost) {
  struct Caso {
    const char* Versao;
    bool Producao;
    std::string Servico;
  };
  const std::vector<Caso> casos = {
      {"2.02", true, "http://" + kHostProducao + "/webservices/2.02"},
      {"2.02", false, "http://" + kHostHomologacao + "/webservices/2.02"},
      {"2.01", true, "http://" + kHostProducao + "/webservice"},
      {"2.01", false, "http://" + kHostHomologacao + "/webservice"},
      {"2.00", true, "http://" + kHostProducao + "/webservices/2.02"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.Versao) + (k.Producao ? " producao" : " homologacao"));
    Cenario s(Versa(k.Versao, k.Producao));
    Enviar(s, tmRecepcionarSincrono);
    EXPECT_EQ(s.Ultima().Header("SOAPAction"), k.Servico + "/servicos#RecepcionarLoteRpsSincrono");
    EXPECT_NE(s.Ultima().Body.find("xmlns:ns1=\"" + k.Servico + "/nfse.wsdl\""), std::string::npos) << s.Ultima().Body;
    EXPECT_NE(s.Ultima().Body.find("<ns1:RecepcionarLoteRpsSincronoRequest><nfseCabecMsg>"), std::string::npos);
  }
}

// The root declares the environment's namespace (2.01 without its first "/webservice"),
// each RPS the messages' namespace; the header is in the environment's namespace.
TEST(VersaTecnologia, RootInTheEnvironmentsNamespaceAndRpsInTheMessagesOwn) {
  struct Caso {
    const char* Versao;
    bool Producao;
    std::string Raiz, Rps, Cabecalho;
  };
  const std::vector<Caso> casos = {
      {"2.02", true, kNsProducao, kXmlNsProducao,
       "<cabecalho versao=\"202\" xmlns=\"" + kNsProducao + "\"><versaoDados>2.02</versaoDados></cabecalho>"},
      {"2.02", false, kNsHomologacao, kXmlNsProducao,
       "<cabecalho versao=\"202\" xmlns=\"" + kNsHomologacao + "\"><versaoDados>2.02</versaoDados></cabecalho>"},
      {"2.01", true, "http://nfse.versa-producao.teste/cidade", kXmlNsProducao,
       "<cabecalho versao=\"201\" xmlns=\"" + kNsProducao + "\"><versaoDados>2.01</versaoDados></cabecalho>"},
      {"2.01", false, "http://nfse.versa-homologacao.teste/cidade", kXmlNsProducao,
       "<cabecalho versao=\"201\" xmlns=\"" + kNsHomologacao + "\"><versaoDados>2.01</versaoDados></cabecalho>"},
      {"2.00", false, kNsHomologacao, kAbrasf,
       "<cabecalho versao=\"2.00\" xmlns=\"" + kAbrasf + "\"><versaoDados>2.00</versaoDados></cabecalho>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.Versao) + (k.Producao ? " producao" : " homologacao"));
    Cenario s(Versa(k.Versao, k.Producao));
    s.NovaNota("11");
    const std::string lote = Enviar(s, tmRecepcionarSincrono);
    EXPECT_EQ(Raiz(lote), "<EnviarLoteRpsSincronoEnvio xmlns=\"" + k.Raiz + "\">");
    EXPECT_NE(lote.find("<ListaRps><Rps xmlns=\"" + k.Rps + "\"><InfDeclaracaoPrestacaoServico"), std::string::npos)
        << lote;
    EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "RecepcionarLoteRpsSincronoRequest", "nfseCabecMsg"}), k.Cabecalho);
    // The query by RPS too.
    EXPECT_EQ(Raiz(Enviar(s, tmConsultarNFSePorRps)), "<ConsultarNfseRpsEnvio xmlns=\"" + k.Raiz + "\">");
  }
}

// Without the environment's host, namespace or the production XML namespace nothing is
// sent and the error names the missing key.
TEST(VersaTecnologia, MissingCatalogueValuesStopBeforeSending) {
  struct Caso {
    const char* Nome;
    bool Producao;
    std::function<void(OpcoesCenario&)> Mudar;
    std::string Chave;
  };
  const std::vector<Caso> casos = {
      {"URLHomologacao", false, [](OpcoesCenario& o) { o.Params = "URLProducao:" + kHostProducao; },
       "URLHomologacao do provedor VersaTecnologia no catálogo de municípios (chave Params)"},
      {"URLProducao", true, [](OpcoesCenario& o) { o.Params = "URLHomologacao:" + kHostHomologacao; },
       "URLProducao do provedor VersaTecnologia no catálogo de municípios (chave Params)"},
      {"HomNameSpace", false, [](OpcoesCenario& o) { o.NameSpace.second.clear(); }, "HomNameSpace"},
      {"ProXMLNameSpace", false, [](OpcoesCenario& o) { o.XMLNameSpace = {}; }, "ProXMLNameSpace"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    OpcoesCenario o = Versa("2.02", k.Producao);
    k.Mudar(o);
    Cenario s(o);
    s.c.ConsultarNFSePorRps("10", "A", "1");
    EXPECT_TRUE(s.http->Requisicoes().empty());
    const std::vector<Item> erros = Itens(s.c.WebService().ConsultaNFSeporRps().Erros());
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].Codigo, "X999");
    EXPECT_NE(erros[0].Descricao.find(k.Chave), std::string::npos) << erros[0].Descricao;
  }
  // An RPS cannot be written without the messages' namespace: the error names its key.
  OpcoesCenario o = Versa("2.01");
  o.XMLNameSpace = {};
  Cenario s(o);
  s.NovaNota("1");
  try {
    s.c.Emitir("1", meLoteSincrono, false);
    EXPECT_FALSE(Itens(s.c.WebService().Emite().Erros()).empty());
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("(chave ProXMLNameSpace)"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// 2.01: a zero ValorIss takes the withheld value, in the invoice too; the taker group is
// "TomadorServico", the withholding party written when filled and the deductions always.
TEST(VersaTecnologia, Writer201ValuesRuleAndGroups) {
  Cenario s(Versa("2.01"));
  TNFSe& n = s.NovaNota("1");
  n.Servico.Valores.ValorIss = 0;
  n.Servico.Valores.ValorIssRetido = 12.5;
  const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
  EXPECT_NE(xml.find("<ValorIss>12.50</ValorIss>"), std::string::npos) << xml;
  EXPECT_DOUBLE_EQ(s.c.NotasFiscais().Items(0)->NFSe().Servico.Valores.ValorIss, 12.5);
  EXPECT_NE(xml.find("<TomadorServico>"), std::string::npos);
  EXPECT_NE(xml.find("<ValorDeducoes>"), std::string::npos) << xml;
  // The withholding party only when filled in 2.01; always in the others.
  s.c.NotasFiscais().Items(0)->NFSe().Servico.ResponsavelRetencao = rtNenhum;
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->GerarXML().find("ResponsavelRetencao"), std::string::npos);

  // 2.00 and 2.02: the values as given, the taker as "Tomador".
  struct Caso {
    const char* Versao;
    const char* Tomador;
  };
  for (const Caso& k : {Caso{"2.02", "<Tomador>"}, Caso{"2.00", "<Tomador>"}}) {
    SCOPED_TRACE(k.Versao);
    Cenario o(Versa(k.Versao));
    TNFSe& m = o.NovaNota("1");
    m.Servico.Valores.ValorIss = 0;
    m.Servico.Valores.ValorIssRetido = 12.5;
    const std::string x = o.c.NotasFiscais().Items(0)->GerarXML();
    EXPECT_NE(x.find(k.Tomador), std::string::npos) << x;
    EXPECT_NE(x.find("<ValorIss>0.00</ValorIss>"), std::string::npos) << x;
    EXPECT_DOUBLE_EQ(o.c.NotasFiscais().Items(0)->NFSe().Servico.Valores.ValorIss, 0);
    EXPECT_EQ(x.find("<ValorDeducoes>"), std::string::npos) << x;
    m.Servico.ResponsavelRetencao = rtNenhum;
    EXPECT_NE(o.c.NotasFiscais().Items(0)->GerarXML().find("ResponsavelRetencao"), std::string::npos);
  }
}

TEST(VersaTecnologia, WithholdingPartyBothWays) {
  Cenario s(Versa("2.02"));
  TVexaNFSeProviderVersaTecnologia200& p = Provedor(s);
  struct Caso {
    TnfseResponsavelRetencao Valor;
    const char* Texto;
    const char* Descricao;
  };
  for (const Caso& k : {Caso{rtTomador, "1", "1 - Tomador"}, Caso{rtPrestador, "2", "2 - Prestador"},
                        Caso{rtIntermediario, "", ""}, Caso{rtNenhum, "", ""}}) {
    EXPECT_EQ(p.ResponsavelRetencaoToStr(k.Valor), k.Texto);
    EXPECT_EQ(p.ResponsavelRetencaoDescricao(k.Valor), k.Descricao);
  }
  struct Leitura {
    const char* Texto;
    bool Ok;
    TnfseResponsavelRetencao Valor;
  };
  for (const Leitura& k : {Leitura{"1", true, rtTomador}, Leitura{"2", true, rtPrestador},
                           Leitura{"", true, rtNenhum}, Leitura{"3", false, rtTomador}}) {
    SCOPED_TRACE(k.Texto);
    bool ok = !k.Ok;
    EXPECT_EQ(p.StrToResponsavelRetencao(ok, k.Texto), k.Valor);
    EXPECT_EQ(ok, k.Ok);
  }
}

// 2.01 cancels with the configured municipality and no second namespace on the signed
// element; 2.02 with the base's request.
TEST(VersaTecnologia, CancellationOf201) {
  Cenario s(Versa("2.01"));
  s.Responder(Resposta(tmCancelarNFSe, RespostaComErro("CancelarNfseResposta", "E160", "T")));
  TInfCancelamento inf;
  inf.NumeroNFSe = "789";
  inf.CodCancelamento = "1";
  inf.CodMunicipio = 3550308;
  s.c.CancelarNFSe(inf);
  const std::string& msg = s.c.WebService().CancelaNFSe().ArquivoEnvio;
  EXPECT_NE(msg.find("<CodigoMunicipio>" + std::to_string(kMunicipioTeste) + "</CodigoMunicipio>"), std::string::npos)
      << msg;
  EXPECT_EQ(msg.find("3550308"), std::string::npos) << msg;
  EXPECT_NE(msg.find("<Pedido><InfPedidoCancelamento Id="), std::string::npos) << msg;
  EXPECT_EQ(msg.find("xmlns=", msg.find("<Pedido>")), std::string::npos) << msg;
}

// What is signed is what is sent: the synchronous lot (and its RPS) and the 2.01
// cancellation verify with xmlsec1 in both environments.
TEST(VersaTecnologia, SignedRequestsAsSentVerify) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  for (const char* versao : {"2.01", "2.02", "2.00"}) {
    for (bool producao : {true, false}) {
      SCOPED_TRACE(std::string(versao) + (producao ? " producao" : " homologacao"));
      OpcoesCenario o = Versa(versao, producao);
      o.CertificadoReal = true;
      Cenario s(o);
      s.NovaNota("12");
      const std::string lote = Enviar(s, tmRecepcionarSincrono);  // RPS 12 and 10
      EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "RecepcionarLoteRpsSincronoRequest", "nfseDadosMsg"}), lote);
      const auto arquivo = s.dir / "lote.xml";
      testsupport::WriteFile(arquivo, lote);
      EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 3);
      EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{}) << lote;
      const auto rps = s.dir / "rps.xml";
      testsupport::WriteFile(rps, s.c.NotasFiscais().Items(0)->XmlRps);
      EXPECT_EQ(testsupport::FalhasDeAssinatura(rps), std::vector<std::string>{});
      // The substitution: the cancellation it carries is signed where it stands.
      s.c.NotasFiscais().Clear();
      const std::string sub = Enviar(s, tmSubstituirNFSe);
      const auto arqSub = s.dir / "substituicao.xml";
      testsupport::WriteFile(arqSub, sub);
      EXPECT_EQ(testsupport::ContarAssinaturas(arqSub), 1);
      EXPECT_EQ(testsupport::FalhasDeAssinatura(arqSub), std::vector<std::string>{}) << sub;
      if (std::string(versao) != "2.01") continue;
      const std::string canc = Enviar(s, tmCancelarNFSe);
      const auto arqCanc = s.dir / "cancelamento.xml";
      testsupport::WriteFile(arqCanc, canc);
      EXPECT_EQ(testsupport::ContarAssinaturas(arqCanc), 1);
      EXPECT_EQ(testsupport::FalhasDeAssinatura(arqCanc), std::vector<std::string>{}) << canc;
    }
  }
}

// With the catalogue's namespaces set to the ABRASF one, the 2.02 lot as sent is valid
// against the ABRASF 2.02 schema.
TEST(VersaTecnologia, Lot202AgainstTheSchema) {
  QV_REQUIRE_SHARED("schemas/abrasf_v2.02");
  OpcoesCenario o = Versa("2.02");
  o.NameSpace = {kAbrasf, kAbrasf};
  o.XMLNameSpace = {kAbrasf, kAbrasf};
  o.Params += "|DataEmissao:Date";
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("10").Tomador.RazaoSocial = "Cliente & Filhos";
  const std::string lote = Enviar(s, tmRecepcionarSincrono);
  EXPECT_EQ(ErrosSchema(s.dir, testsupport::SharedDir() / "schemas/abrasf_v2.02/nfse_v2-02.xsd", lote), "") << lote;
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
