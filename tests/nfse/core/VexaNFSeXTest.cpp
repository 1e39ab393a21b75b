// The NFS-e component over a provider that records what it was asked and answers
// from a script: argument copying, the follow-up polling of Emitir, provider
// selection, identifiers, integrity hash and links.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXDANFSeClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXProviderTestSupport.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Records the operations in order and writes scripted answers into the responses.
class TProvedorComponente : public teste::TProvedorTeste {
public:
  using TProvedorTeste::TProvedorTeste;

  // The base settings run first so that the flags set after them stand. The test of SetProvedor
  // looks for these same flags in the component's configuration, and ObterDANFSE is on precisely
  // so that its absence there means something.
  void Configuracao() override {
    TProvedorTeste::Configuracao();
    ConfigGeral().ServicosDisponibilizados().EnviarLoteAssincrono = true;
    ConfigGeral().ServicosDisponibilizados().ConsultarLinkNfse = true;
    ConfigGeral().ServicosDisponibilizados().ObterDANFSE = true;
    ConfigGeral().Autenticacao().RequerLogin = true;
    ConfigGeral().Particularidades().PermiteMaisDeUmServico = true;
  }

  // The cast is not checked, so this provider has to be created with a TVexaNFSeX as its owner, as
  // SetProvedor does.
  TVexaNFSeX& C() const { return *dynamic_cast<TVexaNFSeX*>(Owner()); }

  // Plays the send: it settles the mode, hands out the scripted protocol and, on request, adds one
  // error. Emitir reads all three from the response to decide on the follow-up.
  void Emite() override {
    Chamadas.push_back("Emite");
    TNFSeEmiteResponse& r = C().WebService().Emite();
    // The resolved mode is written back because the follow-up depends on it: with meAutomatico
    // left in place the asynchronous lot would not be recognised.
    if (r.ModoEnvio == meAutomatico) r.ModoEnvio = ConfigGeral().ModoEnvio;
    r.Protocolo = ProtocoloEmite;
    if (ErroEmite) r.Erros().New().Codigo = "E1";
  }
  void ConsultaSituacao() override {
    TNFSeConsultaSituacaoResponse& r = C().WebService().ConsultaSituacao();
    Chamadas.push_back("Situacao:" + r.Protocolo + "/" + r.NumeroLote);
    // The last answer repeats once the script runs out: {"1"} asked three times gives index 0, 0,
    // 0, while {"2", "", "x", "4"} gives 0 to 3. The empty script is handled apart because size()
    // - 1 would wrap around.
    const size_t i = Situacoes.empty() ? 0 : std::min(NumSituacao, Situacoes.size() - 1);
    ++NumSituacao;
    r.Situacao = Situacoes.empty() ? "" : Situacoes[i];
    r.Erros().New().Codigo = "E" + std::to_string(NumSituacao);  // errors never end the polling
  }
  // Only records the protocol and lot number it was given; a missing lot number shows as an empty
  // part after the slash, as in "Lote:P1/".
  void ConsultaLoteRps() override {
    const TNFSeConsultaLoteRpsResponse& r = C().WebService().ConsultaLoteRps();
    Chamadas.push_back("Lote:" + r.Protocolo + "/" + r.NumeroLote);
  }
  // Writes kind, first and last number, page and lot in one line, so a test can compare the whole
  // request that a cancellation builds by comparing one string.
  void ConsultaNFSe() override {
    const TInfConsultaNFSe& i = C().WebService().ConsultaNFSe().InfConsultaNFSe();
    Chamadas.push_back("NFSe:" + std::to_string(i.tpConsulta) + ":" + i.NumeroIniNFSe + "-" + i.NumeroFinNFSe +
                       ":" + std::to_string(i.Pagina) + ":" + i.NumeroLote);
  }
  void CancelaNFSe() override { Chamadas.push_back("Cancela"); }
  void SubstituiNFSe() override { Chamadas.push_back("Substitui"); }
  void ConsultarEvento() override { Chamadas.push_back("Evento"); }
  void ConsultarDFe() override { Chamadas.push_back("DFe"); }

  std::vector<std::string> Chamadas;
  std::vector<std::string> Situacoes;
  // Counts the situation queries over the provider's whole life; it picks the next scripted answer
  // and numbers the errors E1, E2 and so on.
  size_t NumSituacao = 0;
  std::string ProtocoloEmite = "P1";
  bool ErroEmite = false;
};

// Registered during static initialisation, before any test body runs. From then on selecting
// proGoverna creates a TProvedorComponente.
const TVexaNFSeXProviderManager::TRegistro<TProvedorComponente> RegComponente(proGoverna);

class Componente : public ::testing::Test {
protected:
  void SetUp() override {
    // Replaces the real wait, so polling tests finish at once and the requested milliseconds can
    // be compared.
    c.Aguardar = [this](uint32_t ms) { Esperas.push_back(ms); };
    // The status is read inside the event, which records the value already in force when the event
    // fires.
    c.OnStatusChange = [this](TVexaDFe&) { Estados.push_back(c.Status()); };
  }
  // The reference lasts only as long as the component keeps this provider; another SetProvedor can
  // replace it. EXPECT_NE is used because the ASSERT macros cannot stand in a function that
  // returns a value.
  TProvedorComponente& Selecionar() {
    c.SetProvedor(proGoverna, ve100);
    auto* p = dynamic_cast<TProvedorComponente*>(c.Provider().get());
    EXPECT_NE(p, nullptr);
    return *p;
  }

  TVexaNFSeX c;
  std::vector<uint32_t> Esperas;
  std::vector<TStatusVexaNFSe> Estados;
};

TEST_F(Componente, EveryOperationWithoutProviderRaisesBeforeTouchingItsResponse) {
  c.NotasFiscais().New();  // the substitution checks its list before the provider
  // Marker values: an operation that cleared or filled its response before checking the provider
  // would wipe them out.
  c.WebService().Emite().NumeroLote = "antes";
  c.WebService().CancelaNFSe().InfCancelamento().NumeroNFSe = "antes";
  TInfCancelamento canc;
  TInfEvento ev;
  TInfConsultaLinkNFSe link;
  const std::vector<std::function<void()>> ops = {
      [&] { c.Emitir("1"); },
      [&] { c.GerarLote("1"); },
      [&] { c.ConsultarSituacao("p"); },
      [&] { c.ConsultarLoteRps("p"); },
      [&] { c.ConsultarNFSePorRps("1", "A", "1"); },
      [&] { c.ConsultarDPSPorChave("k"); },
      [&] { c.ConsultarNFSe(); },
      [&] { c.ConsultarNFSePorNumero("1"); },
      [&] { c.ConsultarLinkNFSe(link); },
      [&] { c.CancelarNFSe(canc); },
      [&] { c.SubstituirNFSe("1", "", "2", "m", "", ""); },
      [&] { c.GerarToken(); },
      [&] { c.EnviarEvento(ev); },
      [&] { c.ConsultarEvento("k"); },
      [&] { c.ConsultarDFe(5); },
      [&] { c.ConsultarParametros(pmAliquota); },
      [&] { c.ConsultarSeqRps(); },
      [&] { c.ObterDANFSE("k"); },
      [&] { c.LinkNFSe("1", "", "", "", ""); },
  };
  // The index counts from 0 in the list above, so "op 10" is SubstituirNFSe.
  for (size_t i = 0; i < ops.size(); ++i)
    EXPECT_EQ(testsupport::MessageOf<EVexaNFSeException>(ops[i]), "Nenhum provedor selecionado") << "op " << i;
  EXPECT_EQ(c.WebService().Emite().NumeroLote, "antes");
  EXPECT_EQ(c.WebService().CancelaNFSe().InfCancelamento().NumeroNFSe, "antes");
}

TEST_F(Componente, SetProvedorBuildsTheProviderAndMirrorsItsCapabilities) {
  // Set before the selection because the provider takes the value over while it is being built.
  c.Configuracoes().Arquivos().SetTabServicosExt(true);
  TProvedorComponente& p = Selecionar();
  EXPECT_TRUE(p.ConfigGeral().TabServicosExt);
  const TGeralConfNFSe& g = c.Configuracoes().Geral();
  EXPECT_EQ(g.Provedor, proGoverna);
  EXPECT_TRUE(g.ServicosDisponibilizados().EnviarLoteAssincrono);
  EXPECT_TRUE(g.ServicosDisponibilizados().ConsultarLinkNfse);
  EXPECT_FALSE(g.ServicosDisponibilizados().ObterDANFSE);  // no mirror of its own
  EXPECT_TRUE(g.Autenticacao().RequerLogin);
  EXPECT_TRUE(g.Particularidades().PermiteMaisDeUmServico);
  // The same address, not just equal contents: a later change to the provider's settings is seen
  // through the component at once.
  EXPECT_EQ(c.ConfigGeralProvedor(), &p.ConfigGeral());

  // proNenhum is written into the configuration and keeps the provider built before.
  const IVexaNFSeXProvider* antes = c.Provider().get();
  c.SetProvedor(proNenhum, ve200);
  EXPECT_EQ(c.Configuracoes().Geral().Provedor, proNenhum);
  EXPECT_EQ(c.Configuracoes().Geral().Versao, ve200);
  EXPECT_EQ(c.Provider().get(), antes);

  // A selection without a registered class leaves no provider.
  c.SetProvedor(proISSMap, ve100);
  EXPECT_EQ(c.Provider(), nullptr);
  EXPECT_EQ(c.ConfigGeralProvedor(), nullptr);
}

TEST_F(Componente, StatusChangeFiresOnlyOnChange) {
  // The component starts idle, so this call fires nothing. Of the four calls only the second and
  // the fourth change the status, which gives the two recorded events.
  c.SetStatus(stNFSeIdle);
  c.SetStatus(stNFSeRecepcao);
  c.SetStatus(stNFSeRecepcao);
  c.SetStatus(stNFSeIdle);
  EXPECT_EQ(Estados, (std::vector<TStatusVexaNFSe>{stNFSeRecepcao, stNFSeIdle}));
  EXPECT_EQ(c.GetNomeModeloDFe(), "NFSe");
}

// ---- Emitir and its follow-up

struct CasoEmitir {
  const char* nome;
  TmodoEnvio modo;
  int32_t tentativas;
  // An interval under 1000 ms is raised to 1000, so 300 gives waits of 1000, while 2500 is kept.
  uint32_t intervalo;
  // Answers "3" and "4" end the polling. Others, including an empty or non-numeric one, lead to
  // another attempt as long as any are left.
  std::vector<std::string> situacoes;
  // The first two switch the situation polling and the lot query on. The third decides whether the
  // lot number goes with the queries or is left empty.
  bool consultaSitLote, consultaLote, usarNumLote;
  std::vector<std::string> chamadas;
  // The first entry is the 700 ms wait after the send, followed by one interval between attempts.
  // No wait is added before a lot query that follows the polling.
  std::vector<uint32_t> esperas;
};

// After an asynchronous send Emitir waits, asks for the situation until it is final or the
// attempts run out, and then reads the lot if that is enabled. With 3 attempts, interval 2500 and
// the answer always "1" there are three queries and waits of 700, 2500 and 2500. Running out of
// attempts does not prevent the lot query, as the first case shows.
TEST_F(Componente, EmitirPollsTheLotSituationThenQueriesTheLot) {
  const std::vector<CasoEmitir> casos = {
      {"one attempt: one query, then the lot without another wait", meLoteAssincrono, 1, 0, {"1"}, true, true,
       true, {"Emite", "Situacao:P1/L9", "Lote:P1/L9"}, {700}},
      {"processed at once", meLoteAssincrono, 5, 0, {"4"}, true, false, true, {"Emite", "Situacao:P1/L9"}, {700}},
      {"processed at the first of four: the lot read after it is no second attempt", meLoteAssincrono, 4, 0, {"4"},
       true, true, true, {"Emite", "Situacao:P1/L9", "Lote:P1/L9"}, {700}},
      {"processed with errors at once", meLoteAssincrono, 5, 0, {"3"}, true, false, true,
       {"Emite", "Situacao:P1/L9"}, {700}},
      {"not yet, empty and non-numeric go on", meLoteAssincrono, 5, 300, {"2", "", "x", "4"}, true, false, true,
       {"Emite", "Situacao:P1/L9", "Situacao:P1/L9", "Situacao:P1/L9", "Situacao:P1/L9"},
       {700, 1000, 1000, 1000}},
      {"attempts run out, longer interval kept", meLoteAssincrono, 3, 2500, {"1"}, true, false, true,
       {"Emite", "Situacao:P1/L9", "Situacao:P1/L9", "Situacao:P1/L9"}, {700, 2500, 2500}},
      {"lot query alone waits first, without the lot number", meLoteAssincrono, 5, 0, {}, false, true, false,
       {"Emite", "Lote:P1/"}, {700}},
      {"synchronous send: no follow-up", meLoteSincrono, 5, 0, {"1"}, true, true, true, {"Emite"}, {}},
      {"unit send: no follow-up", meUnitario, 5, 0, {"1"}, true, true, true, {"Emite"}, {}},
  };
  for (const CasoEmitir& k : casos) {
    SCOPED_TRACE(k.nome);
    TVexaNFSeX comp;
    std::vector<uint32_t> esperas;
    comp.Aguardar = [&](uint32_t ms) { esperas.push_back(ms); };
    comp.SetProvedor(proGoverna, ve100);
    auto& p = dynamic_cast<TProvedorComponente&>(*comp.Provider());
    // These are the provider's own settings, so they can only be changed once SetProvedor has
    // built it.
    p.ConfigGeral().ConsultaSitLote = k.consultaSitLote;
    p.ConfigGeral().ConsultaLote = k.consultaLote;
    p.ConfigMsgDados().UsarNumLoteConsLote = k.usarNumLote;
    p.Situacoes = k.situacoes;
    comp.Configuracoes().WebServices().AguardarConsultaRet = 700;
    comp.Configuracoes().WebServices().SetTentativas(k.tentativas);
    comp.Configuracoes().WebServices().SetIntervaloTentativas(k.intervalo);

    // Each query of the follow-up is told first: a situation query as its attempt and the
    // most there can be (the situation queries only); the lot query, which reads the
    // result, as attempt 0.
    comp.OnConsultaAposEnvio = [&p](int t, int n) {
      p.Chamadas.push_back("Tentativa " + std::to_string(t) + " de " + std::to_string(n));
    };

    // The last argument turns printing off, as no printout is attached to this component.
    comp.Emitir("L9", k.modo, false);
    std::vector<std::string> chamadas;
    // The announced total covers situation queries alone, so it is 0 when only the lot is read.
    const int total = k.consultaSitLote ? k.tentativas : 0;
    int tentativa = 0;
    // Separates the announcements from the calls: each announcement must stand directly before its
    // query, and each query directly after an announcement. What remains is compared with the
    // expected calls.
    for (size_t i = 0; i < p.Chamadas.size(); ++i) {
      const std::string& c = p.Chamadas[i];
      if (c.rfind("Tentativa ", 0) == 0) {
        // An ASSERT, because the next lines read element i + 1.
        ASSERT_LT(i + 1, p.Chamadas.size()) << "an attempt told without its query";
        const bool lote = p.Chamadas[i + 1].rfind("Lote", 0) == 0;
        EXPECT_TRUE(lote || p.Chamadas[i + 1].rfind("Situacao", 0) == 0) << p.Chamadas[i + 1];
        // The counter advances for situation queries only. With three attempts and a lot query the
        // lines end in "1 de 3", "2 de 3", "3 de 3" and then "0 de 3".
        EXPECT_EQ(c, "Tentativa " + std::to_string(lote ? 0 : ++tentativa) + " de " + std::to_string(total));
        continue;
      }
      if (c != "Emite") {
        EXPECT_TRUE(i > 0 && p.Chamadas[i - 1].rfind("Tentativa ", 0) == 0) << c << " without its attempt line";
      }
      chamadas.push_back(c);
    }
    EXPECT_EQ(chamadas, k.chamadas);
    EXPECT_EQ(esperas, k.esperas);
  }
}

TEST_F(Componente, EmitirSkipsTheFollowUp) {
  struct Caso {
    const char* nome;
    // Takes away one condition of the follow-up. It runs after the selection, since two of the
    // cases change the provider itself.
    std::function<void(TVexaNFSeX&, TProvedorComponente&)> preparar;
    std::string lote;
  };
  const std::vector<Caso> casos = {
      {"errors in the send", [](TVexaNFSeX&, TProvedorComponente& p) { p.ErroEmite = true; }, "L1"},
      {"follow-up switched off",
       [](TVexaNFSeX& comp, TProvedorComponente&) { comp.Configuracoes().Geral().ConsultaLoteAposEnvio = false; },
       "L1"},
      {"neither protocol nor lot number", [](TVexaNFSeX&, TProvedorComponente& p) { p.ProtocoloEmite.clear(); }, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    TVexaNFSeX comp;
    std::vector<uint32_t> esperas;
    comp.Aguardar = [&](uint32_t ms) { esperas.push_back(ms); };
    comp.SetProvedor(proGoverna, ve100);
    auto& p = dynamic_cast<TProvedorComponente&>(*comp.Provider());
    // Both queries are enabled so that silence can only come from the condition the case removed,
    // not from a follow-up that had nothing to do.
    p.ConfigGeral().ConsultaSitLote = true;
    p.ConfigGeral().ConsultaLote = true;
    k.preparar(comp, p);
    comp.Emitir(k.lote, meLoteAssincrono);
    // The send itself still happens in each case; what is skipped is both the queries and the
    // initial wait.
    EXPECT_EQ(p.Chamadas, std::vector<std::string>{"Emite"});
    EXPECT_TRUE(esperas.empty());
  }
}

TEST_F(Componente, EmitirAutomaticTakesTheProviderSendMode) {
  TProvedorComponente& p = Selecionar();
  // The mode comes from the provider here. If the caller's meAutomatico were used for the
  // decision, no situation query would be recorded below.
  p.ConfigGeral().ModoEnvio = meLoteAssincrono;
  p.ConfigGeral().ConsultaSitLote = true;
  p.ConfigGeral().ConsultaLote = false;
  // A final answer at once, so one query is enough, and with ConsultaLote off nothing comes after
  // it.
  p.Situacoes = {"4"};
  c.Emitir("7", meAutomatico);
  EXPECT_EQ(c.WebService().Emite().ModoEnvio, meLoteAssincrono);
  EXPECT_EQ(p.Chamadas, (std::vector<std::string>{"Emite", "Situacao:P1/7"}));
  EXPECT_EQ(c.WebService().ConsultaSituacao().Situacao, "4");
}

// ---- Other operations

TEST_F(Componente, CancelarNFSeTakesTheNumberFromTheKeyAndQueriesAfterwards) {
  TProvedorComponente& p = Selecionar();
  p.ConfigGeral().ConsultaNFSe = true;
  // With this on, the query after the cancellation goes out as a range whose two ends are the same
  // invoice number.
  p.ConfigGeral().ConsultaPorFaixa = true;
  c.Configuracoes().Geral().SetCodigoMunicipio(0);
  TInfCancelamento inf;
  // The invoice number is characters 22 to 30 of the key: 21 sevens come before it and eight
  // digits after it. Its leading zeros are kept.
  inf.ChaveNFSe = std::string(21, '7') + "000000123" + "45678901";
  // The line break becomes a single ";" although it is two characters, and accented letters lose
  // their accents.
  inf.MotCancelamento = "Nota\r\nemitida com ação errada";
  inf.NumeroLote = "L5";
  c.CancelarNFSe(inf);
  const TInfCancelamento& env = c.WebService().CancelaNFSe().InfCancelamento();
  EXPECT_EQ(env.NumeroNFSe, "000000123");
  EXPECT_EQ(env.MotCancelamento, "Nota;emitida com acao errada");
  // Read as kind 1, number to number, page 1, lot L5: the lot given for the cancellation is
  // carried over to the query.
  EXPECT_EQ(p.Chamadas, (std::vector<std::string>{"Cancela", "NFSe:1:000000123-000000123:1:L5"}));

  // Without the provider's query after cancelling only the cancellation runs.
  p.Chamadas.clear();
  p.ConfigGeral().ConsultaNFSe = false;
  c.CancelarNFSe(inf);
  EXPECT_EQ(p.Chamadas, std::vector<std::string>{"Cancela"});
}

TEST_F(Componente, CancelarNFSeFillsTheCallersMunicipalityCode) {
  c.Configuracoes().Geral().Provedor = proGoverna;
  Selecionar();
  // The municipality code is set without a catalogue selection here.
  TInfCancelamento inf;
  inf.NumeroNFSe = "10";
  inf.CodMunicipio = 0;
  c.CancelarNFSe(inf);
  // Checked on the caller's own record, which is passed by reference, and not on the request. A
  // code that is already set, such as 4321, goes through unchanged.
  EXPECT_EQ(inf.CodMunicipio, c.Configuracoes().Geral().CodigoMunicipio());
  inf.CodMunicipio = 4321;
  c.CancelarNFSe(inf);
  EXPECT_EQ(c.WebService().CancelaNFSe().InfCancelamento().CodMunicipio, 4321);
}

TEST_F(Componente, SubstituirNFSeChecksThroughTheLog) {
  TProvedorComponente& p = Selecionar();
  std::vector<std::string> log;
  // Tells the log handler what to answer. False lets a failed check raise its exception; true
  // marks it as handled.
  bool tratar = false;
  c.OnGerarLog = [&](const std::string& l, bool& t) {
    log.push_back(l);
    t = tratar;
  };
  // The checks run in the order number, cancellation code, list. Each of these attempts satisfies
  // the ones before it, so each reaches the next message.
  EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { c.SubstituirNFSe("", "", "1", "", "", ""); }),
            "ERRO: Numero da NFS-e não informada");
  EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { c.SubstituirNFSe("9", "", "", "", "", ""); }),
            "ERRO: Código de Cancelamento não informado");
  EXPECT_TRUE(p.Chamadas.empty());

  TInfCancelamento semLista;
  semLista.NumeroNFSe = "9";
  semLista.CodCancelamento = "1";
  EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { c.SubstituirNFSe(semLista); }),
            "ERRO: Nenhum RPS adicionado ao Lote");
  EXPECT_TRUE(p.Chamadas.empty());

  tratar = true;  // a handled report lets the operation go on
  // The refused attempts were logged as well, so the list is emptied to see only the next call.
  log.clear();
  c.SubstituirNFSe("", "S", "", "a\nb", "L", "CV", "77");
  // All three checks fail and are reported in turn. The log adds its own "ERRO: " to a message
  // that already begins with one, hence the doubled prefix.
  EXPECT_EQ(log, (std::vector<std::string>{"ERRO: ERRO: Numero da NFS-e não informada",
                                           "ERRO: ERRO: Código de Cancelamento não informado",
                                           "ERRO: ERRO: Nenhum RPS adicionado ao Lote"}));
  EXPECT_EQ(p.Chamadas, std::vector<std::string>{"Substitui"});
  // The request shows where the arguments went: series, reason, verification code and, last, the
  // number of the substitute. A lone "\n" in the reason also becomes ";".
  const TInfCancelamento& inf = c.WebService().SubstituiNFSe().InfCancelamento();
  EXPECT_EQ(inf.SerieNFSe, "S");
  EXPECT_EQ(inf.MotCancelamento, "a;b");
  EXPECT_EQ(inf.NumeroNFSeSubst, "77");
  EXPECT_EQ(inf.CodVerificacao, "CV");
}

TEST_F(Componente, EventAndDocumentQueriesFillTheirRequests) {
  Selecionar();
  // Sequence 0 becomes 1 when an event type is given, while 4 is kept. Without a type, as in the
  // "K2" query, it stays 0.
  c.ConsultarEvento("K1", teCancelamento, 0);
  EXPECT_EQ(c.WebService().ConsultarEvento().nSeqEvento, 1);
  c.ConsultarEvento("K1", teCancelamento, 4);
  EXPECT_EQ(c.WebService().ConsultarEvento().nSeqEvento, 4);
  c.ConsultarEvento("K2");
  EXPECT_EQ(c.WebService().ConsultarEvento().tpEvento, teNenhum);
  EXPECT_EQ(c.WebService().ConsultarEvento().nSeqEvento, 0);
  EXPECT_EQ(c.WebService().ConsultarEvento().ChaveNFSe, "K2");

  // The query by key and the one by number exclude each other: by key the number is set to -1, and
  // by number the key left from the previous call is emptied.
  c.ConsultarDFe("K3");
  EXPECT_EQ(c.WebService().ConsultarDFe().NSU, -1);
  EXPECT_EQ(c.WebService().ConsultarDFe().ChaveNFSe, "K3");
  c.ConsultarDFe(12);
  EXPECT_EQ(c.WebService().ConsultarDFe().NSU, 12);
  EXPECT_EQ(c.WebService().ConsultarDFe().ChaveNFSe, "");
}

TEST_F(Componente, QueriesByKindSetKindAndFields) {
  TProvedorComponente& p = Selecionar();
  // Clearing the response renews its request record: read it after each call.
  auto inf = [&]() -> const TInfConsultaNFSe& { return c.WebService().ConsultaNFSe().InfConsultaNFSe(); };

  // Dates are day numbers, as in the identifier test: with 45306 being 15/01/2024, 45000 is
  // 15/03/2023.
  c.ConsultarNFSePorPeriodo(45000, 45010, 2, "L3", tpCompetencia);
  EXPECT_EQ(inf().tpConsulta, tcPorPeriodo);
  EXPECT_EQ(inf().DataInicial, 45000);
  EXPECT_EQ(inf().DataFinal, 45010);
  EXPECT_EQ(inf().tpPeriodo, tpCompetencia);
  EXPECT_EQ(inf().NumeroLote, "L3");
  EXPECT_EQ(inf().tpRetorno, trXml);

  // Also proves that nothing is carried over from the period query, whose lot "L3" would otherwise
  // still be there.
  c.ConsultarNFSeServicoTomadoPorIntermediario("111", "222", 3);
  EXPECT_EQ(inf().tpConsulta, tcServicoTomado);
  EXPECT_EQ(inf().CNPJInter, "111");
  EXPECT_EQ(inf().IMInter, "222");
  EXPECT_EQ(inf().NumeroLote, "");  // the response was cleared

  // The generic form takes kind and return type from the caller's record, where the specific
  // methods set the kind themselves.
  TInfConsultaNFSe generico;
  generico.tpConsulta = tcPorCodigoVerificacao;
  generico.tpRetorno = trPDF;
  generico.CodVerificacao = "ABC";
  c.ConsultarNFSeGenerico(generico);
  EXPECT_EQ(inf().tpConsulta, tcPorCodigoVerificacao);
  EXPECT_EQ(inf().tpRetorno, trPDF);
  EXPECT_EQ(inf().CodVerificacao, "ABC");
  EXPECT_EQ(p.Chamadas.size(), 3u);
}

// ---- Identifiers, integrity, link

TEST_F(Componente, GetNumIDByProviderRule) {
  EXPECT_EQ(testsupport::MessageOf<EVexaNFSeException>([&] { c.GetNumID(nullptr); }),
            "Não foi informado o objeto TNFSe para gerar a chave!");
  TNFSe n;
  // While the invoice has no number of its own, the identifier is the RPS number followed by its
  // series. Once Numero is set, number and series of the invoice take over: "5R" turns into "12A".
  n.IdentificacaoRps.Numero = "5";
  n.IdentificacaoRps.Serie = "R";
  EXPECT_EQ(c.GetNumID(&n), "5R");
  n.Numero = "12";
  n.SeriePrestacao = "A";
  EXPECT_EQ(c.GetNumID(&n), "12A");

  n.infNFSe.ID = "NFS35503082123456780001990000001234";
  EXPECT_EQ(c.GetNumID(&n), "12A");  // only the national standard uses the national identifier
  // Written straight into the configuration, without building a provider, because GetNumID decides
  // by the configured value.
  c.Configuracoes().Geral().Provedor = proPadraoNacional;
  EXPECT_EQ(c.GetNumID(&n), "35503082123456780001990000001234");
  // After removing the "NFS" prefix nothing is left, so the rule falls back to number and series
  // instead of returning an empty identifier.
  n.infNFSe.ID = "NFS";
  EXPECT_EQ(c.GetNumID(&n), "12A");

  c.Configuracoes().Arquivos().NomeLongoNFSe = true;
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "12.345.678/0001-99";
  n.DataEmissao = 45306;  // 15/01/2024
  // Compared with the function that builds the long name, given the values as they must arrive:
  // the CNPJ without punctuation and the number as an integer.
  EXPECT_EQ(c.GetNumID(&n), GerarNomeNFSe(c.Configuracoes().WebServices().UFCodigo(), 45306, "12345678000199", 12, 56));
}

TEST_F(Componente, GerarIntegridadeDigestsThePrintableTextAndTheAccessKey) {
  c.Configuracoes().Geral().SetSSLCryptLib(cryOpenSSL);
  c.Configuracoes().Geral().Emitente().WSChaveAcesso = "chave";
  // Line breaks, blanks, the tab and the accented letters drop out before hashing, and the access
  // key is appended, leaving <a><b>xy</b></a>chave.
  const std::string h = c.GerarIntegridade("<a>\r\n  <b>x y</b>\tçã</a>");
  std::string esperado;
  // The reference value comes from the openssl command, which must be installed where the tests
  // run. printf '%s' adds no newline, which would change the digest.
  ASSERT_EQ(testsupport::RunCommand("printf '%s' '<a><b>xy</b></a>chave' | openssl dgst -sha512 -r", &esperado), 0);
  // With -r the digest comes first on the line. SHA-512 has 512 bits, at 4 bits per hexadecimal
  // digit 128 characters.
  EXPECT_EQ(h, esperado.substr(0, 128));
  EXPECT_EQ(h, c.GerarIntegridade("<a><b>xy</b></a>"));
  for (char ch : h) EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f')) << h;

  // Without the key, and with a text made only of characters that are removed, nothing is left to
  // hash, and that raises.
  c.Configuracoes().Geral().Emitente().WSChaveAcesso.clear();
  EXPECT_THROW(c.GerarIntegridade(" \r\n"), std::exception);
}

TEST_F(Componente, LinkNFSeUsesTheTemplateOfTheEnvironment) {
  TProvedorComponente& p = Selecionar();
  // The two templates differ in host and placeholders, so picking the wrong environment cannot
  // give the expected link. CNPJ and municipal registration are passed empty and come from the
  // issuer's configuration.
  p.ConfigWebServices().Producao().LinkURL = "https://pro/%NumeroNFSe%/%CodVerif%/%Cnpj%";
  p.ConfigWebServices().Homologacao().LinkURL = "https://hom/%NumeroNFSe%/%InscMunic%";
  c.Configuracoes().Geral().Emitente().CNPJ = "12345678000199";
  c.Configuracoes().Geral().Emitente().InscMun = "998";

  c.Configuracoes().WebServices().Ambiente = taProducao;
  EXPECT_EQ(c.LinkNFSe("15", "AB1", "", "", ""), "https://pro/15/AB1/12345678000199");
  c.Configuracoes().WebServices().Ambiente = taHomologacao;
  EXPECT_EQ(c.LinkNFSe("15", "AB1", "", "", ""), "https://hom/15/998");
}

TEST_F(Componente, LinkNFSeFillsEmptyArgumentsFromTheFirstInvoice) {
  TProvedorComponente& p = Selecionar();
  p.ConfigWebServices().Producao().LinkURL = "https://pro/%NumeroNFSe%/%CodVerif%";
  c.Configuracoes().WebServices().Ambiente = taProducao;
  // Two invoices are in the list, so the result shows that the first one is used and not the
  // latest.
  TNotaFiscal* n1 = c.NotasFiscais().New();
  n1->NFSe().Numero = "501";
  n1->NFSe().CodigoVerificacao = "CV1";
  c.NotasFiscais().New()->NFSe().Numero = "502";

  EXPECT_EQ(c.LinkNFSe("", "", "", "", ""), "https://pro/501/CV1");
  // Arguments that are given win over the invoice in the list.
  EXPECT_EQ(c.LinkNFSe("7", "X", "", "", ""), "https://pro/7/X");
}

// ---- DANFSe link and the printing of Emitir

// Records what it was asked to print and with which settings.
class TDANFSeTeste : public TVexaNFSeXDANFSeClass {
public:
  void ImprimirDANFSe(TNFSe* NFSe) override { Impressos.push_back(Descrever("tela", NFSe)); }
  // Reports a file path without writing a file; the recorded line is all that a test can check.
  void ImprimirDANFSePDF(TNFSe* NFSe) override {
    Impressos.push_back(Descrever("pdf", NFSe));
    ArquivoPDF = "/tmp/x.pdf";
  }
  void ImprimirDANFSePDF(TStream& AStream, TNFSe* NFSe) override {
    Impressos.push_back(Descrever("stream", NFSe));
    // Leaves a short mark in the stream, so a test can tell that this exact stream reached the
    // printout.
    AStream.WriteString("%PDF");
  }
  // Builds "form:number:provider:environment". A null invoice gives "*", which is how printing the
  // whole list shows up. Provedor and Producao are read at the time of the call, so the line
  // proves what had been set before printing.
  std::string Descrever(const std::string& Forma, const TNFSe* NFSe) const {
    return Forma + ":" + (NFSe ? NFSe->Numero : std::string("*")) + ":" + std::to_string(Provedor) + ":" +
           (Producao == snSim ? "pro" : "hom");
  }
  std::vector<std::string> Impressos;
};

TEST_F(Componente, DANFSeLinkIsKeptOnBothSides) {
  TDANFSeTeste d1, d2;
  c.SetDANFSE(&d1);
  EXPECT_EQ(c.DANFSE(), &d1);
  EXPECT_EQ(d1.VexaNFSe(), &c);

  d2.SetVexaNFSe(&c);  // the component moves to the other printout
  EXPECT_EQ(c.DANFSE(), &d2);
  EXPECT_EQ(d2.VexaNFSe(), &c);
  EXPECT_EQ(d1.VexaNFSe(), nullptr);

  // Removing the printout from the component's side must clear the back pointer too, or d2 would
  // go on pointing at a component that no longer knows it.
  c.SetDANFSE(nullptr);
  EXPECT_EQ(d2.VexaNFSe(), nullptr);

  TDANFSeTeste outro;
  // An object of another type is refused, and the link of d1 stays empty after the exception.
  EXPECT_EQ(testsupport::MessageOf<EVexaNFSeException>([&] { d1.SetVexaNFSe(&outro); }),
            "VexaDANFSeX.VexaNFSe deve ser do tipo TVexaNFSeX");
  EXPECT_EQ(d1.VexaNFSe(), nullptr);
}

TEST(DANFSeSettings, DefaultsAndThePdfFolderAndFileName) {
  TDANFSeTeste d;
  EXPECT_EQ(d.TipoDANFSE, tpPadrao);
  EXPECT_EQ(d.MargemInferior(), 8.0);
  EXPECT_EQ(d.MargemSuperior(), 8.0);
  EXPECT_EQ(d.MargemEsquerda(), 6.0);
  EXPECT_EQ(d.MargemDireita(), 5.1);
  EXPECT_EQ(d.PathPDF(), "");

  d.SetPathPDF("  /srv/pdf  ");  // a folder: trimmed, with the delimiter
  EXPECT_EQ(d.PathPDF(), "/srv/pdf/");
  EXPECT_EQ(d.NomeDocumento(), "");
  d.SetPathPDF("");  // an empty folder keeps the stored one
  EXPECT_EQ(d.PathPDF(), "/srv/pdf/");

  d.SetPathPDF("/srv/out/nota.pdf");  // a file: folder and name both set
  EXPECT_EQ(d.PathPDF(), "/srv/out/");
  EXPECT_EQ(d.NomeDocumento(), "nota.pdf");
  d.SetPathPDF("outra.PDF");  // a name without folder only sets the name
  EXPECT_EQ(d.PathPDF(), "/srv/out/");
  EXPECT_EQ(d.NomeDocumento(), "outra.PDF");

  d.SetNomeDocumento("terceira");  // no extension: ".pdf"
  EXPECT_EQ(d.NomeDocumento(), "terceira.pdf");
  // A blank name is ignored, just as an empty folder is, so the last valid name stays.
  d.SetNomeDocumento("   ");
  EXPECT_EQ(d.NomeDocumento(), "terceira.pdf");

  d.SetMargemDireita(5);
  // Zero is accepted as a margin of its own and is not taken as a request for the default 8.
  d.SetMargemInferior(0);
  EXPECT_EQ(d.MargemDireita(), 5.0);
  EXPECT_EQ(d.MargemInferior(), 0.0);
}

TEST_F(Componente, FreeingEitherSideClearsTheOtherLink) {
  TDANFSeTeste d;
  {
    TVexaNFSeX comp;
    d.SetVexaNFSe(&comp);
    EXPECT_EQ(comp.DANFSE(), &d);
  }
  // The component is destroyed while the printout lives on; a pointer left in place here would
  // refer to freed memory. The block after this one tests the opposite order.
  EXPECT_EQ(d.VexaNFSe(), nullptr);

  {
    TDANFSeTeste temporaria;
    c.SetDANFSE(&temporaria);
  }
  EXPECT_EQ(c.DANFSE(), nullptr);
}

TEST_F(Componente, EntryPrintingNeedsAPrintoutAndPassesTheSettings) {
  Selecionar();
  TNotaFiscal* n = c.NotasFiscais().New();
  n->NFSe().Numero = "33";
  EXPECT_EQ(testsupport::MessageOf<EVexaNFSeException>([&] { n->Imprimir(); }),
            "Componente DANFSE não associado.");

  TDANFSeTeste d;
  c.SetDANFSE(&d);
  // Printing copies provider and environment into the printout, so changing the environment
  // between two calls changes "hom" to "pro" in the recorded lines.
  c.Configuracoes().WebServices().Ambiente = taHomologacao;
  n->Imprimir();
  c.Configuracoes().WebServices().Ambiente = taProducao;
  n->ImprimirPDF();
  // Starts with old content to show that printing replaces it and does not append.
  TMemoryStream m("velho");
  d.Producao = snNao;  // the stream form leaves it as it is
  n->ImprimirPDF(m);
  const std::string prov = std::to_string(proGoverna);
  EXPECT_EQ(d.Impressos, (std::vector<std::string>{"tela:33:" + prov + ":hom", "pdf:33:" + prov + ":pro",
                                                   "stream:33:" + prov + ":hom"}));
  EXPECT_EQ(m.DataString(), "%PDF");
}

TEST_F(Componente, ListPrintingHandsTheWholeListToThePrintout) {
  Selecionar();
  c.NotasFiscais().New()->NFSe().Numero = "1";
  // The list refuses each of these calls before any printout is attached, with the same message as
  // a single invoice.
  for (const auto& op : std::vector<std::function<void()>>{
           [&] { c.NotasFiscais().VerificarDANFSE(); }, [&] { c.NotasFiscais().Imprimir(); },
           [&] { c.NotasFiscais().ImprimirPDF(); }})
    EXPECT_EQ(testsupport::MessageOf<EVexaNFSeException>(op), "Componente DANFSE não associado.");

  TDANFSeTeste d;
  c.SetDANFSE(&d);
  c.NotasFiscais().VerificarDANFSE();
  c.NotasFiscais().Imprimir();
  c.NotasFiscais().ImprimirPDF();
  TMemoryStream m;
  c.NotasFiscais().ImprimirPDF(m);
  // Four calls but three entries: VerificarDANFSE only checks that a printout is attached and
  // prints nothing.
  ASSERT_EQ(d.Impressos.size(), 3u);
  EXPECT_EQ(d.Impressos[0].substr(0, 7), "tela:*:");
  EXPECT_EQ(d.Impressos[1].substr(0, 6), "pdf:*:");
  EXPECT_EQ(d.Impressos[2].substr(0, 9), "stream:*:");
  EXPECT_EQ(m.DataString(), "%PDF");
}

TEST_F(Componente, EmitirPrintsTheConfirmedInvoicesWhenAsked) {
  TProvedorComponente& p = Selecionar();
  TDANFSeTeste d;
  c.SetDANFSE(&d);
  const char* numeros[] = {"1", "2", "3"};
  for (const char* num : numeros) {
    TNotaFiscal* n = c.NotasFiscais().New();
    n->NFSe().Numero = num;
    // Invoice "2" is left unconfirmed, so it is the one that must be missing from the printed
    // ones.
    n->Confirmada = std::string(num) != "2";
  }

  Estados.clear();
  // The synchronous mode avoids the follow-up queries. Even without printing, the status passes
  // through stNFSeImprimir and returns to idle.
  c.Emitir("L1", meLoteSincrono, false);
  EXPECT_TRUE(d.Impressos.empty());
  EXPECT_EQ(Estados, (std::vector<TStatusVexaNFSe>{stNFSeImprimir, stNFSeIdle}));

  c.Emitir("L1", meLoteSincrono, true);
  // Confirmed invoices are printed one at a time, in list order, each with its own number instead
  // of the "*" of the whole list.
  ASSERT_EQ(d.Impressos.size(), 2u);
  EXPECT_EQ(d.Impressos[0].substr(0, 7), "tela:1:");
  EXPECT_EQ(d.Impressos[1].substr(0, 7), "tela:3:");

  // An error in the send stops before the printing.
  d.Impressos.clear();
  Estados.clear();
  p.ErroEmite = true;
  c.Emitir("L1", meLoteSincrono, true);
  EXPECT_TRUE(d.Impressos.empty());
  EXPECT_TRUE(Estados.empty());
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
