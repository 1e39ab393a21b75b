// The SafeWeb family over the recording transport: golden requests of its six
// operations in both environments, answers under "<Operation>Result", its own header
// built per request (environment and login in force), the login required, the Id of the
// inner Rps, the writer's formats, and the operations it does not offer.
#include <gtest/gtest.h>

#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "SafeWeb.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

OpcoesCenario SafeWeb(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "SafeWeb";
  o.Versao = "2.00";
  o.Producao = Producao;
  return o;
}

struct LinhaSafeWeb {
  TMetodo Metodo;
  std::string Operacao, Mensagem;
};
const std::vector<LinhaSafeWeb> kOperacoes = {
    {tmRecepcionar, "RecepcionarLoteRps", "enviarLoteRpsEnvio"},
    {tmConsultarLote, "ConsultarLoteRps", "consultarLoteRpsEnvio"},
    {tmConsultarNFSePorFaixa, "ConsultarNfseFaixa", "consultarNfseFaixaEnvio"},
    {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "consultarNfseRpsEnvio"},
    {tmCancelarNFSe, "CancelarNfse", "cancelarNfseEnvio"},
    {tmSubstituirNFSe, "SubstituirNfse", "substituirNfseEnvio"},
};
const LinhaSafeWeb* Linha(TMetodo m) {
  for (const LinhaSafeWeb& l : kOperacoes)
    if (l.Metodo == m) return &l;
  return nullptr;
}

// The service's answer: "<Operation>Response" holding "<Operation>Result" with the ABRASF
// answer escaped.
std::string Resposta(const LinhaSafeWeb& l, const std::string& abrasf) {
  return "<" + l.Operacao + "Response xmlns=\"http://tempuri.org/\"><" + l.Operacao + "Result>" +
         EscaparTextoXml(abrasf) + "</" + l.Operacao + "Result></" + l.Operacao + "Response>";
}

std::string Cabecalho(const std::string& TpAmb, const std::string& Cnpj) {
  return "<CabecalhoEnvio versao=\"2\" xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><versaoDados>2</versaoDados>"
         "<TpAmb>" + TpAmb + "</TpAmb><Cnpj>" + Cnpj + "</Cnpj><CodigoIbge>9999901</CodigoIbge></CabecalhoEnvio>";
}

// The header as it travelled in the request's "cabecalho" (one parse of the body).
std::string CabecalhoEnviado(const Cenario& s, const std::string& Operacao) {
  return TextoEm(s.Ultima().Body, {"Body", Operacao, "cabecalho"});
}

}  // namespace

TEST(SafeWeb, FactoryServesEveryVersionWithTheFamilyClass) {
  for (const char* versao : {"2.00", "2.03", ""}) {
    OpcoesCenario o = SafeWeb();
    o.Versao = versao;
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderSafeWeb200*>(Cenario(o).c.Provider().get()), nullptr) << versao;
  }
}

TEST(SafeWeb, GoldenRequestsOfItsOperationsInBothEnvironments) {
  std::string tabela;
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      const LinhaSafeWeb* l = Linha(op.Metodo);
      if (l == nullptr) continue;
      const std::string titulo = std::string(op.Nome) + (producao ? " producao" : " homologacao");
      SCOPED_TRACE(titulo);
      Cenario s(SafeWeb(producao));
      s.Responder(Resposta(*l, RespostaComErro(NomesDe(op.Metodo).Resposta, "E160", "Teste")));
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      tabela += DescreverRequisicao(titulo, s.Ultima());
      const TNFSeWebserviceResponse& r = op.Resposta(s);
      // The service's message first (the base reading may add its own after it).
      ASSERT_FALSE(Itens(r.Erros()).empty());
      EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E160", "Teste"}));
      // Header and message read back from one parse of the body exactly as built.
      EXPECT_EQ(CabecalhoEnviado(s, l->Operacao), Cabecalho(producao ? "1" : "2", "usuario"));
      EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", l->Operacao, l->Mensagem}), r.ArquivoEnvio);
    }
  }
  ConferirGolden("safeweb_requisicoes.txt", tabela);
}

// The header follows the configuration in force: the same provider switched to
// homologation, or given another login, sends the new values on its next request.
TEST(SafeWeb, HeaderIsBuiltForEachRequestFromTheConfigurationInForce) {
  Cenario s(SafeWeb(true));
  const IVexaNFSeXProvider* provedor = s.c.Provider().get();
  s.c.ConsultarLoteRps("P1");
  EXPECT_EQ(CabecalhoEnviado(s, "ConsultarLoteRps"), Cabecalho("1", "usuario"));

  s.c.Configuracoes().WebServices().Ambiente = taHomologacao;
  s.c.Configuracoes().Geral().Emitente().WSUser = "Loja & <Filial>";
  s.c.ConsultarLoteRps("P1");
  ASSERT_EQ(s.c.Provider().get(), provedor);
  EXPECT_EQ(s.Ultima().URL, kURLHomologacao);
  // The login travels escaped and reads back as configured.
  EXPECT_EQ(CabecalhoEnviado(s, "ConsultarLoteRps"), Cabecalho("2", "Loja &amp; &lt;Filial&gt;"));
  EXPECT_EQ(TextoEm(CabecalhoEnviado(s, "ConsultarLoteRps"), {"Cnpj"}), "Loja & <Filial>");
}

// Without a login nothing is sent; the password is not needed.
TEST(SafeWeb, LoginIsRequired) {
  for (const char* usuario : {"", "  "}) {
    OpcoesCenario o = SafeWeb();
    o.WSUser = usuario;
    Cenario s(o);
    s.c.ConsultarNFSePorRps("10", "A", "1");
    EXPECT_EQ(Itens(s.c.WebService().ConsultaNFSeporRps().Erros()),
              (std::vector<Item>{{"X119", "Emitente.WSUser não informado."}}));
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  OpcoesCenario o = SafeWeb();
  o.WSSenha = "";
  Cenario s(o);
  s.c.ConsultarNFSePorRps("10", "A", "1");
  EXPECT_EQ(s.http->Requisicoes().size(), 1u);
}

// RPS 45 series B: the inner Rps carries Id "rps45B", the declaration none; emission
// with date and time, a rate of 2 written "2.00"; RPS and lot signed.
TEST(SafeWeb, RpsIdAndWriterFormats) {
  Cenario s(SafeWeb());
  TNFSe& n = s.NovaNota("45");
  n.IdentificacaoRps.Serie = "B";
  n.Servico.Valores.Aliquota = 2;
  s.c.Emitir("1", meLoteAssincrono, false);
  const std::string rps = s.c.NotasFiscais().Items(0)->XmlRps;
  EXPECT_NE(rps.find("<InfDeclaracaoPrestacaoServico><Rps Id=\"rps45B\">"), std::string::npos) << rps;
  EXPECT_EQ(TextoEm(rps, {"InfDeclaracaoPrestacaoServico", "Rps", "DataEmissao"}), "2024-03-15T10:30:00");
  EXPECT_EQ(TextoEm(rps, {"InfDeclaracaoPrestacaoServico", "Servico", "Valores", "Aliquota"}), "2.00");
  EXPECT_EQ(s.Assinados, (std::vector<std::string>{"Rps|InfDeclaracaoPrestacaoServico", "EnviarLoteRpsEnvio|LoteRps"}));
}

// A cancellation is posted with the default namespace's action and read under
// CancelarNfseResult.
TEST(SafeWeb, CancellationActionAndAnswer) {
  Cenario s(SafeWeb());
  s.Responder(Resposta(*Linha(tmCancelarNFSe),
                       "<CancelarNfseResposta xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><RetCancelamento>"
                       "<NfseCancelamento><Confirmacao><DataHora>2024-03-15T11:00:00</DataHora></Confirmacao>"
                       "</NfseCancelamento></RetCancelamento></CancelarNfseResposta>"));
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  s.c.CancelarNFSe(inf);
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "http://tempuri.org/CancelarNfse");
  const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
  EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{});
  EXPECT_TRUE(r.Sucesso);
}

// A synchronous or unitary send and the services queries reach no operation of the
// family: X999 naming the operation, nothing sent.
TEST(SafeWeb, OperationsItDoesNotOfferRecordX999) {
  for (const OperacaoComponente& op : OperacoesABRASFv2()) {
    if (Linha(op.Metodo) != nullptr) continue;
    SCOPED_TRACE(op.Nome);
    Cenario s(SafeWeb());
    op.Executar(s);
    EXPECT_TRUE(s.http->Requisicoes().empty());
    const std::vector<Item> erros = Itens(op.Resposta(s).Erros());
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].Codigo, "X999");
    EXPECT_NE(erros[0].Descricao.find("não implementado para este provedor."), std::string::npos)
        << erros[0].Descricao;
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
