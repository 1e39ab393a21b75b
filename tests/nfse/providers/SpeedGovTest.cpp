// The SpeedGov family over the recording transport: the schema base from the catalogue
// (nothing sent without it), golden requests of the six operations, nothing signed and no
// client certificate, and the answers in "return".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "FamiliasV3TesteSupport.hpp"
#include "SpeedGov.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using v3::Golden;
using v3::RespostaReturn;
using v3::TextoDoElemento;

// The expected texts below are built from this one value, so an address fixed inside the provider
// would not match them.
const std::string kBase = "http://speedgov.cidade.teste/nfse";
// Built from kBase at start-up, so it must stay below it in this file: strings at namespace scope
// are initialised in order of definition.
const std::string kCabecalho =
    "<p:cabecalho versao=\"1\" xmlns:p=\"" + kBase + "/cabecalho_v1.xsd\"><versaoDados>1</versaoDados></p:cabecalho>";

// With ComBase false the catalogue entry is left as OpcoesCenario creates it, which is the case
// SchemaBaseComesFromTheCatalogue needs.
OpcoesCenario SpeedGov(bool ComBase = true) {
  OpcoesCenario o;
  o.Provedor = "SpeedGov";
  // The pair is production first, homologation second. Using the same base in both makes the
  // default scenario independent of the environment; SchemaBaseOfTheEnvironment sets them apart.
  if (ComBase) o.XMLNameSpace = {kBase, kBase};
  return o;
}

// What varies between operations: the method used as lookup key, the element that wraps the call,
// the root of its answer and the name of the golden file.
struct LinhaSpeedGov {
  TMetodo Metodo;
  std::string Operacao, Resposta, Golden;
};

// The answer root is written out because it can't be derived from the operation:
// ConsultarNfsePorRps is answered by ConsultarNfseRpsResposta, without the "Por". The table is a
// function-local static, so references to its rows stay valid after the call.
const std::vector<LinhaSpeedGov>& Linhas() {
  static const std::vector<LinhaSpeedGov> t = {
      {tmRecepcionar, "RecepcionarLoteRps", "RecepcionarLoteRpsResposta", "speedgov_enviar_lote.xml"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRps", "ConsultarSituacaoLoteRpsResposta",
       "speedgov_consultar_situacao.xml"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta", "speedgov_consultar_lote.xml"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta", "speedgov_consultar_rps.xml"},
      {tmConsultarNFSe, "ConsultarNfse", "ConsultarNfseResposta", "speedgov_consultar_nfse.xml"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta", "speedgov_cancelar.xml"},
  };
  return t;
}

const LinhaSpeedGov& Linha(TMetodo m) { return v3::LinhaDe(Linhas(), m); }

// Builds a refusal under the given root, with the list in p and the message fields in p1.
// Erro("CancelarNfseResposta") yields a p:CancelarNfseResposta holding code L2 and "Lote vazio",
// the pair the golden test reads back.
std::string Erro(const std::string& Raiz) {
  return "<p:" + Raiz + " xmlns:p=\"" + kBase + "/resposta_v1.xsd\" xmlns:p1=\"" + kBase +
         "/tipos_v1.xsd\"><p:ListaMensagemRetorno><p1:MensagemRetorno><p1:Codigo>L2</p1:Codigo><p1:Mensagem>Lote "
         "vazio</p1:Mensagem></p1:MensagemRetorno></p:ListaMensagemRetorno></p:" +
         Raiz + ">";
}

}  // namespace

TEST(SpeedGov, FamilySettings) {
  for (TVersaoNFSe v : {ve100, ve201}) EXPECT_TRUE(TVexaNFSeXProviderManager::Registrado(proSpeedGov, v));
  Cenario s(SpeedGov());
  IVexaNFSeXProvider& p = *s.c.Provider();
  EXPECT_FALSE(p.ConfigGeral().UseCertificateHTTP);
  const TConfigMsgDados& md = p.ConfigMsgDados();
  EXPECT_EQ(md.Prefixo, "p");
  EXPECT_EQ(md.PrefixoTS, "p1");
  EXPECT_EQ(md.DadosCabecalho, kCabecalho);
  EXPECT_EQ(md.XmlRps().xmlns, kBase + "/tipos_v1.xsd");
  EXPECT_EQ(md.CancelarNFSe().xmlns, kBase + "/cancelar_nfse_envio_v1.xsd");
  const TConfigSchemas& sc = p.ConfigSchemas();
  EXPECT_EQ(sc.Recepcionar, "enviar_lote_rps_envio_v1.xsd");
  // The query by range has no row in Linhas(), and its schema entry is this literal instead of an
  // .xsd name.
  EXPECT_EQ(sc.ConsultarNFSePorFaixa, "***");
  // Validar is read from a provider taken straight from the manager, not from the one the
  // scenario's component holds, so the check covers the value that creation gives it.
  auto novo = TVexaNFSeXProviderManager::GetProvider(&s.c, proSpeedGov, ve100);
  ASSERT_NE(novo, nullptr);
  EXPECT_TRUE(novo->ConfigSchemas().Validar);
}

// Each request as it travels, with nothing signed and no client certificate: "nfse"
// declared on the envelope with the ABRASF version 1 namespace, an empty action, header
// and message escaped in "header" and "parameters"; the answer in "return" is read.
TEST(SpeedGov, GoldenRequestsOfTheSixOperations) {
  for (const OperacaoComponente& op : v3::Operacoes()) {
    SCOPED_TRACE(op.Nome);
    const LinhaSpeedGov& l = Linha(op.Metodo);
    // A new scenario for each operation keeps the request count and the list of signed elements
    // from carrying over to the next one.
    Cenario s(SpeedGov());
    s.Responder(RespostaReturn(l.Operacao, NameSpaceABRASFv1, Erro(l.Resposta)));
    op.Executar(s);
    // Fatal on purpose: the checks below read the last request, which must exist. A failure here
    // also ends the loop, leaving the remaining operations unchecked.
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const TDFeHttpTeste::Requisicao& req = s.Ultima();
    TNFSeWebserviceResponse& r = op.Resposta(s);
    EXPECT_EQ(req.Header("SOAPAction"), "");
    EXPECT_EQ(InicioEnvelope(req.Body),
              std::string("<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "xmlns:nfse=\"") +
                  NameSpaceABRASFv1 + "\">");
    // ArquivoEnvio holds the message before escaping, so it is escaped here to match the body.
    // Together with the golden comparison below, this ties the stored file to the text sent.
    EXPECT_EQ(CorpoSoap(req.Body), "<nfse:" + l.Operacao + "><header>" + EscaparTextoXml(kCabecalho) +
                                       "</header><parameters>" + EscaparTextoXml(r.ArquivoEnvio) +
                                       "</parameters></nfse:" + l.Operacao + ">");
    // Trim drops the line break that may end the golden file, which would otherwise make equal
    // messages differ.
    EXPECT_EQ(r.ArquivoEnvio, Trim(testsupport::ReadFile(Golden(l.Golden))));
    EXPECT_TRUE(v3::BemFormado(r.ArquivoEnvio));
    EXPECT_TRUE(s.Assinados.empty());
    EXPECT_EQ(r.ArquivoEnvio.find("Signature"), std::string::npos);
    EXPECT_FALSE(s.c.SSL().UseCertificateHTTP);
    // at(0) throws on an empty list, so a lost message fails the test instead of reading out of
    // range. Later messages are not compared.
    EXPECT_EQ(Itens(r.Erros()).at(0), (Item{"L2", "Lote vazio"}));
  }
}

// The lot: "p:EnviarLoteRpsEnvio" declaring p and p1, "p:LoteRps" with its fields in p1;
// its answer comes as "RecepcionarLoteRpsResposta".
TEST(SpeedGov, LotAndItsAnswer) {
  Cenario s(SpeedGov());
  s.NovaNota("10");
  s.Responder(RespostaReturn("RecepcionarLoteRps", NameSpaceABRASFv1,
                             "<p:RecepcionarLoteRpsResposta xmlns:p=\"" + kBase +
                                 "/enviar_lote_rps_resposta_v1.xsd\"><p:NumeroLote>1</p:NumeroLote><p:DataRecebimento>"
                                 "2026-03-10T09:30:00</p:DataRecebimento><p:Protocolo>SG-1</p:Protocolo>"
                                 "</p:RecepcionarLoteRpsResposta>"));
  // The lot number "1" comes back twice in the expected text, as the Id "Lote_1" and as
  // NumeroLote.
  s.c.Emitir("1", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  // rfind with position 0 returns 0 only when the text starts with the pattern. The pattern stops
  // at "InfRps" without its closing bracket, so the attributes and content of the RPS are left
  // open.
  EXPECT_EQ(r.ArquivoEnvio.rfind(
                "<p:EnviarLoteRpsEnvio xmlns:p=\"" + kBase + "/enviar_lote_rps_envio_v1.xsd\" xmlns:p1=\"" + kBase +
                    "/tipos_v1.xsd\"><p:LoteRps Id=\"Lote_1\"><p1:NumeroLote>1</p1:NumeroLote><p1:Cnpj>"
                    "11222333000181</p1:Cnpj><p1:InscricaoMunicipal>12345</p1:InscricaoMunicipal>"
                    "<p1:QuantidadeRps>1</p1:QuantidadeRps><p1:ListaRps><p1:Rps><p1:InfRps",
                0),
            0u)
      << r.ArquivoEnvio;
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(r.Protocolo, "SG-1");
}

// The base of the environment in use: the homologation one in homologation.
TEST(SpeedGov, SchemaBaseOfTheEnvironment) {
  const std::string hom = "http://homologacao.speedgov.teste";
  OpcoesCenario o = SpeedGov();
  o.Producao = false;
  // The two bases must differ here: with Producao false the second is expected, and a provider
  // that took the first would send kBase and fail both checks.
  o.XMLNameSpace = {kBase, hom};
  Cenario s(o);
  s.Responder(RespostaReturn("ConsultarSituacaoLoteRps", NameSpaceABRASFv1, Erro("ConsultarSituacaoLoteRpsResposta")));
  s.c.ConsultarSituacao("PROT1");
  EXPECT_EQ(
      TextoDoElemento(s.Ultima().Body, "header"),
      "<p:cabecalho versao=\"1\" xmlns:p=\"" + hom + "/cabecalho_v1.xsd\"><versaoDados>1</versaoDados></p:cabecalho>");
  // Both declarations are compared, since p and p1 are each built from the base and either could
  // keep the wrong one.
  EXPECT_EQ(TextoDoElemento(s.Ultima().Body, "parameters")
                .rfind("<p:ConsultarSituacaoLoteRpsEnvio xmlns:p=\"" + hom +
                           "/consultar_situacao_lote_rps_envio_v1.xsd\" "
                           "xmlns:p1=\"" +
                           hom + "/tipos_v1.xsd\">",
                       0),
            0u);
}

// Without the catalogue's XMLNameSpace nothing is sent and the error names the key.
TEST(SpeedGov, SchemaBaseComesFromTheCatalogue) {
  Cenario s(SpeedGov(false));
  // No answer is queued, as the call is expected to stop before the transport.
  s.c.ConsultarSituacao("PROT1");
  const TNFSeConsultaSituacaoResponse& r = s.c.WebService().ConsultaSituacao();
  // Must hold before Items(0) is read on the next line; it also requires X999 to be the sole
  // error.
  ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
  EXPECT_NE(r.Erros().Items(0).Descricao.find("ProXMLNameSpace"), std::string::npos) << r.Erros().Items(0).Descricao;
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
