#include "QuorvaneTrava.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

}  // namespace

std::unique_ptr<TTravaArquivo> TTravaArquivo::Tentar(const std::string& AArquivo, const std::string& ADono,
                                                     std::string& ADonoAtual) {
  ADonoAtual.clear();
  // A file removed by its holder between our open and our lock is not the lock any more:
  // the open is tried again on the file now in its place.
  for (int tentativa = 0; tentativa < 100; ++tentativa) {
    const int fd = ::open(AArquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
      throw vexa::Exception("Não foi possível criar o arquivo de trava " + AArquivo + ": " + vexa::MotivoDoErroDoSistema(errno) + ".");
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
      GravarDono(fd, ADono);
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
