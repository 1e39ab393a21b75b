// What the Actcon family does of its own: the providers of 2.01 and 2.02 only, their
// settings (asynchronous lot, versions, the header in the catalogue's message
// namespace), the writers' dates, rate and taker group, the answer clean-up, the lot
// signed once (xmlsec1) and valid against the ABRASF 2.02 schema found in the
// environment's folder of the provider's schemas.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Actcon.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";

OpcoesCenario Actcon(const std::string& Versao, const std::string& Params = "", bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Actcon";
  o.Versao = Versao;
  o.Params = Params;
  o.Producao = Producao;
  o.NameSpace = {"urn:actcon-pro", "urn:actcon-hom"};
  o.SoapAction = {"urn:actcon-pro/", "urn:actcon-hom/"};
  o.XMLNameSpace = {"urn:actcon-msg-pro", "urn:actcon-msg-hom"};
  return o;
}

TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

std::string RespostaSoap(const std::string& Operacao, const std::string& Abrasf) {
  return "<ns:" + Operacao + "Response xmlns:ns=\"urn:actcon-pro\"><outputXML>" + EscaparTextoXml(Abrasf) +
         "</outputXML></ns:" + Operacao + "Response>";
}

}  // namespace

TEST(Actcon, ProvidersOf201And202OnlyWithTheirSettings) {
  {
    Cenario s(Actcon("2.01"));
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderActcon201*>(s.c.Provider().get()), nullptr);
  }
  for (const char* versao : {"2.03", "2.00", "1.00"}) {
    Cenario s(Actcon(versao));
    EXPECT_EQ(s.c.Provider(), nullptr) << versao;
  }
  struct Caso {
    const char* versao;
    bool producao;
    std::string cabecalho, schema;
  };
  const Caso casos[] = {
      {"2.01", true,
       "<cabecalho versao=\"1.00\" xmlns=\"urn:actcon-msg-pro\"><versaoDados>2.01</versaoDados></cabecalho>",
       "nfse_v201.xsd"},
      {"2.02", false,
       "<cabecalho versao=\"1.00\" xmlns=\"urn:actcon-msg-hom\"><versaoDados>2.02</versaoDados></cabecalho>",
       "nfse_v202.xsd"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.versao);
    Cenario s(Actcon(k.versao, "", k.producao));
    if (std::string(k.versao) == "2.02") {
      EXPECT_NE(dynamic_cast<TVexaNFSeProviderActcon202*>(s.c.Provider().get()), nullptr);
    }
    TVexaNFSeXProvider& p = Provedor(s);
    EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteAssincrono);
    const TConfigAssinar& a = p.ConfigAssinar();
    EXPECT_FALSE(a.Rps);
    EXPECT_TRUE(a.LoteRps && a.CancelarNFSe && a.RpsGerarNFSe && a.RpsSubstituirNFSe && a.SubstituirNFSe);
    EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "1.00");
    EXPECT_EQ(p.ConfigMsgDados().DadosCabecalho, k.cabecalho);
    EXPECT_EQ(p.ConfigSchemas().Recepcionar, k.schema);
    EXPECT_EQ(p.ConfigSchemas().CancelarNFSe, k.schema);
    EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, k.producao ? "urn:actcon-msg-pro" : "urn:actcon-msg-hom");
  }
}

// 2.01: dates, "TomadorServico", the rate divided only with "Dividir100"; 2.02: the issue
// date with its time unless "DataEmissao:Date", "Tomador", divided unless "NaoDividir100".
TEST(Actcon, WriterDatesRateAndTakerGroup) {
  struct Caso {
    const char* versao;
    const char* params;
    size_t tamanhoEmissao;  // 10: date; 19: date and time
    const char* aliquota;
    const char* tomador;
  };
  const Caso casos[] = {
      {"2.01", "", 10, "5.0000", "TomadorServico"},
      {"2.01", "Dividir100:", 10, "0.0500", "TomadorServico"},
      {"2.02", "", 19, "0.0500", "Tomador"},
      {"2.02", "NaoDividir100:", 19, "5.0000", "Tomador"},
      {"2.02", "DataEmissao:Date", 10, "0.0500", "Tomador"},
      {"2.02", "DataEmissao:dateonly", 10, "0.0500", "Tomador"},
      {"2.02", "DataEmissao:DataHora", 19, "0.0500", "Tomador"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.versao) + " " + k.params);
    Cenario s(Actcon(k.versao, k.params));
    TNFSe& n = s.NovaNota();
    n.Servico.Valores.Aliquota = 5;
    const std::string xml = s.c.NotasFiscais().Items(0)->GerarXML();
    const std::string inf = "InfDeclaracaoPrestacaoServico";
    EXPECT_EQ(TextoEm(xml, {inf, "Rps", "DataEmissao"}).size(), k.tamanhoEmissao) << xml;
    EXPECT_EQ(TextoEm(xml, {inf, "Competencia"}).size(), 10u) << xml;
    EXPECT_EQ(TextoEm(xml, {inf, "Servico", "Valores", "Aliquota"}), k.aliquota);
    EXPECT_NE(xml.find("<" + std::string(k.tomador) + ">"), std::string::npos) << xml;
    const std::string outro = std::string(k.tomador) == "Tomador" ? "<TomadorServico>" : "<Tomador>";
    EXPECT_EQ(xml.find(outro), std::string::npos);
  }
}

// The answer, escaped in outputXML with a declaration of its own, is read; an answer
// with an alert L000 leaves the send successful.
TEST(Actcon, AnswersWithDeclarationAndAlert) {
  Cenario s(Actcon("2.02"));
  s.NovaNota();
  s.Responder(RespostaSoap("RecepcionarLoteRps",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><EnviarLoteRpsResposta xmlns=\"" + kAbrasf +
                               "\"><NumeroLote>1</NumeroLote><DataRecebimento>2026-03-10T09:30:00</DataRecebimento>"
                               "<Protocolo>P-9</Protocolo><ListaMensagemRetorno><MensagemRetorno><Codigo>L000"
                               "</Codigo><Mensagem>Lote recebido</Mensagem></MensagemRetorno></ListaMensagemRetorno>"
                               "</EnviarLoteRpsResposta>"));
  s.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_EQ(Itens(r.Alertas()), (std::vector<Item>{{"L000", "Lote recebido"}}));
  EXPECT_EQ(r.Protocolo, "P-9");
  EXPECT_TRUE(r.Sucesso);
  EXPECT_NE(s.Ultima().Body.find("<nfse:RecepcionarLoteRpsRequest xmlns:nfse=\"urn:actcon-pro\">"),
            std::string::npos);
}

// The asynchronous lot with a real certificate: one signature, on the lot (the RPS are
// not signed), verifying with xmlsec1; with the catalogue's message namespace set to the
// ABRASF one (and the issue date as a date), the component validates it against the 2.02
// schema it finds in the production folder of the provider's schemas, and so does
// xmllint.
TEST(Actcon, SignedLotHasOneSignatureAndPassesTheSchemaOfTheEnvironmentFolder) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  const std::string pastaAbrasf = "schemas/abrasf_v2.02";
  QV_REQUIRE_SHARED(pastaAbrasf);
  // The ABRASF 2.02 schema types the RPS issue date as a date: the municipality's switch.
  OpcoesCenario o = Actcon("2.02", "DataEmissao:Date");
  o.XMLNameSpace = {kAbrasf, kAbrasf};
  o.CertificadoReal = true;
  Cenario s(o);
  // The schemas of the provider and version, production folder: the ABRASF 2.02 files,
  // the main one under the family's file name.
  const std::filesystem::path raiz = s.dir / "schemas";
  const std::filesystem::path pasta = raiz / "Actcon" / "2.02" / "Producao";
  std::filesystem::create_directories(pasta);
  for (const auto& e : std::filesystem::directory_iterator(testsupport::SharedDir() / pastaAbrasf))
    std::filesystem::create_symlink(e.path(), pasta / e.path().filename());
  std::filesystem::create_symlink(testsupport::SharedDir() / pastaAbrasf / "nfse_v2-02.xsd", pasta / "nfse_v202.xsd");
  s.c.Configuracoes().Arquivos().SetPathSchemas(raiz.string() + "/");
  s.c.Configuracoes().Geral().MontarPathSchema = true;
  Provedor(s).ConfigSchemas().Validar = true;
  EXPECT_EQ(Provedor(s).GetSchemaPath(), (raiz / "Actcon" / "2.02" / "Producao").string() + "/");

  s.NovaNota("10").Tomador.RazaoSocial = "Cliente & Filhos";
  s.Responder(RespostaSoap("RecepcionarLoteRps", RespostaComErro("EnviarLoteRpsResposta", "E160", "T")));
  s.c.Emitir("7", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"E160", "T"}}));
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);

  const auto arquivo = s.dir / "lote.xml";
  testsupport::WriteFile(arquivo, r.ArquivoEnvio);
  EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1);
  EXPECT_NE(r.ArquivoEnvio.find("</LoteRps><Signature"), std::string::npos) << r.ArquivoEnvio;
  EXPECT_NE(r.ArquivoEnvio.find("<Reference URI=\"#Lote_7\">"), std::string::npos);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{});
  EXPECT_EQ(ValidarComSchema(s.dir.path(), pasta / "nfse_v202.xsd", r.ArquivoEnvio), "") << r.ArquivoEnvio;

  // In homologation the folder is "Homologacao".
  s.c.Configuracoes().WebServices().Ambiente = taHomologacao;
  EXPECT_EQ(Provedor(s).GetSchemaPath(), (raiz / "Actcon" / "2.02" / "Homologacao").string() + "/");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
