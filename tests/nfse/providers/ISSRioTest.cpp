// The ISSRio family over the recording transport: the seven operations in both
// environments, the unitary GerarNfse (limits, municipal schema namespace, answers),
// the writer's rate and item code, a description with markup characters, the signed
// cancellation and the catalogue values it needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "FamiliasTesteSupport.hpp"
#include "ISSRio.Provider.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kServico = "http://notacarioca.rio.gov.br/";
const std::string kSchemaRio = "http://notacarioca.rio.gov.br/WSNacional/XSD/1/nfse_pcrj_v01.xsd";
const std::string kAbrasf1 = "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd";

OpcoesCenario ISSRio(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "ISSRio";
  o.Producao = Producao;
  o.Catalogo = {"ProNameSpace=" + kServico, "HomNameSpace=" + kServico};
  return o;
}

TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

// The ISSRio answer: the ABRASF answer escaped in outputXML of the operation's response.
std::string Resposta(const std::string& Operacao, const std::string& Abrasf) {
  return "<" + Operacao + "Response xmlns=\"" + kServico + "\"><outputXML>" + EscaparTextoXml(Abrasf) +
         "</outputXML></" + Operacao + "Response>";
}

// The text of the request's inputXML, as the service's parser reads it.
std::string TextoInputXML(const std::string& Envelope) {
  TVexaXmlDocument d;
  d.LoadFromXml(Envelope);
  const TVexaXmlNode* body = d.Root()->Childrens().FindAnyNs("Body");
  const TVexaXmlNode* input = body ? body->Childrens().Item(0)->Childrens().FindAnyNs("inputXML") : nullptr;
  return input ? input->Content() : std::string("(sem inputXML)");
}

// What ISSRio calls each operation: request element, action suffix, ABRASF answer root.
struct LinhaISSRio {
  TMetodo Metodo;
  std::string Requisicao, Acao, Resposta;
};

const LinhaISSRio& Linha(TMetodo m) {
  static const std::vector<LinhaISSRio> t = {
      {tmRecepcionar, "RecepcionarLoteRpsRequest", "RecepcionarLoteRps", "EnviarLoteRpsResposta"},
      {tmGerar, "GerarNfseRequest", "GerarNfse", "GerarNfseResposta"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRpsRequest", "ConsultarSituacaoLoteRps",
       "ConsultarSituacaoLoteRpsResposta"},
      {tmConsultarLote, "ConsultarLoteRpsRequest", "ConsultarLoteRps", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRpsRequest", "ConsultarNfsePorRps", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSe, "ConsultarNfseRequest", "ConsultarNfse", "ConsultarNfseResposta"},
      {tmCancelarNFSe, "CancelarNfseRequest", "CancelarNfse", "CancelarNfseResposta"},
  };
  for (const LinhaISSRio& l : t)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

// The message every answer of the vendor carries on a refusal.
std::string ErroAbrasf(const std::string& Raiz) {
  return "<" + Raiz + " xmlns=\"" + kAbrasf1 + "\"><ListaMensagemRetorno><MensagemRetorno><Codigo>E160</Codigo>"
         "<Mensagem>Recusado</Mensagem><Correcao>Corrija</Correcao></MensagemRetorno></ListaMensagemRetorno></" +
         Raiz + ">";
}

}  // namespace

TEST(ISSRio, OneClassForEveryVersionWithTheFamilysSettings) {
  for (const char* versao : {"", "1.00", "2.02"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = ISSRio();
    o.Versao = versao;
    Cenario s(o);
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderISSRio*>(s.c.Provider().get()), nullptr);
    TVexaNFSeXProvider& p = Provedor(s);
    EXPECT_EQ(p.ConfigGeral().QuebradeLinha, "\r\n");
    EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteAssincrono);
    EXPECT_EQ(p.ConfigGeral().NumMaxRpsGerar, 1);
    EXPECT_EQ(p.ConfigGeral().NumMaxRpsEnviar, 50);
    EXPECT_TRUE(p.ConfigGeral().ServicosDisponibilizados().EnviarUnitario);
    EXPECT_TRUE(p.ConfigGeral().ServicosDisponibilizados().EnviarLoteAssincrono);
    EXPECT_FALSE(p.ConfigGeral().ServicosDisponibilizados().EnviarLoteSincrono);
    EXPECT_TRUE(p.ConfigAssinar().CancelarNFSe);
    EXPECT_FALSE(p.ConfigAssinar().Rps);
    EXPECT_FALSE(p.ConfigAssinar().RpsGerarNFSe);
    EXPECT_FALSE(p.ConfigAssinar().LoteGerarNFSe);
    EXPECT_EQ(p.ConfigMsgDados().GerarNFSe().xmlns, kAbrasf1);
    EXPECT_EQ(p.ConfigWebServices().VersaoDados, "1.00");
    EXPECT_EQ(p.ConfigSchemas().GerarNFSe, "nfse.xsd");
    EXPECT_EQ(dynamic_cast<TVexaNFSeProviderISSRio&>(p).NameSpaceSchema(), kSchemaRio);
  }
}

// The body is the request element with the service namespace as default namespace and
// inputXML holding the message escaped whole; the envelope declares nothing else.
TEST(ISSRio, EveryOperationInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv1()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const LinhaISSRio& l = Linha(op.Metodo);
      Cenario s(ISSRio(producao));
      s.Responder(Resposta(l.Acao, ErroAbrasf(l.Resposta)));
      op.Executar(s);

      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), kServico + l.Acao);
      EXPECT_EQ(InicioEnvelope(req.Body),
                "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">");
      EXPECT_NE(req.Body.find("<soapenv:Header/>"), std::string::npos);
      EXPECT_EQ(CorpoSoap(req.Body), "<" + l.Requisicao + " xmlns=\"" + kServico + "\"><inputXML>" +
                                         EscaparTextoXml(r.ArquivoEnvio) + "</inputXML></" + l.Requisicao + ">");
      EXPECT_EQ(r.ArquivoEnvio.rfind(std::string("<") + op.Envio, 0), 0u) << r.ArquivoEnvio;

      // The vendor's message, read from the escaped answer.
      ASSERT_GE(r.Erros().Count(), 1);
      EXPECT_EQ(r.Erros().Items(0).Codigo, "E160");
      EXPECT_EQ(r.Erros().Items(0).Descricao, "Recusado");
      EXPECT_EQ(r.Erros().Items(0).Correcao, "Corrija");
      EXPECT_FALSE(r.Sucesso);
    }
  }
}

TEST(ISSRio, UnitarySendChecksTheNumberOfNotesBeforeSending) {
  {
    Cenario s(ISSRio());
    s.NovaNota("1");
    s.NovaNota("2");
    s.c.Emitir("1", meUnitario, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X003"});
    EXPECT_EQ(r.Erros().Items(0).Descricao, "Conjunto de RPS transmitidos (máximo de 1 RPS) excedido. Quantidade atual: 2");
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  {
    // No lot number is needed for the unitary send; no note is.
    Cenario s(ISSRio());
    s.c.Emitir("", meUnitario, false);
    EXPECT_EQ(CodigosErro(s.c.WebService().Emite()), std::vector<std::string>{"X002"});
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// The request the service gets, and the one saved, carry the municipal schema namespace
// on GerarNfseEnvio and the ABRASF one on InfRps; the request validated before was in
// the ABRASF namespace. Both forms are checked against the municipality's schemas.
TEST(ISSRio, GerarNfseGetsTheMunicipalSchemaNamespaceAfterValidation) {
  QV_REQUIRE_SHARED("schemas/providers_uninfe_via_nfselib/CARIOCA/nfse_pcrj_v01.xsd");
  const auto carioca = testsupport::SharedDir() / "schemas/providers_uninfe_via_nfselib/CARIOCA";
  Cenario s(ISSRio());
  TConfiguracoesNFSe& cfg = s.c.Configuracoes();
  cfg.Geral().Salvar = true;
  cfg.Geral().MontarPathSchema = false;
  cfg.Geral().SetSSLXmlSignLib(xsLibXml2);
  // The validation step's schema: the message in the ABRASF version 1 namespace, with
  // the municipality's ABRASF types.
  testsupport::WriteFile(s.dir / "nfse.xsd",
                         "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"" + kAbrasf1 +
                             "\" xmlns=\"" + kAbrasf1 + "\" elementFormDefault=\"qualified\">"
                             "<xsd:include schemaLocation=\"" + (carioca / "tipos_nfse_v01.xsd").string() + "\"/>"
                             "<xsd:element name=\"GerarNfseEnvio\"><xsd:complexType><xsd:sequence>"
                             "<xsd:element name=\"Rps\" type=\"tcRps\"/></xsd:sequence></xsd:complexType>"
                             "</xsd:element></xsd:schema>");
  Provedor(s).ConfigSchemas().Validar = true;
  TNFSe& n = s.NovaNota("10");
  n.Servico.CodigoTributacaoMunicipio = "010101";
  s.Responder(Resposta("GerarNfse", ErroAbrasf("GerarNfseResposta")));
  s.c.Emitir("1", meUnitario, false);

  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), (std::vector<std::string>{"E160", "X203"}));
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  const std::string enviado = TextoInputXML(s.Ultima().Body);
  EXPECT_EQ(enviado, r.ArquivoEnvio);
  EXPECT_EQ(enviado.rfind("<GerarNfseEnvio xmlns=\"" + kSchemaRio + "\"><Rps><InfRps xmlns=\"" + kAbrasf1 +
                              "\" Id=\"Rps_10A\">",
                          0),
            0u)
      << enviado;
  // The saved request is the one sent.
  const std::vector<std::filesystem::path> salvos = ArquivosTerminadosEm(s.dir.path(), "-ger-nfse.xml");
  ASSERT_EQ(salvos.size(), 1u);
  EXPECT_EQ(RemoverDeclaracaoXML(testsupport::ReadFile(salvos[0])), enviado);

  const auto arquivo = s.dir / "enviado.xml";
  testsupport::WriteFile(arquivo, enviado);
  std::string saida;
  EXPECT_EQ(testsupport::ValidarComoXmllint(carioca / "nfse_pcrj_v01.xsd", arquivo, &saida), 0) << saida << "\n" << enviado;
}

// The namespace change touches markup only: a description that spells the declaration
// reaches the service as it was written.
TEST(ISSRio, NamespaceChangeLeavesTheTextAlone) {
  Cenario s(ISSRio());
  const std::string texto = "ver xmlns=\"" + kAbrasf1 + "\" e <InfRps Id=\"x\">";
  s.NovaNota("10").Servico.Discriminacao = texto;
  s.Responder(Resposta("GerarNfse", ErroAbrasf("GerarNfseResposta")));
  s.c.Emitir("1", meUnitario, false);
  TVexaXmlDocument d;
  d.LoadFromXml(TextoInputXML(s.Ultima().Body));
  ASSERT_EQ(d.Root()->Namespaces().Count(), 1);
  EXPECT_EQ(d.Root()->Namespaces().Item(0)->Content(), kSchemaRio);
  const TVexaXmlNode* inf = d.Root()->Childrens().FindAnyNs("Rps")->Childrens().FindAnyNs("InfRps");
  ASSERT_EQ(inf->Namespaces().Count(), 1);
  EXPECT_EQ(inf->Namespaces().Item(0)->Content(), kAbrasf1);
  EXPECT_EQ(inf->Childrens().FindAnyNs("Servico")->Childrens().FindAnyNs("Discriminacao")->Content(), texto);
}

TEST(ISSRio, RateAsAFractionAndItemCodeAsDigitsWhateverTheParams) {
  for (const char* params : {"", "Dividir100:", "NaoFormatarItemServicoSemZeroEsquerda:", "Dividir100:|FormatarItemServicoNaoSeAplica:"}) {
    for (double aliquota : {5.0, 0.05}) {
      SCOPED_TRACE(std::string(params) + " " + std::to_string(aliquota));
      OpcoesCenario o = ISSRio();
      o.Params = params;
      Cenario s(o);
      TNFSe& n = s.NovaNota();
      n.Servico.Valores.Aliquota = aliquota;
      n.Servico.ItemListaServico = "1.07";
      const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
      EXPECT_NE(xml.find("<Aliquota>0.0500</Aliquota>"), std::string::npos) << xml;
      EXPECT_NE(xml.find("<ItemListaServico>0107</ItemListaServico>"), std::string::npos) << xml;
    }
  }
}

TEST(ISSRio, UnitaryAnswers) {
  const std::string ns = " xmlns=\"" + kAbrasf1 + "\"";
  const std::string cabecalho = "<DataRecebimento>2026-03-10T09:30:00</DataRecebimento><Protocolo>P-55</Protocolo>";
  struct Caso {
    const char* nome;
    std::string abrasf;
    std::vector<std::string> erros;
    std::string numero;  // the note's NFS-e number afterwards
  };
  const std::vector<Caso> casos = {
      {"com CompNfse", "<GerarNfseResposta" + ns + ">" + cabecalho + testsupport::CompNfseTeste("321", "10", 1) +
                           "</GerarNfseResposta>",
       {}, "321"},
      {"erros do provedor", ErroAbrasf("GerarNfseResposta"), {"E160", "X203"}, ""},
      // The one RPS sent is the one issued, though the NFS-e does not name it.
      {"sem IdentificacaoRps",
       "<GerarNfseResposta" + ns + ">" + cabecalho +
           "<CompNfse><Nfse><InfNfse Id=\"n1\"><Numero>322</Numero><CodigoVerificacao>X1</CodigoVerificacao>"
           "<DataEmissao>2026-03-10T09:31:00</DataEmissao></InfNfse></Nfse></CompNfse></GerarNfseResposta>",
       {}, "322"},
      // A CompNfse without an NFS-e in it is no success.
      {"CompNfse vazio", "<GerarNfseResposta" + ns + ">" + cabecalho + "<CompNfse/></GerarNfseResposta>", {"X203"}, ""},
      // Messages of the lot's list are read once.
      {"lista do lote",
       "<GerarNfseResposta" + ns + "><ListaMensagemRetornoLote><MensagemRetorno><Codigo>L1</Codigo>"
       "<Mensagem>Lote</Mensagem></MensagemRetorno></ListaMensagemRetornoLote></GerarNfseResposta>",
       {"L1", "X203"}, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Cenario s(ISSRio());
    s.c.Configuracoes().Arquivos().Salvar = true;
    s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
    s.NovaNota("10");
    s.Responder(Resposta("GerarNfse", k.abrasf));
    s.c.Emitir("1", meUnitario, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    const TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
    EXPECT_EQ(nota.NFSe().Numero, k.numero);
    if (k.numero.empty()) continue;
    EXPECT_EQ(r.Protocolo, "P-55");
    EXPECT_GT(r.Data, 0);
    EXPECT_EQ(r.NumeroNota, k.numero);
    EXPECT_TRUE(std::filesystem::exists(nota.NomeArq)) << nota.NomeArq;
  }
}

TEST(ISSRio, LotAnswerGivesTheProtocol) {
  Cenario s(ISSRio());
  s.NovaNota("10");
  s.Responder(Resposta("RecepcionarLoteRps", "<EnviarLoteRpsResposta xmlns=\"" + kAbrasf1 +
                                                 "\"><NumeroLote>1</NumeroLote><DataRecebimento>2026-03-10T09:30:00"
                                                 "</DataRecebimento><Protocolo>P-77</Protocolo></EnviarLoteRpsResposta>"));
  s.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(r.ModoEnvio, meLoteAssincrono);
  EXPECT_TRUE(r.Sucesso) << testing::PrintToString(CodigosErro(r));
  EXPECT_EQ(r.Protocolo, "P-77");
  EXPECT_NE(s.Ultima().Header("SOAPAction").find("RecepcionarLoteRps"), std::string::npos);
}

// A description with markup characters reaches the service as it was written.
TEST(ISSRio, DescriptionWithMarkupCharactersArrivesIntact) {
  Cenario s(ISSRio());
  s.NovaNota("10").Servico.Discriminacao = "Manutencao & suporte <urgente>";
  s.Responder(Resposta("GerarNfse", ErroAbrasf("GerarNfseResposta")));
  s.c.Emitir("1", meUnitario, false);
  TVexaXmlDocument d;
  d.LoadFromXml(TextoInputXML(s.Ultima().Body));
  const TVexaXmlNode* inf = d.Root()->Childrens().FindAnyNs("Rps")->Childrens().FindAnyNs("InfRps");
  EXPECT_EQ(inf->Childrens().FindAnyNs("Servico")->Childrens().FindAnyNs("Discriminacao")->Content(),
            "Manutencao & suporte <urgente>");
}

TEST(ISSRio, SignedCancellationVerifies) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = ISSRio();
  o.CertificadoReal = true;
  Cenario s(o);
  s.Responder(Resposta("CancelarNfse", ErroAbrasf("CancelarNfseResposta")));
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  s.c.CancelarNFSe(inf);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  const std::string enviado = TextoInputXML(s.Ultima().Body);
  EXPECT_NE(enviado.find("<InfPedidoCancelamento Id=\"Canc_"), std::string::npos) << enviado;
  const auto arquivo = s.dir / "cancelamento.xml";
  testsupport::WriteFile(arquivo, enviado);
  EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
}

TEST(ISSRio, MissingCatalogueValuesStopBeforeSending) {
  {
    OpcoesCenario o = ISSRio(false);
    o.ComEnderecos = false;
    Cenario s(o);
    s.NovaNota();
    s.c.Emitir("1", meUnitario, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
    EXPECT_EQ(r.Erros().Items(0).Descricao, FaltaEndereco("ISSRio", false, ChaveEndereco(tmGerar)).Descricao);
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  {
    OpcoesCenario o = ISSRio(false);
    o.Catalogo = {"ProNameSpace=" + kServico};
    Cenario s(o);
    s.c.ConsultarLoteRps("PROT1");
    const TNFSeConsultaLoteRpsResponse& r = s.c.WebService().ConsultaLoteRps();
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
    EXPECT_NE(r.Erros().Items(0).Descricao.find("(chave HomNameSpace)"), std::string::npos)
        << r.Erros().Items(0).Descricao;
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// A unitary send answered with nothing (no body at all, or an answer element without
// content) is an answer the provider could not read, X201, never a failure of the
// connection: the municipality was reached and may hold the RPS.
TEST(ISSRio, UnitaryAnswerWithoutContentIsNoFailureOfTheConnection) {
  {
    SCOPED_TRACE("no body");
    Cenario s(ISSRio());
    s.NovaNota();
    s.ResponderTexto("");
    s.c.Emitir("1", meUnitario, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()),
              (std::vector<Item>{{"X201",
                                  "WebService retornou um XML vazio. A prefeitura respondeu sem conteúdo (HTTP 200, "
                                  "sem tipo, 0 bytes).",
                                  ""}}));
    EXPECT_FALSE(r.Sucesso);
  }
  {
    SCOPED_TRACE("answer element without content");
    Cenario s(ISSRio());
    TNFSeEmiteResponse& r = s.c.WebService().Emite();
    r.Clear();
    r.ModoEnvio = meUnitario;
    Provedor(s).TratarRetornoEmitir(r);
    EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"X201", "WebService retornou um XML vazio.", ""}}));
  }
}

// The unitary answer comes escaped in outputXML: decoded one level, read once, the
// NFS-e saved as received with the municipality's signature verifying.
TEST(ISSRio, UnitaryAnswerIsReadAndTheNFSeSavedAsReceived) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  Cenario s(ISSRio());
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
  const testsupport::TestCert prefeitura = testsupport::MakeTestCert(s.dir.path(), "prefeitura");
  s.NovaNota("10");
  const std::string abrasf = "<GerarNfseResposta xmlns=\"" + kAbrasf1 + "\"><Protocolo>P-9</Protocolo>" +
                             testsupport::CompNfseTeste("321", "10", 1) + "</GerarNfseResposta>";
  s.Responder(Resposta("GerarNfse", testsupport::AssinarComXmlsec1(abrasf, prefeitura)));
  s.c.Emitir("1", meUnitario, false);

  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  const TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
  EXPECT_EQ(nota.NFSe().Numero, "321");
  EXPECT_EQ(nota.NFSe().Servico.Discriminacao, testsupport::kDiscriminacaoLida);
  ASSERT_TRUE(std::filesystem::exists(nota.NomeArq)) << nota.NomeArq;
  EXPECT_NE(testsupport::ReadFile(nota.NomeArq).find("<CompNfse xmlns=\"" + kAbrasf1 + "\""), std::string::npos);
  EXPECT_EQ(testsupport::ContarAssinaturas(nota.NomeArq), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(nota.NomeArq), std::vector<std::string>{});
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// A query by number answered with the NFS-e ANfse (the ABRASF version 1 "CompNfse"
// elements), each followed by its cancellation and substitution groups as given.
std::string PaginaRio(const std::vector<std::string>& ACompNfse) {
  std::string lista;
  for (const std::string& c : ACompNfse) lista += c;
  return Resposta("ConsultarNfse",
                  "<ConsultarNfseResposta xmlns=\"" + kAbrasf1 + "\"><ListaNfse>" + lista + "</ListaNfse></ConsultarNfseResposta>");
}

// NFS-e ANumero (RPS 10) with AGrupos (cancellation, substitution) after its "Nfse".
std::string CompRio(const std::string& ANumero, const std::string& AGrupos = "") {
  std::string c = testsupport::CompNfseTeste(ANumero, "10", 1, "", false);
  return c.insert(c.rfind("</CompNfse>"), AGrupos);
}

// The cancellation group as the municipality's manual gives it: the date right under it.
std::string CancelamentoDoManual(const std::string& ADataHora) {
  return "<NfseCancelamento><DataHoraCancelamento>" + ADataHora + "</DataHoraCancelamento></NfseCancelamento>";
}

// The ABRASF form: inside "Confirmacao", after the request it confirms.
std::string CancelamentoAbrasf(const std::string& ANumero, const std::string& ADataHora) {
  return "<NfseCancelamento><Confirmacao><Pedido><InfPedidoCancelamento><IdentificacaoNfse><Numero>" + ANumero +
         "</Numero><Cnpj>11222333000181</Cnpj><InscricaoMunicipal>123</InscricaoMunicipal><CodigoMunicipio>3304557"
         "</CodigoMunicipio></IdentificacaoNfse><CodigoCancelamento>2</CodigoCancelamento></InfPedidoCancelamento>"
         "</Pedido><DataHoraCancelamento>" + ADataHora + "</DataHoraCancelamento></Confirmacao></NfseCancelamento>";
}

std::string Substituicao(const std::string& ASubstituidora) {
  return "<NfseSubstituicao><SubstituicaoNfse><NfseSubstituidora>" + ASubstituidora +
         "</NfseSubstituidora></SubstituicaoNfse></NfseSubstituicao>";
}

}  // namespace

// A cancelled NFS-e reads as cancelled in both shapes of its cancellation group: the
// ABRASF one (the date inside "Confirmacao") and the one of the municipality's own
// manual (the date right under "NfseCancelamento").
TEST(ISSRio, CancellationInEitherShapeIsRead) {
  Cenario s(ISSRio());
  s.Responder(PaginaRio({CompRio("321", CancelamentoDoManual("2026-03-12T10:15:00")),
                         CompRio("322", CancelamentoAbrasf("322", "2026-03-13T11:00:00")), CompRio("323")}));
  s.c.ConsultarNFSePorNumero("321");
  EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaNFSe()), std::vector<std::string>{});
  ASSERT_EQ(s.c.NotasFiscais().Count(), 3);
  const TNFSe& manual = s.c.NotasFiscais().Items(0)->NFSe();
  EXPECT_EQ(manual.SituacaoNfse, snCancelado);
  EXPECT_DOUBLE_EQ(manual.NfseCancelamento.DataHora, EncodeDateTime(2026, 3, 12, 10, 15, 0));
  const TNFSe& abrasf = s.c.NotasFiscais().Items(1)->NFSe();
  EXPECT_EQ(abrasf.SituacaoNfse, snCancelado);
  EXPECT_DOUBLE_EQ(abrasf.NfseCancelamento.DataHora, EncodeDateTime(2026, 3, 13, 11, 0, 0));
  EXPECT_EQ(abrasf.NfseCancelamento.Pedido.CodigoCancelamento, "2");
  const TNFSe& valida = s.c.NotasFiscais().Items(2)->NFSe();
  EXPECT_EQ(valida.SituacaoNfse, snNormal);
  EXPECT_EQ(valida.NfseCancelamento.DataHora, 0);
}

// One NFS-e listed twice is one invoice, stored as one listing's XML as it came, and the
// two say the same: the stored listing is the one that carries the cancellation or the
// substitution, whichever listing carries it (the later one's when each carries part of
// them: an alert names what the other states and the invoice does not take); where both
// state a fact with different values, the stored listing's value stays and an alert names
// the element of the documents that states it.
TEST(ISSRio, AnNFSeListedTwiceKeepsWhatEachListingStates) {
  const TDateTime dia12 = EncodeDateTime(2026, 3, 12, 10, 15, 0);
  struct Caso {
    const char* Nome;
    std::vector<std::string> Listagens;
    TDateTime Cancelada;      // the cancellation's date and time afterwards (0: none)
    std::string Substituidora;
    // The elements alerted: stated differently, or ("guardado sem ...") left out of the
    // stored document.
    std::vector<std::string> Alertas;
    int Guardada;                      // the listing whose document is stored
  };
  const std::vector<Caso> casos = {
      {"the later listing cancels it", {CompRio("321"), CompRio("321", CancelamentoDoManual("2026-03-12T10:15:00"))},
       dia12, "", {}, 1},
      {"the first listing cancels it", {CompRio("321", CancelamentoAbrasf("321", "2026-03-12T10:15:00")), CompRio("321")},
       dia12, "", {}, 0},
      {"the later one cancels, the first one names the substitute",
       {CompRio("321", Substituicao("330")), CompRio("321", CancelamentoAbrasf("321", "2026-03-12T10:15:00"))}, dia12,
       "", {"guardado sem SubstituicaoNfse/NfseSubstituidora"}, 1},
      {"two cancellation times",
       {CompRio("321", CancelamentoDoManual("2026-03-12T10:15:00")),
        CompRio("321", CancelamentoDoManual("2026-03-13T11:00:00"))},
       dia12, "", {"NfseCancelamento/DataHoraCancelamento"}, 0},
      {"a later listing states nothing else", {CompRio("321"), CompRio("321")}, 0, "", {}, 0},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    Cenario s(ISSRio());
    s.Responder(PaginaRio(k.Listagens));
    s.c.ConsultarNFSePorNumero("321");
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
    const TNFSe& n = s.c.NotasFiscais().Items(0)->NFSe();
    EXPECT_EQ(n.Numero, "321");
    EXPECT_EQ(n.Servico.Discriminacao, testsupport::kDiscriminacaoLida);
    EXPECT_DOUBLE_EQ(n.NfseCancelamento.DataHora, k.Cancelada);
    EXPECT_EQ(n.SituacaoNfse, k.Cancelada > 0 ? snCancelado : snNormal);
    EXPECT_EQ(n.NfseSubstituidora, k.Substituidora);
    std::vector<std::string> alertas;
    for (int i = 0; i < r.Alertas().Count(); ++i) {
      const std::string& d = r.Alertas().Items(i).Descricao;
      if (d.find("mais de uma vez") == std::string::npos) continue;
      EXPECT_NE(d.find("NFS-e 321"), std::string::npos) << d;
      if (d.find("XML guardado") != std::string::npos) {
        const std::string naoTraz = " não traz ";
        const size_t de = d.find(naoTraz) + naoTraz.size();
        alertas.push_back("guardado sem " + d.substr(de, d.find(", que outra") - de));
        continue;
      }
      const size_t com = d.find(" com ") + 5;
      alertas.push_back(d.substr(com, d.find(' ', com) - com));
    }
    EXPECT_EQ(alertas, k.Alertas);
    // The stored document is that listing's as it came.
    std::string esperado = k.Listagens[static_cast<size_t>(k.Guardada)];
    esperado.insert(std::string("<CompNfse").size(), " xmlns=\"" + kAbrasf1 + "\"");
    TVexaXmlDocument guardado, listagem;
    guardado.LoadFromXml(s.c.NotasFiscais().Items(0)->GetXmlNfse());
    listagem.LoadFromXml(esperado);
    EXPECT_EQ(guardado.Root()->OuterXml(), listagem.Root()->OuterXml());
  }
}

// An NFS-e listed again with its cancellation is stored as that listing came: the stored
// XML (and its file) holds the cancellation, and the municipality's signature over the
// NFS-e still verifies.
TEST(ISSRio, AnNFSeListedAgainWithItsCancellationIsStoredAsThatListingCame) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  Cenario s(ISSRio());
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
  const testsupport::TestCert prefeitura = testsupport::MakeTestCert(s.dir.path(), "prefeitura");
  std::string comp = testsupport::CompNfseTeste("321", "10", 1);
  comp.insert(std::string("<CompNfse").size(), " xmlns=\"" + kAbrasf1 + "\"");
  const std::string assinada = Trim(RemoverDeclaracaoXML(testsupport::AssinarComXmlsec1(comp, prefeitura)));
  std::string cancelada = assinada;
  cancelada.insert(cancelada.rfind("</CompNfse>"), CancelamentoDoManual("2026-03-12T10:15:00"));
  s.Responder(PaginaRio({assinada, cancelada}));
  s.c.ConsultarNFSePorNumero("321");

  EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaNFSe()), std::vector<std::string>{});
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  const TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
  EXPECT_EQ(nota.NFSe().SituacaoNfse, snCancelado);
  EXPECT_NE(nota.GetXmlNfse().find("<DataHoraCancelamento>2026-03-12T10:15:00</DataHoraCancelamento>"),
            std::string::npos);
  ASSERT_TRUE(std::filesystem::exists(nota.NomeArq)) << nota.NomeArq;
  EXPECT_NE(testsupport::ReadFile(nota.NomeArq).find("<DataHoraCancelamento>"), std::string::npos);
  EXPECT_EQ(testsupport::ContarAssinaturas(nota.NomeArq), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(nota.NomeArq), std::vector<std::string>{});
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
