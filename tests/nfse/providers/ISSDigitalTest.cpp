// The ISSDigital family: the "ws:" operation elements holding the message in "xml" with
// neither header nor action, the password and secret phrase in every RPS and at the end
// of "Prestador" in four queries, the credential checks, the escaping, the masked saved
// files and the answer clean-up.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CredenciaisTesteSupport.hpp"
#include "FamiliasTesteSupport.hpp"
#include "ISSDigital.Provider.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Runs the component against scenarios whose transport records requests and returns prepared
// answers, then looks at what was sent, which errors came back and what was saved to disk. A test
// first adjusts the options, since the scenario is built from them, then queues an answer and runs
// the operation. Requests are unwrapped in two steps: the text of "xml" is taken out of the
// envelope, and the message so obtained is searched by element path. The credential checks rely on
// the scenario's configured password and phrase.
constexpr const char* kWSPro = "http://issdigital.cidade.teste/";
constexpr const char* kWSHom = "http://issdigital-hom.cidade.teste/";
// Matches the password and phrase a scenario has when a test sets neither, so the two must change
// together. As one string it also fixes the order and that nothing stands between the elements.
constexpr const char* kCredenciais = "<Senha>senha</Senha><FraseSecreta>frase-secreta</FraseSecreta>";

// Version 2.00 is a starting value that a test may overwrite before building its scenario. The
// namespaces go in as production first, homologation second.
OpcoesCenario ISSDigital(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "ISSDigital";
  o.Versao = "2.00";
  o.Producao = Producao;
  o.NameSpace = {kWSPro, kWSHom};
  return o;
}

TEST(ISSDigital, FactoryAndSettings) {
  // All three versions, 1.00 included, must yield the 2.00 provider class.
  for (const char* versao : {"2.00", "2.02", "1.00"}) {
    OpcoesCenario o = ISSDigital();
    o.Versao = versao;
    Cenario s(o);
    auto* p = dynamic_cast<TVexaNFSeProviderISSDigital200*>(s.c.Provider().get());
    ASSERT_NE(p, nullptr) << versao;
    EXPECT_FALSE(p->GetConfigGeral().UseCertificateHTTP);
    EXPECT_TRUE(p->GetConfigGeral().Autenticacao().RequerLogin);
    EXPECT_TRUE(p->GetConfigGeral().Autenticacao().RequerFraseSecreta);
    // The same requirement must also be visible through the component's own settings, not just on
    // the provider.
    EXPECT_TRUE(s.c.Configuracoes().Geral().Autenticacao().RequerFraseSecreta);
  }
}

// Every operation: "ws:" element in the catalogue's namespace on the envelope, the
// message escaped in "xml", no header, an empty action; the credentials close
// "Prestador" in the lot, RPS, range and services-rendered queries only.
TEST(ISSDigital, RequestOfEveryOperationInBothEnvironments) {
  // Rows are looked up by Metodo, so their order is free. An operation added to OperacoesABRASFv2
  // without a row here stops the test at the null check on k.
  struct Caso {
    TMetodo Metodo;
    const char* Operacao;
    bool Credenciais;  // at the end of the query's Prestador
  };
  const std::vector<Caso> casos = {
      {tmRecepcionar, "RecepcionarLoteRps", false},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", false},
      {tmGerar, "GerarNfse", false},
      {tmConsultarLote, "ConsultarLoteRps", true},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", true},
      {tmConsultarNFSePorFaixa, "ConsultarNfseFaixa", true},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", true},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", false},
      {tmCancelarNFSe, "CancelarNfse", false},
      {tmSubstituirNFSe, "SubstituirNfse", false},
  };
  for (bool producao : {true, false}) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      const Caso* k = nullptr;
      for (const Caso& c : casos)
        if (c.Metodo == op.Metodo) k = &c;
      ASSERT_NE(k, nullptr);
      Cenario s(ISSDigital(producao));
      // The answer holds nothing readable on purpose: the checks below concern the request, and
      // the errors it may cause are not looked at.
      s.Responder("<x/>");
      op.Executar(s);
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      const auto& r = s.Ultima();
      EXPECT_EQ(r.URL, producao ? kURLProducao : kURLHomologacao);
      EXPECT_EQ(r.Header("SOAPAction"), "");
      EXPECT_NE(InicioEnvelope(r.Body).find(std::string("xmlns:ws=\"") + (producao ? kWSPro : kWSHom) + "\""),
                std::string::npos)
          << InicioEnvelope(r.Body);
      const std::string corpo = CorpoSoap(r.Body);
      // rfind with position 0 is a prefix test: for tmGerar the body must open with
      // "<ws:GerarNfse><xml>&lt;". An attribute on the operation element, or a message that is not
      // escaped, would fail it.
      EXPECT_EQ(corpo.rfind(std::string("<ws:") + k->Operacao + "><xml>&lt;", 0), 0u) << corpo;
      EXPECT_EQ(corpo.find("nfseCabecMsg"), std::string::npos);
      const std::string msg = ConteudoDe(r.Body, "xml");
      // The text taken back out of "xml" must equal the message recorded in the response object,
      // so the wrapping neither adds nor loses anything.
      EXPECT_EQ(msg, op.Resposta(s).ArquivoEnvio);
      if (k->Credenciais) {
        const std::vector<std::string> p = NomesFilhos(msg, {"Prestador"});
        // Guards the p.end() - 2 below, which would point before the start of a shorter list.
        ASSERT_GE(p.size(), 2u) << msg;
        EXPECT_EQ(std::vector<std::string>(p.end() - 2, p.end()), (std::vector<std::string>{"Senha", "FraseSecreta"}));
        EXPECT_NE(msg.find(std::string(kCredenciais) + "</Prestador>"), std::string::npos) << msg;
      }
      // Only these two of the rows marked false can be searched for the password as a whole;
      // messages holding an RPS carry it there.
      if (op.Metodo == tmCancelarNFSe || op.Metodo == tmConsultarNFSeServicoTomado) {
        EXPECT_EQ(msg.find("<Senha>"), std::string::npos) << msg;
      }
    }
  }
}

TEST(ISSDigital, EveryRpsCarriesPasswordAndPhrase) {
  Cenario s(ISSDigital());
  s.NovaNota("10");
  s.NovaNota("11");
  s.Responder("<x/>");
  s.c.Emitir("1", meLoteSincrono, false);
  const std::string msg = s.c.WebService().Emite().ArquivoEnvio;
  size_t n = 0;
  // The ++p steps past the start of the last hit; without it find would return the same position
  // for ever.
  for (size_t p = 0; (p = msg.find(kCredenciais, p)) != std::string::npos; ++p) ++n;
  EXPECT_EQ(n, 2u) << msg;
  const std::vector<std::string> prestador =
      NomesFilhos(msg, {"LoteRps", "ListaRps", "Rps", "InfDeclaracaoPrestacaoServico", "Prestador"});
  EXPECT_EQ(prestador, (std::vector<std::string>{"CpfCnpj", "InscricaoMunicipal", "Senha", "FraseSecreta"}));
}

TEST(ISSDigital, EmptyCredentialsStopBeforeSendingAndValuesAreEscaped) {
  // A missing setting is named, never called a connection error.
  const std::string frase =
      "O provedor ISSDigital necessita que a propriedade: Configuracoes.Geral.Emitente.WSFraseSecr seja informada.";
  // A phrase of one blank counts as missing, just like an empty one. With both missing, both
  // errors are reported, the password's first.
  struct Caso {
    std::string Senha, Frase;
    std::vector<Item> Erros;
  } casos[] = {
      {"", "f", {{"X120", "Emitente.WSSenha não informada."}}},
      {"s", " ", {{"X999", frase}}},
      {"", "", {{"X120", "Emitente.WSSenha não informada."}, {"X999", frase}}},
  };
  for (const Caso& k : casos) {
    for (const OperacaoComponente& op : OperacoesABRASFv2()) {
      SCOPED_TRACE(op.Nome);
      OpcoesCenario o = ISSDigital();
      o.WSSenha = k.Senha;
      o.WSFraseSecr = k.Frase;
      Cenario s(o);
      op.Executar(s);
      EXPECT_EQ(Itens(op.Resposta(s).Erros()), k.Erros);
      // The check runs ahead of the transport for each operation, so no answer is queued in this
      // loop.
      EXPECT_TRUE(s.http->Requisicoes().empty());
    }
  }
  // The values reach the query and every RPS as configured: escaped, blanks at either
  // end kept (a password may hold them).
  for (const auto& [senha, frase] : {std::pair<std::string, std::string>{"s&<\"1", "f&<\"2"}, {" s 1 ", "f 2  "}}) {
    SCOPED_TRACE(senha);
    OpcoesCenario o = ISSDigital();
    o.WSSenha = senha;
    o.WSFraseSecr = frase;
    Cenario s(o);
    s.Responder("<x/>");
    s.c.ConsultarLoteRps("PROT1");
    const std::string msg = ConteudoDe(s.Ultima().Body, "xml");
    EXPECT_EQ(TextoEm(msg, {"Prestador", "Senha"}), senha);
    EXPECT_EQ(TextoEm(msg, {"Prestador", "FraseSecreta"}), frase);
    s.NovaNota("10");
    s.c.Emitir("1", meLoteSincrono, false);
    const std::string lote = ConteudoDe(s.Ultima().Body, "xml");
    EXPECT_EQ(TextoEm(lote, {"LoteRps", "ListaRps", "Rps", "InfDeclaracaoPrestacaoServico", "Prestador", "Senha"}),
              senha)
        << lote;
    EXPECT_EQ(
        TextoEm(lote, {"LoteRps", "ListaRps", "Rps", "InfDeclaracaoPrestacaoServico", "Prestador", "FraseSecreta"}),
        frase)
        << lote;
  }
}

TEST(ISSDigital, SavedFilesMaskPasswordAndPhrase) {
  OpcoesCenario o = ISSDigital();
  // The "&" makes the password look different at each escaping level, which the search of the
  // saved files below depends on.
  o.WSSenha = "senha&secreta";
  o.WSFraseSecr = "frase-muito-secreta";
  Cenario s(o);
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.NovaNota();
  s.Responder("<x/>");
  s.c.Emitir("1", meLoteSincrono, false);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  // What travels still holds the real password; masking must touch the saved copies alone.
  EXPECT_EQ(TextoEm(ConteudoDe(s.Ultima().Body, "xml"),
                    {"LoteRps", "ListaRps", "Rps", "InfDeclaracaoPrestacaoServico", "Prestador", "Senha"}),
            "senha&secreta");
  const auto rps = ArquivosTerminadosEm(s.dir.path(), "-rps.xml");
  ASSERT_FALSE(rps.empty());
  for (const auto& f : rps)
    EXPECT_NE(testsupport::ReadFile(f).find("<Senha>********</Senha><FraseSecreta>********</FraseSecreta>"),
              std::string::npos)
        << testsupport::ReadFile(f);
  // The password is sought as written in a message (one level of escaping) and in an envelope (two
  // levels). The phrase has nothing to escape, so one form is enough.
  const ArquivosSalvos salvos = ConferirArquivosSalvos(
      s.dir.path(), {"senha&amp;secreta", "senha&amp;amp;secreta", "frase-muito-secreta"}, "********");
  // Requires at least two files, so that the search above cannot pass for want of anything to
  // read.
  EXPECT_GT(salvos.Total, 1);
}

// The answer comes escaped in "return"; it is read as the ABRASF answer.
TEST(ISSDigital, EscapedAnswerIsRead) {
  Cenario s(ISSDigital());
  // The escaped text brings its own XML declaration, which must not hinder reading the message
  // once it is taken out of "return".
  s.Responder("<ws:ConsultarLoteRpsResponse xmlns:ws=\"http://issdigital.cidade.teste/\"><return>" +
              std::string("&lt;?xml version=\"1.0\" encoding=\"UTF-8\"?&gt;") +
              "&lt;ConsultarLoteRpsResposta xmlns=\"http://www.abrasf.org.br/nfse.xsd\"&gt;&lt;ListaMensagemRetorno&gt;"
              "&lt;MensagemRetorno&gt;&lt;Codigo&gt;E4&lt;/Codigo&gt;&lt;Mensagem&gt;Senha invalida&lt;/Mensagem&gt;"
              "&lt;/MensagemRetorno&gt;&lt;/ListaMensagemRetorno&gt;&lt;/ConsultarLoteRpsResposta&gt;</return>"
              "</ws:ConsultarLoteRpsResponse>");
  s.c.ConsultarLoteRps("PROT1");
  const std::vector<Item> erros = Itens(s.c.WebService().ConsultaLoteRps().Erros());
  ASSERT_FALSE(erros.empty());
  // Compares the first error alone, so further ones after the service's own are allowed.
  EXPECT_EQ(erros[0], (Item{"E4", "Senha invalida"}));
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
