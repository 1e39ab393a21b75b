// The TcheInfo family over the recording transport: golden requests of its three
// operations in both environments, its header built per request (municipality or
// 9999999, login and password escaped, the password masked in saved files), the
// credentials required, no Id attributes, the writer's settings and the operations it
// does not offer.
#include <gtest/gtest.h>

#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "TcheInfo.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

OpcoesCenario TcheInfo(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "TcheInfo";
  o.Versao = "2.04";
  o.Producao = Producao;
  return o;
}

struct LinhaTcheInfo {
  TMetodo Metodo;
  std::string Operacao;
};
const std::vector<LinhaTcheInfo> kOperacoes = {
    {tmGerar, "GERARNFSE"}, {tmConsultarNFSePorRps, "CONSULTARNFSERPS"}, {tmCancelarNFSe, "CANCELARNFSE"}};
const LinhaTcheInfo* Linha(TMetodo m) {
  for (const LinhaTcheInfo& l : kOperacoes)
    if (l.Metodo == m) return &l;
  return nullptr;
}

std::string Resposta(const LinhaTcheInfo& l, const std::string& abrasf) {
  return "<nfse:NfseWebService." + l.Operacao + "Response xmlns:nfse=\"http://www.abrasf.org.br/nfse.xsd\">"
         "<nfse:Outputxml>" + EscaparTextoXml(abrasf) + "</nfse:Outputxml></nfse:NfseWebService." + l.Operacao +
         "Response>";
}

std::string Cabecalho(const std::string& Municipio, const std::string& Usuario, const std::string& Senha) {
  return "<cabecalho versao=\"1.00\" xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><versaoDados>2.04</versaoDados>"
         "<CodigoIBGE>" + Municipio + "</CodigoIBGE><CpfCnpj>" + Usuario + "</CpfCnpj><Token>" + Senha +
         "</Token></cabecalho>";
}

std::string CabecalhoEnviado(const Cenario& s, const std::string& Operacao) {
  return TextoEm(s.Ultima().Body, {"Body", "NfseWebService." + Operacao, "Nfsecabecmsg"});
}

void Cancelar(Cenario& s) {
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  s.c.CancelarNFSe(inf);
}

}  // namespace

TEST(TcheInfo, FactoryServesEveryVersionWithTheFamilyClass) {
  for (const char* versao : {"2.04", "2.03", ""}) {
    OpcoesCenario o = TcheInfo();
    o.Versao = versao;
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderTcheInfo204*>(Cenario(o).c.Provider().get()), nullptr) << versao;
  }
}

TEST(TcheInfo, GoldenRequestsOfItsOperationsInBothEnvironments) {
  std::string tabela;
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      const LinhaTcheInfo* l = Linha(op.Metodo);
      if (l == nullptr) continue;
      const std::string titulo = std::string(op.Nome) + (producao ? " producao" : " homologacao");
      SCOPED_TRACE(titulo);
      Cenario s(TcheInfo(producao));
      s.Responder(Resposta(*l, RespostaComErro(NomesDe(op.Metodo).Resposta, "E160", "Teste")));
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      tabela += DescreverRequisicao(titulo, s.Ultima());
      EXPECT_FALSE(s.Ultima().CertificadoCliente);
      const TNFSeWebserviceResponse& r = op.Resposta(s);
      // The service's message first (the base reading may add its own after it).
      ASSERT_FALSE(Itens(r.Erros()).empty());
      EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E160", "Teste"}));
      EXPECT_EQ(CabecalhoEnviado(s, l->Operacao), Cabecalho(producao ? "9999901" : "9999999", "usuario", "senha"));
      EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "NfseWebService." + l->Operacao, "Nfsedadosmsg"}), r.ArquivoEnvio);
    }
  }
  ConferirGolden("tcheinfo_requisicoes.txt", tabela);
}

// The same provider switched to homologation, and given other credentials, sends the
// new header on its next request; values travel escaped and read back as configured;
// the saved files hold the password masked.
TEST(TcheInfo, HeaderFollowsTheConfigurationAndTheTokenIsMasked) {
  Cenario s(TcheInfo(true));
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  const IVexaNFSeXProvider* provedor = s.c.Provider().get();
  s.c.ConsultarNFSePorRps("10", "A", "1");
  EXPECT_EQ(CabecalhoEnviado(s, "CONSULTARNFSERPS"), Cabecalho("9999901", "usuario", "senha"));

  const std::string senha = "t0k&n<+/ x";
  s.c.Configuracoes().WebServices().Ambiente = taHomologacao;
  s.c.Configuracoes().Geral().Emitente().WSUser = "123.456.789-09";
  s.c.Configuracoes().Geral().Emitente().WSSenha = senha;
  s.c.ConsultarNFSePorRps("10", "A", "1");
  ASSERT_EQ(s.c.Provider().get(), provedor);
  EXPECT_EQ(CabecalhoEnviado(s, "CONSULTARNFSERPS"), Cabecalho("9999999", "123.456.789-09", "t0k&amp;n&lt;+/ x"));
  EXPECT_EQ(TextoEm(CabecalhoEnviado(s, "CONSULTARNFSERPS"), {"Token"}), senha);

  // The header travels escaped inside the escaped body element: its token escaped twice.
  const ArquivosSalvos salvos =
      ConferirArquivosSalvos(s.dir.path(), {senha, "t0k&amp;n&lt;+/ x", "t0k&amp;amp;n&amp;lt;+/ x"}, "********");
  EXPECT_GT(salvos.Total, 0);
  EXPECT_GT(salvos.Mascarados, 0);
}

TEST(TcheInfo, LoginAndPasswordAreRequired) {
  struct Caso {
    std::string usuario, senha;
    std::vector<Item> erros;
  };
  const std::vector<Caso> casos = {
      {"", "senha", {{"X119", "Emitente.WSUser não informado."}}},
      {"usuario", " ", {{"X120", "Emitente.WSSenha não informada."}}},
      {"", "", {{"X119", "Emitente.WSUser não informado."}, {"X120", "Emitente.WSSenha não informada."}}},
  };
  for (const Caso& k : casos) {
    OpcoesCenario o = TcheInfo();
    o.WSUser = k.usuario;
    o.WSSenha = k.senha;
    Cenario s(o);
    Cancelar(s);
    EXPECT_EQ(Itens(s.c.WebService().CancelaNFSe().Erros()), k.erros);
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// No Id on Rps, declaration or cancellation request; the unitary RPS and the
// cancellation are signed; the taker under TomadorServico without country codes.
TEST(TcheInfo, NoIdAttributesAndTheWriterSettings) {
  Cenario s(TcheInfo());
  TNFSe& n = s.NovaNota();
  n.OutrasInformacoes = "Obs";
  n.InformacoesComplementares = "Complemento";
  n.Servico.CodigoPais = 1058;
  n.Tomador.Endereco.CodigoPais = 1058;
  s.c.Emitir("1", meAutomatico, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(r.ArquivoEnvio.find("Id="), std::string::npos) << r.ArquivoEnvio;
  EXPECT_EQ(r.ArquivoEnvio.rfind("<GerarNfseEnvio", 0), 0u) << r.ArquivoEnvio;
  const std::string rps = s.c.NotasFiscais().Items(0)->XmlRps;
  EXPECT_EQ(TextoEm(rps, {"InfDeclaracaoPrestacaoServico", "TomadorServico", "RazaoSocial"}), "CLIENTE TESTE");
  EXPECT_EQ(TextoEm(rps, {"InfDeclaracaoPrestacaoServico", "Tomador"}), "<ausente>");
  EXPECT_EQ(TextoEm(rps, {"InfDeclaracaoPrestacaoServico", "InformacoesComplementares"}), "Complemento");
  EXPECT_EQ(TextoEm(rps, {"InfDeclaracaoPrestacaoServico", "Servico", "CodigoPais"}), "<ausente>");
  EXPECT_EQ(rps.find("CodigoPais"), std::string::npos) << rps;
  EXPECT_EQ(TextoEm(rps, {"InfDeclaracaoPrestacaoServico", "Servico", "Valores", "Aliquota"}), "5.00");
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "http://www.abrasf.org.br/nfse.xsdaction/ANFSEWEBSERVICE.GERARNFSE");

  Cancelar(s);
  const std::string& canc = s.c.WebService().CancelaNFSe().ArquivoEnvio;
  EXPECT_EQ(canc.find("Id="), std::string::npos) << canc;
  EXPECT_EQ(s.Assinados, (std::vector<std::string>{"Rps|InfDeclaracaoPrestacaoServico",
                                                   "Pedido|InfPedidoCancelamento"}));
}

// A lot, the range and services queries and a substitution reach no operation of the
// family: X999 naming the operation, nothing sent.
TEST(TcheInfo, OperationsItDoesNotOfferRecordX999NamingThem) {
  const std::vector<std::pair<TMetodo, std::string>> nomes = {{tmRecepcionar, "Recepcionar"},
                                                              {tmRecepcionarSincrono, "Recepcionar Síncrono"}};
  for (const OperacaoComponente& op : OperacoesABRASFv2()) {
    if (Linha(op.Metodo) != nullptr) continue;
    SCOPED_TRACE(op.Nome);
    Cenario s(TcheInfo());
    op.Executar(s);
    EXPECT_TRUE(s.http->Requisicoes().empty());
    const std::vector<Item> erros = Itens(op.Resposta(s).Erros());
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].Codigo, "X999");
    EXPECT_NE(erros[0].Descricao.find("não implementado para este provedor."), std::string::npos)
        << erros[0].Descricao;
    for (const auto& [m, nome] : nomes)
      if (m == op.Metodo) {
        EXPECT_NE(erros[0].Descricao.find("Serviço " + nome + " não"), std::string::npos);
      }
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
