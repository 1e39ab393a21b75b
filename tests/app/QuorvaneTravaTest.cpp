// The locks that keep a second run of a note away: the lock file (held while its run
// lives, let go of by the system when the run dies) and SQL Server's session lock.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "QuorvaneTrava.hpp"
#include "TestProcesso.hpp"
#include "TestSupport.hpp"
#include "VexaBase.hpp"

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

namespace {

mode_t Modo(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

gid_t Grupo(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_gid : static_cast<gid_t>(-1);
}

using testsupport::kGrupoGestao;
using testsupport::kUsuarioA;
using testsupport::kUsuarioB;

// AAcao run in a child process as the user AUsuario of the group kGrupoGestao, under the
// program's own umask; its exit code (0 when it returned true, 1 when false; 2 when it
// raised, with the message in AMensagem).
int ComoUsuario(uid_t AUsuario, const std::function<bool()>& AAcao, std::string* AMensagem = nullptr) {
  std::string m;
  const int rc = testsupport::ComoUsuario(AUsuario, [&](std::string& ASaida) {
    try {
      return AAcao() ? 0 : 1;
    } catch (const std::exception& e) {
      ASaida = e.what();
      return 2;
    }
  }, m);
  if (AMensagem) *AMensagem = m;
  return rc;
}

}  // namespace

// Beside a database its group may write, the locks' folder takes its group and the group's
// access (made so, or set so when this user owns it), and so do the lock files whatever the
// process's umask; beside one only its owner may write, or without a database, folder and
// files are the owner's only.
TEST(Trava, TheLocksFolderTakesTheDatabasesGroupAccess) {
  using quorvane::PrepararPastaTravas;
  testsupport::TempDir dir;
  const auto banco = dir / "velmor.db";
  testsupport::WriteFile(banco, "");
  const auto pasta = dir / "velmor.db.travas";
  const mode_t umaskAntes = ::umask(077);

  ASSERT_EQ(::chmod(banco.c_str(), 0660), 0);
  EXPECT_EQ(PrepararPastaTravas(pasta.string(), banco.string()), 0660u);
  EXPECT_EQ(Modo(pasta), 02770u);
  EXPECT_EQ(Grupo(pasta), Grupo(banco));
  std::string outro;
  {
    auto trava = quorvane::TTravaArquivo::Tentar((pasta / "nota.trava").string(), "eu", outro, 0660);
    ASSERT_TRUE(trava);
    EXPECT_EQ(Modo(pasta / "nota.trava"), 0660u);
  }

  // A folder an older version made the owner's only is set to the group's access.
  std::filesystem::remove_all(pasta);
  ASSERT_EQ(::mkdir(pasta.c_str(), 0700), 0);
  EXPECT_EQ(PrepararPastaTravas(pasta.string(), banco.string()), 0660u);
  EXPECT_EQ(Modo(pasta), 02770u);

  // A database only its owner writes: nothing for the group.
  ASSERT_EQ(::chmod(banco.c_str(), 0640), 0);
  EXPECT_EQ(PrepararPastaTravas(pasta.string(), banco.string()), 0600u);
  EXPECT_EQ(Modo(pasta), 0700u);
  const auto propria = dir / "LogNotaFiscalEletronica/Travas";
  EXPECT_EQ(PrepararPastaTravas(propria.string(), ""), 0600u);
  EXPECT_EQ(Modo(propria), 0700u);
  {
    auto trava = quorvane::TTravaArquivo::Tentar((propria / "nota.trava").string(), "eu", outro);
    ASSERT_TRUE(trava);
    EXPECT_EQ(Modo(propria / "nota.trava"), 0600u);
  }
  ::umask(umaskAntes);
}

// A folder that cannot be made is named, with its own reason and what to do, never as the
// lock file's "arquivo ou pasta inexistente".
TEST(Trava, ALocksFolderThatCannotBeMadeIsNamedWithItsReason) {
  testsupport::TempDir dir;
  const auto banco = dir / "velmor.db";
  testsupport::WriteFile(banco, "");
  const auto pasta = dir / "velmor.db.travas";
  testsupport::WriteFile(pasta, "não é uma pasta");
  try {
    quorvane::PrepararPastaTravas(pasta.string(), banco.string());
    ADD_FAILURE() << "a file in the folder's place was taken";
  } catch (const vexa::Exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "Não foi possível criar a pasta das travas das notas " + pasta.string() +
                  ": há um arquivo com esse nome, que não é uma pasta. Tire esse arquivo de lá para que o emissor "
                  "crie a pasta.");
  }
  // A symbolic link in its place that leads nowhere: no folder is missing, nor disk space.
  // Its target removed, a folder made there serves; a link that leads back to itself (to
  // itself, or through another link) reaches no folder, and is told so.
  std::filesystem::remove(pasta);
  const std::string semPasta = ", onde não há pasta. Tire o link de lá para que o emissor crie a pasta, ou crie a "
                               "pasta para onde ele aponta.";
  const std::string ciclo = ", e os links formam um ciclo: seguidos, eles voltam a si mesmos sem chegar a uma pasta. "
                            "Tire o link de lá para que o emissor crie a pasta, ou faça-o apontar para uma pasta.";
  const auto outro = dir / "outro.link";
  const struct {
    const char* nome;
    std::filesystem::path alvo;  // of the link in the folder's place
    std::string final;           // of the message, after the target
  } links[] = {{"target removed", dir / "removida", semPasta},
               {"to itself", pasta, ciclo},
               {"through another link", outro, ciclo}};
  for (const auto& l : links) {
    SCOPED_TRACE(l.nome);
    std::filesystem::create_symlink(l.alvo, pasta);
    std::filesystem::create_symlink(pasta, outro);
    try {
      quorvane::PrepararPastaTravas(pasta.string(), banco.string());
      ADD_FAILURE() << "a link to nowhere was taken for the folder";
    } catch (const vexa::Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Não foi possível criar a pasta das travas das notas " + pasta.string() +
                                           ": há um link simbólico com esse nome, que aponta para " + l.alvo.string() +
                                           l.final);
    }
    std::filesystem::remove(pasta);
    std::filesystem::remove(outro);
  }

  // The database's folder not writable by the user who runs the program.
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  std::string mensagem;
  EXPECT_EQ(ComoUsuario(kUsuarioA, [&] { return quorvane::PrepararPastaTravas(pasta.string(), banco.string()) != 0; },
                        &mensagem),
            2);
  EXPECT_EQ(mensagem, "Não foi possível criar a pasta das travas das notas " + pasta.string() +
                          ": permissão negada. O usuário que roda o emissor precisa poder gravar na pasta " + dir.str() +
                          " (a pasta do banco de dados, onde o SQLite também grava): dê a ele essa permissão (por "
                          "exemplo pelo grupo do arquivo do banco), ou crie a pasta " + pasta.string() +
                          " com permissão de gravação para ele.");
}

// Two system users of the database's group: each takes the note's lock in turn, the
// second in the folder the first made, and a file the first left behind (its run died) is
// taken over by the second. One left with the owner's mode of an older version cannot be
// opened by the other user: the message names it and says what to do.
TEST(Trava, EveryUserWhoMayWriteTheDatabaseTakesItsLocks) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as two system users needs root";
  testsupport::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const auto pastaBanco = dir / "gestao";
  ASSERT_TRUE(std::filesystem::create_directory(pastaBanco));
  const auto banco = pastaBanco / "velmor.db";
  testsupport::WriteFile(banco, "");
  for (const auto& p : {pastaBanco, banco}) ASSERT_EQ(::chown(p.c_str(), kUsuarioA, kGrupoGestao), 0);
  ASSERT_EQ(::chmod(pastaBanco.c_str(), 02770), 0);
  ASSERT_EQ(::chmod(banco.c_str(), 0660), 0);
  const std::string pasta = (pastaBanco / "velmor.db.travas").string();
  const std::string arquivo = pasta + "/nota-1-42-0.trava";

  auto travar = [&](const char* ADono, bool AManter) {
    return [=] {
      std::string outro;
      auto trava = quorvane::TTravaArquivo::Tentar(arquivo, ADono, outro,
                                                   quorvane::PrepararPastaTravas(pasta, banco.string()));
      const bool tomada = static_cast<bool>(trava);
      if (trava && AManter) (void)trava.release();  // left behind, as by a run that died
      return tomada;
    };
  };
  std::string mensagem;
  EXPECT_EQ(ComoUsuario(kUsuarioA, travar("a", false), &mensagem), 0) << mensagem;
  EXPECT_EQ(ComoUsuario(kUsuarioB, travar("b", false), &mensagem), 0) << mensagem;
  // A's file left behind: B takes it over, and lets go of it.
  EXPECT_EQ(ComoUsuario(kUsuarioA, travar("a", true), &mensagem), 0) << mensagem;
  ASSERT_TRUE(std::filesystem::exists(arquivo));
  EXPECT_EQ(Modo(arquivo), 0660u);
  EXPECT_EQ(ComoUsuario(kUsuarioB, travar("b", false), &mensagem), 0) << mensagem;
  EXPECT_FALSE(std::filesystem::exists(arquivo));
  // Left with the owner's mode of an older version.
  EXPECT_EQ(ComoUsuario(kUsuarioA, travar("a", true), &mensagem), 0) << mensagem;
  ASSERT_EQ(::chmod(arquivo.c_str(), 0600), 0);
  EXPECT_EQ(ComoUsuario(kUsuarioB, travar("b", false), &mensagem), 2);
  EXPECT_EQ(mensagem, "O arquivo de trava " + arquivo + " é de outro usuário e não dá acesso a este (permissão "
                      "negada): uma execução dele que terminou sem apagá-lo o deixou ali. Se nenhuma execução do "
                      "emissor estiver enviando a nota, apague o arquivo.");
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
