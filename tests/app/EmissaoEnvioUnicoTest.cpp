// At most once by what this note sent, end to end through the test municipality and its
// national service: an NFS-e that an answer or a query brings is recorded on the note only
// when it states what the note's send stated; the record of a send is found whatever the
// letter case of its table, asked for by everything it holds before the note is built
// again, and removed with the write that resolves the send; a mark without record is
// never completed into a new send; and the guide's statements that clear a pending note
// work as printed.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "EmissaoPontaAPontaTeste.hpp"
#include "QuorvaneSql.hpp"
#include "TestSupport.hpp"
#include "VexaDatabase.hpp"
#include "VexaUtil.DateTime.hpp"
#include "uPrincipal.hpp"

using namespace pontaaponta;

namespace {

// The database of a run whose statements a test watches: the process is killed (SIGKILL)
// at the first statement holding AMorte once one holding AApos has run in this run, or
// the commit of the transaction that ran AFalhaNoCommit is refused as a full disk refuses
// it (the transaction rolled back by its caller, as every refused commit is), or every
// statement holding ARecusado is refused as a user without that permission is.
class TBancoVigiado : public TVexaDbConnection {
public:
  struct TVigia {
    std::string apos, morte;  // kill at `morte` after `apos` ran (`apos` empty: at once)
    std::string falhaNoCommit;
    std::string erroNoCommit;  // the database's own text of a full disk
    std::string recusado;
  };
  TBancoVigiado(std::unique_ptr<TVexaDbConnection> ADb, TVigia AVigia) : FDb(std::move(ADb)), FV(std::move(AVigia)) {}
  TVexaDbDialect Dialect() const override { return FDb->Dialect(); }
  TVexaDbResult Query(std::string_view ASql, const TVexaDbParams& AParams) override { return FDb->Query(ASql, AParams); }
  int64_t Execute(std::string_view ASql, const TVexaDbParams& AParams) override {
    if (!FV.morte.empty() && ASql.find(FV.morte) != std::string_view::npos && (FV.apos.empty() || FViuApos))
      raise(SIGKILL);
    if (!FV.apos.empty() && ASql.find(FV.apos) != std::string_view::npos) FViuApos = true;
    if (!FV.falhaNoCommit.empty() && ASql.find(FV.falhaNoCommit) != std::string_view::npos) FRecusar = true;
    if (!FV.recusado.empty() && ASql.find(FV.recusado) != std::string_view::npos)
      throw EVexaDbError("permissão negada para " + std::string(ASql.substr(0, ASql.find(' '))));
    return FDb->Execute(ASql, AParams);
  }
  void BeginTransaction() override { FDb->BeginTransaction(); }
  void Commit() override {
    if (std::exchange(FRecusar, false)) throw EVexaDbError(FV.erroNoCommit);
    FDb->Commit();
  }
  void Rollback() override {
    FRecusar = false;
    FDb->Rollback();
  }

private:
  std::unique_ptr<TVexaDbConnection> FDb;
  TVigia FV;
  bool FViuApos = false;
  bool FRecusar = false;
};

// The program's main window over a watched database.
class TJanelaVigiada : public quorvane::TfrmPrincipal {
public:
  using TfrmPrincipal::TfrmPrincipal;
  TBancoVigiado::TVigia vigia;
  void pEnviaNotaPrefeitura(int ACodFilial, int ANotaServico, int ACodProfissional) override {
    if (DataBase) DataBase = std::make_unique<TBancoVigiado>(std::move(DataBase), vigia);
    TfrmPrincipal::pEnviaNotaPrefeitura(ACodFilial, ANotaServico, ACodProfissional);
  }
};

// Runs the program in a child process, killed as AVigia says; true when it was.
bool RodarAteMorrer(TEmissor& e, const TBancoVigiado::TVigia& AVigia) {
  return RodarEMorrer<TJanelaVigiada>(e, [&](TJanelaVigiada& j) { j.vigia = AVigia; });
}

// What SQLite itself says when its disk is full (a database capped at its size).
std::string ErroDeDiscoCheio(const fs::path& APasta) {
  testsupport::WriteFile(APasta / "cheio.db", "");  // an empty file is an empty database
  auto db = OpenSQLiteDatabase((APasta / "cheio.db").string());
  db->Execute("CREATE TABLE T (X TEXT)");
  db->Query("PRAGMA max_page_count = 2");
  try {
    for (int i = 0; i < 10; ++i) db->Execute("INSERT INTO T VALUES (?)", {TVexaDbValue::Text(std::string(3000, 'x'))});
  } catch (const EVexaDbError& e) {
    return e.what();
  }
  throw std::runtime_error("SQLite did not refuse a write past its size cap");
}

int64_t NumeroDaNota(TEmissor& e) { return std::stoll(e.nota); }

// The note's values the tests change: the services amount (a sale of another amount).
void ValorDaNota(TEmissor& e, const std::string& ANota, double AValor) {
  e.Db()->Execute("UPDATE NOTA_SERVICO SET ValorServicos = ? WHERE COD_NOTA_SERVICO = ?",
                  {TVexaDbValue::Float(AValor), TVexaDbValue::Integer(std::stoll(ANota))});
}

std::string Diario(TEmissor& e) { return testing::PrintToString(e.m.Diario(e.inicioDiario)); }

// A run that stopped in error and sent nothing: the database as it was (AAntes), the error
// banner, each of ACitados in the log, and the guide's row that begins with ALinha.
void ConferirRecusa(TEmissor& e, const std::string& AAntes, std::initializer_list<const char*> ACitados,
                    const char* ALinha) {
  EXPECT_EQ(e.Estado(), AAntes) << "nothing recorded\n" << e.memo;
  EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 0) << Diario(e);
  EXPECT_EQ(e.banner, quorvane::kBannerErro);
  for (const char* citado : ACitados) EXPECT_NE(e.memo.find(citado), std::string::npos) << citado << "\n" << e.memo;
  ConferirLinhaDoGuia(ALinha, e.memo);
}

}  // namespace

// ---------------------------------------------------------------------------
// The national service's E0014 ("the series and number of this DPS already exist in an
// NFS-e") is this note's DPS only when the NFS-e states what this note sent.

// Two notes of one database under one series and number; the first one's answer lost
// (its NFS-e issued, no key recorded). The second one's DPS is refused with E0014 naming
// the first one's NFS-e: it is never recorded on the second note, whose mark is undone
// and whose run asks for another number. The first note is then completed by its DPS,
// and the second, renumbered, gets an NFS-e of its own.
TEST(PontaAPontaNacional, DpsOfAnotherNoteWhoseAnswerWasLostIsNeverRecordedOnThisOne) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("COPLAN");
  ParaOPadraoNacional(e, "COPLAN");
  const std::string notaA = e.nota, rpsA = e.rps;
  e.m.Modo("perder");
  EXPECT_NE(e.Executar(), 0) << e.memo;
  e.m.Modo("emitir");
  ASSERT_EQ(e.m.NFSeDoRps(rpsA).size(), 1u) << Diario(e);
  const std::string nfseA = e.m.NFSeDoRps(rpsA)[0];
  ASSERT_EQ(e.NotaDb()["SITUACAO_NFSE"], "2");

  // The other note: another sale (another amount), the same series and number.
  const auto [notaB, rpsB] = e.NovaNota();
  e.Db()->Execute("UPDATE NOTA_SERVICO SET NumeroRPS = ? WHERE COD_NOTA_SERVICO = ?",
                  {TVexaDbValue::Integer(std::stoll(rpsA)), TVexaDbValue::Integer(std::stoll(notaB))});
  ValorDaNota(e, notaB, 99.0);
  e.nota = notaB;
  size_t antes = e.m.TamanhoDiario();
  EXPECT_NE(e.Executar(), 0) << e.memo;
  auto diario = e.m.Diario(antes);
  EXPECT_TRUE(Contem(diario, "recusada E0014")) << testing::PrintToString(diario);
  auto b = e.NotaDb();
  EXPECT_EQ(b["SITUACAO_NFSE"], "<NULL>") << e.memo;
  EXPECT_EQ(b["NumeroNFSe"], "<NULL>") << e.memo;
  EXPECT_EQ(b["CodigoVerificacao"], "<NULL>");
  EXPECT_TRUE(RegistrosDeEnvio(e).empty());
  EXPECT_EQ(e.banner, quorvane::kBannerErro);
  for (const std::string& citado : {std::string("da nota ") + notaA, std::string("NumeroRPS"), std::string(" DPS")})
    EXPECT_NE(e.memo.find(citado), std::string::npos) << citado << "\n" << e.memo;
  ConferirLinhaDoGuia("A série ... e o número ... da DPS", e.memo);

  // The first note, run again: completed by its DPS, with its own NFS-e.
  e.nota = notaA;
  ASSERT_EQ(e.Executar(), 0) << e.memo;
  EXPECT_EQ(e.NotaDb()["NumeroNFSe"], nfseA);
  // The second one under a number of its own: one NFS-e for it.
  e.nota = notaB;
  e.Db()->Execute("UPDATE NOTA_SERVICO SET NumeroRPS = ? WHERE COD_NOTA_SERVICO = ?",
                  {TVexaDbValue::Integer(std::stoll(rpsB)), TVexaDbValue::Integer(std::stoll(notaB))});
  ASSERT_EQ(e.Executar(), 0) << e.memo;
  b = e.NotaDb();
  EXPECT_EQ(b["SITUACAO_NFSE"], "4");
  ASSERT_EQ(e.m.NFSeDoRps(rpsB).size(), 1u) << Diario(e);
  EXPECT_EQ(b["NumeroNFSe"], e.m.NFSeDoRps(rpsB)[0]);
  EXPECT_EQ(e.m.NFSeDoRps(rpsA).size(), 1u) << Diario(e);
}

// The same series and number issued from another database of the same company (an hour
// before): the NFS-e the E0014 names carries that database's DPS, not the one this note
// signed, whatever it states: another amount, the same taker and amount, two customers
// without a document at one price. Nothing is recorded, the mark is undone, and the
// message names the key and asks for another number; renumbered, the note gets an NFS-e
// of its own.
TEST(PontaAPontaNacional, SeriesAndNumberIssuedFromAnotherDatabaseAreNeverThisNotesNfse) {
  QV_REQUIRE_FAMILIAS();
  const struct {
    const char* caso;
    const char* ambas;  // both databases' notes (nullptr: as made)
    const char* outra;  // the second database's only
  } casos[] = {
      {"another amount", nullptr, "UPDATE NOTA_SERVICO SET ValorServicos = 99, BaseCalculo = 99"},
      {"the same taker and amount", nullptr, nullptr},
      {"two customers without a document at one price", "UPDATE NOTA_SERVICO SET CnpjTomador = NULL", nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    TEmissor a("COPLAN");
    ParaOPadraoNacional(a, "COPLAN");
    if (c.ambas) a.Db()->Execute(c.ambas);
    TRelogioAdiantado antes1h;
    antes1h.horas = -1;
    a.relogio = &antes1h;
    ASSERT_EQ(a.Executar(), 0) << a.memo;
    a.relogio = nullptr;
    const auto primeira = a.NotaDb();

    TEmissor b("COPLAN");
    ParaOPadraoNacional(b, "COPLAN");
    const std::string proprio = b.rps;
    for (const char* edicao : {c.ambas, c.outra})
      if (edicao) b.Db()->Execute(edicao);
    b.Db()->Execute("UPDATE NOTA_SERVICO SET NumeroRPS = ? WHERE COD_NOTA_SERVICO = ?",
                    {TVexaDbValue::Integer(std::stoll(a.rps)), TVexaDbValue::Integer(NumeroDaNota(b))});
    const std::string antes = b.Estado();
    EXPECT_NE(b.Executar(), 0) << b.memo;
    auto diario = b.m.Diario(b.inicioDiario);
    EXPECT_TRUE(Contem(diario, "recusada E0014")) << testing::PrintToString(diario);
    EXPECT_EQ(Nacionais(diario, "NFSe_Post"), 1) << testing::PrintToString(diario);
    EXPECT_EQ(b.Estado(), antes) << "nothing recorded, the mark undone\n" << b.memo;
    EXPECT_TRUE(RegistrosDeEnvio(b).empty());
    EXPECT_EQ(b.banner, quorvane::kBannerErro);
    for (const std::string& citado :
         {primeira.at("CodigoVerificacao"), std::string("que esta nota não enviou"), std::string("NumeroRPS")})
      EXPECT_NE(b.memo.find(citado), std::string::npos) << citado << "\n" << b.memo;
    ConferirLinhaDoGuia("A série ... e o número ... da DPS", b.memo);

    b.Db()->Execute("UPDATE NOTA_SERVICO SET NumeroRPS = ? WHERE COD_NOTA_SERVICO = ?",
                    {TVexaDbValue::Integer(std::stoll(proprio)), TVexaDbValue::Integer(NumeroDaNota(b))});
    ASSERT_EQ(b.Executar(), 0) << b.memo;
    ASSERT_EQ(b.m.NFSeDoRps(proprio).size(), 1u);
    EXPECT_EQ(b.NotaDb()["NumeroNFSe"], b.m.NFSeDoRps(proprio)[0]);
    EXPECT_EQ(a.m.NFSeDoRps(a.rps).size(), 1u);
    EXPECT_EQ(a.NotaDb(), primeira) << "the first database's note as it was";
  }
}

// ---------------------------------------------------------------------------
// Every route: an NFS-e a query finds is recorded only when it states what this note sent.

namespace {

// The mark and the record of a send to the municipality's own service whose answer was
// lost, as the program makes them: the note's RPS number and series as it went out, its
// taker's document and its services amount.
void MarcarEnvioMunicipal(TEmissor& e, const std::string& AProvedor) {
  auto db = e.Db();
  db->Execute("UPDATE NOTA_SERVICO SET SITUACAO_NFSE = 2 WHERE COD_NOTA_SERVICO = ?",
              {TVexaDbValue::Integer(NumeroDaNota(e))});
  db->Execute(quorvane::ComandoSqlEnvio(quorvane::TComandoEnvio::CriarTabela, db->Dialect()));
  const auto nota = db->Query("SELECT SerieRPS, CnpjTomador, ValorServicos FROM NOTA_SERVICO WHERE COD_NOTA_SERVICO = " +
                              e.nota).Rows.at(0);
  const std::string tomador = std::regex_replace(nota.at(1).AsString(), std::regex("[^0-9]"), "");
  char valor[32];
  std::snprintf(valor, sizeof valor, "%.2f", nota.at(2).AsFloat());
  db->Execute(quorvane::ComandoSqlEnvio(quorvane::TComandoEnvio::Gravar, db->Dialect()),
              {TVexaDbValue::Integer(1), TVexaDbValue::Integer(NumeroDaNota(e)), TVexaDbValue::Integer(0),
               TVexaDbValue::Text("municipal"), TVexaDbValue::Text(AProvedor), TVexaDbValue::Text(e.rps),
               TVexaDbValue::Text(nota.at(0).AsString()), TVexaDbValue::Text(e.rps), TVexaDbValue::Null(),
               TVexaDbValue::Text("01/01/2026 10:00:00 -04:00"), TVexaDbValue::Text(tomador),
               TVexaDbValue::Text(valor), TVexaDbValue::Null(), TVexaDbValue::Null()});
}

}  // namespace

TEST(PontaAPonta, NfseAQueryFindsIsRecordedOnlyWhenItStatesWhatTheNoteSent) {
  QV_REQUIRE_FAMILIAS();
  const struct {
    const char* provedor;
    const char* coluna;  // what the other sale states otherwise
    TVexaDbValue valor;
    const char* citado;
  } casos[] = {
      {"COPLAN", "ValorServicos", TVexaDbValue::Float(99.0), "o valor dos serviços 150,00 onde a nota enviou 99,00"},
      {"ISSDSF", "ValorServicos", TVexaDbValue::Float(99.0), "o valor dos serviços 150,00 onde a nota enviou 99,00"},
      {"COPLAN", "CnpjTomador", TVexaDbValue::Text("123.456.789-09"), "onde a nota enviou 12345678909"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.provedor) + " " + c.coluna);
    TEmissor a(c.provedor);
    ASSERT_EQ(a.Executar(), 0) << a.memo;
    ASSERT_EQ(a.m.NFSeDoRps(a.rps).size(), 1u);
    // Another database of the company sent a note of another sale under that RPS number,
    // and its answer was lost.
    TEmissor b(c.provedor);
    b.Db()->Execute(std::string("UPDATE NOTA_SERVICO SET NumeroRPS = ?, ") + c.coluna + " = ? WHERE COD_NOTA_SERVICO = ?",
                    {TVexaDbValue::Integer(std::stoll(a.rps)), c.valor, TVexaDbValue::Integer(NumeroDaNota(b))});
    b.rps = a.rps;
    MarcarEnvioMunicipal(b, c.provedor);
    const std::string antes = b.Estado();
    EXPECT_NE(b.Executar(), 0) << b.memo;
    ConferirRecusa(b, antes, {c.citado, "Nada foi gravado"}, "A NFS-e ... que ");
  }
}

// ---------------------------------------------------------------------------
// The record of a send: found whatever its table's letter case; a mark without it never
// becomes a new send.

// The record's table made by hand as a DBA writes it, in lower case (SQLite takes any
// case for the same name): the send is recorded in it and found again, so that an edit
// of the RPS number after a lost answer ends with the first NFS-e and no other send.
TEST(PontaAPonta, RecordTableMadeInAnotherLetterCaseKeepsAnEditedNoteToItsFirstNfse) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("COPLAN");
  for (const char* nome : {"quorvane_envio", "Quorvane_Envio"}) {
    SCOPED_TRACE(nome);
    e.Renovar();
    std::string criar = quorvane::ComandoSqlEnvio(quorvane::TComandoEnvio::CriarTabela, TVexaDbDialect::SQLite);
    criar.replace(criar.find(quorvane::kTabelaEnvio), std::string(quorvane::kTabelaEnvio).size(), nome);
    e.Db()->Execute(criar);
    ASSERT_TRUE(RodarAteAEmissao(e)) << Diario(e);
    const auto primeira = e.m.NFSeDoRps(e.rps);
    ASSERT_EQ(primeira.size(), 1u) << Diario(e);
    EXPECT_EQ(RegistrosDeEnvio(e).size(), 1u);
    const std::string antigo = e.rps;
    e.rps = std::to_string(TEmissor::ProximoRps());
    e.Db()->Execute("UPDATE NOTA_SERVICO SET NumeroRPS = " + e.rps + " WHERE COD_NOTA_SERVICO = " + e.nota);
    for (int i = 0; i < 2 && e.NotaDb()["SITUACAO_NFSE"] != "4"; ++i) e.Executar();
    EXPECT_EQ(e.NotaDb()["NumeroNFSe"], primeira[0]) << e.memo << "\n" << Diario(e);
    EXPECT_TRUE(e.m.NFSeDoRps(e.rps).empty()) << Diario(e);
    EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 1) << Diario(e);
    EXPECT_TRUE(RegistrosDeEnvio(e).empty()) << "the send is resolved";
    ConferirLinhaDoGuia("A nota 42 foi enviada como RPS", e.memo);
  }
}

// Half of a clearing by hand (the record's row deleted, the mark left), then the RPS
// number changed: nothing says what went out, so the run asks by what the note says now
// and, the municipality not knowing that number, sends nothing and says to confirm the
// note on the portal. With the number it went out as, the NFS-e is found and recorded.
class PontaAPontaMarcaSemRegistro : public testing::TestWithParam<const char*> {};

TEST_P(PontaAPontaMarcaSemRegistro, MarkWithoutRecordIsNeverCompletedIntoANewSend) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e(GetParam());
  ASSERT_TRUE(RodarAteAEmissao(e)) << Diario(e);
  const auto primeira = e.m.NFSeDoRps(e.rps);
  ASSERT_EQ(primeira.size(), 1u) << Diario(e);
  ASSERT_EQ(e.NotaDb()["SITUACAO_NFSE"], "2");
  e.Db()->Execute("DELETE FROM QUORVANE_ENVIO");
  const std::string antigo = e.rps;
  e.rps = std::to_string(TEmissor::ProximoRps());
  e.Db()->Execute("UPDATE NOTA_SERVICO SET NumeroRPS = " + e.rps + " WHERE COD_NOTA_SERVICO = " + e.nota);
  EXPECT_NE(e.Executar(), 0) << e.memo;
  EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 1) << Diario(e);
  EXPECT_TRUE(e.m.NFSeDoRps(e.rps).empty()) << Diario(e);
  EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "2");
  EXPECT_EQ(e.banner, quorvane::kBannerErro) << e.memo;
  EXPECT_EQ(e.memo.find("O RPS " + e.rps + " foi enviado"), std::string::npos) << e.memo;
  ConferirLinhaDoGuia("A nota 42 está marcada como enviada (SITUACAO_NFSE 2, sem protocolo), sem registro", e.memo);
  ConferirLinhaDoGuia("A nota 42 está marcada como enviada (SITUACAO_NFSE 2, sem protocolo) por", e.memo);
  EXPECT_NE(e.memo.find("de que o emissor não tem registro"), std::string::npos) << e.memo;

  // The note as it went out: its NFS-e is found and recorded, nothing sent.
  e.Db()->Execute("UPDATE NOTA_SERVICO SET NumeroRPS = " + antigo + " WHERE COD_NOTA_SERVICO = " + e.nota);
  ASSERT_EQ(e.Executar(), 0) << e.memo << "\n" << Diario(e);
  EXPECT_EQ(e.NotaDb()["NumeroNFSe"], primeira[0]);
  EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 1) << Diario(e);
}

INSTANTIATE_TEST_SUITE_P(Nomes, PontaAPontaMarcaSemRegistro,
                         testing::Values("COPLAN", "BAUHAUS", "IPM", "ISSDSF", "SAATRI"),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// A record table that exists with other columns stops every note before anything is sent,
// naming the table and the guide's statement, not with the database's bare words.
TEST(PontaAPonta, RecordTableThatCannotBeReadStopsTheRunNamingIt) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("COPLAN");
  e.Db()->Execute("CREATE TABLE QUORVANE_ENVIO (NOTA INTEGER, QUANDO TEXT)");
  const std::string antes = e.Estado();
  EXPECT_NE(e.Executar(), 0) << e.memo;
  EXPECT_TRUE(e.m.Diario(e.inicioDiario).empty()) << Diario(e);
  ConferirRecusa(e, antes, {"QUORVANE_ENVIO", "seção 3.4", "nada é enviado"},
                 "Não foi possível ler o registro de envio da nota 42");
}

// The database refuses the commit of the send mark and its record (a full disk): both are
// undone, nothing goes out, and the message says what was not written.
TEST(PontaAPonta, MarkWhoseCommitTheDatabaseRefusesSendsNothingAndSaysWhatWasNotWritten) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("COPLAN");
  const std::string antes = e.Estado();
  TBancoVigiado::TVigia vigia;
  vigia.falhaNoCommit = "SET SITUACAO_NFSE = 2, NUMERO_LOTE";
  vigia.erroNoCommit = ErroDeDiscoCheio(e.dir.path());
  ASSERT_NE(vigia.erroNoCommit.find("full"), std::string::npos) << vigia.erroNoCommit;
  EXPECT_NE(e.Executar<TJanelaVigiada>([&](TJanelaVigiada& j) { j.vigia = vigia; }), 0) << e.memo;
  EXPECT_TRUE(e.m.Diario(e.inicioDiario).empty()) << Diario(e);
  EXPECT_TRUE(RegistrosDeEnvio(e).empty());
  ConferirRecusa(e, antes, {vigia.erroNoCommit.c_str(), quorvane::kMsgNadaEnviado},
                 "Não foi possível gravar a marca de envio da nota 42");
}

// ---------------------------------------------------------------------------
// An open send asked for by everything its record holds before the note is built again.

// The note edited after a lost answer so that it no longer builds (a service code the
// national layout refuses; a CNAE not registered): asked for by its record all the same,
// it is recorded with the NFS-e its send got.
TEST(PontaAPontaNacional, NoteEditedUnbuildableAfterALostAnswerIsRecordedWithItsNfse) {
  QV_REQUIRE_FAMILIAS();
  const struct {
    const char* provedor;
    bool nacional;
    const char* edicao;
  } casos[] = {
      {"COPLAN", true, "UPDATE NOTA_SERVICO SET ItemListaServico = '0601'"},
      {"COPLAN", false, "UPDATE NOTA_SERVICO SET CodigoCNAE = '9999999'"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.provedor) + (c.nacional ? " nacional: " : ": ") + c.edicao);
    TEmissor e(c.provedor);
    if (c.nacional) ParaOPadraoNacional(e, c.provedor);
    ASSERT_TRUE(RodarAteAEmissao(e)) << Diario(e);
    const auto primeira = e.m.NFSeDoRps(e.rps);
    ASSERT_EQ(primeira.size(), 1u);
    e.Db()->Execute(c.edicao);
    ASSERT_EQ(e.Executar(), 0) << e.memo << "\n" << Diario(e);
    const auto n = e.NotaDb();
    EXPECT_EQ(n.at("SITUACAO_NFSE"), "4");
    EXPECT_EQ(n.at("NumeroNFSe"), primeira[0]);
    EXPECT_EQ(e.banner, quorvane::kBannerEmitida);
    EXPECT_TRUE(RegistrosDeEnvio(e).empty());
    const auto diario = e.m.Diario(e.inicioDiario);
    EXPECT_EQ(c.nacional ? Nacionais(diario, "NFSe_Post") : Envios(diario), 1) << Diario(e);
  }
}

// ISSDSF: a lot that reached the municipality, the run killed before its protocol was
// written. The lot held unprocessed, the query by RPS finds nothing ("RPS nao
// encontrado"), but the municipality has received that RPS (its last RPS received says
// so): the note waits, and the lot is never sent again. Once processed, the note is
// recorded with its one NFS-e.
TEST(PontaAPonta, ISSDSFLotKilledBeforeItsProtocolIsWrittenIsNeverSentAgain) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("ISSDSF");
  e.m.Modo("pendente");
  TBancoVigiado::TVigia vigia;
  vigia.morte = "SET ASSINATURA";
  ASSERT_TRUE(RodarAteMorrer(e, vigia)) << Diario(e);
  EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 1) << Diario(e);
  auto n = e.NotaDb();
  ASSERT_EQ(n["SITUACAO_NFSE"], "2");
  ASSERT_EQ(n["Assinatura"], "<NULL>");

  EXPECT_NE(e.Executar(), 0) << e.memo;
  EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 1) << Diario(e);
  EXPECT_TRUE(Contem(e.m.Diario(e.inicioDiario), "consultarSequencialRps")) << Diario(e);
  EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "2");
  EXPECT_EQ(e.banner, quorvane::kBannerAguardando) << e.memo;
  ConferirLinhaDoGuia("A prefeitura não tem NFS-e para o RPS ..., mas já recebeu", e.memo);

  e.m.Modo("emitir");
  ASSERT_EQ(e.Executar(), 0) << e.memo;
  const auto emitidas = e.m.NFSeDoRps(e.rps);
  ASSERT_EQ(emitidas.size(), 1u) << Diario(e);
  n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4");
  EXPECT_EQ(n["NumeroNFSe"], emitidas[0]);
  EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 1) << Diario(e);
  EXPECT_TRUE(RegistrosDeEnvio(e).empty());
}

namespace {

// The main window of a run killed once its send mark and the send's record are committed,
// before the request goes out: the send never reaches the municipality.
class TJanelaMortaNaMarca : public quorvane::TfrmPrincipal {
public:
  using TfrmPrincipal::TfrmPrincipal;
  void MarcarEnvio(const std::string& ANumeroRps) override {
    TfrmPrincipal::MarcarEnvio(ANumeroRps);
    raise(SIGKILL);
  }
};

}  // namespace

// ISSDSF: a send that never reached the municipality, and a later RPS (another note's)
// received since. The query by RPS finds nothing and the municipality has received RPS up
// to a later number: the note waits, saying when its send went out, what to confirm on the
// portal and until when it waits (24 hours after the send, on the run's clock); past that
// time the run ends in error naming the guide's clearing, and so does a send whose date
// nothing states. No lot of the note ever goes out.
TEST(PontaAPonta, ISSDSFSendThatNeverArrivedWaitsUntilItsStatedTimeThenEndsInError) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("ISSDSF");
  ASSERT_TRUE(RodarEMorrer<TJanelaMortaNaMarca>(e, nullptr)) << Diario(e);
  EXPECT_TRUE(e.m.Diario(e.inicioDiario).empty()) << Diario(e);
  ASSERT_EQ(e.NotaDb()["SITUACAO_NFSE"], "2");
  ASSERT_EQ(RegistrosDeEnvio(e).size(), 1u);
  const std::string data = e.Db()->Query("SELECT DATA_ENVIO FROM QUORVANE_ENVIO").Rows.at(0).at(0).AsString();
  ASSERT_EQ(data.size(), 26u) << data;
  const std::string enviado = data.substr(0, 19);  // the log's time form
  const std::string limite = vexa::FormatDateTimeBr(vexa::StrToDateTime(enviado) + 1, "dd/mm/yyyy hh:nn:ss");

  // Another note, under a later RPS number, received and issued.
  const std::string notaA = e.nota, rpsA = e.rps;
  const auto [notaB, rpsB] = e.NovaNota();
  e.nota = notaB;
  ASSERT_EQ(e.Executar(), 0) << e.memo;
  ASSERT_EQ(e.m.NFSeDoRps(rpsB).size(), 1u) << Diario(e);
  e.nota = notaA;
  e.inicioDiario = e.m.TamanhoDiario();

  TRelogioAdiantado relogio;
  e.relogio = &relogio;
  const std::string recebido = "A prefeitura não tem NFS-e para o RPS " + rpsA + ", mas já recebeu RPS até o número ";
  const std::string semEspera = "A prefeitura não tem NFS-e para o RPS " + rpsA + ", e já recebeu RPS até o número ";
  const struct {
    const char* caso;
    double horas;        // the clock ahead of the machine's
    const char* edicao;  // of the send's record, before the run
    bool aguarda;
    std::vector<std::string> citados;
    const char* linha;  // the guide's row
  } casos[] = {
      {"right after the send", 0, nullptr, true,
       {recebido, "foi enviado em " + enviado + ": confira no portal da prefeitura",
        "a nota aguarda até " + limite + " (24 horas depois do envio)"},
       "A prefeitura não tem NFS-e para o RPS ..., mas já recebeu RPS até o número ... (o lote"},
      {"half an hour before the stated time", 23.5, nullptr, true,
       {recebido, "foi enviado em " + enviado, "a nota aguarda até " + limite},
       "A prefeitura não tem NFS-e para o RPS ..., mas já recebeu RPS até o número ... (o lote"},
      {"a minute past the stated time", 24 + 1 / 60.0, nullptr, false,
       {semEspera, "o RPS " + rpsA + " foi enviado em " + enviado + ", há mais de 24 horas: a nota não aguarda mais",
        "Confira o RPS " + rpsA + " no portal da prefeitura", "seção 3.4 do guia de instalação"},
       "A prefeitura não tem NFS-e para o RPS ..., e já recebeu"},
      {"a record without its date", 0, "UPDATE QUORVANE_ENVIO SET DATA_ENVIO = NULL", false,
       {semEspera, "(o registro do envio, na tabela QUORVANE_ENVIO, não tem a data)",
        "seção 3.4 do guia de instalação"},
       "A prefeitura não tem NFS-e para o RPS ..., e já recebeu"},
      {"a record whose date is none", 0, "UPDATE QUORVANE_ENVIO SET DATA_ENVIO = 'ontem'", false,
       {semEspera, "é \"ontem\", que não é uma data do emissor", "seção 3.4 do guia de instalação"},
       "A prefeitura não tem NFS-e para o RPS ..., e já recebeu"},
      {"a mark without its record", 0, "DELETE FROM QUORVANE_ENVIO", false,
       {semEspera, "(a nota não tem registro do envio)", "seção 3.4 do guia de instalação"},
       "A prefeitura não tem NFS-e para o RPS ..., e já recebeu"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    relogio.horas = c.horas;
    if (c.edicao) e.Db()->Execute(c.edicao);
    EXPECT_NE(e.Executar(), 0) << e.memo;
    EXPECT_EQ(e.banner, c.aguarda ? quorvane::kBannerAguardando : quorvane::kBannerErro) << e.memo;
    for (const std::string& citado : c.citados)
      EXPECT_NE(e.memo.find(citado), std::string::npos) << citado << "\n" << e.memo;
    ConferirLinhaDoGuia(c.linha, e.memo);
    const auto diario = e.m.Diario(e.inicioDiario);
    EXPECT_TRUE(Contem(diario, "consultarSequencialRps")) << Diario(e);
    EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "2");
  }
  // Not one lot since the other note's, and nothing issued for the note's RPS.
  EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 0) << Diario(e);
  EXPECT_EQ(Contar(e.m.Diario(e.inicioDiario), "/issdsf enviar"), 0) << Diario(e);
  EXPECT_TRUE(e.m.NFSeDoRps(rpsA).empty()) << Diario(e);
}

// BAUHAUS: the run killed between the write of the NFS-e's number and the removal of the
// send's record. Both are one transaction: the next run finds the send open, asks for it,
// records the number and removes the record; no row is left on a recorded note.
TEST(PontaAPonta, BauhausKilledBetweenTheNumbersWriteAndTheRecordsRemovalLeavesNoRecord) {
  TEmissor e("BAUHAUS");
  TBancoVigiado::TVigia vigia;
  vigia.apos = "SET NumeroNFSe";
  vigia.morte = std::string("DELETE FROM ") + quorvane::kTabelaEnvio;
  ASSERT_TRUE(RodarAteMorrer(e, vigia)) << Diario(e);
  ASSERT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u) << Diario(e);

  e.Executar();
  const auto n = e.NotaDb();
  EXPECT_EQ(n.at("SITUACAO_NFSE"), "4") << e.memo;
  EXPECT_EQ(n.at("NumeroNFSe"), e.m.NFSeDoRps(e.rps)[0]);
  EXPECT_NE(n.at("CodigoVerificacao"), "<NULL>");
  EXPECT_TRUE(RegistrosDeEnvio(e).empty()) << e.memo;
  EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 1) << Diario(e);
}

// ---------------------------------------------------------------------------
// What went out is kept with the send: every NFS-e found for it is compared with what the
// send's record says it stated, never with the note as it is now, and is recorded on no
// other note than the one that sent it.

namespace {

// The management system's correction of a sale after its send: another amount, another
// taker.
constexpr const char* kCorrecao =
    "UPDATE NOTA_SERVICO SET ValorServicos = 151, BaseCalculo = 151, CnpjTomador = '123.456.789-09'";

struct TNotaCorrigida {
  const char* provedor;
  bool nacional;
  bool aMao;  // its NFS-e then recorded on the note by hand (number and status 4, no protocol)
};

const TNotaCorrigida kCorrigidas[] = {
    {"COPLAN", false, false}, {"ISSDSF", false, false}, {"SAATRI", false, false}, {"RLZ", false, false},
    {"FIORILLI", false, false}, {"COPLAN", true, false}, {"COPLAN", false, true}, {"IPM", true, true},
};

// The record's columns of what the send stated, which its table's first form lacks.
const char* const kColunasDoEnviado[] = {"TOMADOR", "VALOR_SERVICOS", "DATA_RPS", "ASSINATURA_DPS"};

// The record's columns, whatever they are.
std::vector<std::string> ColunasDoRegistro(TEmissor& e) {
  return e.Db()->Query("SELECT * FROM QUORVANE_ENVIO WHERE 1 = 0").Columns;
}

// The note table's NumeroRPS made a text column, as a management system may keep it (a
// DECIMAL column reaches the program as text through ODBC): the table made again so.
void NumeroRpsEmTexto(TEmissor& e) {
  auto db = e.Db();
  std::string criar =
      db->Query("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'NOTA_SERVICO'").Rows.at(0).at(0).AsString();
  criar = std::regex_replace(criar, std::regex("NumeroRPS INTEGER"), "NumeroRPS VARCHAR(20)");
  criar = std::regex_replace(criar, std::regex("NOTA_SERVICO \\("), "NOTA_SERVICO_TEXTO (");
  db->Execute(criar);
  db->Execute("INSERT INTO NOTA_SERVICO_TEXTO SELECT * FROM NOTA_SERVICO");
  db->Execute("DROP TABLE NOTA_SERVICO");
  db->Execute("ALTER TABLE NOTA_SERVICO_TEXTO RENAME TO NOTA_SERVICO");
}

// The note's NumeroRPS as the database holds it, with its type ("text 1001.00").
std::string NumeroRpsGuardado(TEmissor& e) {
  const auto l = e.Db()->Query("SELECT typeof(NumeroRPS), NumeroRPS FROM NOTA_SERVICO WHERE COD_NOTA_SERVICO = " +
                               e.nota).Rows.at(0);
  return l.at(0).AsString() + " " + l.at(1).AsString();
}

}  // namespace

class PontaAPontaCorrigida : public testing::TestWithParam<TNotaCorrigida> {};

// The answer of a send lost after the municipality issued (the run killed there); the
// management system then corrects the note's amount and taker. The next run asks for the
// send as it went out and records the NFS-e it got, which states what the send stated,
// with one alert naming the columns changed and what the NFS-e states; nothing else goes
// out. A note whose NFS-e was recorded by hand meanwhile has its send resolved by it.
TEST_P(PontaAPontaCorrigida, NoteCorrectedAfterALostAnswerIsRecordedWithItsNfseAndTheAlert) {
  QV_REQUIRE_FAMILIAS();
  const TNotaCorrigida& c = GetParam();
  TEmissor e(c.provedor);
  if (c.nacional) ParaOPadraoNacional(e, c.provedor);
  ASSERT_TRUE(RodarAteAEmissao(e)) << Diario(e);
  const auto primeira = e.m.NFSeDoRps(e.rps);
  ASSERT_EQ(primeira.size(), 1u) << Diario(e);
  ASSERT_EQ(RegistrosDeEnvio(e).size(), 1u);
  e.Db()->Execute(kCorrecao);
  if (c.aMao) e.Db()->Execute("UPDATE NOTA_SERVICO SET NumeroNFSe = " + primeira[0] + ", SITUACAO_NFSE = 4");
  for (int i = 0; i < 2 && (e.NotaDb()["SITUACAO_NFSE"] != "4" || !RegistrosDeEnvio(e).empty()); ++i) e.Executar();
  const auto n = e.NotaDb();
  EXPECT_EQ(n.at("SITUACAO_NFSE"), "4") << e.memo;
  EXPECT_EQ(n.at("NumeroNFSe"), primeira[0]) << e.memo;
  EXPECT_NE(n.at("CodigoVerificacao"), "<NULL>") << e.memo;
  EXPECT_EQ(e.banner, quorvane::kBannerEmitida) << e.memo;
  EXPECT_TRUE(RegistrosDeEnvio(e).empty()) << "the send is resolved";
  EXPECT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u) << Diario(e);
  const auto diario = e.m.Diario(e.inicioDiario);
  EXPECT_EQ(c.nacional ? Nacionais(diario, "NFSe_Post") : Envios(diario), 1) << Diario(e);
  const std::string aviso = "ATENÇÃO: a nota " + e.nota + " foi alterada depois do envio (NOTA_SERVICO.CnpjTomador " +
                            "52998224725 no envio, 12345678909 agora; NOTA_SERVICO.ValorServicos 150,00 no envio, " +
                            "151,00 agora): a NFS-e " + primeira[0] + " gravada nela é a daquele envio, com o tomador " +
                            "(CPF/CNPJ) 52998224725 e o valor dos serviços 150,00.";
  EXPECT_NE(e.memo.find(aviso), std::string::npos) << e.memo;
  EXPECT_EQ(Contar({e.memo}, "foi alterada depois do envio"), 1) << e.memo;
  EXPECT_EQ(e.memo.find("não diz o que a nota enviou"), std::string::npos) << e.memo;
  ConferirLinhaDoGuia("ATENÇÃO: a nota 42 foi alterada depois do envio", e.memo);
}

INSTANTIATE_TEST_SUITE_P(Nomes, PontaAPontaCorrigida, testing::ValuesIn(kCorrigidas),
                         [](const testing::TestParamInfo<TNotaCorrigida>& i) {
                           return NomeDeTeste(i.param.provedor) + (i.param.nacional ? "_Nacional" : "") +
                                  (i.param.aMao ? "_RegistradaAMao" : "");
                         });

// The note's NumeroRPS kept as text: "1001.00" or "1001.0" (what a DECIMAL column gives
// through ODBC), "01001", "+1001". The send goes out as the number; the mark, the record and the query
// after a lost answer name that number, never the column's text, which stays as the
// management system wrote it. One NFS-e, recorded.
TEST(PontaAPonta, RpsNumberKeptAsTextIsSentMarkedAndAskedForAsItsNumber) {
  QV_REQUIRE_FAMILIAS();
  for (const char* provedor : {"BAUHAUS", "COPLAN"}) {
    for (const char* forma : {"%s.00", "%s.0", "0%s", "+%s"}) {
      SCOPED_TRACE(std::string(provedor) + " " + forma);
      TEmissor e(provedor);
      NumeroRpsEmTexto(e);
      char texto[32];
      std::snprintf(texto, sizeof texto, forma, e.rps.c_str());
      e.Db()->Execute("UPDATE NOTA_SERVICO SET NumeroRPS = ? WHERE COD_NOTA_SERVICO = ?",
                      {TVexaDbValue::Text(texto), TVexaDbValue::Integer(NumeroDaNota(e))});
      const std::string guardado = "text " + std::string(texto);
      ASSERT_EQ(NumeroRpsGuardado(e), guardado);
      ASSERT_TRUE(RodarAteAEmissao(e)) << Diario(e);
      ASSERT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u) << Diario(e);
      EXPECT_EQ(RegistrosDeEnvio(e), std::vector<std::string>{"municipal " + std::string(provedor) + " " + e.rps});
      EXPECT_EQ(NumeroRpsGuardado(e), guardado) << "the mark";

      e.Executar();
      const auto emitidas = e.m.NFSeDoRps(e.rps);
      ASSERT_EQ(emitidas.size(), 1u) << Diario(e);
      EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 1) << Diario(e);
      const auto n = e.NotaDb();
      EXPECT_EQ(n.at("SITUACAO_NFSE"), "4") << e.memo;
      EXPECT_EQ(n.at("NumeroNFSe"), emitidas[0]);
      EXPECT_TRUE(RegistrosDeEnvio(e).empty());
      EXPECT_EQ(NumeroRpsGuardado(e), guardado) << "the record of the NFS-e";
    }
  }
}

// Half of a clearing by hand (the record's row deleted, the mark left) of a note whose
// answer was lost, then its NumeroRPS set to the number of another note of the database,
// issued, of the same taker and amount: the run asks by that number and finds the other
// note's NFS-e, which it never records on this one. It says so naming both notes; both
// are as they were.
TEST(PontaAPonta, HalfClearedMarkEditedToAnotherNotesNumberNeverTakesThatNotesNfse) {
  QV_REQUIRE_FAMILIAS();
  for (const char* provedor : {"COPLAN", "BAUHAUS"}) {
    SCOPED_TRACE(provedor);
    TEmissor e(provedor);
    const std::string notaA = e.nota, rpsA = e.rps;
    ASSERT_EQ(e.Executar(), 0) << e.memo;
    const auto a = e.NotaDb();
    const auto [notaB, rpsB] = e.NovaNota();
    e.nota = notaB;
    e.rps = rpsB;
    ASSERT_TRUE(RodarAteAEmissao(e)) << Diario(e);
    ASSERT_EQ(e.m.NFSeDoRps(rpsB).size(), 1u) << Diario(e);
    e.Db()->Execute("DELETE FROM QUORVANE_ENVIO");
    e.Db()->Execute("UPDATE NOTA_SERVICO SET NumeroRPS = " + rpsA + " WHERE COD_NOTA_SERVICO = " + notaB);
    const std::string antes = e.Estado();
    const size_t inicio = e.m.TamanhoDiario();
    EXPECT_NE(e.Executar(), 0) << e.memo;
    EXPECT_EQ(e.Estado(), antes) << "nothing recorded\n" << e.memo;
    EXPECT_EQ(Envios(e.m.Diario(inicio)), 0) << Diario(e);
    EXPECT_EQ(e.banner, quorvane::kBannerErro) << e.memo;
    for (const std::string& citado : {"a NFS-e " + a.at("NumeroNFSe"), "para a nota " + notaB, "na nota " + notaA})
      EXPECT_NE(e.memo.find(citado), std::string::npos) << citado << "\n" << e.memo;
    ConferirLinhaDoGuia("Uma NFS-e é de uma nota só", e.memo);
    e.nota = notaA;
    EXPECT_EQ(e.NotaDb(), a);
  }
}

// A services amount with a half cent (47.595: 50.10 less 5 %) goes out as the request
// writes it, 47.60: the NFS-e that states 47.60 is the note's, recorded by the run that
// sent it, and after a lost answer by the next run.
TEST(PontaAPonta, AmountWithAHalfCentIsComparedAsTheRequestWroteIt) {
  QV_REQUIRE_FAMILIAS();
  const struct {
    const char* provedor;
    bool nacional, perdida;
  } casos[] = {{"COPLAN", false, false}, {"COPLAN", false, true}, {"COPLAN", true, true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.provedor) + (c.nacional ? " nacional" : "") + (c.perdida ? ", answer lost" : ""));
    TEmissor e(c.provedor);
    if (c.nacional) ParaOPadraoNacional(e, c.provedor);
    e.Db()->Execute("UPDATE NOTA_SERVICO SET ValorServicos = 47.595, BaseCalculo = 47.595");
    if (c.perdida) {
      ASSERT_TRUE(RodarAteAEmissao(e)) << Diario(e);
    }
    EXPECT_EQ(e.Executar(), 0) << e.memo;
    const auto emitidas = e.m.NFSeDoRps(e.rps);
    ASSERT_EQ(emitidas.size(), 1u) << Diario(e);
    const auto n = e.NotaDb();
    EXPECT_EQ(n.at("SITUACAO_NFSE"), "4") << e.memo;
    EXPECT_EQ(n.at("NumeroNFSe"), emitidas[0]);
    EXPECT_NE(n.at("XML").find(c.nacional ? "<vServ>47.60</vServ>" : "<ValorServicos>47.60</ValorServicos>"),
              std::string::npos)
        << n.at("XML");
    EXPECT_EQ(e.memo.find("não diz o que a nota enviou"), std::string::npos) << e.memo;
    EXPECT_TRUE(RegistrosDeEnvio(e).empty());
  }
}

// An NFS-e of another taker for this note's DPS (another database issued that series and
// number for another sale; a taker without a document on one side is another taker): it
// carries the other database's DPS (another dhEmi, another signature), and is refused by
// the run that meets it and by every later run, when the service answered the DPS sent
// again as issued (the note then holds the DPS as its protocol), and when the answer was
// lost (and the note then edited so that it no longer builds). Nothing is recorded on the
// note; the other database's note is as it was.
TEST(PontaAPontaNacional, NfseOfAnotherTakerForThisNotesDpsIsRefusedByEveryRun) {
  QV_REQUIRE_FAMILIAS();
  const char* const kOutroTomador = "UPDATE NOTA_SERVICO SET CnpjTomador = '123.456.789-09'";
  const char* const kSemDocumento = "UPDATE NOTA_SERVICO SET CnpjTomador = NULL";
  const struct {
    const char* caso;
    const char* la;      // the other database's note (nullptr: as made)
    const char* aqui;    // this note's taker
    const char* modo;    // of the service for this note's send
    const char* edicao;  // of the note after it (nullptr: none)
  } casos[] = {
      {"answered as issued, the DPS as protocol", nullptr, kOutroTomador, "repetir-emitida", nullptr},
      {"answer lost, the note edited so that it no longer builds", nullptr, kOutroTomador, "perder",
       "UPDATE NOTA_SERVICO SET ItemListaServico = '0601'"},
      {"answer lost, the other sale's taker without a document", kSemDocumento, nullptr, "perder", nullptr},
      {"answer lost, this note's taker without a document", nullptr, kSemDocumento, "perder", nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    TEmissor a("COPLAN");
    ParaOPadraoNacional(a, "COPLAN");
    if (c.la) a.Db()->Execute(c.la);
    ASSERT_EQ(a.Executar(), 0) << a.memo;
    const auto primeira = a.NotaDb();

    TEmissor b("COPLAN");
    ParaOPadraoNacional(b, "COPLAN");
    if (c.aqui) b.Db()->Execute(c.aqui);
    b.Db()->Execute("UPDATE NOTA_SERVICO SET NumeroRPS = ? WHERE COD_NOTA_SERVICO = ?",
                    {TVexaDbValue::Integer(std::stoll(a.rps)), TVexaDbValue::Integer(NumeroDaNota(b))});
    b.m.Modo(c.modo);
    EXPECT_NE(b.Executar(), 0) << b.memo;
    b.m.Modo("emitir");
    if (c.edicao) b.Db()->Execute(c.edicao);
    for (int execucao = 1; execucao <= 2; ++execucao) {
      SCOPED_TRACE("a later run, " + std::to_string(execucao));
      EXPECT_NE(b.Executar(), 0) << b.memo;
      const auto n = b.NotaDb();
      EXPECT_EQ(n.at("NumeroNFSe"), "<NULL>") << b.memo;
      EXPECT_NE(n.at("SITUACAO_NFSE"), "4") << b.memo;
      EXPECT_EQ(b.banner, quorvane::kBannerErro) << b.memo;
      EXPECT_NE(b.memo.find("outra DPS com a mesma série e o mesmo número"), std::string::npos) << b.memo;
      ConferirLinhaDoGuia("A NFS-e ... que ", b.memo);
    }
    EXPECT_EQ(Nacionais(b.m.Diario(b.inicioDiario), "NFSe_Post"), 1) << Diario(b);
    EXPECT_EQ(a.NotaDb(), primeira);
  }
}

// A record table of the first form (made by an earlier version, without the columns of
// what the send stated), holding the open send of an answer lost: the run completes the
// table and records the NFS-e of that send, nothing sent again. A database user that may
// not alter the table stops the run before anything is sent, naming the table and the
// guide's statement.
TEST(PontaAPonta, RecordTableOfTheFirstFormIsCompletedByTheRun) {
  QV_REQUIRE_FAMILIAS();
  // The table as an earlier version made it, its rows kept.
  const auto primeiraForma = [](TEmissor& e) {
    const auto colunas = ColunasDoRegistro(e);
    for (const char* coluna : kColunasDoEnviado)
      if (std::find(colunas.begin(), colunas.end(), coluna) != colunas.end())
        e.Db()->Execute(std::string("ALTER TABLE QUORVANE_ENVIO DROP COLUMN ") + coluna);
  };
  TEmissor e("COPLAN");
  ASSERT_TRUE(RodarAteAEmissao(e)) << Diario(e);
  const auto emitidas = e.m.NFSeDoRps(e.rps);
  ASSERT_EQ(emitidas.size(), 1u);
  primeiraForma(e);
  ASSERT_EQ(RegistrosDeEnvio(e).size(), 1u);
  ASSERT_EQ(e.Executar(), 0) << e.memo;
  EXPECT_EQ(e.NotaDb()["NumeroNFSe"], emitidas[0]);
  EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 1) << Diario(e);
  EXPECT_TRUE(RegistrosDeEnvio(e).empty());
  const auto colunas = ColunasDoRegistro(e);
  for (const char* coluna : kColunasDoEnviado)
    EXPECT_NE(std::find(colunas.begin(), colunas.end(), coluna), colunas.end()) << coluna;

  e.Renovar();
  e.Db()->Execute(quorvane::ComandoSqlEnvio(quorvane::TComandoEnvio::CriarTabela, TVexaDbDialect::SQLite));
  primeiraForma(e);
  const std::string antes = e.Estado();
  TBancoVigiado::TVigia vigia;
  vigia.recusado = "ALTER TABLE";
  EXPECT_NE(e.Executar<TJanelaVigiada>([&](TJanelaVigiada& j) { j.vigia = vigia; }), 0) << e.memo;
  EXPECT_TRUE(e.m.Diario(e.inicioDiario).empty()) << Diario(e);
  ConferirRecusa(e, antes,
                 {"QUORVANE_ENVIO", "sem as colunas TOMADOR, VALOR_SERVICOS, DATA_RPS e ASSINATURA_DPS",
                  "permissão negada", "seção 3.4",
                  "ALTER TABLE QUORVANE_ENVIO ADD COLUMN TOMADOR VARCHAR(20)"},
                 "A tabela QUORVANE_ENVIO do banco de dados é de uma versão anterior");
}

// ---------------------------------------------------------------------------
// The guide's statements of the record's table, as printed.

namespace {

// One SQL block of the guide: the database its first line names ("-- SQLite", "-- SQL
// Server") and the statements below it.
struct TBlocoSql {
  std::string banco;
  std::string texto;
};

std::vector<TBlocoSql> BlocosSqlDoGuia() {
  const std::string guia = testsupport::ReadFile(testsupport::SourceDir() / "docs/guia-de-instalacao.md");
  std::vector<TBlocoSql> r;
  const std::string abre = "```sql\n";
  for (size_t a = guia.find(abre); a != std::string::npos; a = guia.find(abre, a + 1)) {
    const size_t inicio = a + abre.size();
    const size_t fim = guia.find("```", inicio);
    if (fim == std::string::npos) break;
    const std::string bloco = guia.substr(inicio, fim - inicio);
    const size_t quebra = bloco.find('\n');
    r.push_back({bloco.substr(0, quebra), bloco.substr(quebra + 1)});
  }
  return r;
}

// The statements with their blanks and line breaks made single blanks (none inside the
// parentheses' ends), a final ';' off.
std::string Normalizado(const std::string& ATexto) {
  std::string r = std::regex_replace(ATexto, std::regex("\\s+"), " ");
  r = std::regex_replace(r, std::regex("^ | $"), "");
  r = std::regex_replace(r, std::regex("\\( "), "(");
  r = std::regex_replace(r, std::regex(" \\)"), ")");
  if (!r.empty() && r.back() == ';') r.pop_back();
  return r;
}

// Runs ASql with the sqlite3 command line on ABanco, as an installer would.
void NoSqlite3(const fs::path& ABanco, const std::string& ASql, const fs::path& APasta) {
  const fs::path arquivo = APasta / "comandos.sql";
  testsupport::WriteFile(arquivo, ASql);
  Rodar("sqlite3 -bail " + Q(ABanco) + " < " + Q(arquivo));
}

}  // namespace

// Every SQL block of the guide names its database. The table's statement of each database
// is the one the program runs itself, and so are the statements that complete a table of
// its first form; the statements that free a pending note are the same for both, in one
// transaction each, each form with its guard. Run with sqlite3 as printed: the table they
// make, or complete, takes the program's records, and each kind of pending note (marked,
// with or without protocol and record; a protocol without the mark) is freed whole, and
// then sent once.
TEST(GuiaDeInstalacao, StatementsOfTheSendRecordWorkAsPrinted) {
  QV_REQUIRE_FAMILIAS();
  const std::vector<TBlocoSql> blocos = BlocosSqlDoGuia();
  std::vector<std::string> criar, completar, liberar, registrar;
  for (size_t i = 0; i < blocos.size(); ++i) {
    const TBlocoSql& b = blocos[i];
    SCOPED_TRACE(b.texto);
    ASSERT_TRUE(b.banco == "-- SQLite" || b.banco == "-- SQL Server") << "the block names its database";
    const bool lite = b.banco == "-- SQLite";
    const TVexaDbDialect dialeto = lite ? TVexaDbDialect::SQLite : TVexaDbDialect::TSql;
    if (b.texto.find("CREATE TABLE") != std::string::npos) {
      EXPECT_EQ(Normalizado(b.texto), quorvane::ComandoSqlEnvio(quorvane::TComandoEnvio::CriarTabela, dialeto));
      if (lite) criar.push_back(b.texto);
      continue;
    }
    if (b.texto.find("ALTER TABLE") != std::string::npos) {
      std::string esperado;
      for (const std::string& coluna : quorvane::ColunasNovasEnvio())
        esperado += quorvane::ComandoSqlAcrescentarColunaEnvio(coluna, dialeto) + "; ";
      EXPECT_EQ(Normalizado(b.texto) + "; ", esperado);
      if (lite) completar.push_back(b.texto);
      continue;
    }
    // A SQL Server block is followed by its SQLite twin: the same statements, each form
    // with what makes it change all or nothing on its database (SQL Server: the
    // transaction undone on any error, the record's DELETE only where its table exists;
    // SQLite: sqlite3 told to stop at the first error, ".bail on", so that the transaction
    // any failing statement leaves open is undone, and the note's UPDATE only where the
    // table exists).
    if (!lite) {
      ASSERT_LT(i + 1, blocos.size());
      ASSERT_EQ(blocos[i + 1].banco, "-- SQLite");
      const std::regex guardaServidor("SET XACT_ABORT ON;\\s*|IF OBJECT_ID\\('QUORVANE_ENVIO', 'U'\\) IS NOT NULL\\s*");
      const std::regex bail("^\\.bail on\n");
      EXPECT_TRUE(std::regex_search(blocos[i + 1].texto, bail));
      const std::regex guardaSqlite("^\\.bail on\n|\\s*AND EXISTS \\(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = "
                                    "'QUORVANE_ENVIO' COLLATE NOCASE\\)");
      EXPECT_EQ(std::distance(std::sregex_iterator(b.texto.begin(), b.texto.end(), guardaServidor),
                              std::sregex_iterator()),
                2);
      EXPECT_TRUE(std::regex_search(blocos[i + 1].texto, guardaSqlite));
      std::string comoSqlite = std::regex_replace(b.texto, std::regex("(BEGIN|COMMIT) TRANSACTION;"), "$1;");
      EXPECT_EQ(Normalizado(std::regex_replace(comoSqlite, guardaServidor, "")),
                Normalizado(std::regex_replace(blocos[i + 1].texto, guardaSqlite, "")));
      EXPECT_NE(b.texto.find("BEGIN TRANSACTION;"), std::string::npos);
      EXPECT_NE(b.texto.find("COMMIT TRANSACTION;"), std::string::npos);
      continue;
    }
    EXPECT_NE(b.texto.find(quorvane::kTabelaEnvio), std::string::npos);
    (b.texto.find("SET NumeroNFSe") != std::string::npos ? registrar : liberar).push_back(b.texto);
  }
  ASSERT_EQ(criar.size(), 1u);
  ASSERT_EQ(completar.size(), 1u);
  ASSERT_GE(liberar.size(), 1u);
  ASSERT_EQ(registrar.size(), 1u);

  // A table of the first form (the statement without the columns added since), completed as
  // printed: it has the columns of the table the statement makes, and the program sends
  // the note through it once.
  {
    TEmissor e("COPLAN");
    std::string primeira = criar[0];
    for (const std::string& coluna : quorvane::ColunasNovasEnvio())
      primeira = std::regex_replace(primeira, std::regex(coluna + " VARCHAR\\([0-9]+\\),\\s*"), "");
    ASSERT_EQ(primeira.find("TOMADOR"), std::string::npos) << primeira;
    NoSqlite3(e.pasta / "velmor.db", primeira, e.dir.path());
    NoSqlite3(e.pasta / "velmor.db", completar[0], e.dir.path());
    auto colunas = [&] { return e.Db()->Query("SELECT * FROM QUORVANE_ENVIO WHERE 1 = 0").Columns; };
    const auto completada = colunas();
    e.Db()->Execute("DROP TABLE QUORVANE_ENVIO");
    NoSqlite3(e.pasta / "velmor.db", criar[0], e.dir.path());
    EXPECT_EQ(completada, colunas());
    e.Db()->Execute("DROP TABLE QUORVANE_ENVIO");
    NoSqlite3(e.pasta / "velmor.db", primeira, e.dir.path());
    NoSqlite3(e.pasta / "velmor.db", completar[0], e.dir.path());
    ASSERT_EQ(e.Executar(), 0) << e.memo;
    EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 1) << Diario(e);
  }

  // The kinds of pending note, on the note 42 of branch 1 the statements name.
  const struct {
    const char* nome;
    bool marca, protocolo, registro;
  } pendentes[] = {
      {"marked, its record kept", true, false, true},
      {"marked with a protocol and its record", true, true, true},
      {"a protocol without the mark", false, true, false},
      {"marked, its record deleted by hand", true, false, false},
  };
  TEmissor e("COPLAN");
  const std::string original = e.nota;
  // Each block that frees a note, then the one that records an NFS-e on it by hand.
  std::vector<std::pair<std::string, bool>> porBloco;
  for (const std::string& bloco : liberar) porBloco.emplace_back(bloco, false);
  porBloco.emplace_back(registrar[0], true);
  for (const auto& [bloco, registra] : porBloco) {
    for (const auto& p : pendentes) {
      SCOPED_TRACE(std::string(registra ? "recorded by hand: " : "freed: ") + p.nome);
      e.nota = original;
      e.Renovar();
      const fs::path banco = e.pasta / "velmor.db";
      NoSqlite3(banco, criar[0], e.dir.path());
      e.Db()->Execute("UPDATE NOTA_SERVICO SET COD_NOTA_SERVICO = 42 WHERE COD_NOTA_SERVICO = ?",
                      {TVexaDbValue::Integer(NumeroDaNota(e))});
      e.nota = "42";
      if (p.registro) MarcarEnvioMunicipal(e, "COPLAN");
      e.Db()->Execute("UPDATE NOTA_SERVICO SET SITUACAO_NFSE = ?, Assinatura = ? WHERE COD_NOTA_SERVICO = 42",
                      {p.marca ? TVexaDbValue::Integer(2) : TVexaDbValue::Null(),
                       p.protocolo ? TVexaDbValue::Text("20261234") : TVexaDbValue::Null()});
      NoSqlite3(banco, bloco, e.dir.path());
      auto n = e.NotaDb();
      EXPECT_TRUE(RegistrosDeEnvio(e).empty());
      if (registra) {
        // Issued with the NFS-e recorded by hand: the next run sends nothing.
        EXPECT_EQ(n["SITUACAO_NFSE"], "4");
        EXPECT_EQ(n["NumeroNFSe"], "501");
        EXPECT_EQ(n["CodigoVerificacao"], "ABC123");
        ASSERT_EQ(e.Executar(), 0) << e.memo;
        EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 0) << Diario(e);
        EXPECT_NE(e.memo.find("Nota 42 já emitida: NFS-e 501."), std::string::npos) << e.memo;
        continue;
      }
      EXPECT_EQ(n["SITUACAO_NFSE"], "<NULL>");
      EXPECT_EQ(n["Assinatura"], "<NULL>");
      // Freed whole: sent once, its record kept in the table the guide made, then resolved.
      ASSERT_EQ(e.Executar(), 0) << e.memo;
      EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "4");
      EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 1) << Diario(e);
      EXPECT_TRUE(RegistrosDeEnvio(e).empty());
    }
  }
  // A note recorded as issued is left as it is by every block.
  const std::string emitida = e.Estado();
  for (const auto& b : porBloco) {
    NoSqlite3(e.pasta / "velmor.db", b.first, e.dir.path());
    EXPECT_EQ(e.Estado(), emitida);
  }
}
