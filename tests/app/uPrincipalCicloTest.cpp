// The send and status cycle and the answer analysis over a scripted component: the
// component's operations are replaced by answers the tests write into its responses
// and invoice list; the database is a real SQLite file with the management tables.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BaseGestaoTeste.hpp"
#include "QuorvaneSql.hpp"
#include "TestCerts.hpp"
#include "TestRestServer.hpp"
#include "TestSupport.hpp"
#include "VexaDatabase.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "uNotaServico.hpp"
#include "uPrincipal.hpp"

using namespace vexa::platform;
using quorvane::TfrmPrincipal;
using testsupport::TBaseGestao;

namespace {

constexpr double kAgora = 45723.5;  // 07/03/2025 12:00
constexpr int kIbge = 5103403;

struct TFixedClock : IVexaClock {
  double agora = kAgora;  // moved on by a test whose waits take time
  double Now() override { return agora; }
};
struct TRecordingSleeper : IVexaSleeper {
  std::vector<int64_t> waits;
  std::function<void(int64_t)> aoEsperar;  // looks at the state while the cycle waits
  void Sleep(int64_t ms) override {
    waits.push_back(ms);
    if (aoEsperar) aoEsperar(ms);
  }
};

// The main window with the component's operations scripted.
class TJanelaRoteiro : public TfrmPrincipal {
public:
  using TfrmPrincipal::TfrmPrincipal;
  std::vector<std::string> chamadas;
  std::function<void()> aoEmitir, aoConsultarLote, aoConsultarRps;
  // Runs when the send's request is about to go out, before the send mark.
  std::function<void()> antesDaMarca;
  // The send's request goes out (the transport's notice comes first); false: the send
  // fails before anything leaves (certificate, schema, TLS).
  bool transmitir = true;

  // As the configuration does, the provider of the name's municipality is selected (the
  // demo catalogue's family and version): the query by RPS writes the RPS type as that
  // provider's writers do. It signs nothing and presents no certificate here (the sends
  // are scripted), and the queries offered stay the ones the test chose.
  void ConfigurarComponenteVexa() override {
    chamadas.push_back("configurar");
    static const std::map<std::string, std::pair<vexa::TnfseProvedor, vexa::TVersaoNFSe>> kProvedores = {
        {"BETHA", {vexa::proBetha, vexa::ve202}},     {"ISSDSF", {vexa::proISSDSF, vexa::ve100}},
        {"COPLAN", {vexa::proCoplan, vexa::ve201}},   {"IPM", {vexa::proIPM, vexa::ve100}},
        {"ISS.NET", {vexa::proISSNet, vexa::ve100}},  {"AssessorPublico", {vexa::proAssessorPublico, vexa::ve100}},
        {"WEBISS", {vexa::proWebISS, vexa::ve100}},   {"FIORILLI", {vexa::proFiorilli, vexa::ve200}},
        {"AGILI", {vexa::proAgili, vexa::ve100}},     {"PUBLICA", {vexa::proPublica, vexa::ve100}},
        {"RLZ", {vexa::proRLZ, vexa::ve203}},         {"ISSRio", {vexa::proISSRio, vexa::ve100}},
        {"SAATRI", {vexa::proSaatri, vexa::ve203}}};
    const auto it = kProvedores.find(vTipoNFSE);
    if (it == kProvedores.end()) return;
    auto& servicos = VexaNFSeX1->Configuracoes().Geral().ServicosDisponibilizados();
    const auto oferecidos = servicos;
    VexaNFSeX1->SetProvedor(it->second.first, it->second.second);
    servicos = oferecidos;
    if (!VexaNFSeX1->Provider()) throw std::runtime_error("no provider for " + vTipoNFSE);
    VexaNFSeX1->Provider()->ConfigAssinar() = {};
    VexaNFSeX1->Provider()->ConfigGeral().UseCertificateHTTP = false;
  }

protected:
  void EmitirNotas(const std::string& lote, vexa::TmodoEnvio modo) override {
    chamadas.push_back("emitir " + lote + " " + vexa::ModoEnvioToStr(modo));
    VexaNFSeX1->WebService().Emite().Clear();
    if (transmitir && VexaNFSeX1->OnAntesDeEnviar()) {
      if (antesDaMarca) antesDaMarca();
      try {
        VexaNFSeX1->OnAntesDeEnviar()();
      } catch (const std::exception& e) {
        // As the component does with whatever its transport raises.
        auto& erro = VexaNFSeX1->WebService().Emite().Erros().New();
        erro.Codigo = "X999";
        erro.Descricao = std::string("Erro de Conexão: ") + e.what();
        return;
      }
    }
    if (aoEmitir) aoEmitir();
  }
  void ConsultarLoteRps(const std::string& protocolo, const std::string& lote) override {
    chamadas.push_back("lote " + protocolo + " " + lote);
    VexaNFSeX1->WebService().ConsultaLoteRps().Clear();
    if (aoConsultarLote) aoConsultarLote();
  }
  void ConsultarNFSePorRps(const std::string& rps, const std::string& serie, const std::string& tipo,
                           const std::string& codigo) override {
    chamadas.push_back("rps " + rps + " " + serie + " " + tipo + " " + codigo);
    // As the component does: the response carries the RPS the query asked for.
    auto& r = VexaNFSeX1->WebService().ConsultaNFSeporRps();
    r.Clear();
    r.NumeroRps = rps;
    r.SerieRps = serie;
    r.TipoRps = tipo;
    if (aoConsultarRps) aoConsultarRps();
  }
};

struct TCenario {
  testsupport::TempDir dir;
  TBaseGestao base{dir / "velmor.db"};
  std::ostringstream out, err;
  TFixedClock clock;
  TRecordingSleeper sleeper;
  TConsoleWindow janela{out, err, sleeper};
  TJanelaRoteiro frm{janela, clock, sleeper, dir.str()};

  explicit TCenario(const std::string& provedor, int profissional = 0) {
    std::filesystem::create_directories(dir / "LogNotaFiscalEletronica");
    base.Filial(1, kIbge, 2, "", "", "");
    base.Nota(1, 10);
    Preparar(frm, provedor, profissional);
  }

  // A run of note 10 of branch 1 over this scenario's database and program folder.
  void Preparar(TJanelaRoteiro& AFrm, const std::string& provedor, int profissional) {
    AFrm.DataBase = OpenSQLiteDatabase(base.Arquivo().string());
    AFrm.FormCreate({"1", "10", std::to_string(profissional)});
    AFrm.vTipoNFSE = provedor;
    AFrm.vMunicipioIBGE = kIbge;
    AFrm.vRazaoSocial = "Salão Exemplo Ltda";
    AFrm.vRegime = "1";
    AFrm.vAmbienteNFSE = 2;  // the branch's, as the start-up takes it
    AFrm.vSALAO_PARCEIRO_NAO_DEDUZIR = "N";
    AFrm.vVALIDAR_CPF_COMANDA_NFSE = "S";
    // The queries the selected provider offers.
    auto& servicos = AFrm.VexaNFSeX1->Configuracoes().Geral().ServicosDisponibilizados();
    servicos.ConsultarRps = servicos.ConsultarLote = true;
  }

  vexa::TNFSeEmiteResponse& Emite() { return frm.VexaNFSeX1->WebService().Emite(); }

  // A certificate for the component (the own path of ISSRio and SAATRI names it before
  // it sends).
  void ComCertificado() {
    auto& geral = frm.VexaNFSeX1->Configuracoes().Geral();
    geral.SetSSLLib(vexa::libWinCrypt);
    geral.SetSSLCryptLib(vexa::cryWinCrypt);
    const auto cert = testsupport::MakeTestCert(dir.path(), "a1", {});
    frm.VexaNFSeX1->Configuracoes().Certificados().SetArquivoPFX(cert.PfxFile.string());
    frm.VexaNFSeX1->Configuracoes().Certificados().SetSenha("1234");
  }
  vexa::TNotaFiscal& Primeira() { return *frm.VexaNFSeX1->NotasFiscais().Items(0); }

  // The answer of an issued invoice in the first entry of the list.
  void Emitida(const std::string& numero, const std::string& codigo, const std::string& xmlRps = "<Rps>x</Rps>") {
    auto& lista = frm.VexaNFSeX1->NotasFiscais();
    if (lista.Count() == 0) lista.New();
    vexa::TNotaFiscal& n = Primeira();
    n.NFSe().Numero = numero;
    n.NFSe().CodigoVerificacao = codigo;
    n.NFSe().DataEmissao = 45720;  // 04/03/2025
    n.XmlRps = xmlRps;
    n.NomeArq = "/nfse/" + numero + "-nfse.xml";
  }

  // A send, when one is made, is accepted and its invoice issued.
  void EnvioEmitido() {
    frm.aoEmitir = [this] {
      Emite().Sucesso = true;
      Emite().Protocolo = "P-2";
      Emitida("2025000556", "C556");
    };
  }

  // The query by RPS finds the issued invoice.
  void ConsultaPorRpsAcha(const std::string& numero, const std::string& codigo) {
    frm.aoConsultarRps = [this, numero, codigo] {
      auto& q = frm.VexaNFSeX1->WebService().ConsultaNFSeporRps();
      q.Sucesso = true;
      q.NumeroNota = numero;
      Emitida(numero, codigo);
    };
  }

  // Another run records NFS-e 777 on the note (while this run's send is out): the
  // database as it leaves it.
  std::string OutraExecucaoRegistra() {
    base.Db().Execute(
        "UPDATE NOTA_SERVICO SET SITUACAO_NFSE = 4, NumeroNFSe = 777, Assinatura = 'P-OUTRA', "
        "CodigoVerificacao = 'C777'");
    return base.Estado();
  }

  // The note left marked as sent, its answer lost, as a run of the program leaves it: the
  // mark (status 2, lot 10; AMais: more columns of the note set with it) and the record of
  // the send to the municipality's own service (the RPS as its builder sends it).
  void Marcar(const std::string& AMais = "") {
    auto& db = base.Db();
    db.Execute("UPDATE NOTA_SERVICO SET SITUACAO_NFSE = 2, NUMERO_LOTE = 10" + AMais);
    const auto n = base.Linha(
        "SELECT NumeroRPS, SerieRPS, CnpjTomador, ValorServicos FROM NOTA_SERVICO WHERE COD_NOTA_SERVICO = 10");
    const vexa::TIdentificacaoRps rps =
        quorvane::IdentificacaoRpsDoEnvio(frm.vTipoNFSE, std::stoll(n.at("NumeroRPS")), n.at("SerieRPS"), 10);
    db.Execute(quorvane::ComandoSqlEnvio(quorvane::TComandoEnvio::CriarTabela, db.Dialect()), {});
    db.Execute(quorvane::ComandoSqlEnvio(quorvane::TComandoEnvio::Gravar, db.Dialect()),
               {TVexaDbValue::Integer(1), TVexaDbValue::Integer(10), TVexaDbValue::Integer(0),
                TVexaDbValue::Text("municipal"), TVexaDbValue::Text(frm.vTipoNFSE), TVexaDbValue::Text(rps.Numero),
                TVexaDbValue::Text(rps.Serie), TVexaDbValue::Text("10"), TVexaDbValue::Null(),
                TVexaDbValue::Text("07/03/2025 11:00:00 -04:00"), TVexaDbValue::Text(vexa::OnlyNumber(n.at("CnpjTomador"))),
                TVexaDbValue::Text(vexa::FloatToString(std::stod(n.at("ValorServicos")), '.', "0.00")), TVexaDbValue::Null(), TVexaDbValue::Null()});
  }

  void Rodar() { frm.pEnviaNotaPrefeitura(1, 10, frm.vCodProfissional); }
  std::string Log() const { return janela.LogText(); }
  std::map<std::string, std::string> NotaDb(int nota = 10) {
    return base.Linha(
        "SELECT Assinatura, SITUACAO_NFSE, NumeroNFSe, CodigoVerificacao, NOME_ARQUIVO, XML, XML_RETORNO "
        "FROM NOTA_SERVICO WHERE COD_NOTA_SERVICO = ?",
        {TVexaDbValue::Integer(nota)});
  }
  bool LogGravado() { return std::filesystem::exists(dir / "LogNotaFiscalEletronica/LogNotaServico.log"); }
  // The database with the send mark taken off the note: a run that ends without the
  // answer written back leaves the mark (SITUACAO_NFSE 2 with the lot number, no
  // protocol) and nothing else.
  std::string EstadoSemMarcaDeEnvio(int nota = 10) {
    auto n = NotaDb(nota);
    EXPECT_EQ(n["SITUACAO_NFSE"], "2");
    EXPECT_EQ(n["Assinatura"], "<NULL>");
    base.Db().Execute("UPDATE NOTA_SERVICO SET SITUACAO_NFSE = NULL, NUMERO_LOTE = NULL WHERE COD_NOTA_SERVICO = ?",
                      {TVexaDbValue::Integer(nota)});
    return base.Estado();
  }
};

}  // namespace

TEST(Ciclo, ReplaceIgnoresTheLetterCaseAndNeverRescans) {
  using quorvane::fReplace;
  EXPECT_EQ(fReplace("a<BR>b<br>c<Br>", "<br>", "\\n", false), "a\\nb\\nc\\n");
  EXPECT_EQ(fReplace("a<BR>b<br>", "<br>", "\\n", true), "a<BR>b\\n");
  EXPECT_EQ(fReplace("aaa", "a", "aa", false), "aaaaaa");
  EXPECT_EQ(fReplace("abc", "", "x", false), "abc");
  EXPECT_EQ(fReplace("x<b<br><BR", "<br>", "|", false), "x<b|<BR");  // a partial match at the end is kept
  EXPECT_EQ(fReplace("ABab", "b", "-", false), "A-a-");
  EXPECT_EQ(fReplace("<b", "<br>", "x", false), "<b");
}

TEST(Ciclo, CoplanIssuedOnSendIsRecordedInOneGoAndEndsTheRun) {
  TCenario c("COPLAN");
  // COPLAN's builder leaves the closed order at 0: the row of order 0 is replaced.
  c.base.Db().Execute("INSERT INTO COMANDA_RPS VALUES (1, 10, 0, 'antigo', '<velho/>')");
  c.frm.aoEmitir = [&] {
    c.Emite().Sucesso = true;
    c.Emite().Protocolo = "PROT-1";
    c.Emitida("2025000123", "ABC-123", "<Rps>linha 1<BR>linha 2<br></Rps>");
  };
  c.Rodar();

  // Lot number of COPLAN is the note's code; synchronous lot; pauses 3000 + 3000.
  EXPECT_EQ(c.frm.chamadas, (std::vector<std::string>{"configurar", "emitir 10 " + vexa::ModoEnvioToStr(vexa::meLoteSincrono)}));
  EXPECT_EQ(c.sleeper.waits, (std::vector<int64_t>{3000, 3000}));
  EXPECT_TRUE(c.janela.Terminated());
  EXPECT_TRUE(c.frm.ExecucaoComSucesso);

  auto n = c.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4");
  EXPECT_EQ(n["NumeroNFSe"], "2025000123");
  EXPECT_EQ(n["CodigoVerificacao"], "ABC-123");
  EXPECT_EQ(n["Assinatura"], "PROT-1");
  EXPECT_EQ(n["NOME_ARQUIVO"], "/nfse/2025000123-nfse.xml");
  // No NFS-e XML in the list: XML takes the RPS with the markers replaced; XML_RETORNO
  // the RPS unchanged.
  EXPECT_EQ(n["XML"], "<Rps>linha 1\\nlinha 2\\n</Rps>");
  EXPECT_EQ(n["XML_RETORNO"], "<Rps>linha 1<BR>linha 2<br></Rps>");
  auto rps = c.base.Linha("SELECT * FROM COMANDA_RPS");
  EXPECT_EQ(c.base.Contar("SELECT COUNT(*) FROM COMANDA_RPS"), 1);
  EXPECT_EQ(rps["PROTOCOLO"], "PROT-1");
  EXPECT_EQ(rps["COD_COMANDA_FECH"], "0");
  EXPECT_EQ(rps["XML_RPS"], "<Rps>linha 1\\nlinha 2\\n</Rps>");

  const std::string log = c.Log();
  EXPECT_NE(log.find("Nota Fiscal gerada com sucesso\n \nProtocolo/Lote..: PROT-1\nNFS-e Número....: 2025000123\n"
                     "Cod. Verificação: ABC-123\nData de Emissão.: 04/03/2025\n "),
            std::string::npos)
      << log;
  ASSERT_TRUE(c.LogGravado());
  // The run's entry: its header line, then the log.
  const std::string arquivo = testsupport::ReadFile(c.dir / "LogNotaFiscalEletronica/LogNotaServico.log");
  EXPECT_EQ(arquivo.substr(0, arquivo.find('\n')).rfind("=== ", 0), 0u) << arquivo;
  EXPECT_NE(arquivo.substr(0, arquivo.find('\n')).find("| nota 10 |"), std::string::npos) << arquivo;
  EXPECT_EQ(arquivo.substr(arquivo.find('\n') + 1), log + "\n");
}

// The entry's header is dated when the run started: before the times of its lines, however
// long the follow-up of the lot took.
TEST(Ciclo, LogHeaderIsDatedWhenTheRunStarted) {
  TCenario c("ISS.NET");
  c.sleeper.aoEsperar = [&](int64_t ms) { c.clock.agora += static_cast<double>(ms) / 86400000.0; };
  c.frm.aoEmitir = [&] {
    c.Emite().Sucesso = true;
    c.Emite().Protocolo = "PROT-7";
  };
  const std::string inicio = vexa::FormatDateTimeBr(c.frm.Agora(), "dd/mm/yyyy hh:nn:ss");
  c.frm.pEnviaNotaPrefeitura(1, 10, 0);
  ASSERT_FALSE(c.sleeper.waits.empty());
  ASSERT_TRUE(c.LogGravado());
  const std::string arquivo = testsupport::ReadFile(c.dir / "LogNotaFiscalEletronica/LogNotaServico.log");
  EXPECT_EQ(arquivo.rfind("=== " + inicio + " UTC" + c.frm.Fuso() + " | filial 1 | nota 10 |", 0), 0u) << arquivo;
  // The clock moved during the waits: the last line is later than the header.
  EXPECT_NE(vexa::FormatDateTimeBr(c.frm.Agora(), "dd/mm/yyyy hh:nn:ss"), inicio);
}

TEST(Ciclo, AcceptedWithoutNfseStoresTheProtocolAndTheRerunQueriesInsteadOfSending) {
  TCenario c("COPLAN");
  c.frm.aoEmitir = [&] {
    c.Emite().Sucesso = true;
    c.Emite().Protocolo = "PROT-9";
    c.Primeira().XmlRps = "<Rps>primeiro</Rps>";
  };
  c.Rodar();
  auto n = c.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "2");
  EXPECT_EQ(n["Assinatura"], "PROT-9");
  EXPECT_EQ(n["XML_RETORNO"], "<Rps>primeiro</Rps>");
  EXPECT_FALSE(c.janela.Terminated());
  EXPECT_FALSE(c.frm.ExecucaoComSucesso);
  // The note waits for the municipality, and the banner says so; the run has its log entry.
  EXPECT_EQ(c.janela.Banner(), quorvane::kBannerAguardando);
  EXPECT_TRUE(c.LogGravado());
  // The pause after the send comes after the outcome and nothing follows it: no line
  // announces a wait there.
  EXPECT_EQ(c.sleeper.waits, (std::vector<int64_t>{3000}));
  EXPECT_EQ(c.Log().find("Aguardando a prefeitura processar"), std::string::npos) << c.Log();
  const std::string espera = " - A NFS-e do lote 10 ainda não foi confirmada pela prefeitura: a nota continua "
                             "aguardando; execute o envio de novo mais tarde.";
  EXPECT_EQ(c.Log().size() - c.Log().rfind(espera), espera.size()) << "the last line says what became of the note\n"
                                                                   << c.Log();

  // The first answer document stays when the protocol is stored again.
  c.frm.VexaNFSeX1->NotasFiscais().Items(0)->XmlRps = "<Rps>segundo</Rps>";
  c.frm.atualizarStatusVerificarSituacao("PROT-9");
  EXPECT_EQ(c.NotaDb()["XML_RETORNO"], "<Rps>primeiro</Rps>");

  // The next run: the note is queried by RPS with its protocol, nothing is sent.
  TCenario& r = c;
  r.frm.chamadas.clear();
  r.sleeper.waits.clear();
  r.frm.VexaNFSeX1->NotasFiscais().Clear();
  r.Emite().Clear();
  r.ConsultaPorRpsAcha("77", "COD77");
  r.Rodar();
  EXPECT_EQ(r.frm.chamadas, (std::vector<std::string>{"configurar", "rps 110 A1 1 PROT-9"}));
  EXPECT_EQ(r.sleeper.waits, (std::vector<int64_t>{4000}));
  EXPECT_EQ(r.janela.Banner(), quorvane::kBannerEmitida);
  EXPECT_NE(r.Log().find(" - Consultando o RPS 110 na prefeitura (tentativa 1 de 1)…"), std::string::npos) << r.Log();
  n = r.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4");
  EXPECT_EQ(n["NumeroNFSe"], "77");
  // The query by RPS answers no protocol: the note keeps the one of its send, in the note
  // and in the closed order's row.
  EXPECT_EQ(n["Assinatura"], "PROT-9");
  EXPECT_EQ(c.base.Linha("SELECT PROTOCOLO FROM COMANDA_RPS")["PROTOCOLO"], "PROT-9");
  EXPECT_TRUE(r.frm.ExecucaoComSucesso);
  EXPECT_TRUE(r.LogGravado());
}

TEST(Ciclo, ProtocolFallsBackToTheLotNumberOrCoplanVerificationCode) {
  struct {
    const char* provedor;
    const char* codigo;
    const char* esperado;
  } casos[] = {{"RLZ", "ABC", "77"}, {"COPLAN", "ABC", "ABC"}, {"COPLAN", "", "77"}};
  for (const auto& caso : casos) {
    TCenario c(caso.provedor);
    c.frm.aoEmitir = [&] {
      c.Emite().Sucesso = true;
      c.Emite().NumeroLote = "77";
      c.Emite().CodigoVerificacao = caso.codigo;
    };
    c.Rodar();
    EXPECT_EQ(c.frm.vProtocolo, caso.esperado) << caso.provedor << " " << caso.codigo;
    EXPECT_EQ(c.NotaDb()["Assinatura"], caso.esperado) << caso.provedor;
    EXPECT_EQ(c.NotaDb()["SITUACAO_NFSE"], "2");
  }
}

TEST(Ciclo, RejectedSendListsErrorsAndAlertsAndLeavesTheNoteAlone) {
  TCenario c("IPM");
  const std::string antes = c.base.Estado();
  c.frm.aoEmitir = [&] {
    auto& e = c.Emite().Erros().New();
    e.Codigo = "E10";
    e.Descricao = "RPS já informado";
    e.Correcao = "Use outro número";
    c.Emite().Alertas().New().Descricao = "sucesso";
    auto& a = c.Emite().Alertas().New();
    a.Codigo = "A1";
    a.Descricao = "Outro aviso";
  };
  c.Rodar();
  EXPECT_EQ(c.frm.chamadas, (std::vector<std::string>{"configurar", "emitir 110 " + vexa::ModoEnvioToStr(vexa::meAutomatico)}));
  EXPECT_EQ(c.sleeper.waits, (std::vector<int64_t>{2000}));
  EXPECT_EQ(c.base.Estado(), antes);
  EXPECT_NE(c.Log().find(" \nErro(s):\nCódigo  : E10\nMensagem: RPS já informado\nCorreção: Use outro número\n"
                         "---------\n \nAlerta(s):\nMensagem: Favor verificar situação do RPS\n---------\n"
                         "Código  : A1\nMensagem: Outro aviso\nCorreção: \n---------"),
            std::string::npos)
      << c.Log();
  EXPECT_FALSE(c.janela.Terminated());
  // Refused: the banner sends the user to the errors; the run has its log entry.
  EXPECT_EQ(c.janela.Banner(), quorvane::kBannerErro);
  EXPECT_TRUE(c.LogGravado());
}

// The same NFS-e number and protocol on another note are no proof that it holds this
// NFS-e: the document another note holds (its code; without one, its RPS) is never
// recorded on a second note, another document with that number is, and no message asks
// for a new number while this sale's NFS-e exists.
TEST(Ciclo, NfseNumberAndProtocolOnAnotherNoteAreJudgedByTheDocument) {
  const struct {
    const char* caso;
    const char* codigo;  // of the other note (nullptr: none)
    bool gravada;
  } casos[] = {
      {"another document: another code", "Y", true},
      {"another document: no code, another RPS", nullptr, true},
      {"this very document: its code", "X", false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    TCenario c("COPLAN");
    std::map<std::string, TVexaDbValue> outra{{"NumeroNFSe", TVexaDbValue::Integer(555)},
                                              {"Assinatura", TVexaDbValue::Text("P5")}};
    if (caso.codigo) outra["CodigoVerificacao"] = TVexaDbValue::Text(caso.codigo);
    c.base.Nota(1, 11, outra);
    c.frm.aoEmitir = [&] {
      c.Emite().Sucesso = false;  // nothing stored before the recording either
      c.Emite().Protocolo = "P5";
      c.Emitida("555", "X");
    };
    const std::string antes = c.base.Estado();
    c.Rodar();
    EXPECT_EQ(c.Log().find(quorvane::kMsgNotaJaGravada), std::string::npos) << c.Log();
    if (caso.gravada) {
      const auto n = c.NotaDb();
      EXPECT_EQ(n.at("SITUACAO_NFSE"), "4") << c.Log();
      EXPECT_EQ(n.at("NumeroNFSe"), "555");
      EXPECT_EQ(n.at("CodigoVerificacao"), "X");
      EXPECT_EQ(c.janela.Banner(), quorvane::kBannerEmitida) << c.Log();
    } else {
      EXPECT_EQ(c.EstadoSemMarcaDeEnvio(), antes);
      EXPECT_NE(c.Log().find("Uma NFS-e é de uma nota só: a NFS-e 555 (código de verificação X), que a prefeitura "
                             "informou para a nota 10, já está registrada na nota 11"),
                std::string::npos)
          << c.Log();
      EXPECT_EQ(c.janela.Banner(), quorvane::kBannerErro) << c.Log();
    }
  }
}

TEST(Ciclo, InterruptedWriteBackLeavesOnlyTheSendMark) {
  TCenario c("COPLAN");
  c.base.Db().Execute("INSERT INTO COMANDA_RPS VALUES (1, 10, 0, 'antigo', '<velho/>')");
  // The note's update fails after COMANDA_RPS was replaced and the protocol stored.
  c.base.Db().Execute(
      "CREATE TRIGGER falha BEFORE UPDATE OF NumeroNFSe ON NOTA_SERVICO BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
  const std::string antes = c.base.Estado();
  c.frm.aoEmitir = [&] {
    c.Emite().Sucesso = true;
    c.Emite().Protocolo = "PROT-1";
    c.Emitida("123", "ABC");
  };
  c.Rodar();
  EXPECT_EQ(c.EstadoSemMarcaDeEnvio(), antes);
  EXPECT_NE(c.Log().find("ERRO\n"), std::string::npos) << c.Log();
  EXPECT_NE(c.Log().find("disco cheio"), std::string::npos);
  EXPECT_FALSE(c.frm.ExecucaoComSucesso);
  EXPECT_FALSE(c.janela.Terminated());
  EXPECT_TRUE(c.LogGravado());  // by the failure handler
}

TEST(Ciclo, NfseNumberThatIsNotDigitsIsAnAnswerError) {
  for (const char* numero : {"12A", "1; DROP TABLE NOTA_SERVICO", "1234567890123456789"}) {
    TCenario c("COPLAN");
    const std::string antes = c.base.Estado();
    c.frm.aoEmitir = [&] {
      c.Emite().Sucesso = true;
      c.Emite().Protocolo = "P";
      c.Emitida(numero, "X");
    };
    c.Rodar();
    EXPECT_EQ(c.EstadoSemMarcaDeEnvio(), antes) << numero;
    EXPECT_NE(c.Log().find("Número da NFS-e inválido"), std::string::npos) << c.Log();
  }
}

TEST(Ciclo, XmlColumnFailureIsLoggedAndTheInvoiceStaysRecorded) {
  TCenario c("COPLAN");
  c.base.Db().Execute(
      "CREATE TRIGGER xml BEFORE UPDATE OF XML ON NOTA_SERVICO BEGIN SELECT RAISE(ABORT, 'coluna XML recusada'); END");
  c.frm.aoEmitir = [&] {
    c.Emite().Sucesso = true;
    c.Emite().Protocolo = "P1";
    c.Emitida("900", "V");
  };
  c.Rodar();
  auto n = c.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4");
  EXPECT_EQ(n["NumeroNFSe"], "900");
  EXPECT_EQ(n["XML"], "<NULL>");
  EXPECT_NE(c.Log().find("Não foi possível gravar os XML da nota: SQLite: erro ao executar o comando: coluna XML recusada"), std::string::npos)
      << c.Log();
  EXPECT_TRUE(c.frm.ExecucaoComSucesso);
}

TEST(Ciclo, FiorilliFollowUpQueriesTheLotAndRecordsWithBranchInTheKey) {
  TCenario c("FIORILLI");
  c.base.Filial(2, kIbge, 2, "", "", "");
  c.base.Nota(2, 10);  // the same note code in another branch stays untouched
  c.frm.aoEmitir = [&] {
    c.Emite().Sucesso = true;
    c.Emite().Protocolo = "LOTE-5";
  };
  c.frm.aoConsultarLote = [&] {
    auto& q = c.frm.VexaNFSeX1->WebService().ConsultaLoteRps();
    q.Sucesso = true;
    q.Protocolo = "LOTE-5";
    q.Situacao = "4";
    c.Emitida("31", "F31");
  };
  c.Rodar();
  EXPECT_EQ(c.frm.chamadas,
            (std::vector<std::string>{"configurar", "emitir 110 " + vexa::ModoEnvioToStr(vexa::meLoteSincrono), "lote LOTE-5 LOTE-5"}));
  EXPECT_EQ(c.sleeper.waits, (std::vector<int64_t>{3000, 3000}));
  auto n = c.base.Linha("SELECT SITUACAO_NFSE, NumeroNFSe FROM NOTA_SERVICO WHERE COD_FILIAL = 1");
  EXPECT_EQ(n["SITUACAO_NFSE"], "4");
  EXPECT_EQ(n["NumeroNFSe"], "31");
  EXPECT_TRUE(c.frm.ExecucaoComSucesso);
}

TEST(Ciclo, FiorilliIssuedOnSendRecordsWithoutQuery) {
  TCenario c("FIORILLI");
  c.base.Filial(2, kIbge, 2, "", "", "");
  c.base.Nota(2, 10);
  c.frm.aoEmitir = [&] {
    c.Emite().Sucesso = true;
    c.Emite().Protocolo = "L9";
    c.Emitida("41", "F41", "<Rps>a<br>b</Rps>");
  };
  c.Rodar();
  EXPECT_EQ(c.frm.chamadas, (std::vector<std::string>{"configurar", "emitir 110 " + vexa::ModoEnvioToStr(vexa::meLoteSincrono)}));
  auto n = c.base.Linha("SELECT SITUACAO_NFSE, NumeroNFSe, XML FROM NOTA_SERVICO WHERE COD_FILIAL = 1");
  EXPECT_EQ(n["SITUACAO_NFSE"], "4");
  EXPECT_EQ(n["XML"], "<Rps>a\\nb</Rps>");
  auto outra = c.base.Linha("SELECT SITUACAO_NFSE, XML FROM NOTA_SERVICO WHERE COD_FILIAL = 2");
  EXPECT_EQ(outra["SITUACAO_NFSE"], "<NULL>");
  EXPECT_EQ(outra["XML"], "<NULL>");
  EXPECT_EQ(c.base.Linha("SELECT XML_RPS FROM COMANDA_RPS")["XML_RPS"], "<Rps>a\\nb</Rps>");
  EXPECT_EQ(c.sleeper.waits, (std::vector<int64_t>{3000}));
}

// A note that cannot be built is named in the message and nothing is sent.
TEST(Ciclo, NoteThatCannotBeSentSaysWhyAndSendsNothing) {
  struct {
    const char* provedor;
    const char* preparo;
    const char* mensagem;
  } casos[] = {
      {"ISSDSF", "DELETE FROM NOTA_SERVICO", "ERRO\nNota 10 não encontrada."},
      // One message per condition of the note builders' statement, naming the one that failed.
      {"IPM", "UPDATE NOTA_SERVICO SET Assinatura = 'P'",
       "ERRO\nNota 10 não pode ser enviada: ela já tem protocolo (NOTA_SERVICO.Assinatura tem \"P\") sem estar "
       "marcada como enviada (SITUACAO_NFSE 2)"},
      {"FIORILLI", "DELETE FROM CNAE",
       "ERRO\nNota 10 não pode ser enviada: o CNAE dela (NOTA_SERVICO.CodigoCNAE tem \"9602501\") não está "
       "cadastrado em CNAE."},
      {"COPLAN", "DELETE FROM PESSOA",
       "ERRO\nNota 10 não pode ser enviada: o cliente dela (NOTA_SERVICO.COD_PESSOA tem \"1\") não está cadastrado "
       "em PESSOA."},
      {"BETHA", "UPDATE NOTA_SERVICO SET COD_FILIAL = 2",
       "ERRO\nNota 10 não pode ser enviada pela filial 1: ela é da filial 2 (NOTA_SERVICO.COD_FILIAL)."},
      // An NFS-e the management system wrote, with no protocol: never sent for a second one.
      {"COPLAN", "UPDATE NOTA_SERVICO SET NumeroNFSe = '0777'",
       "ERRO\nA nota 10 já tem a NFS-e 777 em NumeroNFSe, sem protocolo (Assinatura)"},
      {"ISSDSF", "UPDATE NOTA_SERVICO SET NumeroNFSe = 777, SITUACAO_NFSE = 4",
       "ERRO\nA nota 10 já tem a NFS-e 777 em NumeroNFSe, sem protocolo (Assinatura)"},
  };
  for (const auto& caso : casos) {
    TCenario c(caso.provedor);
    c.base.Db().Execute(caso.preparo);
    const std::string antes = c.base.Estado();
    c.Rodar();
    EXPECT_NE(c.Log().find(caso.mensagem), std::string::npos) << caso.provedor << "\n" << c.Log();
    EXPECT_EQ(c.frm.chamadas, std::vector<std::string>{"configurar"}) << caso.provedor;
    EXPECT_EQ(c.base.Estado(), antes) << caso.provedor;
    EXPECT_TRUE(c.LogGravado());
    EXPECT_FALSE(c.janela.Terminated());
    EXPECT_FALSE(c.frm.ExecucaoComSucesso);
  }
}

// A note issued before, run again: nothing to send, which is the run's outcome, not an
// error. The log names its NFS-e, the banner says it, the run succeeds and ends after the
// pause; nothing is built, sent or changed.
TEST(Ciclo, NoteIssuedBeforeIsAnOutcomeNotAnError) {
  const struct {
    const char* provedor;
    const char* preparo;
    const char* linha;
  } casos[] = {
      {"COPLAN", "UPDATE NOTA_SERVICO SET SITUACAO_NFSE = 4, NumeroNFSe = 2025000077, Assinatura = 'P'",
       "07/03/2025 12:00:00 - Nota 10 já emitida: NFS-e 2025000077."},
      {"IPM", "UPDATE NOTA_SERVICO SET SITUACAO_NFSE = 4, NumeroNFSe = 31, Assinatura = 'P-IPM'",
       "07/03/2025 12:00:00 - Nota 10 já emitida: NFS-e 31."},
      {"ISSRio", "UPDATE NOTA_SERVICO SET NumeroNFSe = 5, Assinatura = 'P'",
       "07/03/2025 12:00:00 - Nota 10 já emitida: NFS-e 5."},
      {"ISS.NET", "UPDATE NOTA_SERVICO SET SITUACAO_NFSE = 4, Assinatura = 'P'", "07/03/2025 12:00:00 - Nota 10 já emitida."},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.provedor);
    TCenario c(caso.provedor);
    c.base.Db().Execute(caso.preparo);
    const std::string antes = c.base.Estado();
    c.Rodar();
    EXPECT_EQ(c.Log(), caso.linha);
    EXPECT_EQ(c.out.str().find("ERRO"), std::string::npos) << c.out.str();
    EXPECT_EQ(c.janela.Banner(), quorvane::kBannerJaEmitida);
    EXPECT_EQ(c.frm.chamadas, std::vector<std::string>{"configurar"});
    EXPECT_EQ(c.base.Estado(), antes);
    EXPECT_TRUE(c.frm.ExecucaoComSucesso);
    EXPECT_TRUE(c.janela.Terminated());
    EXPECT_EQ(c.sleeper.waits, std::vector<int64_t>{3000});
    ASSERT_TRUE(c.LogGravado());
    EXPECT_NE(testsupport::ReadFile(c.dir / "LogNotaFiscalEletronica/LogNotaServico.log").find(caso.linha),
              std::string::npos);
  }
}

// A run the cycle stops shows, as a start-up that stops does, its banner first and then
// the lines that explain it.
TEST(Ciclo, StopInsideTheCycleShowsItsBannerBeforeTheMessage) {
  TCenario c("ISSDSF");
  c.base.Db().Execute("DELETE FROM NOTA_SERVICO");
  c.Rodar();
  const std::string out = c.out.str();
  const std::string linha = std::string("== ") + quorvane::kBannerErro + "\n";
  const size_t banner = out.find(linha);
  ASSERT_NE(banner, std::string::npos) << out;
  EXPECT_LT(banner, out.find("ERRO\nNota 10 não encontrada.")) << out;
  EXPECT_EQ(out.find(linha, banner + linha.size()), std::string::npos) << "the banner shows once\n" << out;
}

// A log file that cannot be written (a full disk) is said once in the run's log, whatever
// number of times the run tries to write it; the run goes on to its own outcome: an
// issued invoice stays a run that succeeded.
TEST(Ciclo, LogFileThatCannotBeWrittenIsSaidOnceAndTheOutcomeStands) {
  for (const bool emitida : {true, false}) {
    SCOPED_TRACE(emitida ? "issued" : "refused");
    TCenario c("COPLAN");
    // The log file's place taken by a folder: every write of it fails.
    std::filesystem::create_directories(c.frm.ArquivoLog());
    if (emitida) {
      c.EnvioEmitido();
    } else {
      c.frm.aoEmitir = [&] {
        auto& e = c.Emite().Erros().New();
        e.Codigo = "E160";
        e.Descricao = "CNPJ do tomador inválido";
      };
    }
    c.Rodar();
    const std::string log = c.Log();
    size_t vezes = 0;
    for (size_t p = log.find("arquivo de log"); p != std::string::npos; p = log.find("arquivo de log", p + 1)) ++vezes;
    EXPECT_EQ(vezes, 1u) << log;
    EXPECT_NE(log.find("Não foi possível abrir o arquivo de log " + c.frm.ArquivoLog() + ": é uma pasta"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("ERRO"), std::string::npos) << log;
    EXPECT_EQ(c.frm.ExecucaoComSucesso, emitida);
    EXPECT_EQ(c.janela.Terminated(), emitida);
    EXPECT_EQ(c.janela.Banner(), emitida ? quorvane::kBannerEmitida : quorvane::kBannerErro);
  }
}

TEST(Ciclo, SentNoteIsQueriedByLotAndSituationThreeKeepsTheWindowOpen) {
  for (const char* situacao : {"3", "4"}) {
    TCenario c("IPM");
    c.base.Db().Execute("UPDATE NOTA_SERVICO SET SITUACAO_NFSE = 2, Assinatura = 'P-IPM'");
    c.frm.aoConsultarLote = [&] {
      auto& q = c.frm.VexaNFSeX1->WebService().ConsultaLoteRps();
      q.Sucesso = true;
      q.Situacao = situacao;
    };
    c.Rodar();
    EXPECT_EQ(c.frm.chamadas, (std::vector<std::string>{"configurar", "lote P-IPM P-IPM"}));
    EXPECT_TRUE(c.LogGravado());
    if (std::string(situacao) == "3") {
      EXPECT_TRUE(c.sleeper.waits.empty());
      EXPECT_FALSE(c.janela.Terminated());
    } else {
      EXPECT_EQ(c.sleeper.waits, (std::vector<int64_t>{4000}));
      EXPECT_TRUE(c.janela.Terminated());
    }
  }
}

// The query of a note already sent asks for the RPS as it went out: ISSRio and SAATRI
// send its number with ten digits, and the note without a number of its own went out
// under the note's code.
TEST(Ciclo, StatusQueryByProviderName) {
  struct {
    const char* provedor;
    const char* chamada;
    bool semNumero = false;  // the note's NumeroRPS is NULL
  } casos[] = {{"BETHA", "rps 110 A1 1 P"},
               {"ISSDSF", "rps 110 99 1 P"},
               {"AGILI", "rps 110 A1 -2 P"},
               {"WEBISS", "lote P P"},
               {"AssessorPublico", "lote P 110"},
               {"ISS.NET", "lote P P"},
               {"SAATRI", "rps 0000000110 A1 1 P"},
               {"ISSRio", "rps 0000000110 A1 1 P"},
               {"SAATRI", "rps 0000000010 A1 1 P", true},
               {"COPLAN", "rps 10 A1 1 P", true}};
  for (const auto& caso : casos) {
    TCenario c(caso.provedor);
    c.base.Db().Execute("UPDATE NOTA_SERVICO SET SITUACAO_NFSE = 2, Assinatura = 'P'");
    if (caso.semNumero) c.base.Db().Execute("UPDATE NOTA_SERVICO SET NumeroRPS = NULL");
    c.Rodar();
    EXPECT_EQ(c.frm.chamadas, (std::vector<std::string>{"configurar", caso.chamada})) << caso.provedor;
  }

  // A note row that does not store the RPS as it went out (a TipoRPS that no builder reads,
  // a series IPM's builder does not send): the query asks for the RPS the send carried, its
  // type as the provider writes it. With the protocol ("P"), and for a send whose answer was
  // never recorded (no protocol: the check before a resend). ISSDSF's query names the RPS
  // by its series of provision; BAUHAUS asks its service by the RPS number alone, and has
  // nothing to ask for a note with a protocol.
  const struct {
    const char* provedor;
    const char* comProtocolo;  // "": nothing asked
    const char* semProtocolo;
  } enviados[] = {
      {"BETHA", "rps 110 Z9 1 P", "rps 110 Z9 1 "},     {"ISSDSF", "rps 110 99 1 P", "rps 110 99 1 "},
      {"COPLAN", "rps 110 Z9 1 P", "rps 110 Z9 1 "},    {"IPM", "lote P P", "rps 110 85 1 "},
      {"ISS.NET", "lote P P", "rps 110 Z9 1 "},         {"AssessorPublico", "lote P 110", "lote  110"},
      {"WEBISS", "lote P P", "rps 110 Z9 1 "},          {"FIORILLI", "lote P P", "rps 110 Z9 1 "},
      {"AGILI", "rps 110 Z9 -2 P", "rps 110 Z9 -2 "},   {"PUBLICA", "lote P P", "rps 110 Z9 1 "},
      {"RLZ", "rps 110 Z9 1 P", "rps 110 Z9 1 "},       {"ISSRio", "rps 0000000110 Z9 1 P", "rps 0000000110 Z9 1 "},
      {"SAATRI", "rps 0000000110 Z9 1 P", "rps 0000000110 Z9 1 "},
      {"BAUHAUS", "", "GET /ws/services/consultar?NumeroRps=110"},
  };
  for (const auto& caso : enviados) {
    for (const char* tipo : {"NULL", "0", "2"}) {
      for (const bool protocolo : {true, false}) {
        SCOPED_TRACE(std::string(caso.provedor) + ", TipoRPS " + tipo + (protocolo ? ", protocol" : ", no protocol"));
        TCenario c(caso.provedor);
        c.base.Db().Execute(std::string("UPDATE NOTA_SERVICO SET SITUACAO_NFSE = 2, SerieRPS = 'Z9', TipoRPS = ") +
                            tipo + (protocolo ? ", Assinatura = 'P'" : ", NUMERO_LOTE = 10"));
        const bool bauhaus = std::string(caso.provedor) == "BAUHAUS";
        auto& servico = testsupport::TestRestServer::Shared();
        if (bauhaus) {
          // Its service answers nothing it was not told to: the note waits.
          servico.Reset();
          testsupport::WriteFile(c.dir / quorvane::kArquivoConfig,
                                 "[Bauhaus]\nHostHomologacao=" + servico.Host() + "\n[HTTPS]\nArquivoCA=" +
                                     testsupport::TestPki::Get().CaCert.string() + "\n");
          ::chmod((c.dir / quorvane::kArquivoConfig).c_str(), 0600);
          c.frm.vAmbienteNFSE = 2;
        }
        c.Rodar();
        const std::string esperado = protocolo ? caso.comProtocolo : caso.semProtocolo;
        std::vector<std::string> pedidos;
        if (bauhaus) {
          for (const auto& r : servico.Requests()) pedidos.push_back(r.Method + " " + r.Path);
        } else {
          pedidos = c.frm.chamadas;
          EXPECT_FALSE(pedidos.empty()) << c.Log();
          if (!pedidos.empty() && pedidos[0] == "configurar") pedidos.erase(pedidos.begin());
        }
        EXPECT_EQ(pedidos, esperado.empty() ? std::vector<std::string>{} : std::vector<std::string>{esperado}) << c.Log();
        EXPECT_EQ(c.NotaDb()["SITUACAO_NFSE"], "2");
      }
    }
  }
}

// Send mode and pause after the send of each provider name on the common path, with the
// pauses that follow when the answer has no NFS-e: the names with the follow-up
// read the answer again after 2000 ms.
TEST(Ciclo, SendModeAndPauseByProviderName) {
  struct {
    const char* provedor;
    vexa::TmodoEnvio modo;
    std::vector<int64_t> pausas;
  } casos[] = {
      {"BETHA", vexa::meLoteSincrono, {}},          {"ISSDSF", vexa::meLoteAssincrono, {2000}},
      {"COPLAN", vexa::meLoteSincrono, {3000}},     {"IPM", vexa::meAutomatico, {2000}},
      {"AssessorPublico", vexa::meLoteAssincrono, {3000}}, {"WEBISS", vexa::meLoteAssincrono, {2000}},
      {"FIORILLI", vexa::meLoteSincrono, {2000}},   {"AGILI", vexa::meUnitario, {3000}},
      {"PUBLICA", vexa::meAutomatico, {}},          {"RLZ", vexa::meLoteSincrono, {2000}},
      {"ISS.NET", vexa::meLoteAssincrono, {2000}},
  };
  for (const auto& caso : casos) {
    TCenario c(caso.provedor);
    c.Rodar();
    ASSERT_GE(c.frm.chamadas.size(), 2u) << caso.provedor << "\n" << c.Log();
    const std::string modo = " " + vexa::ModoEnvioToStr(caso.modo);
    const std::string& emitir = c.frm.chamadas[1];
    EXPECT_EQ(emitir.rfind("emitir ", 0), 0u) << caso.provedor << ": " << emitir;
    EXPECT_TRUE(emitir.size() > modo.size() && emitir.compare(emitir.size() - modo.size(), modo.size(), modo) == 0)
        << caso.provedor << ": " << emitir;
    EXPECT_EQ(c.sleeper.waits, caso.pausas) << caso.provedor;
    EXPECT_FALSE(c.janela.Terminated()) << caso.provedor;
  }
}

// The banner tells the outcome as soon as it is known: during the pause that follows the
// send it already says what became of the note.
TEST(Ciclo, BannerTellsTheOutcomeBeforeThePauseAfterTheSend) {
  const struct {
    const char* provedor;
    const char* banner;
    std::function<void(TCenario&)> resposta;
  } casos[] = {
      {"COPLAN", quorvane::kBannerEmitida,
       [](TCenario& c) {
         c.Emite().Sucesso = true;
         c.Emite().Protocolo = "PROT-1";
         c.Emitida("2025000123", "ABC-123");
       }},
      {"RLZ", quorvane::kBannerAguardando,
       [](TCenario& c) {
         c.Emite().Sucesso = true;
         c.Emite().Protocolo = "PROT-2";
       }},
      {"AGILI", quorvane::kBannerErro,
       [](TCenario& c) {
         auto& e = c.Emite().Erros().New();
         e.Codigo = "E160";
         e.Descricao = "CNPJ do tomador inválido";
       }},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.provedor);
    TCenario c(k.provedor);
    c.frm.aoEmitir = [&] { k.resposta(c); };
    std::vector<std::string> banners;
    c.sleeper.aoEsperar = [&](int64_t) { banners.push_back(c.janela.Banner()); };
    c.Rodar();
    ASSERT_FALSE(banners.empty());
    EXPECT_EQ(banners.front(), k.banner) << "the banner during the pause after the send";
    EXPECT_EQ(c.janela.Banner(), k.banner);
  }
}

// The follow-up of a sent lot: each situation query is an attempt of at most the
// situation queries; the lot query that reads the result is said as such, no attempt.
TEST(Ciclo, FollowUpLinesCountOnlyTheSituationQueries) {
  TCenario c("COPLAN");
  c.frm.aoEmitir = [&] {
    c.Emite().Sucesso = true;
    c.Emite().Protocolo = "PROT-3";
    // What the component tells while it follows the lot: processed at the first query.
    c.frm.VexaNFSeX1->OnConsultaAposEnvio(1, 4);
    c.frm.VexaNFSeX1->OnConsultaAposEnvio(0, 4);
    c.Emitida("2025000124", "ABC-124");
  };
  c.Rodar();
  const std::string log = c.Log();
  const size_t consulta = log.find(" - Consultando o lote 10 na prefeitura (tentativa 1 de 4)…\n");
  const size_t leitura = log.find(" - Lendo o resultado do lote 10 na prefeitura…\n");
  EXPECT_NE(consulta, std::string::npos) << log;
  EXPECT_NE(leitura, std::string::npos) << log;
  EXPECT_LT(consulta, leitura) << log;
  EXPECT_EQ(log.find("tentativa 2"), std::string::npos) << log;
}

// The situation of a lot read right after its send says its success in Portuguese.
TEST(Ciclo, SituationAfterTheSendSaysSimOrNao) {
  for (const bool sucesso : {true, false}) {
    SCOPED_TRACE(sucesso);
    TCenario c("ISS.NET");
    c.ComCertificado();
    c.frm.VexaNFSeX1->SetProvedor(vexa::proISSNet, vexa::ve100);
    c.frm.VexaNFSeX1->Configuracoes().Geral().ConsultaLoteAposEnvio = true;
    c.frm.VexaNFSeX1->Provider()->ConfigGeral().ConsultaSitLote = true;
    c.frm.aoEmitir = [&] {
      c.Emite().Sucesso = true;
      c.Emite().Protocolo = "P-5";
      auto& sit = c.frm.VexaNFSeX1->WebService().ConsultaSituacao();
      sit.Protocolo = "P-5";
      sit.Situacao = "2";
      sit.Sucesso = sucesso;
    };
    c.Rodar();
    const std::string log = c.Log();
    EXPECT_NE(log.find("Numero do Protocolo: P-5\nSituação RPS : 2\nEnviado      : " +
                       std::string(sucesso ? "Sim" : "Não") + "\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("True"), std::string::npos) << log;
    EXPECT_EQ(log.find("False"), std::string::npos) << log;
  }
}

TEST(Ciclo, IssdsfQueryAnsweredWithoutSituationCountsAsAwaiting) {
  TCenario c("ISSDSF");
  c.base.Db().Execute("UPDATE NOTA_SERVICO SET SITUACAO_NFSE = 2, Assinatura = 'P'");
  c.frm.aoConsultarRps = [&] { c.frm.VexaNFSeX1->WebService().ConsultaNFSeporRps().Sucesso = true; };
  c.Rodar();
  EXPECT_EQ(c.frm.vSituacao, "2");
}

TEST(Ciclo, AssessorPublicoWithoutSummaryShowsTheReminder) {
  TCenario c("AssessorPublico");
  c.Rodar();
  EXPECT_NE(c.Log().find(quorvane::kMsgVerifiqueSituacao), std::string::npos) << c.Log();
}

TEST(Ciclo, ProfessionalNoteIsWrittenToItsOwnTable) {
  TCenario c("COPLAN", 3);
  c.base.Nota(1, 10, {{"COD_PROFISSIONAL", TVexaDbValue::Integer(3)}}, "NOTA_SERVICO_PROFISSIONAL");
  c.base.Nota(1, 10, {{"COD_PROFISSIONAL", TVexaDbValue::Integer(4)}}, "NOTA_SERVICO_PROFISSIONAL");
  c.frm.aoEmitir = [&] {
    c.Emite().Sucesso = true;
    c.Emite().Protocolo = "PP";
    c.Emitida("66", "C66");
  };
  c.Rodar();
  auto p3 = c.base.Linha("SELECT SITUACAO_NFSE, NumeroNFSe, Assinatura FROM NOTA_SERVICO_PROFISSIONAL "
                         "WHERE COD_PROFISSIONAL = 3");
  EXPECT_EQ(p3["SITUACAO_NFSE"], "4");
  EXPECT_EQ(p3["NumeroNFSe"], "66");
  EXPECT_EQ(c.base.Linha("SELECT SITUACAO_NFSE FROM NOTA_SERVICO_PROFISSIONAL WHERE COD_PROFISSIONAL = 4")
                ["SITUACAO_NFSE"],
            "<NULL>");
  EXPECT_EQ(c.NotaDb()["SITUACAO_NFSE"], "<NULL>");
}

TEST(Ciclo, BauhausPathErrorIsHandledByTheCycle) {
  TCenario c("BAUHAUS");
  // Nothing listens on port 1 of this machine: the send fails without leaving it.
  testsupport::WriteFile(c.dir / "quorvane.conf", "[Bauhaus]\nHostHomologacao=127.0.0.1:1\n");
  ::chmod((c.dir / "quorvane.conf").c_str(), 0600);
  c.base.Db().Execute("UPDATE NOTA_SERVICO SET SerieRPS = '1'");
  c.frm.vAmbienteNFSE = 2;
  c.frm.vNFSE_LISTA_SERVICO_NFSE = "0601";
  c.Rodar();
  EXPECT_EQ(c.frm.chamadas, std::vector<std::string>{});
  EXPECT_NE(c.Log().find("ERRO\nFalha na comunicação com https://127.0.0.1:1/ws/services/gerar"), std::string::npos)
      << c.Log();
  EXPECT_TRUE(c.LogGravado());
}

TEST(Ciclo, OwnPathReportsTheSendAndShowsTheErrorsOfARejection) {
  TCenario c("ISSRio");
  c.ComCertificado();
  c.frm.aoEmitir = [&] {
    auto& e = c.Emite().Erros().New();
    e.Codigo = "E1";
    e.Descricao = "Lote recusado";
    c.Emite().Protocolo = "";
  };
  c.Rodar();
  const std::string log = c.Log();
  // The builder of ISSRio takes the branch's environment (2: homologation).
  for (const char* linha : {"- === DADOS DE ENVIO ===\n", "- Ambiente: Homologação\n", "- Certificado: ",
                            " \nErro(s):\nCódigo  : E1\nMensagem: Lote recusado\n",
                            "- === RESULTADO DO ENVIO ===\n", "- Sucesso: Não\n", "- Protocolo: \n",
                            "- Erro: E1 - Lote recusado"})
    EXPECT_NE(log.find(linha), std::string::npos) << linha << "\n" << log;
  EXPECT_EQ(c.err.str(), std::string(quorvane::kMsgVerifiqueErros) + "\n");
  EXPECT_EQ(c.frm.chamadas, (std::vector<std::string>{"configurar", "emitir 110 " + vexa::ModoEnvioToStr(vexa::meAutomatico)}));
  // Read for tmRecepcionar, then the follow-up re-reads by RPS after 2000 ms.
  EXPECT_EQ(c.sleeper.waits, (std::vector<int64_t>{2000}));
  EXPECT_FALSE(c.janela.Terminated());
  EXPECT_TRUE(c.LogGravado());
  // The builder's own number in the invoice (the lot number) is no issued NFS-e.
  EXPECT_EQ(c.Primeira().NFSe().Numero, "0000000110");
  EXPECT_EQ(c.NotaDb()["SITUACAO_NFSE"], "<NULL>");
  EXPECT_EQ(c.base.Contar("SELECT COUNT(*) FROM COMANDA_RPS"), 0);
}

TEST(Ciclo, OwnPathRecordsTheNfseTheAnswerPutInTheInvoice) {
  TCenario c("SAATRI");
  c.ComCertificado();
  c.frm.aoEmitir = [&] {
    c.Emite().Sucesso = true;
    c.Emite().Protocolo = "S-1";
    c.Emitida("202600000007", "CV7");
  };
  c.Rodar();
  auto n = c.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4");
  EXPECT_EQ(n["NumeroNFSe"], "202600000007");
  EXPECT_EQ(c.base.Linha("SELECT COD_COMANDA_FECH FROM COMANDA_RPS")["COD_COMANDA_FECH"], "700");
  EXPECT_NE(c.Log().find("- Sucesso: Sim\n"), std::string::npos) << c.Log();
  EXPECT_TRUE(c.janela.Terminated());
  EXPECT_TRUE(c.frm.ExecucaoComSucesso);
}

// ---------------------------------------------------------------------------
// A run that ends between the send and the write-back never sends the RPS blindly again.

TEST(Ciclo, NoteIsMarkedAsSentBeforeAnythingGoesOutAndTheIssuedAnswerIsRecordedBeforeThePause) {
  TCenario c("COPLAN");
  c.base.Db().Execute("UPDATE NOTA_SERVICO SET NumeroRPS = NULL");  // the builder then takes the note code
  std::map<std::string, std::string> noEnvio, naPausa;
  c.frm.aoEmitir = [&] {
    noEnvio = c.base.Linha("SELECT SITUACAO_NFSE, NUMERO_LOTE, NumeroRPS, Assinatura FROM NOTA_SERVICO");
    c.Emite().Sucesso = true;
    c.Emite().Protocolo = "PROT-1";
    c.Emitida("2025000123", "ABC-123");
  };
  c.sleeper.aoEsperar = [&](int64_t) {
    if (naPausa.empty()) naPausa = c.NotaDb();
  };
  c.Rodar();
  // Committed in its own transaction before Emitir: status 2 with the lot (COPLAN: the
  // note code) and the RPS number sent, no protocol yet.
  EXPECT_EQ(noEnvio["SITUACAO_NFSE"], "2");
  EXPECT_EQ(noEnvio["NUMERO_LOTE"], "10");
  EXPECT_EQ(noEnvio["NumeroRPS"], "10");
  EXPECT_EQ(noEnvio["Assinatura"], "<NULL>");
  // The first pause after the send finds the invoice recorded already.
  EXPECT_EQ(naPausa["SITUACAO_NFSE"], "4");
  EXPECT_EQ(naPausa["NumeroNFSe"], "2025000123");
  EXPECT_EQ(c.sleeper.waits, (std::vector<int64_t>{3000, 3000}));
}

TEST(Ciclo, ProtocolOfAnAcceptedLotIsWrittenBeforeTheComponentWaits) {
  TCenario c("ISS.NET");
  std::map<std::string, std::string> naEspera;
  c.sleeper.aoEsperar = [&](int64_t ms) {
    if (ms == 12000) naEspera = c.NotaDb();
  };
  c.frm.aoEmitir = [&] {
    // The component's own wait before it queries the lot it has just sent.
    c.Emite().Protocolo = "LOTE-77";
    c.frm.VexaNFSeX1->Aguardar(12000);
    c.Emite().Sucesso = true;
  };
  c.Rodar();
  EXPECT_EQ(naEspera["SITUACAO_NFSE"], "2");
  EXPECT_EQ(naEspera["Assinatura"], "LOTE-77");
  EXPECT_EQ(c.NotaDb()["Assinatura"], "LOTE-77");
}

// A second run of the note while the first one is at work (here: while it pauses after
// its send, holding the note marked) reads, sends and changes nothing: it says that
// another run is sending the note, names that run, and its banner says so. Once the
// first one ends, the note's lock is gone.
TEST(Ciclo, SecondRunOfANoteWhileTheFirstWorksLeavesItAlone) {
  for (const char* provedor : {"COPLAN", "BAUHAUS"}) {
    SCOPED_TRACE(provedor);
    TCenario c(provedor);
    c.frm.aoEmitir = [&] {
      c.Emite().Sucesso = true;
      c.Emite().Protocolo = "PROT-1";
    };
    std::ostringstream out, err;
    TRecordingSleeper sleeper;
    TConsoleWindow janela{out, err, sleeper};
    TJanelaRoteiro segunda{janela, c.clock, sleeper, c.dir.str()};
    c.Preparar(segunda, provedor, 0);
    bool rodou = false;
    std::string estadoAntes, estadoDepois;
    auto rodarSegunda = [&] {
      if (rodou) return;
      rodou = true;
      estadoAntes = c.base.Estado();
      segunda.pEnviaNotaPrefeitura(1, 10, 0);
      estadoDepois = c.base.Estado();
    };
    if (std::string(provedor) == "COPLAN") {
      c.sleeper.aoEsperar = [&](int64_t) { rodarSegunda(); };
      c.Rodar();
    } else {
      // BAUHAUS's own client: the first run holds the note as its cycle does.
      ASSERT_TRUE(c.frm.TravarNota());
      rodarSegunda();
      c.frm.LiberarNota();
    }
    ASSERT_TRUE(rodou);
    EXPECT_TRUE(segunda.chamadas.empty()) << testing::PrintToString(segunda.chamadas);
    EXPECT_EQ(estadoDepois, estadoAntes);
    EXPECT_TRUE(segunda.OutraExecucao);
    EXPECT_FALSE(segunda.ExecucaoComSucesso);
    EXPECT_EQ(janela.Banner(), quorvane::kBannerOutraExecucao);
    const std::string log = janela.LogText();
    EXPECT_NE(log.find("A nota 10 está sendo enviada por outra execução do emissor (processo " +
                       std::to_string(getpid()) + " em "),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("ERRO"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(c.frm.ArquivoTravaNota()));
  }
}

// Another run (on a machine whose lock this one cannot see) marked the note between this
// run's check and its send mark: the mark claims the note only as this run found it, so
// nothing goes out, nothing of the note changes, and the run says another run is sending
// it.
TEST(Ciclo, NoteMarkedByAnotherRunAfterTheCheckIsNotSent) {
  for (const bool marcadaAntes : {false, true}) {
    SCOPED_TRACE(marcadaAntes ? "a note left marked, asked for, then claimed by another run"
                              : "a note not sent yet, marked by another run");
    TCenario c("AGILI");
    if (marcadaAntes) {
      c.Marcar();
      c.frm.aoConsultarRps = [&] {
        auto& e = c.frm.VexaNFSeX1->WebService().ConsultaNFSeporRps().Erros().New();
        e.Codigo = "E10";
        e.Descricao = "RPS nao encontrado";
      };
    }
    bool enviada = false;
    c.frm.aoEmitir = [&] { enviada = true; };
    std::string estadoDaOutra;
    c.frm.antesDaMarca = [&] {
      // The other run's mark (and, for a note it asked for, its protocol).
      c.base.Db().Execute(marcadaAntes ? "UPDATE NOTA_SERVICO SET Assinatura = 'P-OUTRA'"
                                       : "UPDATE NOTA_SERVICO SET SITUACAO_NFSE = 2, NUMERO_LOTE = 99");
      estadoDaOutra = c.base.Estado();
    };
    c.Rodar();
    EXPECT_FALSE(enviada);
    EXPECT_EQ(c.base.Estado(), estadoDaOutra);
    EXPECT_TRUE(c.frm.OutraExecucao);
    EXPECT_EQ(c.janela.Banner(), quorvane::kBannerOutraExecucao);
    EXPECT_NE(c.Log().find("A nota 10 foi marcada como enviada por outra execução do emissor"), std::string::npos)
        << c.Log();
    EXPECT_EQ(c.Log().find("ERRO"), std::string::npos) << c.Log();
  }
}

// A note left marked without protocol is first asked for by RPS.
TEST(Ciclo, NoteMarkedWithoutAnswerIsQueriedByRpsBeforeItIsSentAgain) {
  auto marcada = [](TCenario& c) { c.Marcar(); };
  {
    SCOPED_TRACE("the municipality has the NFS-e: recorded, nothing sent");
    TCenario c("FIORILLI");
    marcada(c);
    c.ConsultaPorRpsAcha("2025000555", "C555");
    c.Rodar();
    EXPECT_EQ(c.frm.chamadas, (std::vector<std::string>{"configurar", "rps 110 A1 1 "}));
    EXPECT_EQ(c.NotaDb()["SITUACAO_NFSE"], "4");
    EXPECT_EQ(c.NotaDb()["NumeroNFSe"], "2025000555");
    EXPECT_TRUE(c.frm.ExecucaoComSucesso);
    EXPECT_TRUE(c.janela.Terminated());
  }
  {
    SCOPED_TRACE("the municipality does not know the RPS: sent again, and issued");
    TCenario c("AGILI");
    marcada(c);
    c.frm.aoConsultarRps = [&] {
      auto& e = c.frm.VexaNFSeX1->WebService().ConsultaNFSeporRps().Erros().New();
      e.Codigo = "E10";
      e.Descricao = "RPS nao encontrado";
    };
    c.EnvioEmitido();
    c.Rodar();
    EXPECT_EQ(c.frm.chamadas, (std::vector<std::string>{"configurar", "rps 110 A1 -2 ",
                                                        "emitir 110 " + vexa::ModoEnvioToStr(vexa::meUnitario)}));
    EXPECT_EQ(c.NotaDb()["SITUACAO_NFSE"], "4");
    EXPECT_NE(c.Log().find("A prefeitura não tem NFS-e para o RPS 110: ele será enviado de novo."), std::string::npos)
        << c.Log();
  }
  for (const char* codigo : {"X999", "X201", "X001"}) {
    SCOPED_TRACE(std::string("the answer leaves it open: nothing sent, the note stays marked: ") + codigo);
    TCenario c("COPLAN");
    marcada(c);
    c.frm.aoConsultarRps = [&] {
      auto& e = c.frm.VexaNFSeX1->WebService().ConsultaNFSeporRps().Erros().New();
      e.Codigo = codigo;
      e.Descricao = "Erro de Conexão: tempo esgotado";
    };
    c.Rodar();
    EXPECT_EQ(c.frm.chamadas, (std::vector<std::string>{"configurar", "rps 110 A1 1 "}));
    EXPECT_EQ(c.NotaDb()["SITUACAO_NFSE"], "2");
    EXPECT_NE(c.Log().find("Não foi possível confirmar se a prefeitura já gerou a NFS-e do RPS 110"),
              std::string::npos)
        << c.Log();
    EXPECT_FALSE(c.frm.ExecucaoComSucesso);
    EXPECT_FALSE(c.janela.Terminated());
    EXPECT_TRUE(c.LogGravado());
  }
}

// What a send leaves when its outcome is known, or not.
TEST(Ciclo, RefusedSendUndoesTheMarkAndAFailedExchangeKeepsIt) {
  struct {
    const char* codigo;
    const char* descricao;
    bool marcada;
  } casos[] = {{"E160", "falha", false},
               {"X800", "falha", false},
               {"X999", "falha", true},
               {"X201", "falha", true},
               // Held by the municipality, not processed yet: it is not sent again.
               {"E4", "RPS ainda nao processado", true}};
  for (const auto& caso : casos) {
    TCenario c("RLZ");
    c.frm.aoEmitir = [&] {
      auto& e = c.Emite().Erros().New();
      e.Codigo = caso.codigo;
      e.Descricao = caso.descricao;
    };
    c.Rodar();
    auto n = c.NotaDb();
    EXPECT_EQ(n["SITUACAO_NFSE"], caso.marcada ? "2" : "<NULL>") << caso.codigo;
    EXPECT_EQ(c.base.Linha("SELECT NUMERO_LOTE FROM NOTA_SERVICO")["NUMERO_LOTE"], caso.marcada ? "110" : "<NULL>")
        << caso.codigo;
    EXPECT_EQ(n["Assinatura"], "<NULL>");
  }
}

// A send the schema refused before it went out shows its error block, code and all,
// once, under every name served through the component; nothing was sent, the note is
// as it was.
TEST(Ciclo, RefusedSendShowsItsErrorBlockUnderEveryName) {
  const std::string bloco =
      "Código  : X800\nMensagem: Erro de Validação: Element 'Rps': Missing child element(s).\nCorreção: \n";
  for (const char* provedor : {"BETHA", "ISSDSF", "COPLAN", "IPM", "AssessorPublico", "WEBISS", "FIORILLI", "AGILI",
                               "PUBLICA", "RLZ", "ISS.NET", "ISSRio", "SAATRI"}) {
    SCOPED_TRACE(provedor);
    TCenario c(provedor);
    if (std::string(provedor) == "ISSRio" || std::string(provedor) == "SAATRI") c.ComCertificado();
    c.frm.aoEmitir = [&c] {
      c.Emite().Sucesso = false;
      auto& e = c.Emite().Erros().New();
      e.Codigo = "X800";
      e.Descricao = "Erro de Validação: Element 'Rps': Missing child element(s).";
    };
    c.Rodar();
    const std::string log = c.Log();
    EXPECT_NE(log.find(bloco), std::string::npos) << log;
    EXPECT_EQ(log.find("Código  : X800"), log.rfind("Código  : X800")) << log;
    EXPECT_EQ(c.NotaDb()["SITUACAO_NFSE"], "<NULL>");
    EXPECT_FALSE(c.frm.ExecucaoComSucesso);
  }
}

// ---------------------------------------------------------------------------
// Only a municipality that says it does not know the RPS gets it again; the note is
// marked as sent only when its request goes out.

namespace {

// The answer of every query of the scenario: one message (code and text), or an alert.
void ConsultasRespondem(TCenario& c, const std::string& codigo, const std::string& texto, bool alerta = false) {
  auto responder = [codigo, texto, alerta](vexa::TNFSeWebserviceResponse& r) {
    auto& e = alerta ? r.Alertas().New() : r.Erros().New();
    e.Codigo = codigo;
    e.Descricao = texto;
  };
  c.frm.aoConsultarRps = [&c, responder] { responder(c.frm.VexaNFSeX1->WebService().ConsultaNFSeporRps()); };
  c.frm.aoConsultarLote = [&c, responder] { responder(c.frm.VexaNFSeX1->WebService().ConsultaLoteRps()); };
}

void MarcadaSemResposta(TCenario& c) { c.Marcar(); }

}  // namespace

// For each provider name served through the component, the check before a resend asks
// with a query that provider offers and that needs no protocol (for the RPS as it was
// sent: the invoice built again, IPM's series and the zero-padded number of ISSRio and
// SAATRI included); a provider that does not
// offer it gets no query, and the note waits. (BAUHAUS: its own path, in its tests.)
TEST(Ciclo, CheckBeforeAResendUsesAQueryTheProviderOffers) {
  const struct {
    const char* provedor;
    const char* consulta;
    bool porLote;  // the lot query (AssessorPublico: the RPS number as lot), else the query by RPS
  } casos[] = {
      {"BETHA", "rps 110 A1 1 ", false},        {"ISSDSF", "rps 110 99 1 ", false},   {"COPLAN", "rps 110 A1 1 ", false},
      {"IPM", "rps 110 85 1 ", false},          {"AssessorPublico", "lote  110", true}, {"WEBISS", "rps 110 A1 1 ", false},
      {"FIORILLI", "rps 110 A1 1 ", false},     {"AGILI", "rps 110 A1 -2 ", false},   {"PUBLICA", "rps 110 A1 1 ", false},
      {"RLZ", "rps 110 A1 1 ", false},          {"ISS.NET", "rps 110 A1 1 ", false},
      {"ISSRio", "rps 0000000110 A1 1 ", false}, {"SAATRI", "rps 0000000110 A1 1 ", false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.provedor);
    const bool proprio = std::string(caso.provedor) == "ISSRio" || std::string(caso.provedor) == "SAATRI";
    {
      TCenario c(caso.provedor);
      if (proprio) c.ComCertificado();
      MarcadaSemResposta(c);
      ConsultasRespondem(c, caso.porLote ? "E1" : "E10", caso.porLote ? "Lote 110 nao encontrado" : "RPS nao encontrado");
      c.Rodar();
      ASSERT_EQ(c.frm.chamadas.size(), 3u) << testing::PrintToString(c.frm.chamadas) << "\n" << c.Log();
      EXPECT_EQ(c.frm.chamadas[1], caso.consulta);
      EXPECT_EQ(c.frm.chamadas[2].rfind("emitir ", 0), 0u) << c.frm.chamadas[2];
      EXPECT_NE(c.Log().find(": ele será enviado de novo."), std::string::npos) << c.Log();
    }
    {
      TCenario c(caso.provedor);
      auto& servicos = c.frm.VexaNFSeX1->Configuracoes().Geral().ServicosDisponibilizados();
      (caso.porLote ? servicos.ConsultarLote : servicos.ConsultarRps) = false;
      MarcadaSemResposta(c);
      c.Rodar();
      EXPECT_EQ(c.frm.chamadas, std::vector<std::string>{"configurar"});
      EXPECT_NE(c.Log().find("e o provedor " + std::string(caso.provedor) +
                             " não oferece consulta que diga se a prefeitura o recebeu: a nota continua aguardando"),
                std::string::npos)
          << c.Log();
      EXPECT_EQ(c.NotaDb()["SITUACAO_NFSE"], "2");
      EXPECT_TRUE(c.LogGravado());
      EXPECT_FALSE(c.frm.ExecucaoComSucesso);
    }
  }
}

// A note left marked without protocol that holds an NFS-e (the management system wrote
// it): when the municipality does not know its RPS, it is still never sent for a second
// NFS-e, and the message says why (no other run touched it) and what to check. The run
// ends on the error banner, every time: waiting changes nothing, and no line says that
// the RPS will be sent.
TEST(Ciclo, NoteMarkedWithAnNfseIsNeverSentAgainWhenItsRpsIsUnknown) {
  for (const char* provedor : {"COPLAN", "ISSDSF", "FIORILLI"}) {
    SCOPED_TRACE(provedor);
    TCenario c(provedor);
    c.Marcar(", NumeroNFSe = 777");
    ConsultasRespondem(c, "E10", "RPS nao encontrado");
    c.EnvioEmitido();
    const std::string antes = c.base.Estado();
    for (int execucao = 1; execucao <= 2; ++execucao) {
      SCOPED_TRACE(execucao);
      c.frm.chamadas.clear();
      c.Rodar();
      ASSERT_EQ(c.frm.chamadas.size(), 2u) << testing::PrintToString(c.frm.chamadas) << "\n" << c.Log();
      EXPECT_EQ(c.frm.chamadas[1].rfind("rps ", 0), 0u) << c.frm.chamadas[1];
      EXPECT_NE(c.Log().find("ERRO\nA nota 10 já tem a NFS-e 777 em NumeroNFSe, sem protocolo (Assinatura): a "
                             "prefeitura não tem NFS-e para o RPS 110, e uma nota com NFS-e não é enviada de novo. "
                             "Confira a NFS-e 777 no portal da prefeitura: se ela é desta nota, não execute o emissor "
                             "para esta nota; se não é, apague NumeroNFSe no sistema de gestão e execute de novo.\n"
                             "Nada foi enviado à prefeitura. A nota 10 continua como estava."),
                std::string::npos)
          << c.Log();
      for (const char* envio : {"será enviado de novo", "antes de enviá-lo de novo", "aguardando"})
        EXPECT_EQ(c.Log().find(envio), std::string::npos) << envio << "\n" << c.Log();
      EXPECT_EQ(c.janela.Banner(), quorvane::kBannerErro);
      EXPECT_EQ(c.Log().find("outra execução"), std::string::npos) << c.Log();
      EXPECT_FALSE(c.frm.OutraExecucao);
      EXPECT_EQ(c.base.Estado(), antes);
      EXPECT_FALSE(c.frm.ExecucaoComSucesso);
    }
  }
}

TEST(Ciclo, OnlyAnAnswerThatSaysTheRpsIsUnknownLetsItBeSentAgain) {
  const struct {
    const char* provedor;
    const char* codigo;
    const char* texto;
    bool alerta;
    bool reenvia;
    const char* linha;  // what the log says when the note waits
  } casos[] = {
      {"COPLAN", "E10", "RPS nao encontrado", false, true, ""},
      {"COPLAN", "E4", "Esse RPS não foi enviado para a nossa base de dados.", false, true, ""},
      {"COPLAN", "E4", "RPS ainda nao processado", false, false, "A prefeitura recebeu o RPS 110 mas ainda não o processou"},
      {"PUBLICA", "203", "Lote em processamento", true, false, "A prefeitura recebeu o RPS 110 mas ainda não o processou"},
      {"COPLAN", "X203", "Não foi retornado nenhuma NFSe.", false, false, "Não foi possível confirmar"},
      {"COPLAN", "E89", "Não existe na base de dados uma NFS-e emitida para o número de RPS informado.", false, false,
       "Não foi possível confirmar"},
      {"COPLAN", "X999", "Erro de Conexão: tempo esgotado", false, false, "Não foi possível confirmar"},
      {"COPLAN", "X201", "WebService retornou um XML vazio.", false, false, "Não foi possível confirmar"},
      {"COPLAN", "", "", false, false, "Não foi possível confirmar"},
      {"AssessorPublico", "E1", "Lote 110 nao encontrado", false, true, ""},
      {"AssessorPublico", "E1", "Lote em processamento", false, false, "ainda não o processou"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::string(caso.provedor) + ": " + caso.codigo + " " + caso.texto);
    TCenario c(caso.provedor);
    MarcadaSemResposta(c);
    if (*caso.codigo) ConsultasRespondem(c, caso.codigo, caso.texto, caso.alerta);
    c.EnvioEmitido();
    c.Rodar();
    ASSERT_GE(c.frm.chamadas.size(), 2u);
    EXPECT_EQ(c.frm.chamadas.size(), caso.reenvia ? 3u : 2u) << testing::PrintToString(c.frm.chamadas);
    if (caso.reenvia) {
      EXPECT_EQ(c.NotaDb()["SITUACAO_NFSE"], "4");
      continue;
    }
    auto n = c.NotaDb();
    EXPECT_EQ(n["SITUACAO_NFSE"], "2");
    EXPECT_EQ(n["NumeroNFSe"], "<NULL>");
    EXPECT_NE(c.Log().find(caso.linha), std::string::npos) << c.Log();
    EXPECT_NE(c.Log().find(": a nota continua aguardando; execute o envio de novo mais tarde."), std::string::npos)
        << c.Log();
    EXPECT_TRUE(c.LogGravado());
    EXPECT_FALSE(c.janela.Terminated());
  }
}

// A "not found" that names the RPS under another spelling than the one sent ("110" for
// the "0000000110" SAATRI and ISSRio send) says nothing of the RPS sent: the note waits,
// nothing is sent again.
TEST(Ciclo, NotFoundForAnotherSpellingOfTheRpsIsNoAnswer) {
  for (const char* provedor : {"SAATRI", "ISSRio"}) {
    SCOPED_TRACE(provedor);
    TCenario c(provedor);
    c.ComCertificado();
    MarcadaSemResposta(c);
    // The answer names the RPS by its stored number.
    ConsultasRespondem(c, "E10", "RPS nao encontrado");
    c.frm.aoConsultarRps = [&c, responder = c.frm.aoConsultarRps] {
      responder();
      c.frm.VexaNFSeX1->WebService().ConsultaNFSeporRps().NumeroRps = "110";
    };
    c.EnvioEmitido();
    c.Rodar();
    EXPECT_EQ(c.frm.chamadas, (std::vector<std::string>{"configurar", "rps 0000000110 A1 1 "}));
    auto n = c.NotaDb();
    EXPECT_EQ(n["SITUACAO_NFSE"], "2");
    EXPECT_EQ(n["NumeroNFSe"], "<NULL>");
    EXPECT_NE(c.Log().find("A prefeitura respondeu sobre o RPS 110, não sobre o RPS 0000000110 como foi enviado: a "
                           "nota continua aguardando"),
              std::string::npos)
        << c.Log();
    EXPECT_FALSE(c.janela.Terminated());
  }
}

// A send that failed before its request went out (a wrong certificate password, an
// unknown authority, a schema missing) leaves the note as it was, and the log says so.
namespace {

// A run that stops before its send: nothing went out, and the note is as it was.
void RodarSemEnviar(TCenario& c) {
  const std::string antes = c.base.Estado();
  bool enviada = false;
  c.frm.aoEmitir = [&] { enviada = true; };
  c.Rodar();
  EXPECT_FALSE(enviada);
  EXPECT_EQ(c.base.Estado(), antes);
}

}  // namespace

TEST(Ciclo, NothingWentOutTheNoteStaysAsItWasAndTheLogSaysSo) {
  const std::string nada = "Nada foi enviado à prefeitura. A nota 10 continua como estava.";
  {
    SCOPED_TRACE("raised before the request");
    TCenario c("COPLAN");
    const std::string antes = c.base.Estado();
    c.frm.transmitir = false;
    c.frm.aoEmitir = [] { throw vexa::EVexaException("Senha do certificado inválida."); };
    c.Rodar();
    EXPECT_EQ(c.base.Estado(), antes);
    EXPECT_NE(c.Log().find("ERRO\nSenha do certificado inválida.\n" + nada), std::string::npos) << c.Log();
    EXPECT_TRUE(c.LogGravado());
  }
  {
    SCOPED_TRACE("the component's connection error, nothing sent");
    TCenario c("COPLAN");
    const std::string antes = c.base.Estado();
    c.frm.transmitir = false;
    c.frm.aoEmitir = [&] {
      auto& e = c.Emite().Erros().New();
      e.Codigo = "X999";
      e.Descricao = "Erro de Conexão: certificado do servidor não confiável";
    };
    c.Rodar();
    EXPECT_EQ(c.base.Estado(), antes);
    EXPECT_NE(c.Log().find(nada), std::string::npos) << c.Log();
    EXPECT_NE(c.Log().find("Mensagem: Erro de Conexão: certificado do servidor não confiável"), std::string::npos);
  }
  {
    SCOPED_TRACE("a note marked by an earlier run stays marked");
    TCenario c("COPLAN");
    MarcadaSemResposta(c);
    ConsultasRespondem(c, "E10", "RPS nao encontrado");
    c.frm.transmitir = false;
    c.frm.aoEmitir = [] { throw vexa::EVexaException("Senha do certificado inválida."); };
    const std::string antes = c.base.Estado();
    c.Rodar();
    EXPECT_EQ(c.base.Estado(), antes);
    EXPECT_NE(c.Log().find(nada), std::string::npos) << c.Log();
  }
  {
    SCOPED_TRACE("the mark cannot be written: the request does not go out");
    TCenario c("RLZ");
    c.base.Db().Execute(
        "CREATE TRIGGER trava BEFORE UPDATE OF SITUACAO_NFSE ON NOTA_SERVICO BEGIN SELECT RAISE(ABORT, 'banco travado'); "
        "END");
    const std::string antes = c.base.Estado();
    bool respondeu = false;
    c.frm.aoEmitir = [&] { respondeu = true; };
    c.Rodar();
    EXPECT_FALSE(respondeu);
    EXPECT_EQ(c.base.Estado(), antes);
    // The message says what was not written, with the database's words, and that nothing went out.
    EXPECT_NE(c.Log().find("ERRO\nNão foi possível gravar a marca de envio da nota 10 (SITUACAO_NFSE 2) nem o registro "
                           "do envio na tabela QUORVANE_ENVIO do banco de dados (SQLite: erro ao executar o comando: "
                           "banco travado): o banco desfez as duas gravações."),
              std::string::npos)
        << c.Log();
    EXPECT_NE(c.Log().find("execute de novo.\n" + nada), std::string::npos) << c.Log();
  }
  {
    SCOPED_TRACE("amounts no invoice may carry: refused before the send's banner");
    for (const char* provedor : {"COPLAN", "ISSDSF", "BAUHAUS"}) {
      SCOPED_TRACE(provedor);
      TCenario c(provedor);
      c.base.Db().Execute("UPDATE NOTA_SERVICO SET ValorDeducoes = 150, ValorServicos = 100");
      RodarSemEnviar(c);
      EXPECT_NE(c.Log().find("maior que o valor dos serviços"), std::string::npos) << c.Log();
      EXPECT_NE(c.Log().find(nada), std::string::npos) << c.Log();
      EXPECT_EQ(c.out.str().find(quorvane::kBannerEnviandoRps), std::string::npos) << c.out.str();
      EXPECT_EQ(c.janela.Banner(), quorvane::kBannerErro);
    }
  }
  {
    SCOPED_TRACE("the note's lock folder cannot be made: said in Portuguese, nothing read or sent");
    TCenario c("COPLAN");
    // The lock folder's place is taken by a file: the folder is named, with its own reason.
    testsupport::WriteFile(c.frm.PastaTravas(), "x");
    RodarSemEnviar(c);
    EXPECT_NE(c.Log().find("Não foi possível criar a pasta das travas das notas " + c.frm.PastaTravas() +
                           ": há um arquivo com esse nome, que não é uma pasta."),
              std::string::npos)
        << c.Log();
    EXPECT_NE(c.Log().find(nada), std::string::npos) << c.Log();
    EXPECT_EQ(c.Log().find("Not a directory"), std::string::npos) << c.Log();
  }
  {
    SCOPED_TRACE("the request went out, then the run failed: the note waits");
    TCenario c("COPLAN");
    c.frm.aoEmitir = [] { throw vexa::EVexaException("Conexão perdida."); };
    c.Rodar();
    EXPECT_EQ(c.NotaDb()["SITUACAO_NFSE"], "2");
    EXPECT_NE(c.Log().find("ERRO\nConexão perdida.\nA nota 10" + std::string(quorvane::kMsgAguardandoPrefeitura)),
              std::string::npos)
        << c.Log();
  }
}

// ---------------------------------------------------------------------------
// A note recorded as issued stays recorded, whatever another run writes afterwards.

// Another run recorded the NFS-e while this one waited for the answer of its own send
// (two program folders, two machines): this run's protocol write leaves the note as the
// other run left it.
TEST(Ciclo, ProtocolWriteNeverLowersANoteAnotherRunRecorded) {
  for (const char* provedor : {"ISSDSF", "ISS.NET", "WEBISS"}) {
    SCOPED_TRACE(provedor);
    TCenario c(provedor);
    std::string registrada;
    c.frm.aoEmitir = [&] {
      // The other run's record lands while this run's lot is processed.
      registrada = c.OutraExecucaoRegistra();
      c.Emite().Sucesso = true;
      c.Emite().Protocolo = "P-ESTA";
      // The component's wait before its lot query: the first write of the protocol.
      c.frm.VexaNFSeX1->Aguardar(1000);
    };
    c.Rodar();
    EXPECT_EQ(c.base.Estado(), registrada) << c.Log();
    // Every later write of the protocol meets the same record: said once.
    const std::string linha = "A nota 10 já está registrada como emitida";
    EXPECT_EQ(c.Log().find(linha), c.Log().rfind(linha)) << c.Log();
    auto n = c.NotaDb();
    EXPECT_EQ(n["SITUACAO_NFSE"], "4");
    EXPECT_EQ(n["NumeroNFSe"], "777");
    EXPECT_EQ(n["Assinatura"], "P-OUTRA");
    EXPECT_NE(c.Log().find("A nota 10 já está registrada como emitida (por outra execução do emissor): o protocolo "
                           "P-ESTA desta execução não foi gravado"),
              std::string::npos)
        << c.Log();
  }
}

// A note that holds its NFS-e but was set back to "sent" (status 2): its query answers
// with the NFS-e it holds, and the run records it again (status 4) without sending. The
// guard against an NFS-e recorded on another note does not take the note for another.
TEST(Ciclo, RecordedNoteSetBackToSentEndsRecordedByItsQuery) {
  for (const char* provedor : {"COPLAN", "ISSDSF", "FIORILLI", "IPM"}) {
    SCOPED_TRACE(provedor);
    TCenario c(provedor);
    c.base.Db().Execute(
        "UPDATE NOTA_SERVICO SET SITUACAO_NFSE = 2, NumeroNFSe = 2025000556, Assinatura = 'P-2', "
        "CodigoVerificacao = 'C556', NUMERO_LOTE = 10");
    bool enviada = false;
    c.frm.aoEmitir = [&] { enviada = true; };
    c.ConsultaPorRpsAcha("2025000556", "C556");
    c.frm.aoConsultarLote = [&] {
      auto& l = c.frm.VexaNFSeX1->WebService().ConsultaLoteRps();
      l.Sucesso = true;
      l.Protocolo = "P-2";
      c.Emitida("2025000556", "C556");
    };
    c.Rodar();
    EXPECT_FALSE(enviada);
    auto n = c.NotaDb();
    EXPECT_EQ(n["SITUACAO_NFSE"], "4") << c.Log();
    EXPECT_EQ(n["NumeroNFSe"], "2025000556");
    EXPECT_EQ(c.Log().find(quorvane::kMsgNotaJaGravada), std::string::npos) << c.Log();
    EXPECT_TRUE(c.frm.ExecucaoComSucesso);
  }
}

// The answer states another NFS-e than the one the note holds: neither is lost, nothing
// of the answer is recorded, and the run says which two.
TEST(Ciclo, AnswerWithAnotherNfseNeverReplacesTheRecordedOne) {
  TCenario c("COPLAN");
  c.base.Db().Execute(
      "UPDATE NOTA_SERVICO SET SITUACAO_NFSE = 2, NumeroNFSe = 777, Assinatura = 'P-2', CodigoVerificacao = 'C777', "
      "NUMERO_LOTE = 10");
  c.ConsultaPorRpsAcha("888", "C888");
  const std::string antes = c.base.Estado();
  c.Rodar();
  EXPECT_EQ(c.base.Estado(), antes);
  EXPECT_NE(c.Log().find("A nota 10 já tem a NFS-e 777; a NFS-e 888 informada agora pela prefeitura não foi gravada"),
            std::string::npos)
      << c.Log();
  EXPECT_FALSE(c.frm.ExecucaoComSucesso);
  EXPECT_EQ(c.janela.Banner(), quorvane::kBannerErro);
}

// What the run says is what the note holds. Another run recorded an NFS-e while this
// run's send was out, and this run's answer carries another one: nothing of the answer is
// recorded, the run ends in error, and no line says that the note waits or will be queried.
TEST(Ciclo, AnswerWithAnotherNfseThanTheRecordedOneEndsInErrorWithoutAWait) {
  for (const char* provedor : {"BETHA", "ISSDSF", "COPLAN", "IPM", "AssessorPublico", "WEBISS", "FIORILLI", "AGILI",
                               "PUBLICA", "RLZ", "ISS.NET", "ISSRio", "SAATRI"}) {
    SCOPED_TRACE(provedor);
    TCenario c(provedor);
    if (std::string(provedor) == "ISSRio" || std::string(provedor) == "SAATRI") c.ComCertificado();
    std::string registrada;
    c.frm.aoEmitir = [&] {
      registrada = c.OutraExecucaoRegistra();
      c.Emite().Sucesso = true;
      c.Emite().Protocolo = "P-ESTA";
      c.Emitida("888", "C888");
    };
    c.Rodar();
    EXPECT_EQ(c.base.Estado(), registrada) << c.Log();
    EXPECT_NE(c.Log().find("A nota 10 já tem a NFS-e 777; a NFS-e 888 informada agora pela prefeitura não foi gravada"),
              std::string::npos)
        << c.Log();
    EXPECT_EQ(c.janela.Banner(), quorvane::kBannerErro) << c.Log();
    EXPECT_EQ(c.Log().find("aguardando"), std::string::npos) << c.Log();
    EXPECT_EQ(c.Log().find("será consultada"), std::string::npos) << c.Log();
    EXPECT_FALSE(c.frm.ExecucaoComSucesso);
  }
}

// A database that refuses the NFS-e's record: the banner never says that the NFS-e was
// issued, the message begins as the guide's table has it, and the note waits (marked as
// sent) for the next run to query it.
TEST(Ciclo, DatabaseThatRefusesTheNfseRecordEndsInErrorNamingTheNfse) {
  for (const char* provedor : {"COPLAN", "ISSDSF", "FIORILLI", "SAATRI"}) {
    SCOPED_TRACE(provedor);
    TCenario c(provedor);
    if (std::string(provedor) == "SAATRI") c.ComCertificado();
    c.base.Db().Execute(
        "CREATE TRIGGER falha BEFORE UPDATE OF NumeroNFSe ON NOTA_SERVICO BEGIN SELECT RAISE(ABORT, 'disco cheio'); "
        "END");
    c.EnvioEmitido();
    std::vector<std::string> banners;
    c.sleeper.aoEsperar = [&](int64_t) { banners.push_back(c.janela.Banner()); };
    c.Rodar();
    EXPECT_NE(c.Log().find("ERRO\nNão foi possível gravar a NFS-e 2025000556 na nota 10: SQLite: erro ao executar o "
                           "comando: disco cheio\nA nota 10" +
                           std::string(quorvane::kMsgAguardandoPrefeitura)),
              std::string::npos)
        << c.Log();
    EXPECT_EQ(c.janela.Banner(), quorvane::kBannerAguardando);
    for (const auto& b : banners) EXPECT_NE(b, quorvane::kBannerEmitida);
    EXPECT_EQ(c.out.str().find(quorvane::kBannerEmitida), std::string::npos) << c.out.str();
    EXPECT_EQ(c.NotaDb()["SITUACAO_NFSE"], "2");
    EXPECT_FALSE(c.frm.ExecucaoComSucesso);
    EXPECT_FALSE(c.janela.Terminated());
  }
}

// A note whose NumeroNFSe holds what management systems born on Windows keep for "none"
// (an empty text, blanks, zeros) has no NFS-e: it is sent, and the NFS-e issued is
// recorded under its number.
TEST(Ciclo, EmptyBlankOrZeroNfseNumberIsNoNfse) {
  for (const char* provedor : {"COPLAN", "ISSDSF", "FIORILLI", "IPM"}) {
    for (const TVexaDbValue& nenhuma : {TVexaDbValue::Text(""), TVexaDbValue::Text("0"), TVexaDbValue::Text("   "),
                                        TVexaDbValue::Integer(0), TVexaDbValue::Text("000")}) {
      SCOPED_TRACE(std::string(provedor) + ", NumeroNFSe '" + nenhuma.AsString() + "'");
      TCenario c(provedor);
      c.base.Db().Execute("UPDATE NOTA_SERVICO SET NumeroNFSe = ?", {nenhuma});
      c.EnvioEmitido();
      c.Rodar();
      auto n = c.NotaDb();
      EXPECT_EQ(n["SITUACAO_NFSE"], "4") << c.Log();
      EXPECT_EQ(n["NumeroNFSe"], "2025000556");
      EXPECT_EQ(n["Assinatura"], "P-2");
      EXPECT_EQ(c.janela.Banner(), quorvane::kBannerEmitida) << c.Log();
      EXPECT_TRUE(c.frm.ExecucaoComSucesso);
    }
  }
}

// The query that follows a send of ISSDSF (and of the names that follow theirs) is refused
// by the local schema: the run that sent says so, naming the error, as every later run
// does, and ends in error; it never ends saying the note waits for the municipality.
TEST(Ciclo, FollowUpQueryRefusedByTheLocalSchemaIsSaidByTheRunThatSent) {
  for (const char* provedor : {"ISSDSF", "WEBISS", "SAATRI"}) {
    SCOPED_TRACE(provedor);
    TCenario c(provedor);
    if (std::string(provedor) == "SAATRI") c.ComCertificado();
    c.frm.aoEmitir = [&] {
      c.Emite().Sucesso = true;
      c.Emite().Protocolo = "P-7";
    };
    auto recusa = [](vexa::TNFSeWebserviceResponse& r) {
      auto& e = r.Erros().New();
      e.Codigo = "X800";
      e.Descricao = "Erro de Validação: Element 'InscricaoMunicipal': [facet 'maxLength'] too long.";
    };
    c.frm.aoConsultarRps = [&] { recusa(c.frm.VexaNFSeX1->WebService().ConsultaNFSeporRps()); };
    c.frm.aoConsultarLote = [&] { recusa(c.frm.VexaNFSeX1->WebService().ConsultaLoteRps()); };
    c.Rodar();
    EXPECT_NE(c.Log().find("não saiu: o schema local (pasta NFSeSchemas) recusou a mensagem (Erro de Validação: "
                           "Element 'InscricaoMunicipal'"),
              std::string::npos)
        << c.Log();
    EXPECT_EQ(c.Log().find("ainda não foi confirmada pela prefeitura"), std::string::npos) << c.Log();
    EXPECT_EQ(c.janela.Banner(), quorvane::kBannerErro);
    EXPECT_EQ(c.NotaDb()["SITUACAO_NFSE"], "2");
    EXPECT_EQ(c.NotaDb()["Assinatura"], "P-7");
  }
}

// The banner says the RPS is being sent when its request goes out: a send the component
// refuses before that (the schema, a missing address or login) never shows it.
TEST(Ciclo, SendingBannerOnlyWhenTheRequestGoesOut) {
  for (const char* codigo : {"X800", "X999", "X119"}) {
    SCOPED_TRACE(codigo);
    TCenario c("COPLAN");
    c.frm.transmitir = false;
    c.frm.aoEmitir = [&] {
      auto& e = c.Emite().Erros().New();
      e.Codigo = codigo;
      e.Descricao = "recusado antes do envio";
    };
    c.Rodar();
    EXPECT_EQ(c.out.str().find(quorvane::kBannerEnviandoRps), std::string::npos) << c.out.str();
    EXPECT_EQ(c.janela.Banner(), quorvane::kBannerErro);
  }
  TCenario c("COPLAN");
  c.EnvioEmitido();
  c.Rodar();
  EXPECT_NE(c.out.str().find(std::string("== ") + quorvane::kBannerEnviandoRps + "\n"), std::string::npos)
      << c.out.str();
}

// A note answered "pending" and completed by a later run's query keeps what the earlier
// run recorded: its protocol (in the note and in COMANDA_RPS) and its first answer
// document; the closed order's row is written as a direct issue writes it (the closed
// order the name's builder reads), one row; the summary names the protocol.
TEST(Ciclo, NoteCompletedByAQueryKeepsWhatTheSendRecorded) {
  for (const char* provedor : {"BETHA", "SAATRI", "COPLAN", "RLZ", "IPM", "ISSDSF"}) {
    SCOPED_TRACE(provedor);
    TCenario c(provedor);
    if (std::string(provedor) == "SAATRI") c.ComCertificado();
    // A direct issue of another note gives the closed order's row as the name writes it.
    c.base.Nota(1, 11);
    c.frm.aoEmitir = [&] {
      c.Emite().Sucesso = true;
      c.Emite().Protocolo = "P-11";
      c.Emitida("2025000011", "C11");
    };
    c.frm.pEnviaNotaPrefeitura(1, 11, 0);
    ASSERT_EQ(c.NotaDb(11)["SITUACAO_NFSE"], "4") << c.Log();
    const std::string fechada =
        c.base.Linha("SELECT COD_COMANDA_FECH FROM COMANDA_RPS WHERE COD_NOTA_SERVICO = 11")["COD_COMANDA_FECH"];

    c.base.Db().Execute(
        "UPDATE NOTA_SERVICO SET SITUACAO_NFSE = 2, Assinatura = 'P-10', NUMERO_LOTE = 110, "
        "XML_RETORNO = '<primeira/>' WHERE COD_NOTA_SERVICO = 10");
    c.frm.VexaNFSeX1->NotasFiscais().Clear();
    c.Emite().Clear();
    c.frm.vCod_comanda_fechado = 0;
    c.frm.aoConsultarRps = [&] {
      auto& q = c.frm.VexaNFSeX1->WebService().ConsultaNFSeporRps();
      q.Sucesso = true;
      q.NumeroNota = "2025000010";
      c.Emitida("2025000010", "C10", "");
    };
    c.frm.aoConsultarLote = [&] {
      c.frm.VexaNFSeX1->WebService().ConsultaLoteRps().Sucesso = true;
      c.Emitida("2025000010", "C10", "");
    };
    c.Rodar();
    auto n = c.NotaDb();
    EXPECT_EQ(n["SITUACAO_NFSE"], "4") << c.Log();
    EXPECT_EQ(n["NumeroNFSe"], "2025000010");
    EXPECT_EQ(n["CodigoVerificacao"], "C10");
    EXPECT_EQ(n["Assinatura"], "P-10");
    EXPECT_EQ(n["XML_RETORNO"], "<primeira/>");
    EXPECT_EQ(c.base.Contar("SELECT COUNT(*) FROM COMANDA_RPS WHERE COD_NOTA_SERVICO = 10"), 1);
    const auto rps = c.base.Linha("SELECT * FROM COMANDA_RPS WHERE COD_NOTA_SERVICO = 10");
    EXPECT_EQ(rps.at("COD_COMANDA_FECH"), fechada);
    EXPECT_EQ(rps.at("PROTOCOLO"), "P-10");
    EXPECT_NE(c.Log().find("Protocolo/Lote..: P-10\n"), std::string::npos) << c.Log();
  }
}

// The notes' lock is where every run that uses the database looks: for an SQLite file,
// beside the file as its real path names it, whichever program folder and whichever name
// of the file (a link, a relative path) a run reaches it by.
TEST(Ciclo, NoteLockOfAnSqliteDatabaseIsBesideItsFileForEveryProgramFolder) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir / "dados");
  TBaseGestao base{dir / "dados/velmor.db"};
  std::filesystem::create_directory_symlink(dir / "dados", dir / "atalho");
  const std::vector<std::pair<std::string, std::string>> pastas = {
      {"programa-a", "Provider=SQLite;Data Source=" + (dir / "dados/velmor.db").string()},
      {"programa-b", "Provider=SQLite;Data Source=../atalho/velmor.db"},
      {"programa-c", "Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=" +
                         (dir / "atalho/velmor.db").string() + "\""}};
  std::set<std::string> travas;
  for (const auto& [pasta, conexao] : pastas) {
    SCOPED_TRACE(pasta);
    std::filesystem::create_directories(dir / pasta);
    testsupport::WriteFile(dir / pasta / "VELMOR.udl", "[oledb]\n; Everything after this line is an OLE DB initstring\n" +
                                                           conexao + "\n");
    std::ostringstream out, err;
    TFixedClock clock;
    TRecordingSleeper sleeper;
    TConsoleWindow janela{out, err, sleeper};
    TJanelaRoteiro frm{janela, clock, sleeper, (dir / pasta).string() + "/"};
    frm.FormCreate({"1", "10", "0"});
    ASSERT_TRUE(frm.pConectBD()) << janela.LogText();
    EXPECT_EQ(frm.PastaTravas(), (std::filesystem::canonical(dir / "dados") / "velmor.db.travas").string());
    travas.insert(frm.ArquivoTravaNota());
  }
  EXPECT_EQ(travas.size(), 1u) << testing::PrintToString(travas);
}

// A send whose request went out and whose answer never came (a time-out) or could not be
// read: the run ends saying that the note waits for that answer, as the guide's row has
// it, never that the municipality has not confirmed an NFS-e it was never heard about.
TEST(Ciclo, SendWhoseAnswerNeverCameEndsSayingTheNoteWaitsForIt) {
  const struct {
    const char* codigo;
    const char* descricao;
  } casos[] = {{"X999", "Erro de Conexão: Erro: 12002 - TimeOut de Requisição (TimeOut: 12000 ms)"},
               {"X999", "Resposta ilegível da prefeitura: HTTP 200, text/xml, 90 bytes: XML mal formado"}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.descricao);
    TCenario c("COPLAN");
    c.frm.aoEmitir = [&] {
      auto& e = c.Emite().Erros().New();
      e.Codigo = caso.codigo;
      e.Descricao = caso.descricao;
    };
    c.Rodar();
    EXPECT_EQ(c.NotaDb()["SITUACAO_NFSE"], "2");
    EXPECT_EQ(c.janela.Banner(), quorvane::kBannerAguardando);
    const std::string fim = " - A nota 10" + std::string(quorvane::kMsgAguardandoPrefeitura);
    EXPECT_EQ(c.Log().size() - c.Log().rfind(fim), fim.size()) << "the last line says what became of the note\n"
                                                                << c.Log();
    EXPECT_EQ(c.Log().find("ainda não foi confirmada"), std::string::npos) << c.Log();
  }
}

// The banner says that the RPS is being sent only when its request goes out: a send mark
// that another run took first, or that the database refuses, leaves it unsaid.
TEST(Ciclo, SendingBannerNeverShowsWhenTheSendMarkFails) {
  for (const bool outraExecucao : {true, false}) {
    SCOPED_TRACE(outraExecucao ? "another run marked the note" : "the database refuses the mark");
    TCenario c("COPLAN");
    c.frm.antesDaMarca = [&] {
      c.base.Db().Execute(outraExecucao ? "UPDATE NOTA_SERVICO SET SITUACAO_NFSE = 2, NUMERO_LOTE = 99"
                                        : "CREATE TRIGGER trava BEFORE UPDATE OF SITUACAO_NFSE ON NOTA_SERVICO BEGIN "
                                          "SELECT RAISE(ABORT, 'banco travado'); END");
    };
    bool respondeu = false;
    c.frm.aoEmitir = [&] { respondeu = true; };
    c.Rodar();
    EXPECT_FALSE(respondeu);
    EXPECT_EQ(c.out.str().find(quorvane::kBannerEnviandoRps), std::string::npos) << c.out.str();
    EXPECT_EQ(c.janela.Banner(), outraExecucao ? quorvane::kBannerOutraExecucao : quorvane::kBannerErro);
  }
}

// The database refuses the protocol of an accepted send: the message names the protocol
// and the note, as the guide's row has it, with the database's reason, and the note
// waits, marked as sent, for the next run to ask the municipality.
TEST(Ciclo, RefusedProtocolWriteNamesTheProtocolAndTheNote) {
  TCenario c("COPLAN");
  c.base.Db().Execute(
      "CREATE TRIGGER falha BEFORE UPDATE OF Assinatura ON NOTA_SERVICO BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
  c.frm.aoEmitir = [&] {
    c.Emite().Sucesso = true;
    c.Emite().Protocolo = "PROT-9";
  };
  c.Rodar();
  EXPECT_NE(c.Log().find("ERRO\nNão foi possível gravar o protocolo PROT-9 na nota 10: SQLite: erro ao executar o "
                         "comando: disco cheio\nA nota 10" +
                         std::string(quorvane::kMsgAguardandoPrefeitura)),
            std::string::npos)
      << c.Log();
  auto n = c.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "2");
  EXPECT_EQ(n["Assinatura"], "<NULL>");
  EXPECT_EQ(c.janela.Banner(), quorvane::kBannerAguardando);
}
