// The locks that keep a second run of a note away: the lock file (held while its run
// lives, let go of by the system when the run dies) and SQL Server's session lock.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "QuorvaneTrava.hpp"
#include "TestSupport.hpp"

using namespace vexa::platform;
using quorvane::TTravaArquivo;
using quorvane::TTravaBanco;

namespace {

// A run in a child process that takes the lock, says so through a pipe and waits to be
// killed.
pid_t FilhaComTrava(const std::string& AArquivo) {
  int canal[2];
  if (pipe(canal) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    std::string outro;
    auto trava = TTravaArquivo::Tentar(AArquivo, "filha", outro);
    const char c = trava ? '1' : '0';
    (void)!write(canal[1], &c, 1);
    for (;;) pause();
  }
  close(canal[1]);
  char c = 0;
  const bool tomou = read(canal[0], &c, 1) == 1 && c == '1';
  close(canal[0]);
  if (!tomou && pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

}  // namespace

// Held by one run, the lock turns the next away with what its holder wrote; let go of,
// its file is gone and the next run takes it.
TEST(Trava, ASecondRunIsTurnedAwayWhileTheFirstHoldsTheLock) {
  testsupport::TempDir dir;
  const std::string arquivo = (dir / "nota.trava").string();
  std::string outro;
  auto primeira = TTravaArquivo::Tentar(arquivo, "processo 1 em caixa", outro);
  ASSERT_TRUE(primeira);
  EXPECT_EQ(outro, "");
  EXPECT_FALSE(TTravaArquivo::Tentar(arquivo, "processo 2 em caixa", outro));
  EXPECT_EQ(outro, "processo 1 em caixa");
  primeira.reset();
  EXPECT_FALSE(std::filesystem::exists(arquivo));
  auto segunda = TTravaArquivo::Tentar(arquivo, "processo 2 em caixa", outro);
  EXPECT_TRUE(segunda);
  EXPECT_EQ(testsupport::ReadFile(arquivo), "processo 2 em caixa\n");
}

// A run alive in another process holds the note; killed (SIGKILL, nothing of it cleans
// up), its lock is let go of by the system and the file it left is taken over.
TEST(Trava, TheLockOfARunKilledIsTakenOver) {
  testsupport::TempDir dir;
  const std::string arquivo = (dir / "nota.trava").string();
  const pid_t filha = FilhaComTrava(arquivo);
  ASSERT_GT(filha, 0);
  std::string outro;
  EXPECT_FALSE(TTravaArquivo::Tentar(arquivo, "eu", outro));
  EXPECT_EQ(outro, "filha");
  kill(filha, SIGKILL);
  ASSERT_EQ(waitpid(filha, nullptr, 0), filha);
  ASSERT_TRUE(std::filesystem::exists(arquivo));  // left behind
  EXPECT_TRUE(TTravaArquivo::Tentar(arquivo, "eu", outro));
}

// The file's name tells notes apart by their whole key: the same codes in another
// database are another note; it stays a plain file name in the folder.
TEST(Trava, EachNoteOfEachDatabaseHasItsOwnLockFile) {
  using quorvane::NomeArquivoTravaNota;
  const std::string a = NomeArquivoTravaNota("sqlite:/srv/a.db|1|42|0", 1, 42, 0);
  EXPECT_EQ(a, NomeArquivoTravaNota("sqlite:/srv/a.db|1|42|0", 1, 42, 0));
  EXPECT_NE(a, NomeArquivoTravaNota("sqlite:/srv/b.db|1|42|0", 1, 42, 0));
  EXPECT_NE(a, NomeArquivoTravaNota("sqlite:/srv/a.db|1|42|7", 1, 42, 7));
  EXPECT_EQ(a.rfind("nota-1-42-0-", 0), 0u) << a;
  EXPECT_EQ(a.find('/'), std::string::npos) << a;
  EXPECT_EQ(a.substr(a.size() - 6), ".trava");
}

namespace {

// A database that answers the lock statements as the scripted server does, and records
// what it was sent.
class TBancoRoteiro : public TVexaDbConnection {
public:
  TVexaDbDialect dialeto = TVexaDbDialect::TSql;
  int64_t resultado = 0;
  std::vector<std::string> comandos;
  std::vector<std::string> recursos;

  TVexaDbDialect Dialect() const override { return dialeto; }
  TVexaDbResult Query(std::string_view ASql, const TVexaDbParams& AParams) override {
    Anotar(ASql, AParams);
    TVexaDbResult r;
    r.Columns = {"RESULTADO"};
    r.Rows.push_back({TVexaDbValue::Integer(resultado)});
    return r;
  }
  int64_t Execute(std::string_view ASql, const TVexaDbParams& AParams) override {
    Anotar(ASql, AParams);
    return 0;
  }
  void BeginTransaction() override {}
  void Commit() override {}
  void Rollback() override {}

private:
  void Anotar(std::string_view ASql, const TVexaDbParams& AParams) {
    comandos.emplace_back(ASql);
    recursos.push_back(AParams.size() == 1 ? AParams[0].AsString() : "?");
  }
};

}  // namespace

// SQL Server holds the note's lock for the session, without waiting: taken (0, or 1 after
// a wait), held by another session (-1), or a failure of the call, which is an error.
// Other databases hold none and are sent nothing.
TEST(Trava, SqlServerHoldsTheNoteForTheSession) {
  const struct {
    int64_t resultado;
    TTravaBanco esperado;
  } casos[] = {{0, TTravaBanco::Tomada}, {1, TTravaBanco::Tomada}, {-1, TTravaBanco::OutraSessao}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.resultado);
    TBancoRoteiro banco;
    banco.resultado = c.resultado;
    EXPECT_EQ(quorvane::TravarNotaNoBanco(banco, "quorvane|nota|1|42|0"), c.esperado);
    ASSERT_EQ(banco.comandos.size(), 1u);
    for (const char* trecho : {"sp_getapplock", "@Resource = ?", "@LockMode = 'Exclusive'", "@LockOwner = 'Session'",
                               "@LockTimeout = 0", "SET NOCOUNT OFF; SELECT @r AS RESULTADO"})
      EXPECT_NE(banco.comandos[0].find(trecho), std::string::npos) << trecho << "\n" << banco.comandos[0];
    EXPECT_EQ(banco.recursos[0], "quorvane|nota|1|42|0");
  }
  TBancoRoteiro falha;
  falha.resultado = -999;
  EXPECT_THROW(quorvane::TravarNotaNoBanco(falha, "r"), EVexaDbError);

  TBancoRoteiro liberar;
  quorvane::LiberarNotaNoBanco(liberar, "quorvane|nota|1|42|0");
  ASSERT_EQ(liberar.comandos.size(), 1u);
  EXPECT_NE(liberar.comandos[0].find("sp_releaseapplock @Resource = ?, @LockOwner = 'Session'"), std::string::npos);
  EXPECT_EQ(liberar.recursos[0], "quorvane|nota|1|42|0");

  TBancoRoteiro sqlite;
  sqlite.dialeto = TVexaDbDialect::SQLite;
  EXPECT_EQ(quorvane::TravarNotaNoBanco(sqlite, "r"), TTravaBanco::SemTrava);
  EXPECT_TRUE(sqlite.comandos.empty());
}
