// The ISSSalvador family over the recording transport: one class for every version and
// its settings, golden requests of the five operations in both environments (the message
// in CDATA inside the operation's parameter, the .NET actions), the CDATA split, the
// writer's identifier and amounts, the cancellation the service lacks, and the lot answer
// with its day/month/year reception date.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "ISSSalvador.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kTempuri = "http://tempuri.org/";
const std::string kAbrasf1 = "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd";

OpcoesCenario ISSSalvador(bool Producao = true, const std::string& Versao = "") {
  OpcoesCenario o;
  o.Provedor = "ISSSalvador";
  o.Versao = Versao;
  o.Producao = Producao;
  return o;
}

TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

struct LinhaSalvador {
  TMetodo Metodo;
  std::string Operacao, Parametro, Interface, Resposta, Golden;
};

const LinhaSalvador& Linha(TMetodo m) {
  static const std::vector<LinhaSalvador> t = {
      {tmRecepcionar, "EnviarLoteRPS", "loteXML", "IEnvioLoteRPS", "EnviarLoteRpsResposta", "enviar_lote"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRPS", "loteXML", "IConsultaSituacaoLoteRPS",
       "ConsultarSituacaoLoteRpsResposta", "consultar_situacao"},
      {tmConsultarLote, "ConsultarLoteRPS", "loteXML", "IConsultaLoteRPS", "ConsultarLoteRpsResposta",
       "consultar_lote"},
      {tmConsultarNFSePorRps, "ConsultarNfseRPS", "consultaxml", "IConsultaNfseRPS", "ConsultarNfseRpsResposta",
       "consultar_rps"},
      {tmConsultarNFSe, "ConsultarNfse", "consultaxml", "IConsultaNfse", "ConsultarNfseResposta", "consultar_nfse"},
  };
  for (const LinhaSalvador& l : t)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

std::vector<OperacaoComponente> OperacoesSalvador() {
  std::vector<OperacaoComponente> r;
  for (const OperacaoComponente& op : OperacoesABRASFv1())
    if (op.Metodo != tmGerar && op.Metodo != tmCancelarNFSe) r.push_back(op);
  return r;
}

// The service's answer: the ABRASF answer escaped in "<operation>Result".
std::string Resposta(const std::string& AOperacao, const std::string& Abrasf) {
  return "<" + AOperacao + "Response xmlns=\"" + kTempuri + "\"><" + AOperacao + "Result>" + EscaparTextoXml(Abrasf) +
         "</" + AOperacao + "Result></" + AOperacao + "Response>";
}

// The parameter's text as the service's parser reads it.
std::string TextoDoParametro(const std::string& Envelope) {
  TVexaXmlDocument d;
  d.LoadFromXml(Envelope);
  const TVexaXmlNode* body = d.Root()->Childrens().FindAnyNs("Body");
  const TVexaXmlNode* op = body ? body->Childrens().Item(0) : nullptr;
  const TVexaXmlNode* par = op ? op->Childrens().Item(0) : nullptr;
  return par ? par->Content() : std::string("(sem parâmetro)");
}

}  // namespace

TEST(ISSSalvador, OneClassForEveryVersionWithTheFamilysSettings) {
  for (const char* versao : {"", "1.00", "2.02"}) {
    SCOPED_TRACE(versao);
    Cenario s(ISSSalvador(true, versao));
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderISSSalvador*>(s.c.Provider().get()), nullptr);
    TVexaNFSeXProvider& p = Provedor(s);
    EXPECT_EQ(p.ConfigGeral().Identificador, "id");
    EXPECT_EQ(p.ConfigGeral().ModoEnvio, meLoteAssincrono);
    const TVexaNFSeXServicosDispobilizados& sd = p.ConfigGeral().ServicosDisponibilizados();
    EXPECT_FALSE(sd.CancelarNfse);
    EXPECT_TRUE(sd.EnviarLoteAssincrono);
    EXPECT_TRUE(sd.ConsultarSituacao);
    EXPECT_FALSE(s.c.Configuracoes().Geral().ServicosDisponibilizados().CancelarNfse);
    for (bool TConfigAssinar::*a : {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
                                    &TConfigAssinar::RpsGerarNFSe})
      EXPECT_TRUE(p.ConfigAssinar().*a);
    EXPECT_FALSE(p.ConfigAssinar().ConsultarLote);
    EXPECT_EQ(p.ConfigMsgDados().LoteRps().xmlns, kAbrasf1);
  }
}

// Each request against its golden message, as it travels: the address of the
// environment, the .NET action, "tem" declared on the envelope, and the message in a
// CDATA section of the operation's parameter, which the service's parser gives back
// exactly. The vendor's message, escaped in "<operation>Result", is read.
TEST(ISSSalvador, GoldenRequestsInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesSalvador()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const LinhaSalvador& l = Linha(op.Metodo);
      Cenario s(ISSSalvador(producao));
      s.Responder(Resposta(l.Operacao, RespostaComErro(l.Resposta, "E10", "RPS já informado")));
      op.Executar(s);

      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), kTempuri + l.Interface + "/" + l.Operacao);
      EXPECT_EQ(InicioEnvelope(req.Body),
                "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:tem=\"" +
                    kTempuri + "\">");
      EXPECT_EQ(CorpoSoap(req.Body), "<tem:" + l.Operacao + "><tem:" + l.Parametro + "><![CDATA[" + r.ArquivoEnvio +
                                         "]]></tem:" + l.Parametro + "></tem:" + l.Operacao + ">");
      EXPECT_EQ(TextoDoParametro(req.Body), r.ArquivoEnvio);
      const auto golden =
          testsupport::SourceDir() / "tests/nfse/providers/golden" / ("isssalvador_" + l.Golden + ".xml");
      EXPECT_EQ(r.ArquivoEnvio, Trim(testsupport::ReadFile(golden)));

      ASSERT_GE(r.Erros().Count(), 1);
      EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E10", "RPS já informado"}));
      EXPECT_FALSE(r.Sucesso);
    }
  }
}

// A description holding "]]>" cannot close the CDATA section early: the section is split
// and the service reads the message exactly as built.
TEST(ISSSalvador, CDATAIsSplitAtItsEnd) {
  Cenario s(ISSSalvador());
  s.NovaNota("10").Servico.Discriminacao = "Corte ]]> escova & <promo>";
  s.Responder(Resposta("EnviarLoteRPS", RespostaComErro("EnviarLoteRpsResposta", "E10", "x")));
  s.c.Emitir("1", meLoteAssincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  const std::string msg = TextoDoParametro(s.Ultima().Body);
  EXPECT_EQ(msg, r.ArquivoEnvio);
  EXPECT_EQ(TextoEm(msg, {"LoteRps", "ListaRps", "Rps", "InfRps", "Servico", "Discriminacao"}),
            "Corte ]]> escova & <promo>");
}

// The RPS is identified as "rps" + its number's digits in "id"; whole amounts lose their
// decimals, others keep them; the rate is a fraction, the item code digits, and the
// family's amounts are always written.
TEST(ISSSalvador, WriterIdentifierAndAmounts) {
  Cenario s(ISSSalvador());
  TNFSe& n = s.NovaNota("00123");
  n.Servico.Valores.ValorServicos = 100;
  n.Servico.Valores.BaseCalculo = 100;
  n.Servico.Valores.ValorIss = 12.5;
  n.Servico.Valores.Aliquota = 5;
  std::string xml, alertas;
  s.c.Provider()->GerarXml(n, xml, alertas);
  EXPECT_EQ(n.InfID.ID, "rps00123");
  EXPECT_NE(xml.find("<InfRps id=\"rps00123\"><IdentificacaoRps><Numero>00123</Numero>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Valores><ValorServicos>100</ValorServicos><ValorDeducoes>0</ValorDeducoes>"
                     "<ValorPis>0</ValorPis><ValorCofins>0</ValorCofins><ValorIr>0</ValorIr>"
                     "<ValorCsll>0</ValorCsll><IssRetido>2</IssRetido><ValorIss>12.50</ValorIss>"
                     "<ValorIssRetido>0</ValorIssRetido><OutrasRetencoes>0</OutrasRetencoes>"
                     "<BaseCalculo>100</BaseCalculo><Aliquota>0.0500</Aliquota>"
                     "<DescontoIncondicionado>0</DescontoIncondicionado>"
                     "<DescontoCondicionado>0</DescontoCondicionado></Valores><ItemListaServico>0101</ItemListaServico>"),
            std::string::npos)
      << xml;
}

// The service has no cancellation: X001 and the component idle, nothing sent.
TEST(ISSSalvador, CancellationIsNotOfferedAndNothingIsSent) {
  Cenario s(ISSSalvador());
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  s.c.CancelarNFSe(inf);
  const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
  EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"X001", "Serviço não implementado pelo Provedor."}}));
  EXPECT_FALSE(r.Sucesso);
  EXPECT_TRUE(r.ArquivoEnvio.empty());
  EXPECT_TRUE(s.http->Requisicoes().empty());
  EXPECT_EQ(s.c.Status(), stNFSeIdle);
}

// The lot answer: reception date day/month/year (a date, no time), protocol, success; the
// vendor's messages make it fail; an empty answer is X201.
TEST(ISSSalvador, LotAnswer) {
  {
    Cenario s(ISSSalvador());
    s.NovaNota("10");
    s.Responder(Resposta("EnviarLoteRPS", "<EnviarLoteRpsResposta xmlns=\"" + kAbrasf1 + "\">"
                                          "<NumeroLote>1</NumeroLote><DataRecebimento>25/12/2024</DataRecebimento>"
                                          "<Protocolo>SSA-2024-9</Protocolo></EnviarLoteRpsResposta>"));
    s.c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.Protocolo, "SSA-2024-9");
    EXPECT_EQ(r.Data, EncodeDate(2024, 12, 25));
  }
  {
    Cenario s(ISSSalvador());
    s.NovaNota("10");
    s.Responder("<EnviarLoteRPSResponse xmlns=\"" + kTempuri + "\"><EnviarLoteRPSResult/></EnviarLoteRPSResponse>");
    s.c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()), (std::vector<Item>{{"X201", "WebService retornou um XML vazio."}}));
    EXPECT_FALSE(r.Sucesso);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
