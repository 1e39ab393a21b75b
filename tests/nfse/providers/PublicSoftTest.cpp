// The PublicSoft family over the recording transport: the path, method, content type,
// headers and body of every operation in both environments, the token flow and the
// token answers, plain-text answers, its own lot message, the declaration's Id element
// and the signed requests checked by xmlsec1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "PublicSoft.Provider.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaWinReqRespClass.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

OpcoesCenario PublicSoft(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "PublicSoft";
  o.Versao = "2.03";
  o.Producao = Producao;
  return o;
}

const std::map<TMetodo, std::string>& Caminhos() {
  static const std::map<TMetodo, std::string> m = {
      {tmRecepcionar, "/api/enviar-lote-rps-envio"},
      {tmRecepcionarSincrono, "/api/enviar-lote-rps-sincrono-envio"},
      {tmGerar, "/api/gerar-nfse-envio"},
      {tmConsultarLote, "/api/consultar-lote-rps-envio"},
      {tmConsultarNFSePorRps, "/api/consultar-nfse-rps-envio"},
      {tmConsultarNFSeServicoPrestado, "/api/consultar-nfse-servico-prestado-envio"},
      {tmConsultarNFSeServicoTomado, "/api/consultar-nfse-servico-tomado-envio"},
      {tmCancelarNFSe, "/api/cancelar-nfse-envio"},
      {tmSubstituirNFSe, "/api/substituir-nfse-envio"},
  };
  return m;
}

// The golden body of each operation (tests/nfse/providers/golden).
const std::map<TMetodo, std::string>& Golden() {
  static const std::map<TMetodo, std::string> m = {
      {tmRecepcionar, "publicsoft_enviar_lote.xml"},
      {tmRecepcionarSincrono, "publicsoft_enviar_lote_sincrono.xml"},
      {tmGerar, "publicsoft_gerar_nfse.xml"},
      {tmConsultarLote, "publicsoft_consultar_lote.xml"},
      {tmConsultarNFSePorRps, "publicsoft_consultar_rps.xml"},
      {tmConsultarNFSeServicoPrestado, "publicsoft_consultar_prestado.xml"},
      {tmConsultarNFSeServicoTomado, "publicsoft_consultar_tomado.xml"},
      {tmCancelarNFSe, "publicsoft_cancelar.xml"},
      {tmSubstituirNFSe, "publicsoft_substituir.xml"},
  };
  return m;
}

std::string TextoGolden(const std::string& Nome) {
  const auto arquivo = testsupport::SourceDir() / "tests/nfse/providers/golden" / Nome;
  return std::filesystem::exists(arquivo) ? Trim(testsupport::ReadFile(arquivo)) : std::string("<sem arquivo>");
}

TVexaNFSeProviderPublicSoft203& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderPublicSoft203*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor PublicSoft");
  return *p;
}

// Every request whole, after a token call: the body against its golden text (the same
// in both environments, the signatures of the test signer), the path of the operation,
// the header lines on the wire (the stored token; "producao" in production only) and as
// the traffic log shows them (the city code and the token masked).
TEST(PublicSoft, GoldenRequestsOfEveryOperationInBothEnvironments) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      if (op.Metodo == tmConsultarNFSePorFaixa) continue;  // not offered (below)
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(PublicSoft(producao));
      s.ResponderTexto("Tok-1");
      s.ResponderTexto("<a/>");
      s.c.GerarToken();
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 2u);
      const TDFeHttpTeste::Requisicao& q = s.Ultima();
      EXPECT_EQ(q.URL, std::string(producao ? kURLProducao : kURLHomologacao) + Caminhos().at(op.Metodo));
      EXPECT_EQ(q.Method, "POST");
      EXPECT_EQ(q.MimeType, "application/xml");
      std::vector<std::string> linhas = {"codigoCidade: senha", "token: Tok-1"};
      if (producao) linhas.push_back("producao: true");
      EXPECT_EQ(q.Headers, linhas);
      EXPECT_EQ(q.Body, TextoGolden(Golden().at(op.Metodo)));

      THttpHeader cabecalho;
      Provedor(s).CriarServiceClient(op.Metodo)->SetHeaders(cabecalho);
      EXPECT_EQ(cabecalho.Lines(), q.Headers);
      EXPECT_EQ(MaskCredentials(cabecalho),
                std::string("codigoCidade: ***\r\ntoken: ***\r\n") + (producao ? "producao: true\r\n" : ""));
    }
  }
}

TEST(PublicSoft, FactoryGivesPublicSoftForEveryVersion) {
  for (const char* versao : {"2.03", "2.00", "1.00"}) {
    OpcoesCenario o = PublicSoft();
    o.Versao = versao;
    Cenario s(o);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderPublicSoft203*>(s.c.Provider().get()), nullptr) << versao;
  }
}

TEST(PublicSoft, EveryOperationPostsTheBareMessageToItsPathWithTheCityHeaders) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      Cenario s(PublicSoft(producao));
      s.ResponderTexto("<a/>");
      op.Executar(s);
      if (op.Metodo == tmConsultarNFSePorFaixa) {
        EXPECT_EQ(CodigosErro(op.Resposta(s)), std::vector<std::string>{"X999"});
        EXPECT_TRUE(s.http->Requisicoes().empty());
        continue;
      }
      ASSERT_EQ(s.http->Requisicoes().size(), 1u) << testing::PrintToString(Itens(op.Resposta(s).Erros()));
      const TDFeHttpTeste::Requisicao& q = s.Ultima();
      EXPECT_EQ(q.URL, std::string(producao ? kURLProducao : kURLHomologacao) + Caminhos().at(op.Metodo));
      EXPECT_EQ(q.Method, "POST");
      EXPECT_EQ(q.MimeType, "application/xml");
      EXPECT_EQ(q.Header("codigoCidade"), "senha");
      EXPECT_TRUE(q.HasHeader("token"));
      EXPECT_EQ(q.Header("token"), "");  // no token call yet
      EXPECT_EQ(q.HasHeader("producao"), producao);
      if (producao) {
        EXPECT_EQ(q.Header("producao"), "true");
      }
      EXPECT_FALSE(q.HasHeader("Authorization"));
      const std::string inicio = op.Metodo == tmRecepcionar ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" : "<";
      EXPECT_TRUE(q.Body.starts_with(inicio + op.Envio)) << q.Body;
      EXPECT_EQ(q.Body.find("nfseCabecMsg"), std::string::npos);
      if (op.Metodo == tmGerar) {
        EXPECT_TRUE(q.Body.starts_with("<GerarNfseEnvio><Rps>")) << q.Body;
      }
      if (op.Metodo == tmRecepcionar || op.Metodo == tmRecepcionarSincrono) {
        // Its own lot: the version only, no Id and no repeated namespace.
        EXPECT_NE(q.Body.find("<LoteRps versao=\"2.00\"><NumeroLote>1</NumeroLote><CpfCnpj>"), std::string::npos)
            << q.Body;
        EXPECT_NE(q.Body.find("<QuantidadeRps>1</QuantidadeRps><ListaRps>"), std::string::npos) << q.Body;
      }
    }
  }
}

TEST(PublicSoft, TokenFlow) {
  for (bool producao : {true, false}) {
    Cenario s(PublicSoft(producao));
    // The answers in the order of the calls.
    s.ResponderTexto("Tok-123abc");
    s.ResponderTexto("<EnviarLoteRpsSincronoResposta><Protocolo>P1</Protocolo></EnviarLoteRpsSincronoResposta>");
    s.c.GerarToken();
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    {
      const TDFeHttpTeste::Requisicao& q = s.Ultima();
      EXPECT_EQ(q.URL, std::string(producao ? kURLProducao : kURLHomologacao) + "/api/gerar-token");
      EXPECT_EQ(q.Method, "POST");
      EXPECT_EQ(q.Body, "");
      EXPECT_EQ(q.Header("codigoCidade"), "senha");
      EXPECT_EQ(q.Header("token"), "chave-acesso");
      EXPECT_EQ(q.HasHeader("producao"), producao);
    }
    EXPECT_TRUE(s.c.WebService().GerarToken().Sucesso);
    EXPECT_EQ(s.c.WebService().GerarToken().Token, "Tok-123abc");

    s.NovaNota();
    s.c.Emitir("1", meLoteSincrono, false);
    EXPECT_EQ(s.c.WebService().Emite().Protocolo, "P1");
    ASSERT_EQ(s.http->Requisicoes().size(), 2u);
    const TDFeHttpTeste::Requisicao& q = s.Ultima();
    EXPECT_EQ(q.URL, std::string(producao ? kURLProducao : kURLHomologacao) + "/api/enviar-lote-rps-sincrono-envio");
    EXPECT_EQ(q.Header("token"), "Tok-123abc");
    EXPECT_EQ(q.Body.find("<?xml"), std::string::npos);
  }
}

// The city code, the access key and the session token never reach a saved file: the
// token call's answer (the token itself) and the requests after it show them masked.
TEST(PublicSoft, SavedFilesShowTheCredentialsAndTheTokenMasked) {
  OpcoesCenario o = PublicSoft();
  o.WSSenha = "Cidade#77";
  o.WSChaveAcesso = "Chave-Secreta-9";
  for (const std::string& resposta : {std::string("Tok-Segredo-1"), std::string("<r><Mensagem>Tok-Segredo-1</Mensagem></r>")}) {
    SCOPED_TRACE(resposta);
    Cenario s(o);
    s.c.Configuracoes().Geral().Salvar = true;
    s.c.Configuracoes().WebServices().Salvar = true;
    // The answers in the order of the calls.
    s.ResponderTexto(resposta);
    s.ResponderTexto("<ConsultarLoteRpsResposta><Mensagem>Tok-Segredo-1 expirado</Mensagem></ConsultarLoteRpsResposta>");
    s.c.GerarToken();
    ASSERT_EQ(s.c.WebService().GerarToken().Token, "Tok-Segredo-1");
    s.c.ConsultarLoteRps("PROT1");
    EXPECT_EQ(s.Ultima().Header("token"), "Tok-Segredo-1");  // real on the wire
    const ArquivosSalvos salvos =
        ConferirArquivosSalvos(s.dir.path(), {"Cidade#77", "Chave-Secreta-9", "Tok-Segredo-1"}, "********");
    EXPECT_GT(salvos.Total, 0);
    EXPECT_GT(salvos.Mascarados, 0);
  }
}

TEST(PublicSoft, TokenAnswers) {
  struct Caso {
    const char* Nome;
    std::string Resposta;
    std::string Token;
    std::vector<Item> Erros;
  };
  const std::vector<Caso> casos = {
      {"texto", "abc.DEF-123", "abc.DEF-123", {}},
      {"Erro em maiusculas", "ERRO: chave invalida", "", {{"", "ERRO: chave invalida"}}},
      {"erro em minusculas", "houve erro na chave", "", {{"", "houve erro na chave"}}},
      {"xml com Mensagem", "<Retorno><Mensagem>tok-xml</Mensagem></Retorno>", "tok-xml", {}},
      {"xml sem Mensagem", "<Retorno><Outro>x</Outro></Retorno>", "", {{"X213", "Não foi retornado nenhum Token."}}},
      {"lista abrasf", "<a><ListaMensagemRetorno><MensagemRetorno><Codigo>E1</Codigo><Mensagem>Erro de chave</Mensagem>"
                       "</MensagemRetorno></ListaMensagemRetorno></a>",
       "", {{"E1", "Erro de chave"}}},
      {"texto com <", "erro: a < b & c", "", {{"", "erro: a < b & c"}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    Cenario s(PublicSoft());
    s.ResponderTexto(c.Resposta);
    s.c.GerarToken();
    const TNFSeGerarTokenResponse& r = s.c.WebService().GerarToken();
    EXPECT_EQ(r.Token, c.Token);
    EXPECT_EQ(Itens(r.Erros()), c.Erros);
    EXPECT_EQ(r.Sucesso, c.Erros.empty());
  }
}

TEST(PublicSoft, PlainTextAnswerOfAnOperationIsOneError) {
  Cenario s(PublicSoft());
  s.c.ConsultarLoteRps("PROT1");
  s.ResponderTexto("Token invalido ou expirado");
  s.c.ConsultarLoteRps("PROT1");
  const TNFSeWebserviceResponse& r = s.c.WebService().ConsultaLoteRps();
  // The text is the service's message; the lot query's reading misses its NFS-e list.
  EXPECT_EQ(Itens(r.Erros()),
            std::vector<Item>({{"", "Token invalido ou expirado"}, {"X202", "Lista de NFSe não encontrada! (ListaNfse)"}}));
  EXPECT_FALSE(r.Sucesso);
}

TEST(PublicSoft, MissingCredentialsStopBeforeSending) {
  {
    OpcoesCenario o = PublicSoft();
    o.WSSenha = "";
    Cenario s(o);
    s.c.ConsultarLoteRps("PROT1");
    EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaLoteRps()), std::vector<std::string>{"X120"});
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
  {
    OpcoesCenario o = PublicSoft();
    o.WSChaveAcesso = "";
    Cenario s(o);
    s.c.GerarToken();
    EXPECT_EQ(CodigosErro(s.c.WebService().GerarToken()), std::vector<std::string>{"X124"});
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

TEST(PublicSoft, DeclarationAlwaysHoldsItsIdElement) {
  Cenario s(PublicSoft());
  TNFSe& n = s.NovaNota("12");
  n.IdentificacaoRps.Serie = "";
  s.ResponderTexto("<a/>");
  s.c.Emitir("1", meUnitario, false);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  EXPECT_NE(s.Ultima().Body.find("<InfDeclaracaoPrestacaoServico Id=\"Dec_12\"><Id>Dec_12</Id>"), std::string::npos)
      << s.Ultima().Body;
}

// The writer's own form (the declaration's Id element) read back: written, read and
// written again, in XML and through the INI form, the RPS is the same, for varied
// invoices (no series; retention and text to escape; a company taker in the Simples).
TEST(PublicSoft, RpsRoundTripsInXmlAndIni) {
  const std::vector<std::function<void(TNFSe&)>> variantes = {
      [](TNFSe&) {},
      [](TNFSe& n) {
        n.IdentificacaoRps.Serie = "";
        n.Servico.Valores.IssRetido = stRetencao;
        n.Servico.Valores.ValorIssRetido = 5;
        n.Servico.Discriminacao = "Manutencao & suporte <urgente>";
      },
      [](TNFSe& n) {
        n.OptanteSimplesNacional = snSim;
        n.Servico.Valores.ValorServicos = 250.75;
        n.Tomador.IdentificacaoTomador.CpfCnpj = "11222333000181";
        n.Tomador.Endereco.Complemento = "Sala 2";
      },
  };
  for (size_t i = 0; i < variantes.size(); ++i) {
    SCOPED_TRACE(i);
    Cenario s(PublicSoft());
    variantes[i](s.NovaNota());
    TNotaFiscal& original = *s.c.NotasFiscais().Items(0);
    const std::string xml = original.GerarXML();
    const std::string id = "Dec_10" + original.NFSe().IdentificacaoRps.Serie;
    EXPECT_NE(xml.find("<InfDeclaracaoPrestacaoServico Id=\"" + id + "\"><Id>" + id + "</Id>"), std::string::npos)
        << xml;
    TNotaFiscal& lida = *s.c.NotasFiscais().New();
    ASSERT_TRUE(lida.LerXML(xml));
    EXPECT_EQ(lida.GerarXML(), xml);
    const std::string ini = original.GerarNFSeIni();
    TNotaFiscal& daIni = *s.c.NotasFiscais().New();
    ASSERT_TRUE(daIni.LerArqIni(ini));
    EXPECT_EQ(daIni.GerarNFSeIni(), ini);
    EXPECT_EQ(daIni.GerarXML(), xml);
  }
}

// Every signed request verifies as it went out (the asynchronous lot behind its XML
// declaration, the unitary request without namespace declaration), and so does every
// signed document saved: the RPS files and the saved requests.
TEST(PublicSoft, SignedRequestsVerifyAsSentAndSaved) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  struct Caso {
    TMetodo Metodo;
    int Assinaturas;  // in the request (a substitution: the RPS, the cancellation and itself)
  };
  for (const Caso& k : {Caso{tmRecepcionarSincrono, 2}, Caso{tmRecepcionar, 2}, Caso{tmGerar, 1},
                        Caso{tmCancelarNFSe, 1}, Caso{tmSubstituirNFSe, 3}}) {
    const OperacaoComponente& op = *std::find_if(OperacoesABRASFv2().begin(), OperacoesABRASFv2().end(),
                                                 [&](const OperacaoComponente& o) { return o.Metodo == k.Metodo; });
    SCOPED_TRACE(op.Nome);
    OpcoesCenario o = PublicSoft();
    o.CertificadoReal = true;
    Cenario s(o);
    s.c.Configuracoes().Geral().Salvar = true;
    s.c.Configuracoes().WebServices().Salvar = true;
    s.ResponderTexto("<a/>");
    op.Executar(s);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u) << testing::PrintToString(Itens(op.Resposta(s).Erros()));
    const std::string& corpo = s.Ultima().Body;
    if (k.Metodo == tmGerar) {
      EXPECT_TRUE(corpo.starts_with("<GerarNfseEnvio><Rps><InfDeclaracaoPrestacaoServico Id=")) << corpo;
    }
    const auto arquivo = s.dir.path() / "enviado.xml";
    testsupport::WriteFile(arquivo, corpo);
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), k.Assinaturas) << corpo;
    EXPECT_EQ(testsupport::FalhasDeAssinatura(arquivo), std::vector<std::string>{}) << corpo;

    int salvosAssinados = 0;
    for (const auto& salvo : ArquivosTerminadosEm(s.dir.path(), ".xml")) {
      if (salvo == arquivo || testsupport::ContarAssinaturas(salvo) == 0) continue;
      ++salvosAssinados;
      EXPECT_EQ(testsupport::FalhasDeAssinatura(salvo), std::vector<std::string>{}) << salvo;
    }
    // The request saved, and the RPS file of a send or substitution.
    EXPECT_GE(salvosAssinados, k.Metodo == tmCancelarNFSe ? 1 : 2);
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
