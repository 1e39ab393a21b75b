// The Centi family: the JSON document posted per operation and environment (address,
// method, content type, no SOAP action header, the message as signed, user and
// password), the cancellation request, the three answer readings, the converters, the
// writer's switches and the NFS-e reader.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Centi.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The namespace given to the scenario and looked for literally in the requests: the root element
// of each message has to declare exactly this text as its xmlns.
constexpr const char* kNS = "http://centi.cidade.teste/files/nfse.xsd";

// Options shared by the tests here. Both environments are catalogued whatever Producao says, so a
// provider that picked the wrong one would still find an address, and only the URL comparison
// would show it.
OpcoesCenario Centi(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Centi";
  o.Versao = "2.02";
  o.Producao = Producao;
  o.XMLNameSpace = {kNS, kNS};
  // The operation's name serves as the end of the key and as the last step of the address, as in
  // "ProGerarNFSe=<kURLProducao>/GerarNFSe", which gives each of the six entries an address of its
  // own.
  for (const char* op : {"GerarNFSe", "ConsultarNFSeRps", "CancelarNFSe"}) {
    o.Catalogo.push_back(std::string("Pro") + op + "=" + kURLProducao + "/" + op);
    o.Catalogo.push_back(std::string("Hom") + op + "=" + kURLHomologacao + "/" + op);
  }
  return o;
}

// Casts to the concrete class so that tests can reach its converters and its reader. A scenario
// with another provider throws here instead of dereferencing null. The reference belongs to the
// scenario and must not outlive it.
TVexaNFSeProviderCenti202& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderCenti202*>(s.c.Provider().get());
  if (!p) throw std::logic_error("sem provedor Centi");
  return *p;
}

struct CorpoJson {
  std::string Xml, Usuario, Senha;
};
// Returns the three members already decoded, so tests compare the original text and not its JSON
// escapes. The values are listed in the order of CorpoJson's fields, which the brace
// initialisation depends on, and become strings before the parsed document is released.
CorpoJson LerCorpo(const std::string& ABody) {
  auto j = TVexaJSONObject::Parse(ABody);
  return {GetAsString(j.get(), "xml"), GetAsString(j.get(), "usuario"), GetAsString(j.get(), "senha")};
}

// Hands out one static object, refilled on each call: a second call changes what an earlier
// reference sees, so a test that wants to edit the data takes a copy. The spaces around AB12 and
// the angle brackets in the key are deliberate input for the request test, which expects the code
// trimmed and the key escaped.
TInfCancelamento& Cancelamento(const std::string& AMotivo = "") {
  static TInfCancelamento inf;
  inf = TInfCancelamento{};
  inf.NumeroNFSe = "321";
  inf.CodCancelamento = "2";
  inf.CodVerificacao = " AB12 ";
  inf.ChaveNFSe = "CH<1>";
  inf.MotCancelamento = AMotivo;
  return inf;
}

// Builds one NFS-e whose verification code follows from its number (321 gives CV321). Rps goes in
// as the direct text of IdentificacaoRps, with no inner Numero, and Extra becomes the last child
// of InfNfse, which is where the cancellation test puts its Status.
std::string InfNfse(const std::string& Numero, const std::string& Rps, const std::string& Extra = "") {
  return "<Nfse><InfNfse Id=\"n" + Numero + "\"><Numero>" + Numero +
         "</Numero><CodigoVerificacao>CV" + Numero +
         "</CodigoVerificacao><DataEmissao>2024-03-15T10:30:00</DataEmissao><IdentificacaoRps>" + Rps +
         "</IdentificacaoRps>" + Extra + "</InfNfse></Nfse>";
}

// ---------------------------------------------------------------------------------------
// Factory and configuration

TEST(Centi, FactoryGivesCentiForEveryVersionAndOnlyItsThreeServicesAreOffered) {
  // Versions other than 2.02 must lead to the same class. Provedor makes that check by itself,
  // since it throws when the cast fails.
  for (const char* versao : {"2.02", "1.00", "2.04"}) {
    OpcoesCenario o = Centi();
    o.Versao = versao;
    Cenario s(o);
    TVexaNFSeProviderCenti202& p = Provedor(s);
    const TConfigGeral& g = p.GetConfigGeral();
    EXPECT_EQ(g.ModoEnvio, meUnitario);
    EXPECT_FALSE(g.ConsultaNFSe);
    EXPECT_TRUE(g.CancPreencherCodVerificacao);
    TVexaNFSeXServicosDispobilizados esperado;
    esperado.EnviarUnitario = true;
    esperado.ConsultarRps = true;
    esperado.CancelarNfse = true;
    const TVexaNFSeXServicosDispobilizados& sd = g.ServicosDisponibilizados();
    EXPECT_TRUE(sd.EnviarUnitario && sd.ConsultarRps && sd.CancelarNfse) << versao;
    // The other services are joined in one expectation, so a failure tells the version but not
    // which service was switched on.
    EXPECT_FALSE(sd.EnviarLoteAssincrono || sd.EnviarLoteSincrono || sd.ConsultarLote || sd.ConsultarFaixaNfse ||
                 sd.ConsultarServicoPrestado || sd.ConsultarServicoTomado || sd.SubstituirNfse ||
                 sd.ConsultarNfse || sd.ConsultarSituacao)
        << versao;
  }
}

// Writing and reading do not mirror each other: stNormal is written as "2" but read from "0", and
// a "2" that is read means stSubstituicao. A value written by one converter therefore cannot be
// passed through the other and come back unchanged.
TEST(Centi, Converters) {
  Cenario s(Centi());
  TVexaNFSeProviderCenti202& p = Provedor(s);
  EXPECT_EQ(p.SituacaoTributariaToStr(stRetencao), "1");
  EXPECT_EQ(p.SituacaoTributariaToStr(stNormal), "2");
  EXPECT_EQ(p.SituacaoTributariaToStr(stSubstituicao), "");
  struct {
    const char* Texto;
    TnfseSituacaoTributaria Valor;
    bool Ok;
  } st[] = {{"1", stRetencao, true}, {"0", stNormal, true}, {"2", stSubstituicao, true},
            {"", stNenhum, true},    {"9", stNormal, false}};
  for (const auto& k : st) {
    // The flag starts as the opposite of what is expected, so a converter that forgot to set it
    // would fail. For "9" it starts true and must come back false, with stNormal as the fallback
    // value.
    bool ok = !k.Ok;
    EXPECT_EQ(p.StrToSituacaoTributaria(ok, k.Texto), k.Valor) << k.Texto;
    EXPECT_EQ(ok, k.Ok) << k.Texto;
  }
  // An empty text is a recognised no, while an unknown one such as "X" yields snSim with the flag
  // false. Callers have to look at the flag before they use the value.
  struct {
    const char* Texto;
    TnfseSimNao Valor;
    bool Ok;
  } sn[] = {{"S", snSim, true}, {"s", snSim, true}, {"N", snNao, true}, {"", snNao, true}, {"X", snSim, false}};
  for (const auto& k : sn) {
    bool ok = !k.Ok;
    EXPECT_EQ(p.StrToSimNao(ok, k.Texto), k.Valor) << k.Texto;
    EXPECT_EQ(ok, k.Ok) << k.Texto;
  }
  EXPECT_EQ(p.SituacaoTributariaDescricao(stRetencao), "1 - Sim");
  // The description carries the code used when reading, 0, and not the "2" that
  // SituacaoTributariaToStr gives for the same value.
  EXPECT_EQ(p.SituacaoTributariaDescricao(stNormal), "0 - Não");
  EXPECT_EQ(p.SituacaoTributariaDescricao(stSubstituicao), "2 - Substituição");
  EXPECT_EQ(p.SituacaoTributariaDescricao(stNenhum), "");
}

// ---------------------------------------------------------------------------------------
// Requests

TEST(Centi, EachOperationPostsTheJsonDocumentToItsOwnAddressInBothEnvironments) {
  for (bool producao : {true, false}) {
    // The three operations run one after the other on this scenario, so each sets its own answer
    // before it calls the component, and the checks look at the latest request.
    Cenario s(Centi(producao));
    const std::string base = producao ? kURLProducao : kURLHomologacao;
    struct Caso {
      const char* Operacao;
      const char* Raiz;
      const char* Acao;
      // The lambdas capture the scenario by reference. They are run inside the same iteration of
      // the loop, while it is still alive.
      std::function<void()> Executar;
    } casos[] = {
        {"GerarNFSe", "GerarNfseEnvio", "GerarNfse",
         [&] {
           s.NovaNota();
           s.ResponderTexto("<GerarNfseResposta/>");
           s.c.Emitir("1", meAutomatico, false);
         }},
        {"ConsultarNFSeRps", "ConsultarNfseRpsEnvio", "ConsultarNfseRps",
         [&] {
           s.ResponderTexto("<ConsultarNfseRpsResposta/>");
           s.c.ConsultarNFSePorRps("10", "A", "1");
         }},
        {"CancelarNFSe", "CancelarNfseEnvio", "CancelarNfse",
         [&] {
           s.ResponderTexto("<CancelarNfseResposta/>");
           s.c.CancelarNFSe(Cancelamento());
         }},
    };
    for (const Caso& k : casos) {
      k.Executar();
      const auto& r = s.Ultima();
      EXPECT_EQ(r.URL, base + "/" + k.Operacao);
      EXPECT_EQ(r.Method, "POST");
      EXPECT_EQ(r.MimeType, "application/json");
      // A missing SOAPAction header and an empty one are both accepted, since neither names an
      // action.
      EXPECT_TRUE(!r.HasHeader("SOAPAction") || r.Header("SOAPAction").empty()) << k.Operacao;
      // A find limited to position 0 works as a prefix test. It also fixes the layout of the body:
      // xml is the first member and no blank comes before or after the brace.
      EXPECT_EQ(r.Body.rfind("{\"xml\":", 0), 0u) << r.Body;
      const CorpoJson j = LerCorpo(r.Body);
      EXPECT_EQ(j.Usuario, "usuario");
      EXPECT_EQ(j.Senha, "senha");
      // Position 0 means that the message begins with its root element: an XML declaration in
      // front of it would fail the test.
      EXPECT_EQ(j.Xml.find(std::string("<") + k.Raiz + " xmlns=\"" + kNS + "\""), 0u) << j.Xml;
    }
  }
}

TEST(Centi, MessageAndCredentialsTravelExactlyWhateverTheyHold) {
  OpcoesCenario o = Centi();
  // The blanks around the user must go while the backslash inside stays. The expected value below
  // is us\er, five characters.
  o.WSUser = "  us\\er  ";
  o.WSSenha = "p\"a\\ss";
  Cenario s(o);
  TNFSe& n = s.NovaNota();
  // Quotes and backslashes need escaping in JSON, the ampersand and angle brackets in XML. The
  // text crosses both layers, and a missing or doubled escape in either would change what is read
  // back at the end.
  n.Servico.Discriminacao = "Corte \"premium\" c:\\dir & <mais>";
  s.ResponderTexto("<GerarNfseResposta/>");
  s.c.Emitir("1", meAutomatico, false);
  const CorpoJson j = LerCorpo(s.Ultima().Body);
  EXPECT_EQ(j.Usuario, "us\\er");
  EXPECT_EQ(j.Senha, "p\"a\\ss");
  // The decoded member has to equal the message the response keeps, character for character. A
  // signed message changed on the way would no longer match its digest.
  EXPECT_EQ(j.Xml, s.c.WebService().Emite().ArquivoEnvio);
  EXPECT_EQ(TextoEm(j.Xml, {"Rps", "InfDeclaracaoPrestacaoServico", "Servico", "Discriminacao"}),
            "Corte \"premium\" c:\\dir & <mais>");
}

TEST(Centi, MissingUserOrPasswordStopsBeforeSending) {
  // The first round blanks the user and the second the password. Two spaces count as not informed,
  // the same as an empty value.
  for (int i = 0; i < 2; ++i) {
    OpcoesCenario o = Centi();
    (i == 0 ? o.WSUser : o.WSSenha) = "  ";
    Cenario s(o);
    s.NovaNota();
    s.c.Emitir("1", meAutomatico, false);
    const auto& r = s.c.WebService().Emite();
    EXPECT_FALSE(r.Sucesso);
    // The refusal has to come before the transport is used, so the recording client must have seen
    // no request.
    EXPECT_EQ(s.http->Requisicoes().size(), 0u);
    const std::string prop = i == 0 ? "WSUser" : "WSSenha";
    const std::vector<Item> erros = Itens(r.Erros());
    // An assertion and not an expectation, because the lines after it index the first error.
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].Codigo, "X999");
    EXPECT_NE(erros[0].Descricao.find("O provedor Centi necessita que a propriedade: Configuracoes.Geral.Emitente." +
                                      prop + " seja informada."),
              std::string::npos)
        << erros[0].Descricao;
  }
}

TEST(Centi, ServicesNotOfferedRecordX999) {
  Cenario s(Centi());
  // A range query is one of the services the provider does not offer. It ends as a recorded error,
  // without an exception and without a request.
  s.c.ConsultarNFSePorFaixa("1", "5");
  EXPECT_EQ(CodigosErro(s.c.WebService().ConsultaNFSe()), std::vector<std::string>{"X999"});
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

TEST(Centi, CancellationRequestWithAndWithoutReason) {
  Cenario s(Centi());
  s.ResponderTexto("<CancelarNfseResposta/>");
  s.c.CancelarNFSe(Cancelamento());
  // The CNPJ, the municipal registration and the city code come from the scenario's configuration;
  // the number and the trimmed verification code come from Cancelamento().
  const std::string inf =
      "<IdentificacaoNfse><Numero>321</Numero><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj>"
      "<InscricaoMunicipal>12345</InscricaoMunicipal><CodigoMunicipio>" +
      std::to_string(kMunicipioTeste) + "</CodigoMunicipio><CodigoVerificacao>AB12</CodigoVerificacao>";
  // The expected message is cut just before Id because the optional reason goes in at that point,
  // still inside IdentificacaoNfse. Joining the pieces in another order would describe a different
  // document.
  const std::string fim = "<Id>CH&lt;1&gt;</Id></IdentificacaoNfse><CodigoCancelamento>2</CodigoCancelamento>"
                          "</InfPedidoCancelamento></Pedido></CancelarNfseEnvio>";
  const std::string inicio = std::string("<CancelarNfseEnvio xmlns=\"") + kNS + "\"><Pedido><InfPedidoCancelamento>";
  std::string xml = LerCorpo(s.Ultima().Body).Xml;
  // Takes the signature out so that the rest can be compared literally. It erases from the opening
  // tag through the closing one, whose length is the 12 added, and then drops an empty Signature
  // element, which has no closing tag for the first step to find.
  auto semAssinatura = [](std::string x) {
    const size_t a = x.find("<Signature");
    const size_t b = x.find("</Signature>");
    if (a != std::string::npos && b != std::string::npos) x.erase(a, b + 12 - a);
    return StringReplace(x, "<Signature/>", "", rfReplaceAll);
  };
  EXPECT_EQ(semAssinatura(xml), inicio + inf + fim);

  s.ResponderTexto("<CancelarNfseResposta/>");
  // The reason is trimmed and its ampersand escaped. In the first request, where it was empty, the
  // whole element is left out and not sent empty.
  s.c.CancelarNFSe(Cancelamento(" motivo & fim "));
  xml = LerCorpo(s.Ultima().Body).Xml;
  EXPECT_EQ(semAssinatura(xml),
            inicio + inf + "<DescricaoCancelamento>motivo &amp; fim</DescricaoCancelamento>" + fim);
}

TEST(Centi, CancellationNeedsTheVerificationCode) {
  Cenario s(Centi());
  // A copy, so that clearing the code leaves the shared static object alone.
  TInfCancelamento inf = Cancelamento();
  inf.CodVerificacao.clear();
  s.c.CancelarNFSe(inf);
  EXPECT_EQ(CodigosErro(s.c.WebService().CancelaNFSe()), std::vector<std::string>{"X117"});
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

TEST(Centi, SignaturesOfTheJsonMessagesVerify) {
  // The check relies on the external xmlsec1 tool. Without it the test is reported as skipped, not
  // as passed.
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  OpcoesCenario o = Centi();
  o.CertificadoReal = true;
  Cenario s(o);
  // Quotes and backslashes are characters that JSON escapes, so the signature verifies only if
  // decoding the body restores the very text that was signed.
  s.NovaNota().Servico.Discriminacao = "Corte \"premium\" c:\\dir";
  s.ResponderTexto("<GerarNfseResposta/>");
  s.c.Emitir("1", meAutomatico, false);
  const std::string rps = LerCorpo(s.Ultima().Body).Xml;
  s.ResponderTexto("<CancelarNfseResposta/>");
  s.c.CancelarNFSe(Cancelamento("motivo"));
  const std::string canc = LerCorpo(s.Ultima().Body).Xml;
  for (const auto& [nome, xml] : {std::pair{"rps.xml", rps}, std::pair{"canc.xml", canc}}) {
    const auto arquivo = s.dir / nome;
    testsupport::WriteFile(arquivo, xml);
    // The number of signatures is checked along with the absence of failures, so a message that
    // left unsigned cannot pass for a valid one.
    EXPECT_EQ(testsupport::ContarAssinaturas(arquivo), 1) << xml;
    EXPECT_TRUE(testsupport::FalhasDeAssinatura(arquivo).empty()) << xml;
  }
}

TEST(Centi, SavedRequestsShowUserAndPasswordMasked) {
  OpcoesCenario o = Centi();
  o.WSUser = "usuario-centi";
  o.WSSenha = "Senha\"Centi\\1";
  Cenario s(o);
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  s.NovaNota();
  s.ResponderTexto("<GerarNfseResposta/>");
  s.c.Emitir("1", meAutomatico, false);
  // Masking belongs to the saved copies only: the request that goes out still has to carry the
  // real password.
  EXPECT_EQ(LerCorpo(s.Ultima().Body).Senha, "Senha\"Centi\\1");
  // The password is searched for in two forms, as typed and as it stands inside a JSON string,
  // where the quote and the backslash are each preceded by a backslash. Looking only for the first
  // would miss it in a saved request body.
  const ArquivosSalvos salvos =
      ConferirArquivosSalvos(s.dir.path(), {"usuario-centi", "Senha\"Centi\\1", "Senha\\\"Centi\\\\1"}, "********");
  // With no files saved, the search for the secrets would succeed without proving anything, so at
  // least one file and at least one masked value are required.
  EXPECT_GT(salvos.Total, 0);
  EXPECT_GT(salvos.Mascarados, 0);
}

// ---------------------------------------------------------------------------------------
// Answers

TEST(Centi, EmissionAnswerWithTwoNFSeLoadsBoth) {
  // One note, with RPS 10, is loaded before the answer brings two NFS-e. The list must end with 2
  // and not 3, so the loaded note does not remain beside them, and the response's own number and
  // code are those of the last one read, 322.
  Cenario s(Centi());
  s.NovaNota("10");
  s.ResponderTexto(std::string("<GerarNfseResposta xmlns=\"") + kNS + "\"><ListaNfse><CompNfse>" +
                   InfNfse("321", "10") + "</CompNfse><CompNfse>" + InfNfse("322", "11") +
                   "</CompNfse></ListaNfse></GerarNfseResposta>");
  s.c.Emitir("1", meUnitario, false);
  const auto& r = s.c.WebService().Emite();
  EXPECT_TRUE(r.Erros().Count() == 0) << CodigosErro(r).size();
  EXPECT_EQ(r.NumeroNota, "322");
  EXPECT_EQ(r.CodigoVerificacao, "CV322");
  ASSERT_EQ(s.c.NotasFiscais().Count(), 2);
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
  EXPECT_EQ(s.c.NotasFiscais().Items(1)->NFSe().Numero, "322");
  EXPECT_EQ(r.Resumos().Count(), 0);
}

TEST(Centi, EmissionAnswerErrors) {
  // A root without a list gives X202, and a list that is present but empty gives X203. An answer
  // that is not XML gives X999. When the service reports its own error, E1 is recorded first and
  // X202 follows, because the list is missing there too.
  struct {
    std::string Resposta;
    std::vector<std::string> Codigos;
  } casos[] = {
      {"<GerarNfseResposta/>", {"X202"}},
      {"<GerarNfseResposta><ListaNfse/></GerarNfseResposta>", {"X203"}},
      {"{\"erro\": \"usuario invalido\"}", {"X999"}},
      {"<GerarNfseResposta><ListaMensagemRetorno><MensagemRetorno><Codigo>E1</Codigo><Mensagem>Falha</Mensagem>"
       "</MensagemRetorno></ListaMensagemRetorno></GerarNfseResposta>",
       {"E1", "X202"}},
      // An NFS-e without its data ends the reading; the one before stays loaded.
      {"<GerarNfseResposta><ListaNfse><CompNfse>" + InfNfse("321", "10") +
           "</CompNfse><CompNfse><Nfse/></CompNfse></ListaNfse></GerarNfseResposta>",
       {}},
  };
  for (const auto& k : casos) {
    Cenario s(Centi());
    s.NovaNota("10");
    s.ResponderTexto(k.Resposta);
    s.c.Emitir("1", meUnitario, false);
    EXPECT_EQ(CodigosErro(s.c.WebService().Emite()), k.Codigos) << k.Resposta;
  }
}

TEST(Centi, RpsQueryOfACancelledNote) {
  Cenario s(Centi());
  s.NovaNota("10");
  // The cancellation is recognised from the NfseCancelamento group next to the NFS-e, since
  // InfNfse states no status here. The date expected is that of the confirmation, March 16, not
  // the issue date of March 15.
  s.ResponderTexto("<ConsultarNfseRpsResposta><ListaNfse><CompNfse>" + InfNfse("321", "10") +
                   "<NfseCancelamento><ConfirmacaoCancelamento><DataHora>2024-03-16T09:00:00</DataHora>"
                   "</ConfirmacaoCancelamento></NfseCancelamento></CompNfse></ListaNfse></ConsultarNfseRpsResposta>");
  s.c.ConsultarNFSePorRps("10", "A", "1");
  const auto& r = s.c.WebService().ConsultaNFSeporRps();
  EXPECT_TRUE(CodigosErro(r).empty());
  EXPECT_EQ(r.DescSituacao, "Nota Cancelada");
  EXPECT_EQ(r.DataCanc, EncodeDateTime(2024, 3, 16, 9, 0, 0));
  EXPECT_EQ(r.NumeroNota, "321");
  EXPECT_EQ(s.c.NotasFiscais().Items(0)->NFSe().Numero, "321");
}

TEST(Centi, CancellationAnswerIsConfirmedByStatus3Only) {
  // A status of 2 and a missing status both leave the cancellation unconfirmed, with X204. A
  // CompNfse that holds no NFS-e records no error, so an empty error list alone does not show that
  // a status of 3 was read.
  struct {
    std::string Comp;
    std::vector<std::string> Codigos;
  } casos[] = {
      {InfNfse("321", "10", "<Status>3</Status>"), {}},
      {InfNfse("321", "10", "<Status>2</Status>"), {"X204"}},
      {InfNfse("321", "10"), {"X204"}},
      {"", {}},
  };
  for (const auto& k : casos) {
    Cenario s(Centi());
    s.c.Configuracoes().Geral().Salvar = true;
    s.ResponderTexto("<CancelarNfseResposta><ListaNfse><CompNfse>" + k.Comp +
                     "</CompNfse></ListaNfse></CancelarNfseResposta>");
    s.c.CancelarNFSe(Cancelamento());
    const auto& r = s.c.WebService().CancelaNFSe();
    EXPECT_EQ(CodigosErro(r), k.Codigos) << k.Comp;
    if (!k.Codigos.empty()) {
      EXPECT_EQ(Itens(r.Erros())[0].Descricao, "Confirmação do Cancelamento não encontrada.");
    }
    // Saving is switched on above, yet no file with this ending may appear, not even when the
    // cancellation is confirmed.
    EXPECT_TRUE(ArquivosTerminadosEm(s.dir.path(), "procCancNFSe.xml").empty());
  }
  // With no list in the answer, the error is X202, the same code an emission gives for an empty
  // root, and not X204.
  Cenario s(Centi());
  s.ResponderTexto("<CancelarNfseResposta/>");
  s.c.CancelarNFSe(Cancelamento());
  EXPECT_EQ(CodigosErro(s.c.WebService().CancelaNFSe()), std::vector<std::string>{"X202"});
}

// ---------------------------------------------------------------------------------------
// Writer

TEST(Centi, WriterSwitches) {
  // "<ausente>" is what TextoEm gives for an element that is not there. stSubstituicao has no code
  // for writing, as the converter test shows with its empty text, and so IssRetido is left out
  // altogether.
  struct {
    TnfseSituacaoTributaria Iss;
    const char* Esperado;
  } casos[] = {{stRetencao, "1"}, {stNormal, "2"}, {stSubstituicao, "<ausente>"}};
  for (bool naoFormatar : {false, true}) {
    OpcoesCenario o = Centi();
    if (naoFormatar) o.Params = "NaoFormatarItemServico:";
    for (const auto& k : casos) {
      Cenario s(o);
      TNFSe& n = s.NovaNota();
      n.Servico.Valores.IssRetido = k.Iss;
      // These values are filled in on purpose: with a zero or an empty field, an absent element
      // could be due to the missing value and would not prove that the writer's switches leave it
      // out.
      n.Servico.Valores.ValorIss = 5;
      n.Servico.Valores.DescontoCondicionado = 1;
      n.Servico.CodigoCnae = "6201";
      n.Servico.Valores.Aliquota = 2.5;
      n.Servico.ItemListaServico = "01.01";
      const std::string xml = RemoverDeclaracaoXML(Trim(s.c.NotasFiscais().Items(0)->GerarXML()));
      const std::vector<std::string> s_ = {"InfDeclaracaoPrestacaoServico", "Servico"};
      // The path is taken by value, so adding the element's name to it does not alter s_, which is
      // used again in the calls below.
      auto em = [&](std::vector<std::string> c, const char* e) {
        c.push_back(e);
        return TextoEm(xml, c);
      };
      EXPECT_EQ(em(s_, "IssRetido"), k.Esperado) << xml;
      // The item 01.01 loses its dot in both cases. The parameter keeps the leading zero, giving
      // 0101; without it the code is written as a number, 101.
      EXPECT_EQ(em(s_, "ItemListaServico"), naoFormatar ? "0101" : "101");
      EXPECT_EQ(em({"InfDeclaracaoPrestacaoServico", "Servico", "Valores"}, "Aliquota"), "2.50");
      for (const char* ausente : {"ValorIss", "DescontoCondicionado"})
        EXPECT_EQ(em({"InfDeclaracaoPrestacaoServico", "Servico", "Valores"}, ausente), "<ausente>");
      for (const char* ausente : {"ResponsavelRetencao", "ExigibilidadeISS", "CodigoCnae"})
        EXPECT_EQ(em(s_, ausente), "<ausente>") << ausente;
      for (const char* ausente : {"Competencia", "OptanteSimplesNacional", "IncentivoFiscal"})
        EXPECT_EQ(em({"InfDeclaracaoPrestacaoServico"}, ausente), "<ausente>") << ausente;
      // Only the presence of the element is required here; its content is not compared.
      EXPECT_NE(em(s_, "CodigoTributacaoMunicipio"), "<ausente>");
    }
  }
}

// ---------------------------------------------------------------------------------------
// Reader

std::unique_ptr<TNFSe> Ler(Cenario& s, const std::string& Xml) {
  // The reader fills the note through a reference, so the note is created first and is still there
  // when the reader is destroyed on return. Arquivo has to be set before LerXml, which reads from
  // it.
  auto n = std::make_unique<TNFSe>();
  auto r = Provedor(s).CriarLeitorXml(*n);
  r->Arquivo = Xml;
  r->LerXml();
  return n;
}

// An amount of services that is no number reads as the one ValoresNfse states, the same
// fact, without an alert; where ValoresNfse states none, as its net amount, another fact
// (smaller by a withholding), with an alert saying so and the amount taken; without a net
// amount it reads as 0 with one.
TEST(Centi, AnUnreadableServicesAmountIsToldWhereTakenFromTheNetAmount) {
  Cenario s(Centi());
  struct Caso {
    const char* valoresNfse;
    double valorServicos;
    std::vector<std::string> alertas;
  };
  // The amounts fit together: 100.00 less the 1.50 withheld is the net 98.50. Taking the net
  // amount for the services therefore shows as 98.5 where 100 would be right, and that difference
  // is what the alert reports.
  const Caso casos[] = {
      {"<ValoresNfse><ValorServicos>100.00</ValorServicos><ValorIr>1.50</ValorIr>"
       "<ValorLiquidoNfse>98.50</ValorLiquidoNfse></ValoresNfse>",
       100, {}},
      {"<ValoresNfse><ValorIr>1.50</ValorIr><ValorLiquidoNfse>98.50</ValorLiquidoNfse></ValoresNfse>", 98.5,
       {"Valor ilegível em Valores/ValorServicos: \"1OO.00\" (tomado de ValoresNfse/ValorLiquidoNfse: 98,50)"}},
      {"", 0, {"Valor ilegível em Valores/ValorServicos: \"1OO.00\" (lido como 0)"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.valoresNfse);
    TNFSe n;
    // The reader is created here and not through Ler because its list of alerts is needed after
    // the reading, and Ler returns only the note.
    auto r = Provedor(s).CriarLeitorXml(n);
    // The amount is spelled with two capital letters O in place of zeros, so it looks like 100.00
    // but is no number.
    r->Arquivo = std::string("<CompNfse><InfNfse><Numero>321</Numero>") + k.valoresNfse +
                 "<DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico><Servico><Valores>"
                 "<ValorServicos>1OO.00</ValorServicos></Valores></Servico></InfDeclaracaoPrestacaoServico>"
                 "</DeclaracaoPrestacaoServico></InfNfse></CompNfse>";
    r->LerXml();
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, k.valorServicos);
    EXPECT_EQ(r->ListaDeAlertas, k.alertas);
  }
}

// An amount of services left empty states no number: where the net amount stands in
// for it, an alert says so and how much; one stated as 0 is a fact the invoice keeps.
// Either in the NFS-e's values or in the declaration's.
TEST(Centi, AnEmptyServicesAmountIsToldWhereTheNetAmountStandsInAndAZeroIsKept) {
  Cenario s(Centi());
  const std::string liquido = "<ValorIr>1.50</ValorIr><ValorLiquidoNfse>98.50</ValorLiquidoNfse>";
  const std::string tomado = " (tomado de ValoresNfse/ValorLiquidoNfse: 98,50)";
  struct Caso {
    const char* nome;
    std::string daNfse, daDeclaracao;
    double valorServicos;
    std::vector<std::string> alertas;
  };
  // The declaration's amount decides when it is stated: with 100.00 there, an empty one in the
  // NFS-e's values raises no alert. The net amount comes in only when neither gives a figure, and
  // the alert then names the element that was empty. An explicit 0.00 counts as a figure.
  const Caso casos[] = {
      {"declaration's empty", "", "<ValorServicos></ValorServicos>", 98.5,
       {"Valor ilegível em Valores/ValorServicos da NFS-e 321: \"\"" + tomado}},
      {"declaration's 0.00", "", "<ValorServicos>0.00</ValorServicos>", 0, {}},
      {"NFS-e's empty, declaration's stated", "<ValorServicos></ValorServicos>",
       "<ValorServicos>100.00</ValorServicos>", 100, {}},
      {"NFS-e's empty, declaration's absent", "<ValorServicos></ValorServicos>", "", 98.5,
       {"Valor ilegível em ValoresNfse/ValorServicos da NFS-e 321: \"\"" + tomado}},
      {"NFS-e's 0.00, declaration's absent", "<ValorServicos>0.00</ValorServicos>", "", 0, {}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    TNFSe n;
    auto r = Provedor(s).CriarLeitorXml(n);
    r->Arquivo = "<CompNfse><InfNfse><Numero>321</Numero><ValoresNfse>" + k.daNfse + liquido +
                 "</ValoresNfse><DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico><Servico><Valores>" +
                 k.daDeclaracao + "</Valores></Servico></InfDeclaracaoPrestacaoServico>"
                 "</DeclaracaoPrestacaoServico></InfNfse></CompNfse>";
    r->LerXml();
    // Called after the reading and before the list is compared. The alerts expected here carry the
    // number of the NFS-e, 321, unlike those of the test above, which does not make this call.
    r->ConcluirAlertasDeValores();
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, k.valorServicos);
    EXPECT_DOUBLE_EQ(n.ValoresNfse.ValorLiquidoNfse, 98.5);
    EXPECT_EQ(r->ListaDeAlertas, k.alertas);
  }
}

TEST(Centi, ReaderTable) {
  Cenario s(Centi());
  // One declaration serves the NFS-e and the RPS cases. The names are escaped twice, so parsing
  // the XML leaves an &amp; that the reader must decode once more, and the customer has an address
  // both inside and outside IdentificacaoTomador.
  const std::string decl =
      "<DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico><Rps><IdentificacaoRps><Numero>77</Numero>"
      "<Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps><DataEmissao>2024-03-15T10:30:00</DataEmissao></Rps>"
      "<Servico><Valores><ValorServicos>100.00</ValorServicos><ValorIss>5.00</ValorIss></Valores>"
      "<ItemListaServico>101</ItemListaServico><Discriminacao>Corte</Discriminacao></Servico>"
      "<Prestador><Cnpj>11222333000181</Cnpj><InscricaoMunicipal>12345</InscricaoMunicipal>"
      "<RazaoSocial>A &amp;amp; B</RazaoSocial></Prestador>"
      "<TomadorServico><RazaoSocial>C &amp;amp; D</RazaoSocial><IdentificacaoTomador><CpfCnpj><Cpf>12345678909</Cpf>"
      "</CpfCnpj><Endereco><Endereco>DENTRO</Endereco><Bairro>B1</Bairro></Endereco></IdentificacaoTomador>"
      "<Endereco><Endereco>FORA</Endereco></Endereco></TomadorServico>"
      "</InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico>";
  {
    // NFS-e without Nfse, read from the root; RPS number from IdentificacaoRps, then the declaration's.
    auto n = Ler(s, "<CompNfse><InfNfse><Numero>321</Numero><IdentificacaoRps>123</IdentificacaoRps>"
                    "<IssRetido>1</IssRetido><OptanteSimplesNacional>S</OptanteSimplesNacional>"
                    "<ValoresNfse><ValorLiquidoNfse>100.00</ValorLiquidoNfse><ValorIss>5.00</ValorIss>"
                    "</ValoresNfse>" +
                        decl + "</InfNfse></CompNfse>");
    EXPECT_EQ(n->tpXML, txmlNFSe);
    EXPECT_EQ(n->Numero, "321");
    // The NFS-e gives 123 and the declaration 77. The declaration is applied later and replaces
    // the number.
    EXPECT_EQ(n->IdentificacaoRps.Numero, "77");
    EXPECT_EQ(n->OptanteSimplesNacional, snSim);
    EXPECT_EQ(n->Servico.Valores.IssRetido, stRetencao);
    EXPECT_DOUBLE_EQ(n->Servico.Valores.ValorServicos, 100);
    // IssRetido 1 means the tax is withheld, so the ValorIss of 5.00 also counts as the amount
    // withheld.
    EXPECT_DOUBLE_EQ(n->Servico.Valores.ValorIssRetido, 5);
    // The net amount the NFS-e states, not the one the other values give (95).
    EXPECT_DOUBLE_EQ(n->Servico.Valores.ValorLiquidoNfse, 100);
    EXPECT_EQ(n->Prestador.RazaoSocial, "A & B");
    EXPECT_EQ(n->Tomador.RazaoSocial, "C & D");
    EXPECT_EQ(n->Tomador.IdentificacaoTomador.CpfCnpj, "12345678909");
    EXPECT_EQ(n->Tomador.Endereco.Endereco, "FORA");
    // The outer address is taken whole. Its missing district stays empty and is not completed with
    // the B1 of the inner one.
    EXPECT_EQ(n->Tomador.Endereco.Bairro, "");
    // Reading undoes what the writer does to the item: 101 gets back its leading zero and its dot.
    EXPECT_EQ(n->Servico.ItemListaServico, "01.01");
  }
  {
    // The RPS number of the NFS-e alone; ValorLiquidoNfse fills ValorServicos; IssRetido 0 / 2.
    auto n = Ler(s, "<Nfse><InfNfse><IdentificacaoRps>123</IdentificacaoRps><IssRetido>0</IssRetido>"
                    "<ValoresNfse><ValorLiquidoNfse>100.00</ValorLiquidoNfse><ValorIss>5.00</ValorIss>"
                    "</ValoresNfse></InfNfse></Nfse>");
    EXPECT_EQ(n->IdentificacaoRps.Numero, "123");
    EXPECT_DOUBLE_EQ(n->Servico.Valores.ValorServicos, 100);
    EXPECT_EQ(n->Servico.Valores.IssRetido, stNormal);
    // The element is absent here, which reads as no, in line with the empty text in the converter
    // test.
    EXPECT_EQ(n->OptanteSimplesNacional, snNao);
    auto m = Ler(s, "<CompNfse><Nfse><InfNfse><IssRetido>2</IssRetido></InfNfse></Nfse></CompNfse>");
    EXPECT_EQ(m->Servico.Valores.IssRetido, stSubstituicao);
  }
  {
    // RPS document: read from InfDeclaracaoPrestacaoServico under the root.
    const std::string rps = decl.substr(std::string("<DeclaracaoPrestacaoServico>").size());
    // Cuts the outer wrapper off by the length of its tags, first the opening and then the closing
    // one, which leaves InfDeclaracaoPrestacaoServico directly under Rps.
    auto n = Ler(s, "<Rps>" + rps.substr(0, rps.size() - std::string("</DeclaracaoPrestacaoServico>").size()) +
                        "</Rps>");
    EXPECT_EQ(n->tpXML, txmlRPS);
    EXPECT_EQ(n->IdentificacaoRps.Numero, "77");
    // The declaration puts Cnpj straight under Prestador, with no identification or CpfCnpj group
    // around it, and the reader still has to store it in the usual field.
    EXPECT_EQ(n->Prestador.IdentificacaoPrestador.CpfCnpj, "11222333000181");
    EXPECT_DOUBLE_EQ(n->Servico.Valores.ValorServicos, 100);
  }
  auto n = std::make_unique<TNFSe>();
  auto r = Provedor(s).CriarLeitorXml(*n);
  r->Arquivo = "";
  try {
    r->LerXml();
    // Reached only if the empty document was accepted. Without this line a reader that threw
    // nothing would let the test pass.
    ADD_FAILURE() << "sem erro";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Arquivo xml não carregado.");
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
