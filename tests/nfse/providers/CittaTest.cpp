// The Citta family over the recording transport: the message itself as the SOAP body in
// the service's names (golden requests of the ten operations in both environments), the
// request validated in the ABRASF form before it is renamed, requests the rewrite does
// not recognise, the answers read from the body, and its ISS-retention codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Citta.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kAbrasf = "http://www.abrasf.org.br/nfse.xsd";
const std::string kServico = "http://nfse.abrasf.org.br";

OpcoesCenario Citta(bool Producao = true, const std::string& Versao = "2.03") {
  OpcoesCenario o;
  o.Provedor = "Citta";
  o.Versao = Versao;
  o.Producao = Producao;
  return o;
}

TVexaNFSeProviderCitta203& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeProviderCitta203&>(*s.c.Provider()); }

// The ABRASF answer element of an operation's request root ("EnviarLoteRpsEnvio" ->
// "EnviarLoteRpsResposta").
std::string RespostaDe(const std::string& Envio) { return Envio.substr(0, Envio.size() - 5) + "Resposta"; }

struct LinhaCitta {
  TMetodo Metodo;
  const char* Raiz;  // the root sent
  const char* Acao;
  const char* Golden;
};
const std::vector<LinhaCitta> kLinhas = {
    {tmRecepcionar, "nfse:RecepcionarLoteRpsEnvio", "/RecepcionarLoteRps", "citta_lote.xml"},
    {tmRecepcionarSincrono, "nfse:RecepcionarLoteRpsSincronoEnvio", "/RecepcionarLoteRpsSincrono",
     "citta_lote_sincrono.xml"},
    {tmGerar, "nfse:GerarNfseEnvio", "/GerarNfse", "citta_gerar.xml"},
    {tmConsultarLote, "nfse:ConsultarLoteRpsEnvio", "/ConsultarLoteRps", "citta_consultar_lote.xml"},
    {tmConsultarNFSePorRps, "nfse:ConsultarNfseRpsEnvio", "/ConsultarNfsePorRps", "citta_consultar_rps.xml"},
    {tmConsultarNFSePorFaixa, "nfse:ConsultarNfsePorFaixaEnvio", "/ConsultarNfsePorFaixa",
     "citta_consultar_faixa.xml"},
    {tmConsultarNFSeServicoPrestado, "nfse:ConsultarNfseServicoPrestadoEnvio", "/ConsultarNfseServicoPrestado",
     "citta_servico_prestado.xml"},
    {tmConsultarNFSeServicoTomado, "nfse:ConsultarNfseServicoTomadoEnvio", "/ConsultarNfseServicoTomado",
     "citta_servico_tomado.xml"},
    {tmCancelarNFSe, "nfse:CancelarNfseEnvio", "/CancelarNfse", "citta_cancelar.xml"},
    {tmSubstituirNFSe, "nfse:SubstituirNfseEnvio", "/SubstituirNfse", "citta_substituir.xml"},
};

const LinhaCitta& Linha(TMetodo m) {
  for (const LinhaCitta& l : kLinhas)
    if (l.Metodo == m) return l;
  throw std::logic_error("operação fora da tabela");
}

}  // namespace

TEST(Citta, OneClassForEveryVersionSigningNothing) {
  for (const char* versao : {"2.03", "2.00", "2.04", ""}) {
    SCOPED_TRACE(versao);
    Cenario s(Citta(true, versao));
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderCitta203*>(s.c.Provider().get()), nullptr);
    TVexaNFSeProviderCitta203& p = Provedor(s);
    EXPECT_EQ(p.ConfigWebServices().VersaoDados, "2.03");
    EXPECT_EQ(p.ConfigWebServices().VersaoAtrib, "2.03");
    EXPECT_EQ(p.ConfigWebServices().AtribVerLote, "versao");
    const TConfigAssinar& a = p.ConfigAssinar();
    EXPECT_FALSE(a.Rps || a.LoteRps || a.CancelarNFSe || a.RpsGerarNFSe || a.RpsSubstituirNFSe);
  }
}

// Each request is the message in the service's names, directly in the SOAP body, the same
// in both environments but for the address; what is sent is what the response keeps;
// no header travels.
TEST(Citta, GoldenRequestsOfTheTenOperations) {
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const LinhaCitta& l = Linha(op.Metodo);
      Cenario s(Citta(producao));
      s.Responder(RespostaComErro(RespostaDe(op.Envio), "E9", "Recusado"));
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const TDFeHttpTeste::Requisicao& req = s.Ultima();
      const TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(req.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(req.Header("SOAPAction"), kServico + l.Acao);
      EXPECT_NE(InicioEnvelope(req.Body).find("xmlns:nfse=\"" + kServico + "\""), std::string::npos);
      const std::string corpo = CorpoSoap(req.Body);
      EXPECT_EQ(corpo, r.ArquivoEnvio);
      EXPECT_EQ(corpo.rfind("<" + std::string(l.Raiz) + ">", 0), 0u) << corpo;
      EXPECT_EQ(corpo.find("xmlns=\"" + kAbrasf + "\""), std::string::npos);
      EXPECT_EQ(req.Body.find("abecalho"), std::string::npos);
      ConferirGolden(l.Golden, corpo);
      EXPECT_EQ(Itens(r.Erros()).at(0), (Item{"E9", "Recusado"}));
    }
  }
}

// A synchronous lot of two RPS: each wrapper is "rps", the inner Rps keeps its Id, and
// LoteRps declares nothing.
TEST(Citta, SynchronousLotWrappersAndRoot) {
  Cenario s(Citta());
  s.NovaNota("10");
  s.NovaNota("11");
  s.Responder(RespostaComErro("EnviarLoteRpsSincronoResposta", "E9", "Recusado"));
  s.c.Emitir("3", meLoteSincrono, false);
  const std::string corpo = CorpoSoap(s.Ultima().Body);
  EXPECT_EQ(corpo.rfind("<nfse:RecepcionarLoteRpsSincronoEnvio><LoteRps Id=\"Lote_3\" versao=\"2.03\">", 0), 0u)
      << corpo;
  EXPECT_TRUE(corpo.ends_with("</LoteRps></nfse:RecepcionarLoteRpsSincronoEnvio>")) << corpo;
  for (const char* trecho : {"<rps><InfDeclaracaoPrestacaoServico Id=\"Dec_10A\"><Rps Id=\"Rps_10A\">",
                             "<rps><InfDeclaracaoPrestacaoServico Id=\"Dec_11A\"><Rps Id=\"Rps_11A\">",
                             "</InfDeclaracaoPrestacaoServico></rps><rps>"})
    EXPECT_NE(corpo.find(trecho), std::string::npos) << trecho << "\n" << corpo;
  EXPECT_EQ(corpo.find("<Rps><InfDecla"), std::string::npos);
  EXPECT_EQ(s.http->Requisicoes().front().Header("SOAPAction"), kServico + "/RecepcionarLoteRpsSincrono");
}

// The rewrite refuses what it does not recognise rather than send it half-changed;
// operations outside its table only lose the declarations.
TEST(Citta, RewriteOfRequests) {
  const std::string ns = " xmlns=\"" + kAbrasf + "\"";
  struct Caso {
    const char* nome;
    TMetodo metodo;
    std::string envio;
    std::optional<std::string> esperado;
  };
  const std::vector<Caso> casos = {
      {"consulta nfse", tmConsultarNFSe, "<ConsultarNfseEnvio" + ns + "><Numero>1</Numero></ConsultarNfseEnvio>",
       "<ConsultarNfseEnvio><Numero>1</Numero></ConsultarNfseEnvio>"},
      {"situacao", tmConsultarSituacao, "<ConsultarSituacaoLoteRpsEnvio" + ns + "/>",
       "<ConsultarSituacaoLoteRpsEnvio/>"},
      {"outra raiz", tmGerar, "<EnviarLoteRpsEnvio" + ns + "><X/></EnviarLoteRpsEnvio>", std::nullopt},
      {"raiz de nome mais longo", tmGerar, "<GerarNfseEnvioX" + ns + "/>", std::nullopt},
      {"lote sem invólucro de RPS", tmRecepcionar,
       "<EnviarLoteRpsEnvio" + ns + "><LoteRps><ListaRps/></LoteRps></EnviarLoteRpsEnvio>", std::nullopt},
      {"declaração e texto com o nome", tmGerar,
       "<?xml version=\"1.0\"?><GerarNfseEnvio" + ns + "><D>GerarNfseEnvio &lt;Rps&gt;</D></GerarNfseEnvio>",
       "<?xml version=\"1.0\"?><nfse:GerarNfseEnvio><D>GerarNfseEnvio &lt;Rps&gt;</D></nfse:GerarNfseEnvio>"},
      {"outra declaração fica", tmCancelarNFSe, "<CancelarNfseEnvio" + ns + " xmlns:x=\"urn:x\"/>",
       "<nfse:CancelarNfseEnvio xmlns:x=\"urn:x\"/>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    EXPECT_EQ(FormaServicoCitta(k.envio, k.metodo), k.esperado);
  }
}

// With the official 2.03 schema on, the request is validated in the ABRASF form (a valid
// lot is renamed and sent; one the schema refuses records X800 and nothing goes out).
TEST(Citta, ValidatedInTheAbrasfFormBeforeTheRename) {
  QV_REQUIRE_SHARED("schemas/abrasf_v2.03/nfse_v2-03.xsd");
  for (const std::string cnpj : {"11222333000181", "123"}) {
    SCOPED_TRACE(cnpj);
    Cenario s(Citta());
    s.c.Configuracoes().Geral().SetSSLXmlSignLib(xsLibXml2);
    s.c.Configuracoes().Geral().MontarPathSchema = false;
    s.c.Configuracoes().Arquivos().SetPathSchemas((testsupport::SharedDir() / "schemas/abrasf_v2.03").string() + "/");
    Provedor(s).SetNomeXSD("nfse_v2-03.xsd");
    s.c.Configuracoes().Geral().Emitente().CNPJ = cnpj;
    s.NovaNota("10");
    s.Responder(RespostaComErro("EnviarLoteRpsSincronoResposta", "E9", "Recusado"));
    s.c.Emitir("1", meLoteSincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    if (cnpj == "123") {
      EXPECT_EQ(CodigosErro(r), std::vector<std::string>{"X800"});
      EXPECT_TRUE(s.http->Requisicoes().empty());
    } else {
      EXPECT_EQ(CodigosErro(r).at(0), "E9");
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      EXPECT_EQ(CorpoSoap(s.Ultima().Body), r.ArquivoEnvio);
      EXPECT_EQ(r.ArquivoEnvio.rfind("<nfse:RecepcionarLoteRpsSincronoEnvio>", 0), 0u);
    }
  }
}

// The answer is the body's content, read by the base: an issued NFS-e of a synchronous
// lot, with the retention code of the family.
TEST(Citta, SynchronousAnswerReadFromTheBody) {
  Cenario s(Citta());
  s.NovaNota("10");
  s.Responder("<EnviarLoteRpsSincronoResposta xmlns=\"" + kAbrasf +
              "\"><NumeroLote>1</NumeroLote><DataRecebimento>2024-03-15T10:31:00</DataRecebimento><Protocolo>P7"
              "</Protocolo><ListaNfse><CompNfse><Nfse versao=\"2.03\"><InfNfse Id=\"n1\"><Numero>321</Numero>"
              "<CodigoVerificacao>ABC9</CodigoVerificacao><DataEmissao>2024-03-15T10:31:00</DataEmissao>"
              "<DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico><Rps><IdentificacaoRps><Numero>10"
              "</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps></Rps><Servico><Valores><ValorServicos>"
              "100.00</ValorServicos></Valores><IssRetido>2</IssRetido><ItemListaServico>1.01</ItemListaServico>"
              "<Discriminacao>Corte</Discriminacao><CodigoMunicipio>9999901</CodigoMunicipio></Servico>"
              "</InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico></InfNfse></Nfse></CompNfse>"
              "</ListaNfse></EnviarLoteRpsSincronoResposta>");
  s.c.Emitir("1", meLoteSincrono, false);
  const TNFSeEmiteResponse& r = s.c.WebService().Emite();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(r.NumeroNota, "321");
  EXPECT_EQ(r.Protocolo, "P7");
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Servico.Valores.IssRetido, stSubstituicao);
}

TEST(Citta, RetentionCodes) {
  struct Caso {
    std::string texto;
    TnfseSituacaoTributaria valor;
    bool reconhecido;
  };
  const std::vector<Caso> casos = {{"1", stRetencao, true},  {"0", stNormal, true}, {"2", stSubstituicao, true},
                                   {"", stNenhum, true},     {"3", stRetencao, false}, {"S", stRetencao, false}};
  Cenario s(Citta());
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.texto);
    bool ok = !k.reconhecido;
    EXPECT_EQ(Provedor(s).StrToSituacaoTributaria(ok, k.texto), k.valor);
    EXPECT_EQ(ok, k.reconhecido);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
