// The Kalana family over the recording transport: one class for every version and its
// settings, golden bodies of the six operations in both environments (the access key and
// the content of the ABRASF root under the vendor's roots; header and message escaped for
// the NFS-e query and the cancellation), the key's place and form, the checks before
// anything is sent (key, namespace, addresses of the embedded catalogue), the key masked
// in saved files, and the canned lot and situation answers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "Kalana.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The service namespace of a test installation's catalogue.
const std::string kWsnProducao = "http://producao.cidade.teste/wsnfe";
const std::string kWsnHomologacao = "http://homologacao.cidade.teste/wsnfe";
const std::string kAbrasf1 = "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd";

OpcoesCenario Kalana(bool Producao = true, const std::string& Versao = "") {
  OpcoesCenario o;
  o.Provedor = "Kalana";
  o.Versao = Versao;
  o.Producao = Producao;
  o.NameSpace = {kWsnProducao, kWsnHomologacao};
  return o;
}

TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

struct LinhaKalana {
  TMetodo Metodo;
  std::string Resposta;  // the answer element of the body
  std::string Abrasf;    // the ABRASF answer root
  bool Escapada;         // the ABRASF answer escaped in "outputXML"
  std::string Golden;
};

const LinhaKalana& Linha(TMetodo m) {
  static const std::vector<LinhaKalana> t = {
      {tmRecepcionar, "EnviarLoteRpsResposta", "EnviarLoteRpsResposta", false, "enviar_lote"},
      {tmConsultarLote, "ConsultarLoteRpsResposta", "ConsultarLoteRpsResposta", false, "consultar_lote"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRpsResposta", "ConsultarSituacaoLoteRpsResposta", false,
       "consultar_situacao"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRpsResposta", "ConsultarNfsePorRpsResposta", false, "consultar_rps"},
      {tmConsultarNFSe, "ConsultarNfseResponse", "ConsultarNfseResposta", true, "consultar_nfse"},
      {tmCancelarNFSe, "CancelarNfseResponse", "CancelarNfseResposta", true, "cancelar"},
  };
  for (const LinhaKalana& l : t)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

std::vector<OperacaoComponente> OperacoesKalana() {
  std::vector<OperacaoComponente> r;
  for (const OperacaoComponente& op : OperacoesABRASFv1())
    if (op.Metodo != tmGerar) r.push_back(op);
  return r;
}

// The vendor's answer to an operation: its answer element holding the ABRASF answer's
// content, or the ABRASF answer escaped in "outputXML".
std::string Resposta(const LinhaKalana& l, const std::string& AConteudo) {
  const std::string abrasf = "<" + l.Abrasf + " xmlns=\"" + kAbrasf1 + "\">" + AConteudo + "</" + l.Abrasf + ">";
  if (l.Escapada)
    return "<" + l.Resposta + " xmlns=\"" + kWsnProducao + "\"><outputXML>" + EscaparTextoXml(abrasf) +
           "</outputXML></" + l.Resposta + ">";
  return "<" + l.Resposta + " xmlns=\"" + kWsnProducao + "\">" + AConteudo + "</" + l.Resposta + ">";
}

const std::string kErro =
    "<ListaMensagemRetorno><MensagemRetorno><Codigo>K1</Codigo><Mensagem>Chave inválida</Mensagem>"
    "</MensagemRetorno></ListaMensagemRetorno>";

}  // namespace

TEST(Kalana, OneClassForEveryVersionWithTheFamilysSettings) {
  for (const char* versao : {"", "1.00", "2.02"}) {
    SCOPED_TRACE(versao);
    Cenario s(Kalana(true, versao));
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderKalana*>(s.c.Provider().get()), nullptr);
    const TConfigGeral& g = Provedor(s).ConfigGeral();
    EXPECT_FALSE(g.UseCertificateHTTP);
    EXPECT_FALSE(g.Autenticacao().RequerCertificado);
    EXPECT_TRUE(g.Autenticacao().RequerChaveAcesso);
    EXPECT_TRUE(s.c.Configuracoes().Geral().Autenticacao().RequerChaveAcesso);
    EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
    EXPECT_FALSE(Provedor(s).ConfigAssinar().LoteRps);
  }
}

// Each request's body against its golden text, as it travels: the address of the
// environment, no SOAP action, "wsn" declared on the envelope with the catalogue's
// namespace of the environment. The vendor's message is read from each answer.
TEST(Kalana, GoldenBodiesInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesKalana()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const LinhaKalana& l = Linha(op.Metodo);
      Cenario s(Kalana(producao));
      s.Responder(Resposta(l, kErro));
      op.Executar(s);

      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), "");
      EXPECT_EQ(InicioEnvelope(req.Body),
                "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:wsn=\"" +
                    (producao ? kWsnProducao : kWsnHomologacao) + "\">");
      const auto golden = testsupport::SourceDir() / "tests/nfse/providers/golden" / ("kalana_" + l.Golden + ".xml");
      EXPECT_EQ(CorpoSoap(req.Body), Trim(testsupport::ReadFile(golden)));
      ASSERT_GE(r.Erros().Count(), 1);
      EXPECT_EQ(Itens(r.Erros()).front(), (Item{"K1", "Chave inválida"}));
      EXPECT_FALSE(r.Sucesso);
    }
  }
}

// The situation query carries the key after the content, the other "Envio" operations
// before it; the key is text (escaped) and the content is the ABRASF root's.
TEST(Kalana, KeyPlaceAndForm) {
  for (const OperacaoComponente& op : OperacoesKalana()) {
    if (op.Metodo == tmConsultarNFSe || op.Metodo == tmCancelarNFSe) continue;
    SCOPED_TRACE(op.Nome);
    OpcoesCenario o = Kalana();
    o.WSChaveAcesso = "k<1>&\"2\"";
    Cenario s(o);
    s.Responder(Resposta(Linha(op.Metodo), kErro));
    op.Executar(s);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const std::string corpo = CorpoSoap(s.Ultima().Body);
    const std::string chave = "<Chave>k&lt;1&gt;&amp;&quot;2&quot;</Chave>";
    const std::string conteudo = SeparaDados(op.Resposta(s).ArquivoEnvio, op.Envio);
    ASSERT_FALSE(conteudo.empty());
    const std::string wsn = std::string(op.Envio) == "ConsultarNfseRpsEnvio" ? "ConsultarNfsePorRpsEnvio" : op.Envio;
    const std::string dentro =
        op.Metodo == tmConsultarSituacao ? conteudo + chave : chave + conteudo;
    EXPECT_EQ(corpo, "<wsn:" + wsn + ">" + dentro + "</wsn:" + wsn + ">");
  }
}

// Without the access key, or without the service namespace in the catalogue, nothing is
// sent.
TEST(Kalana, NothingIsSentWithoutKeyOrNamespace) {
  for (const OperacaoComponente& op : OperacoesKalana()) {
    SCOPED_TRACE(op.Nome);
    {
      OpcoesCenario o = Kalana();
      o.WSChaveAcesso = "  ";
      Cenario s(o);
      op.Executar(s);
      EXPECT_EQ(Itens(op.Resposta(s).Erros()), (std::vector<Item>{{"X124", "Emitente.WSChaveAcesso não informada."}}));
      EXPECT_TRUE(s.http->Requisicoes().empty());
    }
    {
      OpcoesCenario o = Kalana(false);
      o.NameSpace = {};
      Cenario s(o);
      op.Executar(s);
      EXPECT_EQ(Itens(op.Resposta(s).Erros()), std::vector<Item>{FaltaChave("Kalana", "HomNameSpace")});
      EXPECT_TRUE(s.http->Requisicoes().empty());
    }
  }
}

// The embedded catalogue has no Kalana section (nor a Kalana municipality): the NFS-e
// query and the cancellation stop at the missing service namespace, the cancellation
// (whose address is known before its message is built) at its missing address as well;
// with no municipality chosen, the provider's section is the one to complete.
TEST(Kalana, EmbeddedCatalogueGivesNoAddress) {
  TVexaNFSeX c;
  c.Configuracoes().WebServices().Ambiente = taProducao;
  c.Configuracoes().Geral().Emitente().CNPJ = "11222333000181";
  c.Configuracoes().Geral().Emitente().WSChaveAcesso = "chave";
  c.SetProvedor(proKalana, ve100);
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderKalana*>(c.Provider().get()), nullptr);
  TDFeHttpTeste& http = TDFeHttpTeste::Instalar(c.SSL());
  const std::string secao = "[Kalana] (todos os municípios do provedor)";
  Item semNameSpace = FaltaChave("Kalana", "ProNameSpace");
  semNameSpace.Correcao = "Acrescente a linha \"ProNameSpace=<namespace do serviço>\" à seção " + secao +
                          " do catálogo de municípios da instalação (VexaNFSeXServicos.ini).";
  Item semEndereco = FaltaEndereco("Kalana", true, "CancelarNFSe");
  semEndereco.Correcao = "Acrescente a linha \"ProRecepcionar=<endereço do serviço>\" (todas as operações) ou "
                         "\"ProCancelarNFSe=<endereço da operação>\" à seção " + secao +
                         " do catálogo de municípios da instalação (VexaNFSeXServicos.ini).";
  c.ConsultarNFSePorNumero("7");
  EXPECT_EQ(Itens(c.WebService().ConsultaNFSe().Erros()), std::vector<Item>{semNameSpace});
  TInfCancelamento inf;
  inf.NumeroNFSe = "7";
  inf.CodCancelamento = "1";
  c.CancelarNFSe(inf);
  EXPECT_EQ(Itens(c.WebService().CancelaNFSe().Erros()), (std::vector<Item>{semEndereco, semNameSpace}));
  EXPECT_TRUE(http.Requisicoes().empty());
}

// A message without the ABRASF root the operation sends the content of is not sent.
TEST(Kalana, MessageWithoutItsRootIsNotSent) {
  Cenario s(Kalana());
  auto& p = dynamic_cast<TVexaNFSeProviderKalana&>(Provedor(s));
  TVexaNFSeXWebserviceKalana w(&s.c, tmRecepcionar, kURLProducao, p.Familia(), p.ContextoFamilia());
  EXPECT_THROW(w.Recepcionar("", "<OutraRaiz><LoteRps/></OutraRaiz>"), EVexaNFSeException);
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// The saved request and answer files and the log show the key masked.
TEST(Kalana, KeyIsMaskedInSavedFiles) {
  OpcoesCenario o = Kalana();
  o.WSChaveAcesso = "SEGREDO-K&1";
  Cenario s(o);
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  std::vector<std::string> log;
  s.c.OnGerarLog = [&](const std::string& l, bool&) { log.push_back(l); };
  s.NovaNota("10");
  s.Responder(Resposta(Linha(tmRecepcionar), kErro));
  s.c.Emitir("1", meLoteAssincrono, false);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  EXPECT_NE(s.Ultima().Body.find("<Chave>SEGREDO-K&amp;1</Chave>"), std::string::npos);
  const ArquivosSalvos salvos = ConferirArquivosSalvos(s.dir.path(), {"SEGREDO-K", "K&amp;1"}, "********");
  EXPECT_GE(salvos.Mascarados, 1);
  for (const std::string& l : log) EXPECT_EQ(l.find("SEGREDO-K"), std::string::npos) << l;
}

// The lot answer gives the protocol; the situation answer the lot's situation.
TEST(Kalana, LotAndSituationAnswers) {
  {
    Cenario s(Kalana());
    s.NovaNota("10");
    s.Responder(Resposta(Linha(tmRecepcionar), "<NumeroLote>1</NumeroLote><DataRecebimento>2024-03-15T10:31:02"
                                              "</DataRecebimento><Protocolo>KAL-5</Protocolo>"));
    s.c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.Protocolo, "KAL-5");
  }
  {
    Cenario s(Kalana());
    s.Responder(Resposta(Linha(tmConsultarSituacao), "<NumeroLote>1</NumeroLote><Situacao>4</Situacao>"));
    s.c.ConsultarSituacao("KAL-5");
    const TNFSeConsultaSituacaoResponse& r = s.c.WebService().ConsultaSituacao();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.Situacao, "4");
    EXPECT_EQ(r.NumeroLote, "1");
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
