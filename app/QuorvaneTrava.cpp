#include "QuorvaneTrava.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "VexaBase.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Math.hpp"
#include "VexaUtil.Strings.hpp"

namespace quorvane {

using namespace vexa::platform;

namespace {

std::string LerDono(int AFd) {
  std::string r;
  char buf[512];
  for (off_t pos = 0; r.size() < 4096;) {
    const ssize_t n = ::pread(AFd, buf, sizeof buf, pos);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.append(buf, static_cast<size_t>(n));
    pos += n;
  }
  while (!r.empty() && (r.back() == '\n' || r.back() == '\r')) r.pop_back();
  return r;
}

void GravarDono(int AFd, const std::string& ADono) {
  if (::ftruncate(AFd, 0) != 0) return;
  const std::string texto = ADono + "\n";
  for (size_t feito = 0; feito < texto.size();) {
    const ssize_t n = ::pwrite(AFd, texto.data() + feito, texto.size() - feito, static_cast<off_t>(feito));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the owner's text only informs: the lock holds without it
    feito += static_cast<size_t>(n);
  }
}

// The folder of a path ("." for a bare name).
std::string PastaDe(const std::string& ACaminho) {
  const size_t barra = ACaminho.find_last_of('/');
  if (barra == std::string::npos) return ".";
  return barra == 0 ? std::string("/") : ACaminho.substr(0, barra);
}

// What to do when this user may not write in the locks' folder APasta.
std::string SemPermissaoNaPasta(const std::string& APasta) {
  return " O usuário que roda o emissor precisa poder gravar na pasta " + APasta +
         ": peça ao dono dela, ou ao administrador, que dê ao grupo do arquivo do banco de dados permissão de " +
         "gravação nela (chgrp <grupo do banco> " + APasta + "; chmod 2770 " + APasta +
         "). O emissor faz isso sozinho numa execução do dono da pasta quando o banco pode ser gravado pelo seu grupo.";
}

}  // namespace

std::unique_ptr<TTravaArquivo> TTravaArquivo::Tentar(const std::string& AArquivo, const std::string& ADono,
                                                     std::string& ADonoAtual, unsigned AModo) {
  ADonoAtual.clear();
  const mode_t modo = static_cast<mode_t>(AModo & 0777);
  // A file removed by its holder between our open and our lock is not the lock any more:
  // the open is tried again on the file now in its place.
  for (int tentativa = 0; tentativa < 100; ++tentativa) {
    bool soLeitura = false;
    int fd = ::open(AArquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, modo);
    if (fd < 0 && errno == EACCES) {
      // A file another user left behind (a run of theirs that died) that this one may only
      // read: a lock taken through a read-only descriptor keeps other runs away the same.
      fd = ::open(AArquivo.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      soLeitura = fd >= 0;
      if (fd < 0) errno = EACCES;
    }
    if (fd < 0) {
      const int erro = errno;
      const bool permissao = erro == EACCES || erro == EPERM;
      struct stat existente {};
      if (permissao && ::lstat(AArquivo.c_str(), &existente) == 0 && existente.st_uid != ::geteuid())
        throw vexa::Exception("O arquivo de trava " + AArquivo + " é de outro usuário e não dá acesso a este (" +
                              vexa::MotivoDoErroDoSistema(erro) + "): uma execução dele que terminou sem apagá-lo o " +
                              "deixou ali. Se nenhuma execução do emissor estiver enviando a nota, apague o arquivo.");
      throw vexa::Exception("Não foi possível criar o arquivo de trava " + AArquivo + ": " +
                            vexa::MotivoDoErroDoSistema(erro) + "." +
                            (permissao ? SemPermissaoNaPasta(PastaDe(AArquivo)) : std::string()));
    }
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      const int erro = errno;
      if (erro == EWOULDBLOCK) ADonoAtual = LerDono(fd);
      ::close(fd);
      if (erro == EWOULDBLOCK) return nullptr;
      throw vexa::Exception("Não foi possível travar o arquivo " + AArquivo + ": " + vexa::MotivoDoErroDoSistema(erro) + ".");
    }
    struct stat aberto {}, caminho {};
    if (::fstat(fd, &aberto) == 0 && ::stat(AArquivo.c_str(), &caminho) == 0 && aberto.st_dev == caminho.st_dev &&
        aberto.st_ino == caminho.st_ino) {
      if (!soLeitura) {
        // The mode asked for, whatever the process's umask took away (this user's file only).
        if (aberto.st_uid == ::geteuid() && (aberto.st_mode & 0777) != modo) (void)::fchmod(fd, modo);
        GravarDono(fd, ADono);
      }
      return std::unique_ptr<TTravaArquivo>(new TTravaArquivo(fd, AArquivo));
    }
    ::close(fd);
  }
  throw vexa::Exception("Não foi possível travar o arquivo " + AArquivo + ": ele é trocado sem parar");
}

TTravaArquivo::~TTravaArquivo() {
  // Removed while still held: whoever opens the name from now on gets a new file.
  ::unlink(FArquivo.c_str());
  ::close(FFd);
}

unsigned PrepararPastaTravas(const std::string& APasta, const std::string& AArquivoBanco) {
  const std::string pai = PastaDe(APasta);
  auto falha = [&](int AErro) {
    std::string oQueFazer;
    if (AErro == EACCES || AErro == EPERM || AErro == EROFS)
      oQueFazer = " O usuário que roda o emissor precisa poder gravar na pasta " + pai +
                  (AArquivoBanco.empty() ? std::string()
                                         : " (a pasta do banco de dados, onde o SQLite também grava)") +
                  ": dê a ele essa permissão (por exemplo pelo grupo do arquivo do banco), ou crie a pasta " + APasta +
                  " com permissão de gravação para ele.";
    else if (AErro == EEXIST)
      oQueFazer = " Tire esse arquivo de lá para que o emissor crie a pasta.";
    else
      oQueFazer = " Confira a pasta " + pai + " e o espaço em disco.";
    const std::string motivo =
        AErro == EEXIST ? "há um arquivo com esse nome, que não é uma pasta" : vexa::MotivoDoErroDoSistema(AErro);
    return vexa::Exception("Não foi possível criar a pasta das travas das notas " + APasta + ": " + motivo + "." +
                           oQueFazer);
  };
  // Whoever may write the database may take its notes' locks: its group, when it may.
  bool doGrupo = false;
  gid_t grupo = 0;
  struct stat banco {};
  if (!AArquivoBanco.empty() && ::stat(AArquivoBanco.c_str(), &banco) == 0 && (banco.st_mode & S_IWGRP) != 0) {
    doGrupo = true;
    grupo = banco.st_gid;
  }
  // The folders above it are made the owner's only, as every folder the program makes.
  std::error_code ec;
  if (!vexa::ForceDirectories(pai, ec)) {
    const int erro = ec.value();
    throw vexa::Exception("Não foi possível criar a pasta " + pai + " (para as travas das notas): " +
                          vexa::MotivoDoErroDoSistema(erro) + "." +
                          (erro == EACCES || erro == EPERM || erro == EROFS
                               ? " Dê ao usuário que roda o emissor permissão de gravação nela, ou crie-a."
                               : std::string()));
  }
  if (::mkdir(APasta.c_str(), 0700) != 0 && errno != EEXIST) throw falha(errno);
  struct stat pasta {};
  if (::stat(APasta.c_str(), &pasta) != 0) {
    const int erro = errno;
    // A symbolic link in the folder's place that leads nowhere: the name is taken, and
    // nothing is missing from the disk. Its target removed, a folder made there serves; a
    // link that leads back to itself (to itself, or through other links) reaches no folder
    // wherever it is followed, and the link itself is what must change.
    struct stat link {};
    std::error_code ec;
    if (::lstat(APasta.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      const std::string inicio = "Não foi possível criar a pasta das travas das notas " + APasta +
                                 ": há um link simbólico com esse nome, que aponta para " +
                                 std::filesystem::read_symlink(APasta, ec).string();
      if (erro == ELOOP)
        throw vexa::Exception(inicio + ", e os links formam um ciclo: seguidos, eles voltam a si mesmos sem " +
                              "chegar a uma pasta. Tire o link de lá para que o emissor crie a pasta, ou faça-o " +
                              "apontar para uma pasta.");
      throw vexa::Exception(inicio + ", onde não há pasta. Tire o link de lá para que o emissor crie a pasta, ou " +
                            "crie a pasta para onde ele aponta.");
    }
    throw falha(erro);
  }
  if (!S_ISDIR(pasta.st_mode)) throw falha(EEXIST);
  if (pasta.st_uid == ::geteuid()) {
    // The database's group (when this user is in it), and its members' access with it.
    if (doGrupo && pasta.st_gid != grupo && ::chown(APasta.c_str(), static_cast<uid_t>(-1), grupo) == 0)
      pasta.st_gid = grupo;
    const mode_t modo = doGrupo && pasta.st_gid == grupo ? 02770 : 0700;
    if ((pasta.st_mode & 07777) != modo && ::chmod(APasta.c_str(), modo) == 0)
      pasta.st_mode = (pasta.st_mode & ~static_cast<mode_t>(07777)) | modo;
  }
  return doGrupo && pasta.st_gid == grupo && (pasta.st_mode & S_IRWXG) == S_IRWXG ? 0660 : 0600;
}

std::string NomeArquivoTravaNota(const std::string& AChave, int ACodFilial, int ANotaServico, int ACodProfissional) {
  unsigned char resumo[EVP_MAX_MD_SIZE];
  unsigned int tamanho = 0;
  std::string hex;
  if (EVP_Digest(AChave.data(), AChave.size(), resumo, &tamanho, EVP_sha256(), nullptr) == 1)
    hex = vexa::LowerCase(
        vexa::AsciiToHex(std::string_view(reinterpret_cast<const char*>(resumo), std::min(tamanho, 8u))));
  return vexa::SafeFileName("nota-" + std::to_string(ACodFilial) + "-" + std::to_string(ANotaServico) + "-" +
                            std::to_string(ACodProfissional) + "-" + hex) +
         ".trava";
}

namespace {

// sp_getapplock answers 0 (taken) or 1 (taken after a wait), and a negative code when
// it was not: -1 time-out (held by another session), -2 cancelled, -3 deadlock, -999 a
// parameter or call error. The row counts are off while the lock is taken, so that the
// code comes as the first result, and on again before it: the session's later
// statements count their rows (the send mark's claim reads its count).
constexpr const char* kSqlTravarNota =
    "SET NOCOUNT ON; DECLARE @r INT; "
    "EXEC @r = sp_getapplock @Resource = ?, @LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = 0; "
    "SET NOCOUNT OFF; SELECT @r AS RESULTADO";
constexpr const char* kSqlLiberarNota = "EXEC sp_releaseapplock @Resource = ?, @LockOwner = 'Session'";

}  // namespace

TTravaBanco TravarNotaNoBanco(TVexaDbConnection& ABanco, const std::string& ARecurso) {
  if (ABanco.Dialect() != TVexaDbDialect::TSql) return TTravaBanco::SemTrava;
  const TVexaDbResult r = ABanco.Query(kSqlTravarNota, {TVexaDbValue::Text(ARecurso)});
  if (r.Empty()) throw EVexaDbError("sp_getapplock não respondeu");
  const int64_t resultado = r.Rows[0][0].AsInteger();
  if (resultado >= 0) return TTravaBanco::Tomada;
  if (resultado == -1) return TTravaBanco::OutraSessao;
  throw EVexaDbError("sp_getapplock respondeu " + std::to_string(resultado));
}

void LiberarNotaNoBanco(TVexaDbConnection& ABanco, const std::string& ARecurso) noexcept {
  try {
    ABanco.Execute(kSqlLiberarNota, {TVexaDbValue::Text(ARecurso)});
  } catch (...) {
    // The lock goes with the session.
  }
}

}  // namespace quorvane
