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
  // Takes the lock of AArquivo without waiting, and writes ADono into the file. A file
  // made here (or this user's own, left behind) gets AModo (its folder's, PastaTravas's
  // AModoArquivo); one left by another user that this one may only read is locked all the
  // same, without the owner's text. Returns nullptr when another run holds it; ADonoAtual
  // then has what that run wrote. Raises vexa::Exception when the file cannot be made,
  // naming it, the reason and what to do.
  static std::unique_ptr<TTravaArquivo> Tentar(const std::string& AArquivo, const std::string& ADono,
                                               std::string& ADonoAtual, unsigned AModo = 0600);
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

// The folder of the notes' lock files, made when missing. Beside a database file
// (AArquivoBanco, not empty) the folder takes the file's group access: whoever may write the
// database may take its notes' locks. When the file is writable by its group, the folder
// gets that group and mode 2770 (the group's, and its files take the group with it) and
// its files 0660; otherwise the folder is its owner's only (0700) and so are its files
// (0600), as is a folder of no database (AArquivoBanco empty). A folder this user owns is
// set so each run (one left by an older version included); another user's is left as it is.
// Returns the mode its lock files take. Raises vexa::Exception naming the folder, why it
// cannot be made, and what to do.
unsigned PrepararPastaTravas(const std::string& APasta, const std::string& AArquivoBanco);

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
