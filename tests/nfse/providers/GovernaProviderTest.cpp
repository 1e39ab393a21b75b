// The Governa provider over the recording transport: the configuration, golden requests
// of the three operations in both environments, the message carried as escaped text,
// the checks of each operation and of the issuer's data, the catalogue values that stop
// an operation, the canned answers of each operation (flags, validation elements, empty
// and incomplete answers) and the access key masked in saved files and log lines.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CredenciaisTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "GovernaTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// One row of the table the tests loop over. Executar runs the operation on a scenario and Resposta
// then picks the response object that operation fills, so a check written once covers every row.
struct OperacaoGoverna {
  // Goes into the titles of the golden file, and the address test compares it with "lote" and
  // "cancelamento" to choose the expected key; renaming a row affects both.
  const char* Nome;
  const char* Soap;     // the SOAP operation
  const char* Retorno;  // the return element inside its result
  std::function<void(Cenario&)> Executar;
  // The lambdas in the table spell out the reference return type, because a deduced one would drop
  // the reference and return a value. Read it after Executar, when the errors and values are in
  // place.
  std::function<TNFSeWebserviceResponse&(Cenario&)> Resposta;
};

// The defaults pass all the cancellation checks, and the number and code are those RespostaValida
// answers with. A test passes an empty string to make one check fail.
void Cancelar(Cenario& s, const std::string& Numero = "321", const std::string& Codigo = "CV-77",
              const std::string& Motivo = "Erro de digitacao") {
  TInfCancelamento inf;
  inf.NumeroNFSe = Numero;
  inf.CodVerificacao = Codigo;
  inf.MotCancelamento = Motivo;
  s.c.CancelarNFSe(inf);
}

// The order of the rows matters: it is the order of the requests in the golden file, and the
// masking test queues its answers in one pass over the table and consumes them in a second.
const std::vector<OperacaoGoverna>& Operacoes() {
  static const std::vector<OperacaoGoverna> ops = {
      {"lote", "RecepcionarLoteRps", "tcRetornoLoteRps",
       [](Cenario& s) {
         // The note has to be added before Emitir, which sends the notes already present. Its
         // number "10" is the one the valid answer returns.
         s.NovaNota("10");
         s.c.Emitir("1", meLoteAssincrono, false);
       },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().Emite(); }},
      {"consulta por rps", "RecepcionarConsultaRPS", "tcRetornoConsultaRPS",
       [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1", "CV-77"); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); }},
      {"cancelamento", "RecepcionarLoteNotasCanceladas", "tcRetornoLoteCancelamento", [](Cenario& s) { Cancelar(s); },
       [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); }},
  };
  return ops;
}

// Finds a row by its SOAP operation. The argument is a std::string, so the comparison is of text
// and not of pointers; an unknown name throws, which ends the test instead of running it on a
// wrong row.
const OperacaoGoverna& Operacao(const std::string& Soap) {
  for (const OperacaoGoverna& op : Operacoes())
    if (op.Soap == Soap) return op;
  throw std::logic_error("operação fora da tabela");
}

// The service's answer: the operation's response and result around the return element,
// escaped after its XML declaration as the service sends it (or as elements).
std::string Resposta(const std::string& Operacao, const std::string& Retorno, bool Escapado = true) {
  // The XML declaration goes in only with the escaped form, where it is plain text. Left as markup
  // inside the result element it would make the whole answer malformed.
  const std::string resultado =
      Escapado ? EscaparTextoXml("<?xml version=\"1.0\" encoding=\"utf-8\"?>" + Retorno) : Retorno;
  // The namespace is the production one whatever the environment of the scenario, so the
  // homologation runs of the golden test expect an answer to be read even when its namespace is
  // not theirs.
  return "<ns:" + Operacao + "Response xmlns:ns=\"" + kNSGovernaProducao + "\"><ns:" + Operacao + "Result>" +
         resultado + "</ns:" + Operacao + "Result></ns:" + Operacao + "Response>";
}

// The verification code is derived from the note number: note "321" gives "CV321", and an empty
// note, as in a refused RPS, gives just "CV". The values are inserted unescaped, so they must not
// hold markup characters.
std::string InfRetRps(const std::string& Rps, const std::string& Nota, const std::string& Flag,
                      const std::string& Ocorrencia) {
  return "<tcInfRetRps><tsNumRps>" + Rps + "</tsNumRps><tsNumNot>" + Nota + "</tsNumNot><tsCodVer>CV" + Nota +
         "</tsCodVer><tsFlgRet>" + Flag + "</tsFlgRet><tsDesOco>" + Ocorrencia + "</tsDesOco></tcInfRetRps>";
}

// The validation elements stand beside tcRetRps, not inside it. With both arguments empty an empty
// tcRetRps remains, which is the case expected to give X203.
std::string RetornoLote(const std::string& Validacoes, const std::string& Retornos) {
  return "<tcRetornoLoteRps>" + Validacoes + "<tcRetRps>" + Retornos + "</tcRetRps></tcRetornoLoteRps>";
}

// A valid answer of each operation.
std::string RespostaValida(const OperacaoGoverna& op) {
  // Copied to a std::string so that the comparisons below are of text. Any name other than the
  // first two falls through to the cancellation answer, so a new operation needs its own branch
  // here.
  const std::string soap = op.Soap;
  if (soap == "RecepcionarLoteRps") return Resposta(soap, RetornoLote("", InfRetRps("10", "321", "V", "Processado")));
  if (soap == "RecepcionarConsultaRPS")
    return Resposta(soap, "<tcRetornoConsultaRPS><tcRetConsultaRPS><tcInfRetConsultaRPS><tsNumRps>10</tsNumRps>"
                          "<tsNumNot>321</tsNumNot><tsCodVer>CV-77</tsCodVer><tsFlgRet>V</tsFlgRet>"
                          "<tsDesOco>Nota emitida</tsDesOco></tcInfRetConsultaRPS></tcRetConsultaRPS>"
                          "</tcRetornoConsultaRPS>");
  return Resposta(soap, "<tcRetornoLoteCancelamento><tcRetNotCan><tcInfRetNotCan><tsNumNot>321</tsNumNot>"
                        "<tsCodVer>CV-77</tsCodVer><tsFlgRet>V</tsFlgRet><tsDesOco>Cancelada</tsDesOco>"
                        "</tcInfRetNotCan></tcRetNotCan></tcRetornoLoteCancelamento>");
}

std::vector<Item> Erros(const TNFSeWebserviceResponse& r) { return Itens(r.Erros()); }

// The message carried in the request's pArquivoXML, decoded once by the parser.
std::string MensagemEnviada(const Cenario& s) { return ConteudoDe(s.Ultima().Body, "pArquivoXML"); }

}  // namespace

TEST(Governa, FactoryAndConfiguration) {
  // The version of the layout does not change the choice of class: none, "1.01" and "2.04" all
  // have to give the same provider.
  for (const char* versao : {"", "1.01", "2.04"}) {
    Cenario s(OpcoesGoverna(versao));
    // The cast is made on the pointer, so another class gives null and a failed expectation
    // instead of an exception.
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderGoverna*>(s.c.Provider().get()), nullptr) << versao;
  }
  Cenario s(OpcoesGoverna());
  TVexaNFSeProviderGoverna& p = ProvedorGoverna(s);
  const TConfigGeral& g = p.GetConfigGeral();
  EXPECT_EQ(g.Layout, loProprio);
  EXPECT_EQ(g.Identificador, "");
  EXPECT_FALSE(g.UseCertificateHTTP);
  EXPECT_EQ(g.ModoEnvio, meLoteAssincrono);
  EXPECT_FALSE(g.ConsultaLote);
  EXPECT_FALSE(g.ConsultaNFSe);
  EXPECT_FALSE(g.ConsultaSitLote);
  EXPECT_TRUE(g.DetalharServico);
  EXPECT_EQ(g.NumMaxRpsEnviar, 50);
  // The two authentication flags go together: the issuer is identified by an access key inside the
  // message, so no certificate is required, and none of the signatures checked at the end is
  // switched on.
  EXPECT_FALSE(g.Autenticacao().RequerCertificado);
  EXPECT_TRUE(g.Autenticacao().RequerChaveAcesso);
  EXPECT_EQ(ServicosOferecidos(p), (std::vector<std::string>{"EnviarLoteAssincrono", "ConsultarRps", "CancelarNfse"}));
  EXPECT_TRUE(g.Particularidades().PermiteMaisDeUmServico);
  EXPECT_TRUE(g.Particularidades().PermiteTagOutrasInformacoes);
  EXPECT_EQ(p.VersaoArquivo(), "4");
  const TConfigMsgDados& m = p.GetConfigMsgDados();
  EXPECT_EQ(m.XmlRps().xmlns, kNSGovernaProducao);
  EXPECT_EQ(m.LoteRps().xmlns, kNSGovernaProducao);
  EXPECT_EQ(m.CancelarNFSe().xmlns, kNSGovernaProducao);
  EXPECT_FALSE(p.GetConfigSchemas().Validar);
  const TConfigAssinar& a = p.GetConfigAssinar();
  // The four flags share one expectation, so a single one set to true is enough to fail it.
  EXPECT_FALSE(a.Rps || a.LoteRps || a.ConsultarNFSeRps || a.CancelarNFSe);
}

// Every operation in both environments: address, content type, action (the service
// namespace and the operation) and the envelope with the message escaped whole. The
// query names the RPS "tsNumRPS"; no client certificate is presented.
TEST(Governa, GoldenRequestsOfEveryOperationPerEnvironment) {
  std::string tabela;
  // Production comes first and the operations follow the order of the table, which gives six
  // requests. Changing either loop reorders the text and makes the golden comparison fail.
  for (const bool producao : {true, false}) {
    for (const OperacaoGoverna& op : Operacoes()) {
      const std::string titulo = std::string(op.Nome) + (producao ? " producao" : " homologacao");
      SCOPED_TRACE(titulo);
      // A new scenario for each request, so that the count of exactly one below holds and no
      // response keeps values of the previous operation.
      Cenario s(OpcoesGoverna("1.01", producao));
      s.Responder(RespostaValida(op));
      op.Executar(s);
      // An assertion and not an expectation, because the lines below read the last request and
      // need one to exist.
      ASSERT_EQ(s.http->Requisicoes().size(), 1u);
      EXPECT_FALSE(s.Ultima().CertificadoCliente);
      tabela += DescreverRequisicao(titulo, s.Ultima());
      const TNFSeWebserviceResponse& r = op.Resposta(s);
      EXPECT_EQ(Erros(r), std::vector<Item>{});
      EXPECT_TRUE(r.Sucesso);
      EXPECT_EQ(r.NumeroNota, "321");
      // The data message sent is the one the response keeps.
      EXPECT_EQ(MensagemEnviada(s), r.ArquivoEnvio);
    }
  }
  // Compared once, after the loops. A failed assertion above leaves the test early, so an
  // incomplete table is neither compared with the golden file nor written over it.
  ConferirGolden("governa_requisicoes.txt", tabela);
}

// Values that could change the message stay text: the message is escaped whole and
// every value inside it is escaped; the header comes first, in its order.
TEST(Governa, MessageAndValuesAreEscaped) {
  struct Caso {
    const char* Soap;
    const char* Elemento;
    const char* Valor;
  };
  // Each value would damage the message if inserted raw. The cancellation reason goes furthest:
  // its "</tsDesMotCan>" would close the element early and leave "<x>" as a new one.
  const std::vector<Caso> casos = {
      {"RecepcionarLoteRps", "tsNomTmd", "Ana & <b>Filhos</b>"},
      {"RecepcionarConsultaRPS", "tsCodVer", "C&V<1>"},
      {"RecepcionarLoteNotasCanceladas", "tsDesMotCan", "Erro </tsDesMotCan><x> & mais"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Soap);
    OpcoesCenario o = OpcoesGoverna();
    o.WSChaveAcesso = "K&<1>";
    Cenario s(o);
    // Punctuation is included on purpose: "12.345-6" has to reach tsCodCadBic as "123456", digits
    // only.
    s.c.Configuracoes().Geral().Emitente().InscMun = "12.345-6";
    s.Responder(RespostaValida(Operacao(k.Soap)));
    const std::string soap = k.Soap;
    if (soap == "RecepcionarLoteRps") {
      s.NovaNota("10").Tomador.RazaoSocial = k.Valor;
      s.c.Emitir("1", meLoteAssincrono, false);
    } else if (soap == "RecepcionarConsultaRPS") {
      s.c.ConsultarNFSePorRps("10", "A", "1", k.Valor);
    } else {
      Cancelar(s, "321", "CV-77", k.Valor);
    }
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    // Two levels of escaping are undone separately. The key "K&<1>" is escaped once in the message
    // and again with the whole message in the envelope; this call removes the outer level and
    // ConteudoDe on msg removes the inner one, giving back the original text.
    const std::string msg = MensagemEnviada(s);
    EXPECT_EQ(ConteudoDe(msg, k.Elemento), k.Valor) << msg;
    EXPECT_EQ(ConteudoDe(msg, "tsChvAcs"), "K&<1>");
    const std::vector<std::string> filhos = NomesFilhos(msg, {});
    // Three header elements and at least one of the operation itself. The assertion also protects
    // the range of three taken from the start of the vector below.
    ASSERT_GE(filhos.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(filhos.begin(), filhos.begin() + 3),
              (std::vector<std::string>{"tsCodCadBic", "tsVrsArq", "tsChvAcs"}));
    EXPECT_EQ(ConteudoDe(msg, "tsCodCadBic"), "123456");
    EXPECT_EQ(ConteudoDe(msg, "tsVrsArq"), "4");
  }
}

// The checks of the query and of the cancellation: only the first failure is recorded,
// and nothing is sent.
TEST(Governa, QueryAndCancellationChecksInOrder) {
  struct Caso {
    const char* Nome;
    std::function<void(Cenario&)> Executar;
    std::function<TNFSeWebserviceResponse&(Cenario&)> Resposta;
    Item Esperado;
  };
  auto consulta = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().ConsultaNFSeporRps(); };
  auto cancelamento = [](Cenario& s) -> TNFSeWebserviceResponse& { return s.c.WebService().CancelaNFSe(); };
  const Item x102{"X102", "Número do RPS não informado."};
  const Item x117{"X117", "Código de Verificação/Validação não informado."};
  const Item x108{"X108", "Número da NFSe não informado."};
  const Item x110{"X110", "Motivo do Cancelamento não informado."};
  // The cases fix the order of the checks. The query looks at the number before the code, and the
  // cancellation at the number, the code and then the reason; with all three empty only X108 is
  // expected. A number made of one blank counts as missing.
  const std::vector<Caso> casos = {
      {"consulta sem numero nem codigo", [](Cenario& s) { s.c.ConsultarNFSePorRps("", "A", "1", ""); }, consulta, x102},
      {"consulta sem numero", [](Cenario& s) { s.c.ConsultarNFSePorRps(" ", "A", "1", "CV"); }, consulta, x102},
      {"consulta sem codigo", [](Cenario& s) { s.c.ConsultarNFSePorRps("10", "A", "1", ""); }, consulta, x117},
      {"cancelamento vazio", [](Cenario& s) { Cancelar(s, "", "", ""); }, cancelamento, x108},
      {"cancelamento sem codigo nem motivo", [](Cenario& s) { Cancelar(s, "321", "", ""); }, cancelamento, x117},
      {"cancelamento sem motivo", [](Cenario& s) { Cancelar(s, "321", "CV", ""); }, cancelamento, x110},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    Cenario s(OpcoesGoverna());
    k.Executar(s);
    // The check has to stop the operation before the transport, so no answer is queued in this
    // test.
    EXPECT_EQ(s.http->Requisicoes().size(), 0u);
    const TNFSeWebserviceResponse& r = k.Resposta(s);
    EXPECT_EQ(Erros(r), std::vector<Item>{k.Esperado});
    EXPECT_FALSE(r.Sucesso);
  }
}

// The issuer's data every request carries is required before anything is sent.
TEST(Governa, AccessKeyAndFileVersionRequiredBeforeSending) {
  const Item x124{"X124", "Emitente.WSChaveAcesso não informada."};
  const Item versao{"", "Params VersaoArquivo não informado para o município."};
  struct Caso {
    const char* Nome;
    const char* Chave;
    const char* Params;
    // A list, unlike the single item of the previous test: these two checks do not stop at the
    // first failure, and with both values missing both errors are expected, the key first.
    std::vector<Item> Esperado;
  };
  // Params holds "name:value" pairs separated by "|". The second case keeps VersaoImpressao and
  // drops only VersaoArquivo, so another version entry must not stand in for it. A blank key
  // counts as missing.
  const std::vector<Caso> casos = {
      {"sem chave", " ", "VersaoArquivo:4|VersaoImpressao:5", {x124}},
      {"sem versao do arquivo", "CHAVE", "VersaoImpressao:5", {versao}},
      {"sem ambas", "", "", {x124, versao}},
  };
  for (const Caso& k : casos)
    for (const OperacaoGoverna& op : Operacoes()) {
      SCOPED_TRACE(std::string(k.Nome) + ", " + op.Nome);
      OpcoesCenario o = OpcoesGoverna();
      o.WSChaveAcesso = k.Chave;
      o.Params = k.Params;
      Cenario s(o);
      // No answer is queued, because the operation has to end before sending. The same errors are
      // expected from every row, so the requirement cannot be met by one operation alone.
      op.Executar(s);
      EXPECT_EQ(s.http->Requisicoes().size(), 0u);
      EXPECT_EQ(Erros(op.Resposta(s)), k.Esperado);
    }
}

// Without the service namespace or the address of the environment nothing is sent and
// the error names what is missing.
TEST(Governa, CatalogueNamespaceAndAddressRequired) {
  for (const bool producao : {true, false}) {
    for (const OperacaoGoverna& op : Operacoes()) {
      SCOPED_TRACE(std::string(op.Nome) + (producao ? " producao" : " homologacao"));
      OpcoesCenario semNs = OpcoesGoverna("1.01", producao);
      // Only the namespace is emptied, so a single error is expected. Its key starts with the
      // environment: "ProNameSpace" in production and "HomNameSpace" in homologation.
      semNs.NameSpace = {};
      Cenario s(semNs);
      op.Executar(s);
      EXPECT_EQ(s.http->Requisicoes().size(), 0u);
      EXPECT_EQ(Erros(op.Resposta(s)),
                std::vector<Item>{FaltaChave("Governa", std::string(producao ? "Pro" : "Hom") + "NameSpace")});

      OpcoesCenario semUrl = OpcoesGoverna("1.01", producao);
      semUrl.ComEnderecos = false;
      // A second scenario, so that the error of the missing namespace cannot mix with that of the
      // missing address.
      Cenario u(semUrl);
      op.Executar(u);
      EXPECT_EQ(u.http->Requisicoes().size(), 0u);
      // The correction names the operation's own key beside the reception's.
      const std::string nome = op.Nome;
      // The lot has no second key to name, since its address is the reception's own; the other two
      // operations each name theirs.
      const std::string chave = nome == "lote" ? "" : nome == "cancelamento" ? "CancelarNFSe" : "ConsultarNFSeRps";
      EXPECT_EQ(Erros(op.Resposta(u)), std::vector<Item>{FaltaEndereco("Governa", producao, chave)});
    }
  }
}

// A change of environment after the municipality was chosen takes that environment's
// namespace and address.
TEST(Governa, NamespaceFollowsTheEnvironmentInUse) {
  Cenario s(OpcoesGoverna("1.01", true));
  // Set after the scenario has been built for production. A namespace or address fixed at that
  // moment would still be the production one, and the expectations below would fail.
  s.c.Configuracoes().WebServices().Ambiente = taHomologacao;
  s.Responder(RespostaValida(Operacao("RecepcionarConsultaRPS")));
  s.c.ConsultarNFSePorRps("10", "A", "1", "CV-77");
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  EXPECT_EQ(s.Ultima().URL, kURLHomologacao);
  // The action is the namespace followed directly by the operation name, with no separator added
  // between them, so the namespace has to end in whatever separator is needed.
  EXPECT_EQ(s.Ultima().Header("SOAPAction"), std::string(kNSGovernaHomologacao) + "RecepcionarConsultaRPS");
  // The envelope has to follow the change too: the "tem" prefix must be bound to the same
  // namespace that the action uses.
  EXPECT_NE(InicioEnvelope(s.Ultima().Body).find(std::string("xmlns:tem=\"") + kNSGovernaHomologacao + "\""),
            std::string::npos);
}

// The send answer: one summary per returned RPS, a flag other than "V" an error with the
// flag as code; validation elements the same; an answer without return elements X203.
TEST(Governa, SendAnswers) {
  struct Caso {
    const char* Nome;
    std::string Resposta;  // the whole HTTP answer
    std::vector<Item> Erros;
    int Resumos;
  };
  const std::string doisV = InfRetRps("10", "321", "V", "Processado") + InfRetRps("11", "322", "V", "Processado");
  // The first element has the flag "E" and an empty description, so the expected error text is the
  // flag followed by tsMsg: "E" and "Lote fora do padrao" give "ELote fora do padrao". The second
  // has the flag "V" and must add no error.
  const std::string validacao = "<tcValidaLoteRps><tsFlgEtt>E</tsFlgEtt><tsDesOco></tsDesOco>"
                                "<tsMsg>Lote fora do padrao</tsMsg></tcValidaLoteRps>"
                                "<tcValidaLoteRps><tsFlgEtt>V</tsFlgEtt><tsDesOco>ok</tsDesOco></tcValidaLoteRps>";
  // Errors and summaries are counted apart. In "um E" the refused RPS still gets its summary, so
  // two summaries are expected beside one error, and the validation error does not discard the two
  // accepted RPS.
  const std::vector<Caso> casos = {
      {"todos V", EnvelopeResposta(Resposta("RecepcionarLoteRps", RetornoLote("", doisV))), {}, 2},
      {"todos V, sem escape", EnvelopeResposta(Resposta("RecepcionarLoteRps", RetornoLote("", doisV), false)), {}, 2},
      {"um E",
       EnvelopeResposta(Resposta("RecepcionarLoteRps", RetornoLote("", InfRetRps("10", "", "E", "RPS ja enviado") +
                                                                  InfRetRps("11", "322", "V", "Processado")))),
       {{"E", "RPS ja enviado"}},
       2},
      {"validacao sem descricao", EnvelopeResposta(Resposta("RecepcionarLoteRps", RetornoLote(validacao, doisV))),
       {{"E", "ELote fora do padrao"}}, 2},
      {"sem retorno", EnvelopeResposta(Resposta("RecepcionarLoteRps", RetornoLote("", ""))),
       {{"X203", "Não foi retornado nenhuma NFSe."}}, 0},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    Cenario s(OpcoesGoverna());
    // The cases are already wrapped by EnvelopeResposta, so the text is queued as it stands.
    s.ResponderTexto(k.Resposta);
    s.NovaNota("10");
    s.NovaNota("11");
    s.c.Emitir("1", meLoteAssincrono, false);
    const TNFSeEmiteResponse& r = s.c.WebService().Emite();
    EXPECT_EQ(Erros(r), k.Erros);
    // Success means an empty error list: one refused RPS makes the whole send fail even when the
    // other was accepted.
    EXPECT_EQ(r.Sucesso, k.Erros.empty());
    ASSERT_EQ(r.Resumos().Count(), k.Resumos);
    // Without this the last index would be 0 - 1 = -1 in the case that returns no summary.
    if (k.Resumos == 0) continue;
    const auto& primeiro = r.Resumos().Items(0);
    EXPECT_EQ(primeiro.NumeroRps, "10");
    // The last returned element's values stay in the response.
    const auto& ultimo = r.Resumos().Items(k.Resumos - 1);
    EXPECT_EQ(ultimo.NumeroRps, "11");
    EXPECT_EQ(ultimo.NumeroNota, "322");
    EXPECT_EQ(ultimo.CodigoVerificacao, "CV322");
    EXPECT_EQ(ultimo.Situacao, "V");
    EXPECT_EQ(ultimo.DescSituacao, "Processado");
    EXPECT_EQ(r.NumeroRps, "11");
    EXPECT_EQ(r.NumeroNota, "322");
    EXPECT_EQ(r.CodigoVerificacao, "CV322");
    EXPECT_EQ(r.Situacao, "V");
    EXPECT_EQ(r.DescSituacao, "Processado");
  }
}

// Each answer step: an empty answer element gives X201, one that cannot be read X999.
TEST(Governa, EmptyAndUnreadableAnswers) {
  Cenario s(OpcoesGoverna());
  TVexaNFSeProviderGoverna& p = ProvedorGoverna(s);
  // The answer steps are called directly on the provider, with no request made, so that
  // ArquivoRetorno can hold exactly the text under test. Each cast is to a reference and throws if
  // the response is of another class, so the classes created in the loop below must match these
  // names.
  const std::vector<std::pair<const char*, std::function<void(TNFSeWebserviceResponse&)>>> passos = {
      {"lote", [&](TNFSeWebserviceResponse& r) { p.TratarRetornoEmitir(dynamic_cast<TNFSeEmiteResponse&>(r)); }},
      {"consulta",
       [&](TNFSeWebserviceResponse& r) {
         p.TratarRetornoConsultaNFSeporRps(dynamic_cast<TNFSeConsultaNFSeporRpsResponse&>(r));
       }},
      {"cancelamento",
       [&](TNFSeWebserviceResponse& r) { p.TratarRetornoCancelaNFSe(dynamic_cast<TNFSeCancelaNFSeResponse&>(r)); }},
  };
  for (const auto& [nome, tratar] : passos) {
    SCOPED_TRACE(nome);
    std::unique_ptr<TNFSeWebserviceResponse> r;
    const std::string n = nome;
    // The second text is malformed because "quebrado" is never closed. A new response is created
    // for each text, so the error of the first does not count in the second.
    for (const char* retorno : {"", "<tcRetorno><quebrado></tcRetorno>"}) {
      if (n == "lote") r = std::make_unique<TNFSeEmiteResponse>();
      else if (n == "consulta") r = std::make_unique<TNFSeConsultaNFSeporRpsResponse>();
      else r = std::make_unique<TNFSeCancelaNFSeResponse>();
      r->ArquivoRetorno = retorno;
      tratar(*r);
      const std::vector<Item> erros = Erros(*r);
      ASSERT_EQ(erros.size(), 1u) << retorno;
      // The first character decides the expected code: an empty text starts with its terminator,
      // which is false, and selects X201.
      EXPECT_EQ(erros[0].Codigo, *retorno ? "X999" : "X201");
      // Searching backwards from position 0 is a test of the beginning only. What follows the
      // prefix of the unreadable answer is left open and shown if the expectation fails.
      EXPECT_EQ(erros[0].Descricao.rfind(*retorno ? "Resposta ilegível da prefeitura: " : "WebService retornou um XML vazio.", 0), 0u) << erros[0].Descricao;
    }
  }
}

// The send answer carries the NFS-e numbers: the lot is neither polled nor queried.
TEST(Governa, NoLotQueryAfterTheSend) {
  Cenario s(OpcoesGoverna());
  s.c.Configuracoes().Geral().ConsultaLoteAposEnvio = true;
  s.Responder(RespostaValida(Operacao("RecepcionarLoteRps")));
  // The second answer is there to be left over. If a query did follow the send it would be
  // answered and the count would be 2, instead of the test failing for want of an answer.
  s.Responder(RespostaValida(Operacao("RecepcionarLoteRps")));
  s.NovaNota("10");
  s.c.Emitir("1", meLoteAssincrono, false);
  EXPECT_EQ(s.http->Requisicoes().size(), 1u);
  EXPECT_TRUE(s.c.WebService().Emite().Sucesso);
}

TEST(Governa, QueryAnswers) {
  struct Caso {
    const char* Nome;
    std::string Retorno;
    std::vector<Item> Erros;
    std::string Nota, Situacao;
  };
  const std::string info = "<tcRetConsultaRPS><tcInfRetConsultaRPS><tsNumRps>10</tsNumRps><tsNumNot>321</tsNumNot>"
                           "<tsCodVer>CV-77</tsCodVer><tsFlgRet>C</tsFlgRet><tsDesOco>Nota cancelada</tsDesOco>"
                           "</tcInfRetConsultaRPS></tcRetConsultaRPS>";
  // The flag "C" marks a cancelled note that was found, so the query succeeds and keeps the flag
  // as the situation; in a send answer a flag other than "V" is an error. In the other case only
  // the validation element makes the query fail, and no note values are filled.
  const std::vector<Caso> casos = {
      {"nota", "<tcRetornoConsultaRPS>" + info + "</tcRetornoConsultaRPS>", {}, "321", "C"},
      {"validacao E",
       "<tcRetornoConsultaRPS><tcValidaConsultaRPS><tsFlgEtt>E</tsFlgEtt><tsDesOco>Chave de acesso invalida"
       "</tsDesOco></tcValidaConsultaRPS></tcRetornoConsultaRPS>",
       {{"E", "Chave de acesso invalida"}},
       "",
       ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    Cenario s(OpcoesGoverna());
    s.Responder(Resposta("RecepcionarConsultaRPS", k.Retorno));
    s.c.ConsultarNFSePorRps("10", "A", "1", "CV-77");
    const TNFSeConsultaNFSeporRpsResponse& r = s.c.WebService().ConsultaNFSeporRps();
    EXPECT_EQ(Erros(r), k.Erros);
    EXPECT_EQ(r.Sucesso, k.Erros.empty());
    EXPECT_EQ(r.NumeroNota, k.Nota);
    EXPECT_EQ(r.Situacao, k.Situacao);
    if (k.Nota.empty()) continue;
    EXPECT_EQ(r.NumeroRps, "10");
    EXPECT_EQ(r.CodigoVerificacao, "CV-77");
    EXPECT_EQ(r.DescSituacao, "Nota cancelada");
  }
}

// A cancellation the service refuses ends in failure, with the flag as code.
TEST(Governa, CancellationAnswers) {
  struct Caso {
    const char* Flag;
    std::vector<Item> Erros;
  };
  // Both answers carry the description "Nota ja cancelada", so only the flag can make the
  // difference: with "V" the description must not become an error.
  const std::vector<Caso> casos = {{"V", {}}, {"E", {{"E", "Nota ja cancelada"}}}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Flag);
    Cenario s(OpcoesGoverna());
    s.Responder(Resposta("RecepcionarLoteNotasCanceladas",
                         std::string("<tcRetornoLoteCancelamento><tcRetNotCan><tcInfRetNotCan><tsNumNot>321</tsNumNot>"
                                     "<tsCodVer>CV-77</tsCodVer><tsFlgRet>") +
                             k.Flag + "</tsFlgRet><tsDesOco>Nota ja cancelada</tsDesOco></tcInfRetNotCan>"
                                      "</tcRetNotCan></tcRetornoLoteCancelamento>"));
    Cancelar(s);
    const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
    EXPECT_EQ(Erros(r), k.Erros);
    EXPECT_EQ(r.Sucesso, k.Erros.empty());
    // The summary is expected for a refusal as well as for an acceptance, with the flag as its
    // situation.
    ASSERT_EQ(r.Resumos().Count(), 1);
    EXPECT_EQ(r.Resumos().Items(0).NumeroNota, "321");
    EXPECT_EQ(r.Resumos().Items(0).Situacao, k.Flag);
    EXPECT_EQ(r.NumeroNota, "321");
    EXPECT_EQ(r.CodigoVerificacao, "CV-77");
    EXPECT_EQ(r.Situacao, k.Flag);
  }
  // An answer with no element for any note is not taken as a successful cancellation: it has to
  // give X203.
  Cenario s(OpcoesGoverna());
  s.Responder(Resposta("RecepcionarLoteNotasCanceladas", "<tcRetornoLoteCancelamento/>"));
  Cancelar(s);
  EXPECT_EQ(Erros(s.c.WebService().CancelaNFSe()), (std::vector<Item>{{"X203", "Não foi retornado nenhuma NFSe."}}));
}

// The wire carries the access key; no saved file (requests, answers, RPS, lot) nor log
// line holds it.
TEST(Governa, AccessKeyMaskedInSavedFilesAndLog) {
  OpcoesCenario o = OpcoesGoverna();
  // The "&" makes the raw and the escaped forms of the key differ, so masking that looked only for
  // the raw text would leave the escaped ones in the files.
  o.WSChaveAcesso = "SEGREDO-K&1";
  Cenario s(o);
  // The saving switches and the log handler are set before the first operation, so that the files
  // and log lines of every exchange are covered.
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  s.c.Configuracoes().Arquivos().Salvar = true;
  std::vector<std::string> log;
  s.c.OnGerarLog = [&](const std::string& l, bool&) { log.push_back(l); };
  // Answers are given in the order queued.
  for (const OperacaoGoverna& op : Operacoes()) s.Responder(RespostaValida(op));
  for (const OperacaoGoverna& op : Operacoes()) {
    op.Executar(s);
    // The key as sent, with its "&" escaped twice: "&" becomes "&amp;" in the message and
    // "&amp;amp;" in the envelope. This shows that the masking does not reach the request itself.
    EXPECT_NE(s.Ultima().Body.find("SEGREDO-K&amp;amp;1"), std::string::npos) << op.Nome;
    EXPECT_EQ(Erros(op.Resposta(s)), std::vector<Item>{}) << op.Nome;
  }
  // A failed exchange names no credential in its error.
  Cenario f(o);
  f.http->Falhar(12029, "Conexão com o Servidor falhou");
  Cancelar(f);
  const std::vector<Item> falha = Erros(f.c.WebService().CancelaNFSe());
  ASSERT_EQ(falha.size(), 1u);
  EXPECT_EQ(falha[0].Codigo, "X999");
  EXPECT_EQ(falha[0].Descricao.find("SEGREDO-K"), std::string::npos);
  // Generates a lot without sending it, so that the files of that path are searched for the key as
  // well.
  s.NovaNota("12");
  s.c.GerarLote("2");
  EXPECT_EQ(Erros(s.c.WebService().Gerar()), std::vector<Item>{});
  // Two fragments are forbidden: the part before the "&", which is the same in every form of the
  // key, and the end of the key as escaped once. The last argument is the mask expected in its
  // place.
  const ArquivosSalvos salvos = ConferirArquivosSalvos(s.dir.path(), {"SEGREDO-K", "K&amp;1"}, "********");
  EXPECT_GE(salvos.Total, 7);
  EXPECT_GE(salvos.Mascarados, 7);
  // A log line of the client holding the request shows the key masked.
  auto cliente = ProvedorGoverna(s).CriarServiceClient(tmRecepcionar);
  // The line holds the key twice, escaped inside the request and raw after it, and both have to be
  // masked.
  cliente->FazerLog(s.Ultima().Body + " " + o.WSChaveAcesso);
  // The handler has been collecting since the start, so a count of one also means that the
  // operations above wrote no log line of their own.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].find("SEGREDO-K"), std::string::npos) << log[0];
  // The tags are looked for in escaped form because the message travels as text inside the
  // envelope; the mask has to replace the value and leave the element around it.
  EXPECT_NE(log[0].find("&lt;tsChvAcs&gt;********&lt;/tsChvAcs&gt;"), std::string::npos) << log[0];
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
