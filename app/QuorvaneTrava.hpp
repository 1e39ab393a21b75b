// One run sends a note: the locks that keep a second run of the same note away while
// the first is alive, and that the system (or the database server) lets go of when the
// first one dies, however it dies.
#pragma once

#include <memory>
#include <string>

#include "VexaDatabase.hpp"

namespace quorvane {

// An exclusive lock on a file (flock), held while the object lives. The system releases
// it when the process ends, a kill included; a file left behind by a run that died is
// taken over by the next one. The lock is per open file, so two runs in one process
// keep each other away as two processes do.
class TTravaArquivo {
public:
  // Takes the lock of AArquivo (made with mode 0600 when missing) without waiting, and
  // writes ADono into the file. Returns nullptr when another run holds it; ADonoAtual
  // then has what that run wrote. Raises vexa::Exception when the file cannot be made.
  static std::unique_ptr<TTravaArquivo> Tentar(const std::string& AArquivo, const std::string& ADono,
                                               std::string& ADonoAtual);
  // Removes the file, then releases the lock (a run waiting for the file meanwhile finds
  // it gone and makes a new one).
  ~TTravaArquivo();
  TTravaArquivo(const TTravaArquivo&) = delete;
  TTravaArquivo& operator=(const TTravaArquivo&) = delete;

private:
  TTravaArquivo(int AFd, std::string AArquivo) : FFd(AFd), FArquivo(std::move(AArquivo)) {}
  int FFd;
  std::string FArquivo;
};

// The lock file of one note: AChave identifies it in full (database, branch, note,
// professional); the name carries the codes and a digest of the whole key.
std::string NomeArquivoTravaNota(const std::string& AChave, int ACodFilial, int ANotaServico, int ACodProfissional);

// SQL Server's lock of one note, held by the database session (sp_getapplock with the
// session as owner): the server lets go of it when the session ends, the client's machine
// dying included, so runs on several machines sharing the database keep each other away.
enum class TTravaBanco {
  Tomada,       // this session holds it
  OutraSessao,  // another session holds it: another run is sending the note
  SemTrava,     // the database holds no such lock (not SQL Server)
};
// ARecurso names the note (at most 255 characters). A database error raises.
TTravaBanco TravarNotaNoBanco(vexa::platform::TVexaDbConnection& ABanco, const std::string& ARecurso);
// Lets go of a lock TravarNotaNoBanco took (errors are ignored: the session's end lets go
// of it anyway).
void LiberarNotaNoBanco(vexa::platform::TVexaDbConnection& ABanco, const std::string& ARecurso) noexcept;

}  // namespace quorvane
