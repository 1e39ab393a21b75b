// The Elmar family over the recording transport: the address, method, content type,
// bearer header and body of every operation in both environments, the send checks, the
// canned answers of a send, the path segments percent-encoded and the factory.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Elmar.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaWinReqRespClass.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Runs the Elmar provider inside a Cenario, whose http object records each request and hands back
// a prepared answer. A test sets its options, builds the scene from them, adds notes and an
// answer, calls the component, and then reads the recorded request and the response object. The
// order matters: the options are read when the scene is built, and the answer must be in place
// before the call. The path below, user first and CNPJ last, is what the request tests expect
// after the address of the environment.
constexpr const char* kCaminho = "/usuario/api/Rps/Xml/11222333000181";

OpcoesCenario Elmar(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Elmar";
  o.Versao = "2.02";
  o.Producao = Producao;
  return o;
}

TVexaNFSeProviderElmar202& Provedor(Cenario& s) {
  // The reference belongs to the provider inside the scene and must not outlive it. The throw
  // names the cause when the factory gave another class, instead of a null pointer being used
  // later.
  auto* p = dynamic_cast<TVexaNFSeProviderElmar202*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor Elmar");
  return *p;
}

// Packs an answer the way the service nests it: the inner element is escaped and becomes the text
// of outputXML, so the provider has to unescape it before it can parse it.
std::string Resposta(const std::string& Elemento, const std::string& Conteudo) {
  return "<outputXML>" + EscaparTextoXml("<" + Elemento + " xmlns=\"http://www.abrasf.org.br/nfse.xsd\">" + Conteudo +
                                         "</" + Elemento + ">") +
         "</outputXML>";
}

TEST(Elmar, FactoryGivesElmarForEveryVersion) {
  // The version does not pick the class: 2.00 and 1.00 must give the same one as 2.02.
  for (const char* versao : {"2.02", "2.00", "1.00"}) {
    OpcoesCenario o = Elmar();
    o.Versao = versao;
    Cenario s(o);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderElmar202*>(s.c.Provider().get()), nullptr) << versao;
  }
}

// The golden body of each operation (tests/nfse/providers/golden).
const std::map<TMetodo, std::string>& Golden() {
  // Built once, on the first call. The test looks entries up with at, which throws for an
  // operation without an entry, so a new operation needs a line and a file here.
  static const std::map<TMetodo, std::string> m = {
      {tmRecepcionar, "elmar_recepcionar.xml"},
      {tmRecepcionarSincrono, "elmar_recepcionar_sincrono.xml"},
      {tmGerar, "elmar_gerar_nfse.xml"},
      {tmConsultarLote, "elmar_consultar_lote.xml"},
      {tmConsultarNFSePorRps, "elmar_consultar_rps.xml"},
      {tmConsultarNFSePorFaixa, "elmar_consultar_faixa.xml"},
      {tmConsultarNFSeServicoPrestado, "elmar_consultar_prestado.xml"},
      {tmConsultarNFSeServicoTomado, "elmar_consultar_tomado.xml"},
      {tmCancelarNFSe, "elmar_cancelar.xml"},
      {tmSubstituirNFSe, "elmar_substituir.xml"},
  };
  return m;
}

std::string TextoGolden(const std::string& Nome) {
  const auto arquivo = testsupport::SourceDir() / "tests/nfse/providers/golden" / Nome;
  // A missing file gives a marker text instead of an exception, so the comparison fails and shows
  // the real body beside it. Trim drops a line end at the end of the file; the body itself is
  // compared untrimmed.
  return std::filesystem::exists(arquivo) ? Trim(testsupport::ReadFile(arquivo)) : std::string("<sem arquivo>");
}

// Every request whole: the body against its golden text (the same in both
// environments), the address of the environment with the path, the header lines on the
// wire and as the traffic log shows them.
TEST(Elmar, GoldenRequestsOfEveryOperationInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(Elmar(producao));
      // Just enough of an answer for the call to finish; this test looks at the request and does
      // not check the response.
      s.ResponderTexto("<a/>");
      op.Executar(s);
      // Must hold before the last request is read. A failure here leaves the whole test, so the
      // operations after it are not run.
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& q = s.Ultima();
      EXPECT_EQ(q.URL, std::string(producao ? kURLProducao : kURLHomologacao) + kCaminho);
      EXPECT_EQ(q.Method, "POST");
      EXPECT_EQ(q.MimeType, "application/xml");
      // Compares the whole list, so an extra header fails as well as a missing one.
      EXPECT_EQ(q.Headers, std::vector<std::string>{"Authorization: Bearer chave-acesso"});
      EXPECT_EQ(q.Body, TextoGolden(Golden().at(op.Metodo)));

      THttpHeader cabecalho;
      // Asks a new service client for its headers directly, to show that they are the ones that
      // were recorded on the wire.
      Provedor(s).CriarServiceClient(op.Metodo)->SetHeaders(cabecalho);
      EXPECT_EQ(cabecalho.Lines(), q.Headers);
      EXPECT_EQ(MaskCredentials(cabecalho), "Authorization: ***\r\n");
    }
  }
}

TEST(Elmar, EveryOperationPostsXmlWithBearerToThePathOfUserAndCnpj) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(Elmar(producao));
      s.ResponderTexto("<a/>");
      op.Executar(s);
      // When no request went out, the message prints the errors of the response, which tell which
      // check stopped it.
      ASSERT_EQ(s.http->Requisicoes().size(), 1u) << testing::PrintToString(Itens(op.Resposta(s).Erros()));
      const TDFeHttpTeste::Requisicao& q = s.Ultima();
      EXPECT_EQ(q.URL, std::string(producao ? kURLProducao : kURLHomologacao) + kCaminho);
      EXPECT_EQ(q.Method, "POST");
      EXPECT_EQ(q.MimeType, "application/xml");
      EXPECT_EQ(q.Header("Authorization"), "Bearer chave-acesso");
      EXPECT_FALSE(q.HasHeader("SOAPAction"));
      EXPECT_EQ(q.Body.find("Envelope"), std::string::npos);
      // These two post the bare list of RPS; the other operations wrap header and message in an
      // element with the nfse prefix.
      if (op.Metodo == tmRecepcionar || op.Metodo == tmGerar) {
        EXPECT_TRUE(q.Body.starts_with("<LoteRps><Rps>")) << q.Body;
        EXPECT_TRUE(q.Body.ends_with("</Rps></LoteRps>")) << q.Body;
      } else {
        // Only two wrapper names are pinned down here. The empty string means that for the rest
        // just the prefix is checked; the golden test covers their full text.
        const std::string wrapper = op.Metodo == tmRecepcionarSincrono ? "RecepcionarLoteRpsSincronoRequest"
                                    : op.Metodo == tmConsultarNFSePorFaixa
                                        ? "ConsultarNfsePorFaixaRequest"
                                        : "";
        EXPECT_TRUE(q.Body.starts_with("<nfse:")) << q.Body;
        if (!wrapper.empty()) {
          EXPECT_TRUE(q.Body.starts_with("<nfse:" + wrapper)) << q.Body;
        }
        // Header of version 2.00 and the message, both escaped.
        EXPECT_NE(q.Body.find("<nfseCabecMsg>&lt;"), std::string::npos) << q.Body;
        EXPECT_NE(q.Body.find("versaoDados&gt;2.00&lt;"), std::string::npos) << q.Body;
        // The synchronous lot is the exception: its message is not looked for under the name of
        // its request element, but as the escaped list of RPS checked next.
        if (op.Metodo != tmRecepcionarSincrono) {
          EXPECT_NE(q.Body.find(std::string("&lt;") + op.Envio), std::string::npos) << q.Body;
        }
        if (op.Metodo == tmRecepcionarSincrono) {
          EXPECT_NE(q.Body.find("&lt;LoteRps&gt;&lt;Rps&gt;"), std::string::npos);
        }
      }
    }
  }
}

TEST(Elmar, QueryOnAFreshProviderPostsLikeOneAfterASend) {
  // The scene has sent nothing before, so the address and the method cannot come from state left
  // by an earlier send.
  Cenario s(Elmar());
  s.ResponderTexto(Resposta("ConsultarLoteRpsResposta", "<Situacao>1</Situacao>"));
  s.c.ConsultarLoteRps("PROT1");
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  EXPECT_EQ(s.Ultima().URL, std::string(kURLProducao) + kCaminho);
  EXPECT_EQ(s.Ultima().Method, "POST");
}

TEST(Elmar, SendChecks) {
  {
    Cenario s(Elmar());
    // One more than the limit of 50, the smallest count that must be refused, and refused before
    // any request.
    for (int i = 1; i <= 51; ++i) s.NovaNota(std::to_string(i));
    s.c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Itens(r.Erros()),
              std::vector<Item>({{"X003", "Conjunto de RPS transmitidos (máximo de 50 RPS) excedido. Quantidade atual: 51"}}));
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  {  // no lot number: sent all the same
    Cenario s(Elmar());
    s.NovaNota();
    s.ResponderTexto("<EnviarLoteRpsResposta><Protocolo>P1</Protocolo></EnviarLoteRpsResposta>");
    s.c.Emitir("", meLoteAssincrono, false);
    EXPECT_EQ(s.http->Requisicoes().size(), 1u);
    EXPECT_EQ(s.c.WebService().Emite().Protocolo, "P1");
  }
  {
    Cenario s(Elmar());
    // The test send is refused with the general code X999, so the text is searched for the name of
    // the service to tell it from other causes.
    s.NovaNota();
    s.c.Emitir("1", meTeste, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X999"});
    EXPECT_NE(r.Erros().Items(0).Descricao.find("Teste Envio"), std::string::npos) << r.Erros().Items(0).Descricao;
  }
  // Round 0 blanks the user and expects X119, round 1 blanks the access key and expects X124. The
  // value is two spaces, so blanks count as missing.
  for (int falta : {0, 1}) {
    OpcoesCenario o = Elmar();
    (falta == 0 ? o.WSUser : o.WSChaveAcesso) = "  ";
    Cenario s(o);
    s.NovaNota();
    s.c.Emitir("1", meLoteAssincrono, false);
    EXPECT_EQ(CodigosErro(s.c.WebService().Emite()), std::vector<std::string>{falta == 0 ? "X119" : "X124"});
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

TEST(Elmar, LineBreaksOfTheRpsAreRemoved) {
  Cenario s(Elmar());
  TNFSe& n = s.NovaNota();
  // Holds all three forms of line break: CR alone, LF alone and the pair.
  n.Servico.Discriminacao = "linha 1\rlinha 2\nlinha 3\r\nfim";
  n.OutrasInformacoes = "a\r\nb";
  s.ResponderTexto("<EnviarLoteRpsResposta><Protocolo>P1</Protocolo></EnviarLoteRpsResposta>");
  s.c.Emitir("1", meUnitario, false);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  // Covers the whole body, not only the two texts, so a break between elements fails too. The next
  // check makes sure the text was kept and not simply dropped.
  EXPECT_EQ(s.Ultima().Body.find_first_of("\r\n"), std::string::npos) << s.Ultima().Body;
  EXPECT_NE(s.Ultima().Body.find("linha 1"), std::string::npos);
}

TEST(Elmar, SendAnswers) {
  struct Caso {
    const char* Nome;
    TmodoEnvio Modo;
    std::string Resposta;
    std::vector<std::string> Codigos;
    // Cases that leave these out expect an empty protocol, and make no statement about the note
    // number.
    std::string Protocolo = {}, Numero = {};
  };
  // The first four answers come bare and the last one inside outputXML, so both forms have to be
  // understood.
  const std::vector<Caso> casos = {
      {"nao xml", meLoteAssincrono, "Unauthorized", {"X999"}},
      {"nada", meLoteAssincrono, "<EnviarLoteRpsResposta/>", {"X203"}},
      {"erro abrasf", meLoteAssincrono,
       "<EnviarLoteRpsResposta><ListaMensagemRetorno><MensagemRetorno><Codigo>E10</Codigo><Mensagem>RPS invalido</Mensagem>"
       "</MensagemRetorno></ListaMensagemRetorno></EnviarLoteRpsResposta>",
       {"E10"}},
      {"protocolo", meLoteAssincrono,
       "<EnviarLoteRpsResposta><NumeroLote>1</NumeroLote><Protocolo>P-7</Protocolo></EnviarLoteRpsResposta>", {}, "P-7"},
      {"sincrono com nfse", meLoteSincrono,
       Resposta("EnviarLoteRpsSincronoResposta",
                "<Protocolo>P-9</Protocolo><ListaNfse><CompNfse><Nfse><InfNfse><Numero>321</Numero>"
                "<CodigoVerificacao>AB</CodigoVerificacao></InfNfse></Nfse></CompNfse></ListaNfse>"),
       {}, "P-9", "321"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    Cenario s(Elmar());
    s.NovaNota();
    s.ResponderTexto(c.Resposta);
    s.c.Emitir("1", c.Modo, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), c.Codigos) << testing::PrintToString(Itens(r.Erros()));
    // Success is expected exactly when the case lists no error code.
    EXPECT_EQ(r.Sucesso, c.Codigos.empty());
    EXPECT_EQ(r.Protocolo, c.Protocolo);
    if (!c.Numero.empty()) {
      EXPECT_EQ(r.NumeroNota, c.Numero);
    }
  }
  {  // an answer that says nothing is no success, whatever the writer noted
    Cenario s(Elmar());
    s.NovaNota().Servico.Discriminacao.clear();
    s.ResponderTexto("<EnviarLoteRpsResposta/>");
    s.c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    // The blank description gives one alert. Alerts do not stop the send and do not count as
    // errors, so the result rests on the answer alone, which gives X203.
    EXPECT_EQ(r.Alertas().Count(), 1);
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"X203"});
    EXPECT_FALSE(r.Sucesso);
  }
  {  // an empty answer is no success, and no failure of the connection either
    Cenario s(Elmar());
    s.NovaNota();
    s.ResponderTexto("");
    s.c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_FALSE(r.Sucesso);
    ASSERT_EQ(CodigosErro(r), std::vector<std::string>{"X201"});
    // rfind from position 0 is a test for the beginning: 0 means the description starts with this
    // text, and whatever follows it is free.
    EXPECT_EQ(r.Erros().Items(0).Descricao.rfind("WebService retornou um XML vazio.", 0), 0u)
        << r.Erros().Items(0).Descricao;
  }
  {  // a text that is not XML is reported with that text
    Cenario s(Elmar());
    s.NovaNota();
    // The blank in front and the line end must be gone from the reported message.
    s.ResponderTexto(" Unauthorized\r\n");
    s.c.Emitir("1", meLoteAssincrono, false);
    EXPECT_EQ(Itens(s.c.WebService().Emite().Erros()), std::vector<Item>({{"X999", "Unauthorized"}}));
    EXPECT_FALSE(s.c.WebService().Emite().Sucesso);
  }
}

TEST(Elmar, PathSegmentsArePercentEncoded) {
  // A slash or question mark left as it is would split the path or begin a query. The percent sign
  // is encoded too, 50% to 50%25, and the a with tilde becomes its two UTF-8 bytes, C3 and A3.
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"joao silva", "joao%20silva"}, {"a/b", "a%2Fb"}, {"a?b", "a%3Fb"},
      {"a#b", "a%23b"},               {"50%", "50%25"}, {"joão", "jo%C3%A3o"},
  };
  for (const auto& [valor, codificado] : casos) {
    SCOPED_TRACE(valor);
    OpcoesCenario o = Elmar();
    o.WSUser = valor;
    Cenario s(o);
    // Set after the scene is built and still used, so the path is made at the call. The CNPJ goes
    // in as configured: dots and hyphen stay, and only its slash is encoded.
    s.c.Configuracoes().Geral().Emitente().CNPJ = "11.222.333/0001-81";
    EXPECT_EQ(Provedor(s).Caminho(), "/" + codificado + "/api/Rps/Xml/11.222.333%2F0001-81");
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
