// What each ABRASF version 2 family with SOAP strings of its own does besides its
// wrapper: Link3's escaped lot, declaration without Id and signatures, Mitra's schema
// namespace, header and schema file, NEAInformatica's CDATA request, line break and
// federal values, NotaInteligente's catalogue namespace, send mode and taker group,
// Prodata's values and item code, Siam's unsigned messages, SystemPro's Rps group and
// values, SysISS's item code and mended answers; the catalogue's municipalities.
#include <gtest/gtest.h>

#include "FamiliasTesteSupport.hpp"
#include "Link3.Provider.hpp"
#include "NotaInteligente.Provider.hpp"
#include "Prodata.Provider.hpp"
#include "SystemPro.Provider.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXProviderBase.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kNsABRASF = "http://www.abrasf.org.br/nfse.xsd";
const std::pair<std::string, std::string> kNameSpace = {"http://ws.producao.teste/", "http://ws.homologacao.teste/"};
const std::pair<std::string, std::string> kXMLNameSpace = {"http://xsd.producao.teste/nfse.xsd",
                                                           "http://xsd.homologacao.teste/nfse.xsd"};

OpcoesCenario Opcoes(const char* Provedor, const std::string& Params = "", bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = Provedor;
  o.Versao = "2.00";
  o.Params = Params;
  o.Producao = Producao;
  o.NameSpace = kNameSpace;
  o.XMLNameSpace = kXMLNameSpace;
  return o;
}

std::string TextoRps(Cenario& s, const std::vector<std::string>& Caminho) {
  return TextoEm(s.c.NotasFiscais().Items(0)->GerarXML(), Caminho);
}

std::vector<std::string> Valores(const std::string& Nome) {
  return {"InfDeclaracaoPrestacaoServico", "Servico", "Valores", Nome};
}

const char* const kFederais[] = {"ValorPis", "ValorCofins", "ValorInss", "ValorIr", "ValorCsll"};

// Any answer with an error, so that the operation ends after one request.
std::string RespostaErro(const std::string& Envoltorio, const std::string& Elemento) {
  return "<x:R xmlns:x=\"http://resposta.teste/\"><" + Envoltorio + ">" +
         EscaparTextoXml(RespostaComErro(Elemento, "E1", "T")) + "</" + Envoltorio + "></x:R>";
}

// xmlsec1's verdict on the signature at AXPath of the file, with the ABRASF Id
// attributes declared.
std::string VerificarAssinatura(const std::string& AArquivo, const std::string& AXPath) {
  const std::string ids = " --id-attr:Id '" + kNsABRASF + ":InfDeclaracaoPrestacaoServico' --id-attr:Id '" +
                          kNsABRASF + ":LoteRps'";
  std::string out;
  const int rc = testsupport::RunCommand(
      "xmlsec1 --verify --insecure" + ids + " --node-xpath \"" + AXPath + "\" '" + AArquivo + "' 2>&1", &out);
  return rc == 0 ? std::string() : out;
}

// The request AXml written to APasta and checked against the ABRASF 2.01 schema.
std::string Valida201(const testsupport::TempDir& APasta, const std::string& AXml) {
  return ErrosSchema(APasta, testsupport::SharedDir() / "schemas/abrasf_v2.01/nfse_v2-01.xsd", AXml);
}

}  // namespace

// ---- Link3

// The lot goes as the only content of tns:recepcionarLoteRps: text, which one parse
// gives back as the lot sent; the declaration has no Id, the RPS and the lot are signed.
TEST(Link3, LotIsEscapedTextAndDeclarationHasNoId) {
  Cenario s(Opcoes("Link3"));
  s.NovaNota().Servico.Discriminacao = "Corte & escova";
  s.Responder(RespostaErro("return", "EnviarLoteRpsResposta"));
  s.c.Emitir("1", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "recepcionarLoteRps");
  TVexaXmlDocument d;
  d.LoadFromXml(s.Ultima().Body);
  const TVexaXmlNode* op = d.Root()->Childrens().FindAnyNs("Body")->Childrens().FindAnyNs("recepcionarLoteRps");
  ASSERT_NE(op, nullptr);
  for (const TVexaXmlNode* c : op->Childrens()) EXPECT_NE(c->NodeType(), ntElement);
  EXPECT_EQ(op->Content(), r.ArquivoEnvio);
  EXPECT_NE(r.ArquivoEnvio.find("Corte &amp; escova"), std::string::npos);
  EXPECT_NE(r.ArquivoEnvio.find("<InfDeclaracaoPrestacaoServico>"), std::string::npos) << r.ArquivoEnvio;
  EXPECT_EQ(s.Assinados, (std::vector<std::string>{"Rps|InfDeclaracaoPrestacaoServico", "EnviarLoteRpsEnvio|LoteRps"}));
}

TEST(Link3, IssValueAndRateAlwaysWritten) {
  Cenario s(Opcoes("Link3"));
  TNFSe& n = s.NovaNota();
  n.Servico.Valores.Aliquota = 0;
  n.Servico.Valores.ValorIss = 0;
  EXPECT_EQ(TextoRps(s, Valores("ValorIss")), "0.00");
  EXPECT_EQ(TextoRps(s, Valores("Aliquota")), "0.0000");
  EXPECT_EQ(TextoRps(s, Valores("ValorPis")), "<ausente>");
}

// Signed with a real certificate: the lot's signature verifies in the lot sent, the
// RPS's (a signature of the whole RPS, which has no Id) in the RPS saved.
TEST(Link3, SignedLotAndRpsVerify) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Opcoes("Link3");
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("10");
  s.Responder(RespostaErro("return", "EnviarLoteRpsResposta"));
  s.c.Emitir("7", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  const std::string lote = (s.dir / "lote.xml").string();
  testsupport::WriteFile(lote, r.ArquivoEnvio);
  EXPECT_EQ(VerificarAssinatura(lote, "/*/*[local-name()='Signature']"), "") << r.ArquivoEnvio;
  const std::string rps = (s.dir / "rps.xml").string();
  testsupport::WriteFile(rps, s.c.NotasFiscais().Items(0)->XmlRps);
  EXPECT_NE(s.c.NotasFiscais().Items(0)->XmlRps.find("<Reference URI=\"\""), std::string::npos);
  EXPECT_EQ(VerificarAssinatura(rps, "//*[local-name()='Signature']"), "");
}

// ---- Mitra

// The messages and the header in the schema namespace of the environment, versions
// "2.00"; nothing signed.
TEST(Mitra, HeaderDeclaresTheSchemaNamespaceOfTheEnvironment) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao);
    Cenario s(Opcoes("Mitra", "", producao));
    s.NovaNota();
    s.Responder(RespostaErro("return", "EnviarLoteRpsSincronoResposta"));
    s.c.Emitir("1", meLoteSincrono, false);
    const std::string ns = producao ? kXMLNameSpace.first : kXMLNameSpace.second;
    const std::string cabecalho =
        TextoEm(s.Ultima().Body, {"Body", "RecepcionarLoteRpsSincronoRequest", "nfseCabecMsg"});
    EXPECT_EQ(cabecalho, "<cabecalho versao=\"2.00\" xmlns=\"" + ns + "\"><versaoDados>2.00</versaoDados></cabecalho>");
    EXPECT_TRUE(s.Assinados.empty());
    EXPECT_FALSE(s.c.SSL().UseCertificateHTTP);
  }
}

// Every operation is validated against the installation's "rps_importacao_manual.xsd":
// without the file the operation stops with an X800 naming it and nothing is sent; with
// it the request goes.
TEST(Mitra, EveryOperationIsValidatedAgainstTheInstallationsSchema) {
  auto Validando = [](Cenario& s) {
    s.c.Configuracoes().Geral().MontarPathSchema = false;
    s.c.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
    s.c.Provider()->ConfigSchemas().Validar = true;
  };
  for (const OperacaoComponente& op : OperacoesABRASFv2()) {
    SCOPED_TRACE(op.Nome);
    {
      Cenario s(Opcoes("Mitra"));
      Validando(s);
      op.Executar(s);
      const TNFSeEventoCollection& erros = op.Resposta(s).Erros();
      ASSERT_EQ(erros.Count(), 1);
      EXPECT_EQ(erros.Items(0).Codigo, "X800");
      EXPECT_NE(erros.Items(0).Descricao.find("rps_importacao_manual.xsd"), std::string::npos)
          << erros.Items(0).Descricao;
      EXPECT_TRUE(s.http->Requisicoes().empty());
    }
    Cenario s(Opcoes("Mitra"));
    Validando(s);
    testsupport::WriteFile(s.dir / "rps_importacao_manual.xsd",
                           "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"" +
                               kXMLNameSpace.first + "\"><xs:element name=\"" + op.Envio +
                               "\" type=\"xs:anyType\"/></xs:schema>");
    s.Responder(RespostaErro("return", "R"));
    op.Executar(s);
    EXPECT_EQ(s.http->Requisicoes().size(), 1u) << ::testing::PrintToString(Itens(op.Resposta(s).Erros()));
  }
}

// The schema namespace comes from the catalogue: without it no RPS is written, no
// request is built, and the error names the key.
TEST(Mitra, WithoutSchemaNamespaceNothingIsSent) {
  const Item falta = FaltaChave("Mitra", "ProXMLNameSpace");
  OpcoesCenario o = Opcoes("Mitra");
  o.XMLNameSpace = {};
  {
    Cenario s(o);
    s.NovaNota();
    s.c.Emitir("1", meLoteSincrono, false);
    EXPECT_EQ(Itens(s.c.WebService().Emite().Erros()), std::vector<Item>{falta});
    EXPECT_EQ(s.c.NotasFiscais().Items(0)->XmlRps, "");
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  Cenario s(o);
  s.c.ConsultarLoteRps("PROT1");
  EXPECT_EQ(Itens(s.c.WebService().ConsultaLoteRps().Erros()), std::vector<Item>{falta});
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// ---- NEAInformatica

// The lot as a CDATA section inside EnviarLoteRpsEnvio; the federal values and the ISS
// value always written; a line break written "|".
TEST(NEAInformatica, LotInCDATAFederalValuesAndLineBreak) {
  Cenario s(Opcoes("NEAInformatica"));
  TNFSe& n = s.NovaNota();
  n.Servico.Discriminacao = "Corte" + s.c.Configuracoes().WebServices().QuebradeLinha + "Escova";
  EXPECT_EQ(TextoRps(s, {"InfDeclaracaoPrestacaoServico", "Servico", "Discriminacao"}), "Corte|Escova");
  for (const char* v : kFederais) EXPECT_EQ(TextoRps(s, Valores(v)), "0.00") << v;
  EXPECT_EQ(TextoRps(s, Valores("ValorIss")), "0.00");

  s.Responder("<nfse:RecepcionarLoteRpsResponse xmlns:nfse=\"http://nfse.abrasf.org.br\"><outputXML>" +
              EscaparTextoXml("<EnviarLoteRpsResposta xmlns=\"" + kNsABRASF +
                              "\"><NumeroLote>1</NumeroLote><Protocolo>P-3</Protocolo></EnviarLoteRpsResposta>") +
              "</outputXML></nfse:RecepcionarLoteRpsResponse>");
  s.c.Emitir("1", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_EQ(r.Protocolo, "P-3");
  TVexaXmlDocument d;
  d.LoadFromXml(s.Ultima().Body);
  const TVexaXmlNode* envio = d.Root()
                                  ->Childrens().FindAnyNs("Body")
                                  ->Childrens().FindAnyNs("RecepcionarLoteRps")
                                  ->Childrens().FindAnyNs("EnviarLoteRpsEnvio");
  ASSERT_NE(envio, nullptr);
  EXPECT_EQ(envio->Content(), r.ArquivoEnvio);
  EXPECT_NE(s.Ultima().Body.find("<EnviarLoteRpsEnvio><![CDATA[<EnviarLoteRpsEnvio "), std::string::npos);
  EXPECT_EQ(s.Assinados, (std::vector<std::string>{"Rps|InfDeclaracaoPrestacaoServico", "EnviarLoteRpsEnvio|LoteRps"}));
}

// Signed with a real certificate: the RPS saved and the lot sent verify.
TEST(NEAInformatica, SignedRpsAndLotVerify) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Opcoes("NEAInformatica");
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("10").Tomador.RazaoSocial = "Cliente & Filhos";
  s.Responder(RespostaErro("outputXML", "EnviarLoteRpsSincronoResposta"));
  s.c.Emitir("7", meLoteSincrono, false);
  const std::string rps = (s.dir / "rps.xml").string();
  testsupport::WriteFile(rps, s.c.NotasFiscais().Items(0)->XmlRps);
  EXPECT_EQ(VerificarAssinatura(rps, "//*[local-name()='Signature']"), "");
  const std::string lote = (s.dir / "lote.xml").string();
  testsupport::WriteFile(lote, s.c.WebService().Emite().ArquivoEnvio);
  for (const char* xpath : {"(//*[local-name()='Signature'])[1]", "(//*[local-name()='Signature'])[2]"})
    EXPECT_EQ(VerificarAssinatura(lote, xpath), "") << xpath;
}

// ---- NotaInteligente

// The default namespace comes from the catalogue: without it nothing is sent (no
// request outside any namespace) and the error names the key of the environment.
TEST(NotaInteligente, WithoutNamespaceNothingIsSent) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao);
    OpcoesCenario o = Opcoes("NotaInteligente", "", producao);
    o.NameSpace = producao ? std::pair<std::string, std::string>{"", kNameSpace.second}
                           : std::pair<std::string, std::string>{kNameSpace.first, ""};
    Cenario s(o);
    s.NovaNota();
    s.c.Emitir("1", meLoteAssincrono, false);
    EXPECT_EQ(Itens(s.c.WebService().Emite().Erros()),
              std::vector<Item>{FaltaChave("NotaInteligente", std::string(producao ? "Pro" : "Hom") + "NameSpace")});
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// The automatic mode sends an asynchronous lot; the taker group is "TomadorServico";
// the whole answer, indented, is read; RPS and lot signed.
TEST(NotaInteligente, AutomaticModeSendsAnAsynchronousLotAndReadsTheWholeAnswer) {
  Cenario s(Opcoes("NotaInteligente"));
  s.NovaNota();
  EXPECT_NE(TextoRps(s, {"InfDeclaracaoPrestacaoServico", "TomadorServico", "RazaoSocial"}), "<ausente>");
  s.Responder("\n  <EnviarLoteRpsResposta xmlns=\"" + kNsABRASF +
              "\">\n    <NumeroLote>1</NumeroLote>\n    <Protocolo>P-8</Protocolo>\n  </EnviarLoteRpsResposta>\n");
  s.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_EQ(r.Protocolo, "P-8");
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "RecepcionarLoteRps");
  EXPECT_EQ(s.Assinados, (std::vector<std::string>{"Rps|InfDeclaracaoPrestacaoServico", "EnviarLoteRpsEnvio|LoteRps"}));
}

// The lot query's whole answer, the service's ABRASF answer as the body's element: its
// NFS-e is read into the note and saved as received.
TEST(NotaInteligente, LotQueryReadsTheNFSeOfTheWholeAnswer) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  Cenario s(Opcoes("NotaInteligente"));
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
  const testsupport::TestCert prefeitura = testsupport::MakeTestCert(s.dir.path(), "prefeitura");
  s.NovaNota("10");
  s.ResponderTexto("<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>" +
                   testsupport::AssinarComXmlsec1("<ConsultarLoteRpsResposta xmlns=\"" + kNsABRASF +
                                                      "\"><Situacao>4</Situacao><ListaNfse>" +
                                                      testsupport::CompNfseTeste("321", "10") +
                                                      "</ListaNfse></ConsultarLoteRpsResposta>",
                                                  prefeitura) +
                   "</soapenv:Body></soapenv:Envelope>");
  s.c.ConsultarLoteRps("PROT1");
  ConferirNFSeRecebida(s, s.c.WebService().ConsultaLoteRps(), {"<CompNfse xmlns=\"" + kNsABRASF + "\""});
}

// A cancellation is not followed by an NFS-e query, even when the component asks for one.
TEST(NotaInteligente, NoQueryAfterCancellation) {
  Cenario s(Opcoes("NotaInteligente"));
  s.c.Configuracoes().Geral().ConsultaAposCancelar = true;
  s.Responder("<CancelarNfseResposta xmlns=\"" + kNsABRASF +
              "\"><RetCancelamento><NfseCancelamento><Confirmacao><Pedido><InfPedidoCancelamento Id=\"C1\">"
              "<IdentificacaoNfse><Numero>7</Numero></IdentificacaoNfse><CodigoCancelamento>1</CodigoCancelamento>"
              "</InfPedidoCancelamento></Pedido><DataHora>2024-03-15T10:31:00</DataHora></Confirmacao>"
              "</NfseCancelamento></RetCancelamento></CancelarNfseResposta>");
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  s.c.CancelarNFSe(inf);
  EXPECT_EQ(s.http->Requisicoes().size(), 1u);
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "CancelarNfse");
}

// ---- Prodata

// Rate and federal values always (zero as 0.00), the ISS value never, the item code
// without its leading zero whatever the Params say.
TEST(Prodata, ValuesAndItemCode) {
  struct Caso {
    std::string params, item, esperado;
  };
  for (const Caso& k : {Caso{"", "01.07", "1.07"}, Caso{"", "14.01", "14.01"},
                        Caso{"NaoFormatarItemServico:", "01.07", "1.07"},
                        Caso{"FormatarItemServicoNaoSeAplica:", "0107", "1.07"}}) {
    SCOPED_TRACE(k.params + " " + k.item);
    Cenario s(Opcoes("Prodata", k.params));
    TNFSe& n = s.NovaNota();
    n.Servico.ItemListaServico = k.item;
    n.Servico.Valores.Aliquota = 0;
    n.Servico.Valores.ValorIss = 5;
    EXPECT_EQ(TextoRps(s, {"InfDeclaracaoPrestacaoServico", "Servico", "ItemListaServico"}), k.esperado);
    EXPECT_EQ(TextoRps(s, Valores("Aliquota")), "0.0000");
    for (const char* v : kFederais) EXPECT_EQ(TextoRps(s, Valores(v)), "0.00") << v;
    EXPECT_EQ(TextoRps(s, Valores("ValorIss")), "<ausente>");
  }
}

// The automatic mode sends an asynchronous lot, with the action of the catalogue's
// namespace; a signed synchronous lot is valid against the ABRASF 2.01 schema.
TEST(Prodata, AsynchronousLotByDefaultAndValidSynchronousLot) {
  {
    OpcoesCenario o = Opcoes("Prodata");
    o.NameSpace = {"http://prodata.teste", "http://prodata.teste"};
    Cenario s(o);
    s.NovaNota();
    s.Responder(RespostaErro("outputXML", "EnviarLoteRpsResposta"));
    s.c.Emitir("1", meAutomatico, false);
    EXPECT_EQ(s.Ultima().Header("SOAPAction"), "http://prodata.teste/RecepcionarLoteRps");
    EXPECT_EQ(CodigosErro(s.c.WebService().Emite()), std::vector<std::string>{"E1"});
  }
  QV_REQUIRE_SHARED("schemas/abrasf_v2.01/nfse_v2-01.xsd");
  OpcoesCenario o = Opcoes("Prodata");
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("10").Tomador.RazaoSocial = "Cliente & Filhos";
  s.Responder(RespostaErro("outputXML", "EnviarLoteRpsSincronoResposta"));
  s.c.Emitir("7", meLoteSincrono, false);
  const std::string& lote = s.c.WebService().Emite().ArquivoEnvio;
  EXPECT_NE(lote.find("versao=\"2.01\""), std::string::npos);
  EXPECT_EQ(Valida201(s.dir, lote), "") << lote;
}

// An answer in Windows-1252 with its own declaration inside outputXML is read.
TEST(Prodata, AnswerInWindows1252IsRead) {
  Cenario s(Opcoes("Prodata"));
  s.NovaNota();
  s.ResponderTexto(EnvelopeResposta(
      "<ser:RecepcionarLoteRpsResponse xmlns:ser=\"http://ws.producao.teste/\"><outputXML>" +
      EscaparTextoXml(RespostaComErro("EnviarLoteRpsResposta", "E2", "Inscri\xE7\xE3o inv\xE1lida")) +
      "</outputXML></ser:RecepcionarLoteRpsResponse>"));
  s.c.Emitir("1", meLoteAssincrono, false);
  EXPECT_EQ(Itens(s.c.WebService().Emite().Erros()), (std::vector<Item>{{"E2", "Inscrição inválida", ""}}));
}

// ---- Siam

TEST(Siam, NothingSignedNoCertificateAndSchemaNamespace) {
  Cenario s(Opcoes("Siam"));
  s.NovaNota();
  s.Responder(RespostaErro("return", "EnviarLoteRpsSincronoResposta"));
  s.c.Emitir("1", meAutomatico, false);
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "http://tempuri.org/INfse/EnviarLoteRpsSincronoEnvio");
  EXPECT_TRUE(s.Assinados.empty());
  EXPECT_FALSE(s.c.SSL().UseCertificateHTTP);
  EXPECT_NE(s.c.WebService().Emite().ArquivoEnvio.find("<EnviarLoteRpsSincronoEnvio xmlns=\"" + kXMLNameSpace.first),
            std::string::npos);
}

// ---- SystemPro

// The Rps group only with the Params key GerarGrupoRps; the tourist tax only when
// filled; the federal values, the ISS value and the rate always.
TEST(SystemPro, RpsGroupOnlyWithGerarGrupoRpsAndValues) {
  struct Caso {
    std::string params;
    bool rps;
  };
  for (const Caso& k : {Caso{"", false}, Caso{"GerarGrupoRps:", true}, Caso{"Outro:1|GerarGrupoRps:", true}}) {
    SCOPED_TRACE(k.params);
    Cenario s(Opcoes("SystemPro", k.params));
    TNFSe& n = s.NovaNota("10");
    n.Servico.Valores.Aliquota = 0;
    EXPECT_EQ(TextoRps(s, {"InfDeclaracaoPrestacaoServico", "Rps", "IdentificacaoRps", "Numero"}),
              k.rps ? "10" : "<ausente>");
    for (const char* v : kFederais) EXPECT_EQ(TextoRps(s, Valores(v)), "0.00") << v;
    EXPECT_EQ(TextoRps(s, Valores("ValorIss")), "0.00");
    EXPECT_EQ(TextoRps(s, Valores("Aliquota")), "0.0000");
    EXPECT_EQ(TextoRps(s, Valores("ValorTTS")), "<ausente>");
    n.Servico.Valores.ValorTaxaTurismo = 3.5;
    EXPECT_EQ(TextoRps(s, Valores("ValorTTS")), "3.50");
  }
}

// A signed synchronous lot, with and without the Rps group, is valid against the ABRASF
// 2.01 schema and its signature verifies.
TEST(SystemPro, SignedSynchronousLotIsValid) {
  QV_REQUIRE_SHARED("schemas/abrasf_v2.01/nfse_v2-01.xsd");
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  for (const char* params : {"", "GerarGrupoRps:"}) {
    SCOPED_TRACE(params);
    OpcoesCenario o = Opcoes("SystemPro", params);
    o.CertificadoReal = true;
    Cenario s(o);
    s.NovaNota("10");
    s.Responder(RespostaErro("return", "EnviarLoteRpsSincronoResposta"));
    s.c.Emitir("7", meLoteSincrono, false);
    const std::string& lote = s.c.WebService().Emite().ArquivoEnvio;
    EXPECT_EQ(Valida201(s.dir, lote), "") << lote;
    const std::string arquivo = (s.dir / "lote.xml").string();
    testsupport::WriteFile(arquivo, lote);
    EXPECT_EQ(VerificarAssinatura(arquivo, "/*/*[local-name()='Signature']"), "");
  }
}

// Only the lot, the single RPS, the cancellation and the substitution's RPS are signed.
TEST(SystemPro, WhatIsSigned) {
  Cenario s(Opcoes("SystemPro"));
  s.NovaNota();
  s.Responder(RespostaErro("return", "EnviarLoteRpsSincronoResposta"));
  s.c.Emitir("1", meLoteSincrono, false);
  EXPECT_EQ(s.Assinados, std::vector<std::string>{"EnviarLoteRpsSincronoEnvio|LoteRps"});
  EXPECT_TRUE(s.c.Provider()->ConfigGeral().ConsultaPorFaixaPreencherNumNfseFinal);
}

// ---- SysISS

TEST(SysISS, ItemCodeAsDigitsWithoutLeadingZero) {
  struct Caso {
    std::string params, item, esperado;
  };
  for (const Caso& k : {Caso{"", "01.07", "107"}, Caso{"", "14.01", "1401"},
                        Caso{"FormatarItemServico:", "01.07", "107"}}) {
    SCOPED_TRACE(k.params + " " + k.item);
    Cenario s(Opcoes("SysISS", k.params));
    s.NovaNota().Servico.ItemListaServico = k.item;
    EXPECT_EQ(TextoRps(s, {"InfDeclaracaoPrestacaoServico", "Servico", "ItemListaServico"}), k.esperado);
  }
}

// An ampersand the service decoded once too often is escaped again before the answer is
// read, and one escaped twice is decoded once: the message reads "Silva & Filhos" in
// every case.
TEST(SysISS, AmpersandsOfTheAnswerAreMended) {
  const std::string abre = "<EnviarLoteRpsResposta xmlns=\"" + kNsABRASF +
                           "\"><ListaMensagemRetorno><MensagemRetorno><Codigo>E5</Codigo><Mensagem>";
  const std::string fecha = "</Mensagem></MensagemRetorno></ListaMensagemRetorno></EnviarLoteRpsResposta>";
  auto Resposta = [](const std::string& saida) {
    return "<ws:ws.ENVIARLOTERPSResponse xmlns:ws=\"ws\"><ws:Enviarloterpsout>" + saida +
           "</ws:Enviarloterpsout></ws:ws.ENVIARLOTERPSResponse>";
  };
  const std::vector<std::pair<const char*, std::string>> casos = {
      {"escaped once, the ampersand left bare inside", Resposta(EscaparTextoXml(abre) + "Silva &amp; Filhos" +
                                                                EscaparTextoXml(fecha))},
      {"escaped twice", Resposta(EscaparTextoXml(abre + "Silva &amp; Filhos" + fecha))},
      {"as markup with a bare ampersand", Resposta(abre + "Silva & Filhos" + fecha)},
  };
  for (const auto& [nome, resposta] : casos) {
    SCOPED_TRACE(nome);
    Cenario s(Opcoes("SysISS"));
    s.NovaNota();
    s.Responder(resposta);
    s.c.Emitir("1", meLoteAssincrono, false);
    EXPECT_EQ(Itens(s.c.WebService().Emite().Erros()), (std::vector<Item>{{"E5", "Silva & Filhos", ""}}));
  }
}

TEST(SysISS, OnlyTheLotIsSigned) {
  for (TmodoEnvio modo : {meLoteSincrono, meUnitario}) {
    SCOPED_TRACE(modo);
    Cenario s(Opcoes("SysISS"));
    s.NovaNota();
    s.Responder("<x/>");
    s.c.Emitir("1", modo, false);
    EXPECT_EQ(s.Assinados, modo == meUnitario ? std::vector<std::string>{}
                                              : std::vector<std::string>{"EnviarLoteRpsSincronoEnvio|LoteRps"});
  }
}

// ---- Catalogue

// The embedded catalogue's municipalities of these families reach their classes, Erechim
// with its production address and SystemPro's namespace.
TEST(CatalogoFamilias, SystemProProdataAndNotaInteligenteMunicipalities) {
  {
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(4307005);
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderSystemPro201*>(c.Provider().get()), nullptr);
    const TConfigWebServices& ws = c.Provider()->ConfigWebServices();
    EXPECT_EQ(ws.Producao().RecepcionarSincrono, "https://www.nfse.erechim.rs.gov.br:8182/NfseService/NfseService");
    EXPECT_EQ(ws.Producao().NameSpace, "http://NFSe.wsservices.systempro.com.br/");
  }
  for (int codigo : {3513504, 5205109, 5213806}) {
    SCOPED_TRACE(codigo);
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(codigo);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderProdata201*>(c.Provider().get()), nullptr);
  }
  TVexaNFSeX c;
  c.Configuracoes().Geral().SetCodigoMunicipio(3132701);
  EXPECT_NE(dynamic_cast<TVexaNFSeProviderNotaInteligente200*>(c.Provider().get()), nullptr);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
