// The ISSIntel family over the recording transport: the factory and the settings,
// golden requests of the six operations in both environments (namespace and action
// from the catalogue record of the environment), the catalogue values it needs, the
// service's two forms of messages, HTML pages in place of an answer, the writer's rate
// and item switches, the ABRASF schema of the lot and the signatures as sent (xmlsec1).
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "ISSIntel.Provider.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";
const std::string kNsPro = "urn:intel-producao";
const std::string kNsHom = "urn:intel-homologacao";
const std::string kAcaoPro = "urn:intel-producao#";
const std::string kAcaoHom = "urn:intel-homologacao#";
const std::string kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";

OpcoesCenario ISSIntel(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "ISSIntel";
  o.Producao = Producao;
  o.NameSpace = {kNsPro, kNsHom};
  o.SoapAction = {kAcaoPro, kAcaoHom};
  return o;
}

TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

std::filesystem::path Golden(const std::string& AArquivo) {
  return testsupport::SourceDir() / "tests/nfse/providers/golden" / AArquivo;
}

// What the service calls each operation: the element and action name, the ABRASF answer
// element, the golden message.
struct Linha {
  TMetodo Metodo;
  std::string Operacao, Resposta, Golden;
};

const Linha& LinhaDe(TMetodo m) {
  static const std::vector<Linha> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta", "issintel_enviar_lote.xml"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRps", "ConsultarSituacaoLoteRpsResposta",
       "issintel_consultar_situacao.xml"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta", "issintel_consultar_lote.xml"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta", "issintel_consultar_rps.xml"},
      {tmConsultarNFSe, "ConsultarNfse", "ConsultarNfseResposta", "issintel_consultar_nfse.xml"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta", "issintel_cancelar.xml"},
  };
  for (const Linha& l : t)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

// The service's answer: the ABRASF answer inside the operation's response element.
std::string Resposta(const std::string& AOperacao, const std::string& Abrasf) {
  return "<ns1:" + AOperacao + "Response xmlns:ns1=\"" + kNsPro + "\">" + Abrasf + "</ns1:" + AOperacao + "Response>";
}

std::string Abrasf(const std::string& Raiz, const std::string& AConteudo) {
  return "<" + Raiz + " xmlns=\"" + kAbrasf + "\">" + AConteudo + "</" + Raiz + ">";
}

std::string Mensagem(const std::string& C, const std::string& M, const std::string& R, bool Minusculas) {
  const std::string c = Minusculas ? "codigo" : "Codigo", m = Minusculas ? "mensagem" : "Mensagem",
                    r = Minusculas ? "correcao" : "Correcao";
  return "<MensagemRetorno><" + c + ">" + C + "</" + c + "><" + m + ">" + M + "</" + m + "><" + r + ">" + R + "</" +
         r + "></MensagemRetorno>";
}

// The ABRASF version 1 schema in the ABRASF schema namespace (".../nfse.xsd").
const char* kSchemaAbrasf = "schemas/providers_uninfe_via_nfselib/BHISS/nfse.xsd";

}  // namespace

TEST(ISSIntel, OneClassForEveryVersionWithTheFamilysSettings) {
  for (const char* versao : {"", "1.00", "2.03"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = ISSIntel();
    o.Versao = versao;
    Cenario s(o);
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderISSIntel*>(s.c.Provider().get()), nullptr);
    TVexaNFSeXProvider& p = Provedor(s);
    EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteAssincrono);
    EXPECT_FALSE(p.ConfigGeral().ServicosDisponibilizados().EnviarUnitario);
    EXPECT_EQ(p.ConfigGeral().Identificador, "Id");
    EXPECT_TRUE(p.ConfigAssinar().LoteRps);
    EXPECT_TRUE(p.ConfigAssinar().CancelarNFSe);
    EXPECT_FALSE(p.ConfigAssinar().Rps);
    EXPECT_FALSE(p.ConfigAssinar().ConsultarLote);
    EXPECT_EQ(p.ConfigWebServices().AtribVerLote, "versao");
    EXPECT_EQ(p.ConfigWebServices().VersaoDados, "1.00");
    const TConfigMsgDados& md = p.ConfigMsgDados();
    for (const TDocElement* d : {&md.XmlRps(), &md.LoteRps(), &md.ConsultarSituacao(), &md.ConsultarLote(),
                                 &md.ConsultarNFSeRps(), &md.ConsultarNFSe(), &md.CancelarNFSe()})
      EXPECT_EQ(d->xmlns, kAbrasf);
    EXPECT_EQ(p.ConfigSchemas().Recepcionar, "nfse.xsd");
  }
}

// Each request against its golden message, as it travels: the operation's address, the
// environment's SOAP action + the operation, the environment's namespace declared as
// "urn" on the envelope, the body "urn:<Operation>" holding the message itself; no
// header.
TEST(ISSIntel, GoldenRequestsInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (TMetodo m : {tmRecepcionar, tmConsultarSituacao, tmConsultarLote, tmConsultarNFSePorRps, tmConsultarNFSe,
                      tmCancelarNFSe}) {
      const Linha& l = LinhaDe(m);
      const OperacaoComponente& op = OperacaoABRASFv1(m);
      SCOPED_TRACE(l.Operacao + (producao ? " producao" : " homologacao"));
      Cenario s(ISSIntel(producao));
      s.Responder(Resposta(l.Operacao, Abrasf(l.Resposta, "<ListaMensagemRetorno>" +
                                                              Mensagem("E4", "Recusado", "Corrija", false) +
                                                              "</ListaMensagemRetorno>")));
      op.Executar(s);

      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.MimeType, "text/xml");
      EXPECT_EQ(req.Header("SOAPAction"), (producao ? kAcaoPro : kAcaoHom) + l.Operacao);
      EXPECT_EQ(req.Body, "<soapenv:Envelope xmlns:soapenv=\"" + kSoap11 + "\" xmlns:urn=\"" +
                              (producao ? kNsPro : kNsHom) + "\"><soapenv:Header/><soapenv:Body><urn:" + l.Operacao +
                              ">" + r.ArquivoEnvio + "</urn:" + l.Operacao + "></soapenv:Body></soapenv:Envelope>");
      EXPECT_EQ(r.ArquivoEnvio, Trim(testsupport::ReadFile(Golden(l.Golden)))) << r.ArquivoEnvio;
      // The vendor's message first (a query then misses its list).
      ASSERT_FALSE(Itens(r.Erros()).empty());
      EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E4", "Recusado", "Corrija"}));
      EXPECT_FALSE(r.Sucesso);
    }
  }
}

// Namespace and action are the catalogue's: without the environment's record, the call
// records X999 naming the key and nothing reaches the transport.
TEST(ISSIntel, MissingNamespaceOrActionStopsBeforeSending) {
  struct Caso {
    const char* nome;
    bool producao;
    std::pair<std::string, std::string> ns, acao;
    std::string chave;
  };
  const std::vector<Caso> casos = {
      {"homologation namespace empty", false, {kNsPro, ""}, {kAcaoPro, kAcaoHom}, "HomNameSpace"},
      {"production action empty", true, {kNsPro, kNsHom}, {"", kAcaoHom}, "ProSoapAction"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = ISSIntel(k.producao);
    o.NameSpace = k.ns;
    o.SoapAction = k.acao;
    Cenario s(o);
    s.NovaNota();
    s.c.Emitir("1", meAutomatico, false);
    EXPECT_EQ(Itens(s.c.WebService().Emite().Erros()),
              std::vector<Item>{FaltaChave("ISSIntel", k.chave)});
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// The service's messages in either letter case, each recorded once; an answer without
// a list is no error.
TEST(ISSIntel, MessagesInBothLetterCases) {
  struct Caso {
    const char* nome;
    std::string lista;
    std::vector<Item> erros;
  };
  const std::vector<Caso> casos = {
      {"lower-case children",
       "<ListaMensagemRetorno>" + Mensagem("L10", "CNPJ inválido", "", true) + "</ListaMensagemRetorno>",
       {{"L10", "CNPJ inválido"}}},
      {"upper-case children",
       "<ListaMensagemRetorno>" + Mensagem("L10", "CNPJ inválido", "", false) + "</ListaMensagemRetorno>",
       {{"L10", "CNPJ inválido"}}},
      {"lower-case children without a list",
       Mensagem("L11", "Lote vazio", "Envie um RPS", true), {{"L11", "Lote vazio", "Envie um RPS"}}},
      {"both cases in one message",
       "<ListaMensagemRetorno><MensagemRetorno><Codigo>L12</Codigo><Mensagem>Duplicado</Mensagem><codigo>L12"
       "</codigo><mensagem>Duplicado</mensagem></MensagemRetorno></ListaMensagemRetorno>",
       {{"L12", "Duplicado"}}},
      {"two messages, one of each case",
       "<ListaMensagemRetorno>" + Mensagem("A1", "Primeira", "", false) + Mensagem("A2", "Segunda", "", true) +
           "</ListaMensagemRetorno>",
       {{"A1", "Primeira"}, {"A2", "Segunda"}}},
      {"no list", "<Protocolo>P-1</Protocolo>", {}},
      // A bare '&' keeps the answer from being XML: mended, the message reads as sent.
      {"bare ampersand",
       "<ListaMensagemRetorno>" + Mensagem("L13", "Nome & CNPJ divergentes", "", true) + "</ListaMensagemRetorno>",
       {{"L13", "Nome & CNPJ divergentes"}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(ISSIntel());
    s.Responder(Resposta("ConsultarSituacaoLoteRps", Abrasf("ConsultarSituacaoLoteRpsResposta", k.lista)));
    s.c.ConsultarSituacao("PROT1");
    EXPECT_EQ(Itens(s.c.WebService().ConsultaSituacao().Erros()), k.erros);
  }
}

// An HTML page in place of an answer is recognised by its markup and becomes one error
// with the text of its h1; an answer of the layout that mentions a "center" is read as
// any other.
TEST(ISSIntel, HtmlPageBecomesAnErrorAndTextIsNoPage) {
  struct Caso {
    const char* nome;
    std::string http;
    std::vector<Item> erros;
  };
  const std::vector<Caso> casos = {
      {"page with h1",
       "<html><head><title>Erro</title></head><body><h1>Servico indisponivel</h1><p>Tente mais tarde</p></body>"
       "</html>",
       {{"", "Servico indisponivel"}}},
      {"doctype, entities and markup characters",
       "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<HTML><BODY><H1>Servi&ccedil;o &lt;fora&gt; &amp; "
       "parado</H1></BODY></HTML>",
       {{"", "Serviço <fora> & parado"}}},
      {"page without h1 gives its title",
       "<html><head><title>503 Service Unavailable</title></head><body>x</body></html>",
       {{"", "503 Service Unavailable"}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(ISSIntel());
    s.http->Responder(503, k.http);
    s.c.ConsultarSituacao("PROT1");
    const TNFSeConsultaSituacaoResponse& r = s.c.WebService().ConsultaSituacao();
    EXPECT_EQ(Itens(r.Erros()), k.erros);
    EXPECT_FALSE(r.Sucesso);
  }

  // A success answer with the word in a description and an address.
  Cenario s(ISSIntel());
  s.c.Configuracoes().Arquivos().Salvar = false;
  const std::string comp =
      testsupport::CompNfseTeste("321", "10", 1, "", false, "Servicos no Shopping Center Norte");
  s.Responder(Resposta("ConsultarNfsePorRps", Abrasf("ConsultarNfseRpsResposta", comp)));
  s.c.ConsultarNFSePorRps("10", "A", "1");
  const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_TRUE(r.Sucesso);
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Servico.Discriminacao, "Servicos no Shopping Center Norte");
}

// A lot answer with the protocol, its prefixes and indentation as the service sends them.
TEST(ISSIntel, LotAnswerGivesTheProtocol) {
  Cenario s(ISSIntel());
  s.NovaNota();
  s.Responder(Resposta("RecepcionarLoteRps",
                       "<ns2:EnviarLoteRpsResposta xmlns:ns2=\"" + kAbrasf +
                           "\">\n  <ns2:NumeroLote>1</ns2:NumeroLote>\n  <ns2:DataRecebimento>2026-03-10T09:30:00"
                           "</ns2:DataRecebimento>\n  <ns2:Protocolo>P-77</ns2:Protocolo>\n"
                           "</ns2:EnviarLoteRpsResposta>"));
  s.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_TRUE(r.Sucesso);
  EXPECT_EQ(r.Protocolo, "P-77");
}

// The rate as a fraction unless "NaoDividir100"; the item code with its dot and without
// a leading zero whatever the Params say; Aliquota written even when zero for a Simples
// Nacional optant and for the operation nature 4, left out otherwise.
TEST(ISSIntel, WriterSwitches) {
  struct Caso {
    const char* params;
    double aliquota;
    TnfseSimNao optante;
    TnfseNaturezaOperacao natureza;
    const char* aliquotaEsperada;  // nullptr: not written
  };
  const Caso casos[] = {
      {"", 5.0, snNao, no1, "<Aliquota>0.0500</Aliquota>"},
      {"NaoDividir100:", 5.0, snNao, no1, "<Aliquota>5.0000</Aliquota>"},
      {"NaoFormatarItemServico:|FormatarItemServicoSemZeroEsquerda:", 2.0, snNao, no1, "<Aliquota>0.0200</Aliquota>"},
      {"", 0, snNao, no1, nullptr},
      {"", 0, snSim, no1, "<Aliquota>0.0000</Aliquota>"},
      {"", 0, snNao, no4, "<Aliquota>0.0000</Aliquota>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.params) + " " + std::to_string(k.aliquota) + " " + std::to_string(k.optante) + " " +
                 std::to_string(k.natureza));
    OpcoesCenario o = ISSIntel();
    o.Params = k.params;
    Cenario s(o);
    TNFSe& n = s.NovaNota();
    n.Servico.Valores.Aliquota = k.aliquota;
    n.OptanteSimplesNacional = k.optante;
    n.NaturezaOperacao = k.natureza;
    n.Servico.ItemListaServico = "01.07";
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    if (k.aliquotaEsperada) {
      EXPECT_NE(xml.find(k.aliquotaEsperada), std::string::npos) << xml;
    } else {
      EXPECT_EQ(xml.find("<Aliquota"), std::string::npos) << xml;
    }
    EXPECT_NE(xml.find("<ItemListaServico>1.07</ItemListaServico>"), std::string::npos) << xml;
  }
}

// Lot and cancellation are signed as sent and the signatures verify.
TEST(ISSIntel, SignedLotAndCancellationVerify) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = ISSIntel();
  o.CertificadoReal = true;
  for (TMetodo m : {tmRecepcionar, tmCancelarNFSe}) {
    const Linha& l = LinhaDe(m);
    SCOPED_TRACE(l.Operacao);
    Cenario s(o);
    s.Responder(Resposta(l.Operacao, Abrasf(l.Resposta, "")));
    OperacaoABRASFv1(m).Executar(s);
    const std::string enviado = OperacaoABRASFv1(m).Resposta(s).ArquivoEnvio;
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    EXPECT_NE(s.Ultima().Body.find("<urn:" + l.Operacao + ">" + enviado + "</urn:"), std::string::npos);
    const auto arquivo = s.dir / "enviado.xml";
    testsupport::WriteFile(arquivo, enviado);
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
  }
}

// The signed lot as sent passes the ABRASF version 1 schema of its namespace.
TEST(ISSIntel, SignedLotPassesTheSchema) {
  QV_REQUIRE_SHARED(kSchemaAbrasf);
  OpcoesCenario o = ISSIntel();
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota();
  s.Responder(Resposta("RecepcionarLoteRps", Abrasf("EnviarLoteRpsResposta", "<Protocolo>P-1</Protocolo>")));
  s.c.Emitir("1", meAutomatico, false);
  const std::string enviado = s.c.WebService().Emite().ArquivoEnvio;
  EXPECT_EQ(ValidarComSchema(s.dir.path(), testsupport::SharedDir() / kSchemaAbrasf, enviado), "") << enviado;
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
