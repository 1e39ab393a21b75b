// Files, folders, file names and the shape of texts.
//
// Paths use '/'. "Bytes" arguments are byte strings written to disk as they are.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <system_error>
#include <string_view>
#include <vector>

namespace vexa {

class TMemIniFile;

enum class TFindFileSortType { fstNone, fstDateTime, fstFileName };
enum class TFindFileSortDirection { fsdNone, fsdAscending, fsdDescending };

constexpr char PathDelim = '/';

// The reason of a failed system call (an errno value) in Portuguese, for the messages
// people read ("permissão negada", "disco cheio", ...): the common file and folder
// errors have their own text; any other gives the system's text with its number.
std::string MotivoDoErroDoSistema(int AErrno);

// A file open for reading while the object lives (closed on exec; with ASemEsperar opened
// without blocking, so that a FIFO in its place is never waited on). Erro is the errno of
// a failure (EISDIR for a folder), 0 when it is open; Stat is the open file's (zeroed
// when the open or fstat failed).
class TArquivoAberto {
public:
  explicit TArquivoAberto(const std::string& ACaminho, bool ASemEsperar = false);
  ~TArquivoAberto();
  TArquivoAberto(const TArquivoAberto&) = delete;
  TArquivoAberto& operator=(const TArquivoAberto&) = delete;

  bool Aberto() const { return Erro == 0; }
  // The size fstat gave (0 for none).
  size_t Tamanho() const { return Stat.st_size > 0 ? static_cast<size_t>(Stat.st_size) : 0; }
  // Up to ATamanho bytes; 0 at the end, -1 on a failure (then Erro).
  int Ler(char* ADestino, size_t ATamanho);
  // The rest of the file, at most AMaximo bytes: false with Erro (EFBIG when the file holds
  // more, found without reading past AMaximo + 1 bytes, whatever its size says).
  bool LerTudo(std::string& ATexto, size_t AMaximo = SIZE_MAX);

  int Fd = -1;
  int Erro = 0;
  struct stat Stat {};
};

// ---- Folders and file names

// The path trimmed; a '/' appended when it is not empty and does not end in one.
std::string PathWithDelim(std::string_view APath);
// Folder of the running executable, ending in '/'.
std::string ApplicationPath();
// Folder of the program's own files, ending in '/': $QUORVANE_HOME when it is set and
// not empty, else ApplicationPath().
std::string ProgramHomePath();
// Splits a file name: folder (up to the last '/', through PathWithDelim), name without
// extension, extension (from the last '.' of the name, dot included, or empty).
void ParseNomeArquivo(std::string_view aNomeArquivo, std::string& aPath, std::string& aNome, std::string& aExtensao);
// Folder + (custom name, else default name) + extension; the name's own folder and
// extension win over the given ones.
std::string DefinirNomeArquivo(std::string_view APath, std::string_view ANomePadraoComponente,
                               std::string_view ANomePersonalizado = "", std::string_view AExtensaoPadrao = ".pdf");

// A safe file-name component built from any text: accents dropped, every character
// outside [A-Za-z0-9._-] becomes '_', runs of dots become one dot, a leading dot or
// dash becomes '_', at most 200 characters; never empty, never "." or "..", never a
// separator. Use it for every value from outside that becomes part of a file name.
std::string SafeFileName(std::string_view AText);

// ---- Writing files

// Creates a folder with every missing parent; each folder it creates gets mode 0700
// (folder names carry CNPJ and invoice numbers), folders already there are left as
// they are. Failures throw vexa::Exception naming the folder.
void ForceDirectories(const std::string& APasta);
// The same, for callers that must go on: false (and AErro set) instead of throwing.
bool ForceDirectories(const std::string& APasta, std::error_code& AErro) noexcept;

// Writes bytes to a file (see the .cpp for the rules). A file created or replaced is
// written whole or not at all (a new file renamed over the old one) and gets mode 0600
// (it may hold personal or fiscal data). Failures throw vexa::Exception.
void WriteToTXT(const std::string& ArqTXT, std::string_view ABinaryString, bool AppendIfExists = true,
                bool AddLineBreak = true, bool ForceDirectory = false);
// Replaces the file's content by exactly the bytes.
void WriteToFile(const std::string& Arq, std::string_view ABinaryString, bool ForceDirectory = false);
// Appends the bytes and CR LF to a log file; with Traduz the bytes go through
// TranslateUnprintable first. Never throws.
void WriteLog(const std::string& ArqTXT, std::string_view ABinaryString, bool Traduz = false);
// Printable bytes as they are; control bytes by name ("[CR]") or as "[decimal]".
std::string TranslateUnprintable(std::string_view ABinaryString);
// Flushes the file's data to the disk; false when it cannot be opened or flushed.
bool FlushFileToDisk(const std::string& sFile);

// ---- Finding files

// Entries matching the mask ("folder/*.xsd"; '*' and '?' wildcards), '.' and '..' left out.
void FindFiles(std::string_view FileMask, std::vector<std::string>& AStringList, bool IncludePath = true,
               TFindFileSortType SortType = TFindFileSortType::fstNone,
               TFindFileSortDirection SortDirection = TFindFileSortDirection::fsdNone);
bool FilesExists(std::string_view FileMask);

// ---- What a text holds (pure tests, no parsing)

bool StringIsXML(std::string_view S);
bool StringIsINI(std::string_view S);
bool StringIsJSONObject(std::string_view S);
bool StringIsJSONArray(std::string_view S);
bool StringIsJSON(std::string_view S);
bool StringIsPDF(std::string_view S);
bool StringIsAFile(std::string_view S);

// Loads INI text into the INI object (whole content replaced). "\xHH" escapes stand
// for Windows-1252 bytes and become their characters; every other character is kept
// as it is. Throws vexa::Exception "String INI informada não é válida." when the text
// holds no section and key; the object is unchanged then.
void LerIniString(std::string_view IniString, TMemIniFile& AMemIni);
// Loads the INI file (encodings as TMemIniFile::LoadFromFile) into the INI object
// (whole content replaced). Throws vexa::Exception "Arquivo: <name> não encontrado."
// when it is not an existing regular file; the object is unchanged then.
void LerIniArquivo(std::string_view NomeArquivo, TMemIniFile& AMemIni);
// Loads INI text, or the INI file the text names, into the INI object (whole content
// replaced). Throws vexa::Exception "String INI informada não é válida." or
// "Arquivo: <name> não encontrado."; the object is unchanged then. New code calls
// LerIniString or LerIniArquivo, which never guess.
void LerIniArquivoOuString(std::string_view IniArquivoOuString, TMemIniFile& AMemIni);

// ---- System helpers

// 0 when equal, above 0 when VersionStr1 is higher, below 0 when lower; each level
// weighs ten times the sum of the levels below it (1.0.2 vs 1.1.0 gives -9).
int64_t CompareVersions(std::string_view VersionStr1, std::string_view VersionStr2, char Delimiter = '.');
// Byte-wise XOR with the repeating key, keeping a byte that equals its key byte; its
// own inverse for every input without zero bytes.
std::string StrCrypt(std::string_view AString, std::string_view StrChave);
// An error code as 8 upper-case hexadecimal digits; 0 takes the calling thread's errno.
std::string GetLastErrorAsHexaStr(uint32_t WinErro = 0);
// "major.minor.release.build" of a file's version resource; Linux executables carry
// none, so this is always the empty text.
std::string GetFileVersion(std::string_view AFile);

}  // namespace vexa
