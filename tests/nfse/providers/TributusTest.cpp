// The Tributus family over the recording transport: golden requests of every operation
// in both environments (address with the key, API URI from the address's host, CDATA
// header and message, "xd" on queries and cancellation), the key trimmed,
// percent-encoded, required and never in a log or saved file, the embedded catalogue's
// missing addresses, the "id" attributes and a signed lot checked by xmlsec1.
#include <gtest/gtest.h>

#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "Tributus.Provider.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kNsABRASF = "http://www.abrasf.org.br/nfse.xsd";

OpcoesCenario Tributus(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Tributus";
  o.Versao = "2.04";
  o.Producao = Producao;
  return o;
}

// The service's answer: "<Operation>Response" holding outputXML with the ABRASF answer
// in a CDATA section.
std::string Resposta(TMetodo m, const std::string& abrasf) {
  const std::string& acao = NomesDe(m).Acao;
  return "<api:" + acao + "Response xmlns:api=\"https://producao.cidade.teste/nfse/api/\"><outputXML><![CDATA[" +
         abrasf + "]]></outputXML></api:" + acao + "Response>";
}

}  // namespace

TEST(Tributus, FactoryServesEveryVersionWithTheFamilyClass) {
  for (const char* versao : {"2.04", "2.03", ""}) {
    OpcoesCenario o = Tributus();
    o.Versao = versao;
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderTributus204*>(Cenario(o).c.Provider().get()), nullptr) << versao;
  }
}

TEST(Tributus, GoldenRequestsOfEveryOperationInBothEnvironments) {
  std::string tabela;
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      const std::string titulo = std::string(op.Nome) + (producao ? " producao" : " homologacao");
      SCOPED_TRACE(titulo);
      Cenario s(Tributus(producao));
      s.Responder(Resposta(op.Metodo, RespostaComErro(NomesDe(op.Metodo).Resposta, "E160", "Teste")));
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      tabela += DescreverRequisicao(titulo, s.Ultima());
      const TNFSeWebserviceResponse& r = op.Resposta(s);
      // The service's message first (the base reading may add its own after it).
      ASSERT_FALSE(Itens(r.Erros()).empty());
      EXPECT_EQ(Itens(r.Erros()).front(), (Item{"E160", "Teste"}));
      EXPECT_EQ(s.Ultima().URL, std::string(producao ? kURLProducao : kURLHomologacao) + "?tokenAuth=chave-autoriz");
      // The message read back from the CDATA section exactly as built.
      EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", NomesDe(op.Metodo).Acao + "Request", "nfseDadosMsg"}),
                r.ArquivoEnvio);
    }
  }
  ConferirGolden("tributus_requisicoes.txt", tabela);
}

// A lot send declares only "api"; a lot query "api" and "xd".
TEST(Tributus, SignatureNamespaceOnQueriesOnly) {
  const std::string soap = "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" ";
  Cenario s(Tributus());
  s.NovaNota();
  s.c.Emitir("1", meLoteAssincrono, false);
  EXPECT_EQ(InicioEnvelope(s.Ultima().Body), soap + "xmlns:api=\"https://producao.cidade.teste/nfse/api/\">");
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "https://producao.cidade.teste/nfse/api/RecepcionarLoteRps");
  s.c.ConsultarLoteRps("P1");
  EXPECT_EQ(InicioEnvelope(s.Ultima().Body), soap +
                                                 "xmlns:api=\"https://producao.cidade.teste/nfse/api/\" "
                                                 "xmlns:xd=\"http://www.w3.org/2000/09/xmldsig#\">");
}

// The API URI keeps the address's host and port whatever its scheme and path.
TEST(Tributus, ApiUriComesFromTheAddressHost) {
  OpcoesCenario o = Tributus();
  o.ComEnderecos = false;
  o.Catalogo = {"ProRecepcionar=http://nfse.cidade.gov.br:8443/servicos/ws.php?x=1"};
  Cenario s(o);
  s.c.ConsultarLoteRps("P1");
  EXPECT_EQ(s.Ultima().URL, "http://nfse.cidade.gov.br:8443/servicos/ws.php?x=1&tokenAuth=chave-autoriz");
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), "https://nfse.cidade.gov.br:8443/nfse/api/ConsultarLoteRps");
}

// The key travels trimmed and percent-encoded, and reads back equal from the address.
TEST(Tributus, KeyIsTrimmedAndPercentEncoded) {
  struct Caso {
    std::string chave, query;
  };
  const std::vector<Caso> casos = {
      {"  abc123  ", "abc123"},
      {"a&b <c>+/d e", "a%26b%20%3Cc%3E%2B%2Fd%20e"},
      {"x=y?z#w", "x%3Dy%3Fz%23w"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.chave);
    OpcoesCenario o = Tributus();
    o.WSChaveAutoriz = k.chave;
    Cenario s(o);
    s.c.ConsultarLoteRps("P1");
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    EXPECT_EQ(s.Ultima().URL, std::string(kURLProducao) + "?tokenAuth=" + k.query);
  }
  EXPECT_EQ(EnderecoComTokenAuth("https://h/ws#frag", "k"), "https://h/ws?tokenAuth=k#frag");
}

TEST(Tributus, KeyIsRequired) {
  for (const char* chave : {"", "   "}) {
    OpcoesCenario o = Tributus();
    o.WSChaveAutoriz = chave;
    Cenario s(o);
    s.NovaNota();
    s.c.Emitir("1", meLoteAssincrono, false);
    EXPECT_EQ(Itens(s.c.WebService().Emite().Erros()),
              (std::vector<Item>{{"X125", "Emitente.WSChaveAutoriz não informada."}}));
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

// The key never reaches a saved file or the log, in any of its forms; a transport
// failure names the address with the key masked.
TEST(Tributus, KeyNeverInSavedFilesOrLog) {
  const std::string chave = "Seg&redo <9>+/ k";
  const std::vector<std::string> formas = {chave, "Seg&amp;redo &lt;9&gt;+/ k", "Seg%26redo%20%3C9%3E%2B%2F%20k"};
  for (bool falha : {false, true}) {
    SCOPED_TRACE(falha ? "transport failure" : "lot sent and answered");
    OpcoesCenario o = Tributus();
    o.WSChaveAutoriz = chave;
    Cenario s(o);
    std::vector<std::string> log;
    s.c.OnGerarLog = [&](const std::string& l, bool&) { log.push_back(l); };
    s.c.Configuracoes().Geral().Salvar = true;
    s.c.Configuracoes().WebServices().Salvar = true;
    s.NovaNota();
    if (falha)
      s.http->Falhar(12029, "Conexão com o Servidor falhou");
    else
      s.Responder(Resposta(tmRecepcionar, RespostaComErro("EnviarLoteRpsResposta", "E160", "Teste")));
    s.c.Emitir("1", meLoteAssincrono, false);
    EXPECT_EQ(s.Ultima().URL, std::string(kURLProducao) + "?tokenAuth=" + formas[2]);
    const std::vector<Item> erros = Itens(s.c.WebService().Emite().Erros());
    ASSERT_FALSE(erros.empty());
    if (falha) {
      EXPECT_EQ(erros[0].Codigo, "X999");
      EXPECT_NE(erros[0].Descricao.find(std::string(kURLProducao) + "?tokenAuth=***"), std::string::npos)
          << erros[0].Descricao;
    }
    ConferirArquivosSalvos(s.dir.path(), formas, "********");
    EXPECT_FALSE(ArquivosTerminadosEm(s.dir.path(), ".xml").empty());
    for (const std::string& linha : log)
      for (const std::string& forma : formas) EXPECT_EQ(linha.find(forma), std::string::npos) << linha;
    for (const Item& e : erros)
      for (const std::string& forma : formas) EXPECT_EQ(e.Descricao.find(forma), std::string::npos);
  }
}

// The embedded catalogue names Tributus for Gravatá without addresses: in homologation
// (and production) the missing-address text is recorded and nothing is sent.
TEST(Tributus, EmbeddedCatalogueHasNoAddresses) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao);
    TVexaNFSeX c;
    c.Configuracoes().WebServices().Ambiente = producao ? taProducao : taHomologacao;
    c.Configuracoes().Geral().Emitente().WSChaveAutoriz = "k";
    c.Configuracoes().Geral().SetCodigoMunicipio(2606408);
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderTributus204*>(c.Provider().get()), nullptr);
    c.Provider()->ConfigSchemas().Validar = false;
    TDFeHttpTeste& http = TDFeHttpTeste::Instalar(c.SSL());
    c.ConsultarLoteRps("P1");
    const std::vector<Item> erros = Itens(c.WebService().ConsultaLoteRps().Erros());
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].Codigo, "X999");
    EXPECT_NE(erros[0].Descricao.find(producao ? "Não informado a URL de Produção"
                                               : "Não informado a URL de Homologação"),
              std::string::npos)
        << erros[0].Descricao;
    EXPECT_TRUE(http.Requisicoes().empty());
  }
}

// RPS, declaration and lot carry lower-case "id" attributes with the common values; a
// lot signed with a real certificate verifies as sent (both signatures), as does the
// saved RPS.
TEST(Tributus, LowerCaseIdsAndSignedLotVerifies) {
  {
    Cenario s(Tributus());
    s.NovaNota("10");
    s.c.Emitir("7", meLoteAssincrono, false);
    const std::string& lote = s.c.WebService().Emite().ArquivoEnvio;
    for (const char* trecho : {"<LoteRps id=\"Lote_7\"", "<InfDeclaracaoPrestacaoServico id=\"Dec_10A\"",
                               "<Rps id=\"Rps_10A\""})
      EXPECT_NE(lote.find(trecho), std::string::npos) << trecho << "\n" << lote;
    EXPECT_EQ(lote.find(" Id="), std::string::npos) << lote;
    EXPECT_EQ(TextoEm(s.c.NotasFiscais().Items(0)->XmlRps,
                      {"InfDeclaracaoPrestacaoServico", "TomadorServico", "RazaoSocial"}),
              "CLIENTE TESTE");
  }
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Tributus();
  o.CertificadoReal = true;
  Cenario s(o);
  s.NovaNota("10");
  s.Responder(Resposta(tmRecepcionar, RespostaComErro("EnviarLoteRpsResposta", "E160", "T")));
  s.c.Emitir("7", meLoteAssincrono, false);
  const std::string& enviado = s.c.WebService().Emite().ArquivoEnvio;
  EXPECT_EQ(TextoEm(s.Ultima().Body, {"Body", "RecepcionarLoteRpsRequest", "nfseDadosMsg"}), enviado);
  const std::string ids = " --id-attr:id '" + kNsABRASF + ":InfDeclaracaoPrestacaoServico' --id-attr:id '" +
                          kNsABRASF + ":LoteRps'";
  const auto lote = s.dir / "lote.xml";
  testsupport::WriteFile(lote, enviado);
  EXPECT_EQ(testsupport::ContarAssinaturas(lote), 2);
  std::string out;
  for (const char* xpath : {"(//*[local-name()='Signature'])[1]", "(//*[local-name()='Signature'])[2]"})
    EXPECT_EQ(testsupport::RunCommand("xmlsec1 --verify --insecure" + ids + " --node-xpath \"" + xpath + "\" '" +
                                          lote.string() + "' 2>&1",
                                      &out),
              0)
        << xpath << "\n" << out;
  const auto rps = s.dir / "rps.xml";
  testsupport::WriteFile(rps, s.c.NotasFiscais().Items(0)->XmlRps);
  EXPECT_EQ(testsupport::RunCommand("xmlsec1 --verify --insecure" + ids + " '" + rps.string() + "' 2>&1", &out), 0)
      << out;
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
