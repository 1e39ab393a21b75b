/*
 * Opens, reads, writes and searches files through POSIX calls, and sorts out whether a text is a
 * file name or content such as INI, XML or JSON. Reading keeps the error number in the object,
 * while writing raises an Exception that names the file. Writes meet in WriteToTXT, which appends
 * to or writes in place what exists, or hands the bytes to SubstituirArquivo for a whole
 * replacement by rename. Searches go through ListMatches, and the INI loaders check a text before
 * they fill the caller's TMemIniFile. The last helpers compare version texts, mask a text with a
 * key and format error codes.
 */
#include "VexaUtil.FilesIO.hpp"

#include <cstdlib>

#include "VexaBase.hpp"
#include "VexaIniFile.hpp"
#include "VexaUtil.Math.hpp"
#include "VexaUtil.Strings.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vexa {

// Turns an errno value into a short Portuguese reason for the user. A number outside the list
// falls back to the system's own text with the number added, so an unusual error can still be
// identified.
std::string MotivoDoErroDoSistema(int AErrno) {
  switch (AErrno) {
    case EACCES:
    case EPERM: return "permissão negada";
    case ENOENT: return "arquivo ou pasta inexistente";
    case ENOTDIR: return "uma parte do caminho não é uma pasta";
    case EISDIR: return "é uma pasta";
    case EEXIST: return "já existe";
    case ELOOP: return "o caminho passa por um link simbólico que não pode ser seguido";
    case ENAMETOOLONG: return "nome longo demais";
    case EROFS: return "o sistema de arquivos é somente leitura";
    case ENOSPC: return "não há espaço no disco";
#if defined(EDQUOT)
    // EDQUOT is not defined on every platform, so the case exists only where the macro does.
    case EDQUOT: return "a cota de disco do usuário acabou";
#endif
    case EMFILE:
    case ENFILE: return "arquivos abertos demais";
    case EIO: return "erro de entrada e saída no disco";
    case ENOLCK: return "o sistema de arquivos não oferece travas";
    case EBUSY: return "em uso";
    case ETXTBSY: return "arquivo em uso";
    case EWOULDBLOCK: return "travado por outro processo";
    case EINVAL: return "operação inválida para este arquivo";
    case ENOMEM: return "memória insuficiente";
    case ESTALE: return "o arquivo da rede não existe mais";
    default: return std::string(std::strerror(AErrno)) + " (erro " + std::to_string(AErrno) + ")";
  }
}

// Failure is reported through Erro, not by an exception, so a caller must look at Erro before it
// reads. With ASemEsperar, O_NONBLOCK keeps the open from waiting on a pipe that has no writer,
// and O_NOCTTY keeps a terminal from becoming the process's controlling one.
TArquivoAberto::TArquivoAberto(const std::string& ACaminho, bool ASemEsperar) {
  Fd = ::open(ACaminho.c_str(), O_RDONLY | O_CLOEXEC | (ASemEsperar ? O_NONBLOCK | O_NOCTTY : 0));
  if (Fd < 0) {
    Erro = errno;
    return;
  }
  if (::fstat(Fd, &Stat) != 0) {
    Erro = errno;
    Stat = {};
  } else if (S_ISDIR(Stat.st_mode)) {
    // Opening a folder read-only succeeds on POSIX systems, so the folder has to be refused here.
    // Fd stays open in this case and the destructor closes it.
    Erro = EISDIR;
  }
}

TArquivoAberto::~TArquivoAberto() {
  if (Fd >= 0) ::close(Fd);
}

// One read, which may bring fewer bytes than asked; 0 means the end of the file and -1 an error
// kept in Erro. A read interrupted by a signal is repeated, since nothing was lost.
int TArquivoAberto::Ler(char* ADestino, size_t ATamanho) {
  // The count comes back as an int, so a single read must not exceed INT_MAX.
  ATamanho = std::min<size_t>(ATamanho, INT_MAX);
  for (;;) {
    const ssize_t n = ::read(Fd, ADestino, ATamanho);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    Erro = errno;
    return -1;
  }
}

// Reads until a read returns 0, not until the size seen at opening, so a file that grows meanwhile
// is still read whole. With a 10-byte file the buffer starts at 11: the first read brings 10, the
// second returns 0, and the text is cut back to 10. With AMaximo at 10 and a 12-byte file, the
// eleventh byte fills the buffer up to the limit and the result is EFBIG with an empty text.
bool TArquivoAberto::LerTudo(std::string& ATexto, size_t AMaximo) {
  // One more than the content, so that the end (or a file past AMaximo) is seen without growing.
  const size_t limite = AMaximo == SIZE_MAX ? AMaximo : AMaximo + 1;
  ATexto.assign(std::min(Tamanho(), AMaximo) + 1, '\0');
  size_t lidos = 0;
  for (;;) {
    if (lidos == ATexto.size()) ATexto.resize(std::min(ATexto.size() * 2, limite));  // a file that grew
    if (lidos == limite) {
      ATexto.clear();
      Erro = EFBIG;
      return false;
    }
    const int n = Ler(ATexto.data() + lidos, ATexto.size() - lidos);
    if (n < 0) return false;
    if (n == 0) break;
    lidos += static_cast<size_t>(n);
  }
  ATexto.resize(lidos);
  return true;
}

namespace {

// The error number comes as a parameter because any call made between the failure and this point
// could change errno.
[[noreturn]] void RaiseFileError(const char* what, const std::string& name, int err) {
  throw Exception(std::string(what) + " \"" + name + "\". " + std::strerror(err));
}

// Loops because write may accept only part of the bytes. On failure it closes fd before raising,
// so a caller that catches the exception must not close it again; on success fd stays open and
// remains the caller's to close.
void WriteAll(int fd, std::string_view bytes, const std::string& name) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      RaiseFileError("Cannot write file", name, err);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Folders and file names

std::string PathWithDelim(std::string_view APath) {
  // An empty or blank path stays empty: adding the delimiter would turn "no folder" into the root
  // folder.
  std::string r = Trim(APath);
  if (!r.empty() && r.back() != PathDelim) r += PathDelim;
  return r;
}

// Uses the Linux link to the running executable; where it cannot be read, the current folder
// stands in.
std::string ApplicationPath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return PathWithDelim(fs::current_path(ec).string());
  return PathWithDelim(exe.parent_path().string());
}

std::string ProgramHomePath() {
  // A variable that is set but empty counts as not set.
  if (const char* h = std::getenv("QUORVANE_HOME"); h && *h) return PathWithDelim(h);
  return ApplicationPath();
}

// The extension keeps its dot, and the path its final delimiter, so the three parts can be joined
// again directly. "/a/b.tar.gz" gives "/a/", "b.tar" and ".gz". The dot is looked for only after
// the last delimiter, so "/a.b/c" has no extension; a name such as ".conf" has an empty name and
// is all extension.
void ParseNomeArquivo(std::string_view aNomeArquivo, std::string& aPath, std::string& aNome, std::string& aExtensao) {
  size_t slash = aNomeArquivo.rfind(PathDelim);
  std::string_view rest = aNomeArquivo;
  aPath.clear();
  if (slash != std::string_view::npos) {
    aPath = PathWithDelim(aNomeArquivo.substr(0, slash + 1));
    rest = aNomeArquivo.substr(slash + 1);
  }
  size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos) {
    aNome = std::string(rest);
    aExtensao.clear();
  } else {
    aNome = std::string(rest.substr(0, dot));
    aExtensao = std::string(rest.substr(dot));
  }
}

// The custom name wins over the component's default, and whatever it carries itself wins over the
// other arguments. With APath "/out" and extension ".xml", "nota" gives "/out/nota.xml", while
// "/tmp/nota.txt" is kept as it is.
std::string DefinirNomeArquivo(std::string_view APath, std::string_view ANomePadraoComponente,
                               std::string_view ANomePersonalizado, std::string_view AExtensaoPadrao) {
  std::string folder = PathWithDelim(APath);
  std::string name = Trim(ANomePersonalizado);
  if (name.empty()) name = Trim(ANomePadraoComponente);
  std::string ownFolder, base, ext;
  ParseNomeArquivo(name, ownFolder, base, ext);
  return (ownFolder.empty() ? folder : ownFolder) + base + (ext.empty() ? std::string(AExtensaoPadrao) : ext);
}

// Reduces a text to one file-name component of letters, digits, '.', '_' and '-'. "Nota 12/3"
// becomes "Nota_12_3". For "../x" the second dot is dropped and the slash replaced, giving "._x",
// and then the leading dot is replaced too, giving "__x".
std::string SafeFileName(std::string_view AText) {
  std::string plain = TiraAcentos(AText);  // ASCII only from here on
  std::string r;
  r.reserve(plain.size());
  for (char c : plain) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-';
    char out = ok ? c : '_';
    if (out == '.' && !r.empty() && r.back() == '.') continue;  // no ".." anywhere
    r += out;
  }
  if (r.size() > 200) r.resize(200);
  // A leading dot would hide the file, and a leading '-' could be taken for an option by
  // command-line tools.
  if (!r.empty() && (r[0] == '.' || r[0] == '-')) r[0] = '_';
  if (r.empty()) r = "_";
  return r;
}

// ---------------------------------------------------------------------------
// Writing files

bool ForceDirectories(const std::string& APasta, std::error_code& AErro) noexcept {
  // Reports through AErro and throws nothing: path operations may run out of memory, and the catch
  // turns that into an error code. An empty folder name counts as success.
  AErro.clear();
  if (APasta.empty()) return true;
  try {
    // A folder that exists costs one look (the run asks for the same folders often).
    std::error_code existe;
    if (fs::is_directory(APasta, existe)) return true;
    // From the top down: each missing folder made here, owner only.
    fs::path atual;
    for (const fs::path& parte : fs::path(APasta)) {
      atual /= parte;
      // These parts name nothing to create; a trailing delimiter, as in "/a/b/", yields an empty
      // last part. They are still joined to atual, so the following parts resolve correctly.
      if (parte.empty() || parte == "/" || parte == "." || parte == "..") continue;
      // EEXIST is accepted because the upper folders normally exist and another process may create
      // one at the same moment.
      if (::mkdir(atual.c_str(), 0700) == 0 || errno == EEXIST) continue;
      AErro = std::error_code(errno, std::generic_category());
      return false;
    }
    // EEXIST is also what mkdir answers when a plain file has that name, so the final path is
    // checked to be a folder. is_directory reports no error for a plain file, hence the code set
    // by hand.
    if (!fs::is_directory(APasta, AErro)) {
      if (!AErro) AErro = std::make_error_code(std::errc::not_a_directory);
      return false;
    }
    return true;
  } catch (const std::exception&) {
    AErro = std::make_error_code(std::errc::not_enough_memory);
    return false;
  }
}

void ForceDirectories(const std::string& APasta) {
  std::error_code ec;
  if (!ForceDirectories(APasta, ec)) RaiseFileError("Cannot create folder", APasta, ec.value());
}

namespace {

// Replaces (or creates) the regular file ADestino with the bytes: they are written whole
// into a new file of the same folder (mode 0600, as every saved file) that is then
// renamed over it, so a write that fails leaves the file as it was, never a mix of new
// and old bytes, and no half-written new file. A link is followed: the file it points
// to is replaced.
void SubstituirArquivo(const std::string& ArqTXT, std::string_view ABinaryString, bool AddLineBreak) {
  std::string destino = ArqTXT;
  struct stat l{};
  // rename would replace the link itself, not its target, so the link is resolved first. A link
  // whose target does not exist makes canonical fail, and this raises.
  if (::lstat(ArqTXT.c_str(), &l) == 0 && S_ISLNK(l.st_mode)) {
    std::error_code ec;
    destino = fs::canonical(ArqTXT, ec).string();
    if (ec) RaiseFileError("Cannot create file", ArqTXT, ec.value());
  }
  const fs::path alvo(destino);
  const fs::path pasta = alvo.has_parent_path() ? alvo.parent_path() : fs::path(".");
  // The temporary file must be in the target's folder because rename works only within one file
  // system. For "/d/a.txt" the template is "/d/.a.txt.XXXXXX"; mkostemp overwrites the X's in
  // place, so from then on modelo holds the real name that unlink and rename need.
  std::string modelo = (pasta / ("." + alvo.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(modelo.data(), O_CLOEXEC);
  if (fd < 0) RaiseFileError("Cannot create file", ArqTXT, errno);
  // Callers pass errno as an argument, so it is read before unlink can change it.
  auto Falhar = [&](int err) {
    ::unlink(modelo.c_str());
    RaiseFileError("Cannot write file", ArqTXT, err);
  };
  try {
    WriteAll(fd, ABinaryString, ArqTXT);
    if (AddLineBreak) WriteAll(fd, "\r\n", ArqTXT);
  } catch (...) {
    ::unlink(modelo.c_str());  // WriteAll closed it
    throw;
  }
  // Some file systems report a delayed write error only at close, so the old file is not replaced
  // until close has succeeded.
  if (::close(fd) != 0) Falhar(errno);
  if (::rename(modelo.c_str(), destino.c_str()) != 0) Falhar(errno);
}

}  // namespace

// 1. Nothing for an empty file name.
// 2. An existing file with empty bytes is left untouched (no truncation, no line break).
// 3. A missing file with ForceDirectory gets its folder created with all parents.
// 4. Appends when AppendIfExists and the file exists; otherwise creates or replaces.
// 5. The bytes as they are; with AddLineBreak CR LF after them.
// A file created or replaced is written through SubstituirArquivo (complete or not at
// all); a device or a pipe, which has no file to replace, is written in place.
void WriteToTXT(const std::string& ArqTXT, std::string_view ABinaryString, bool AppendIfExists, bool AddLineBreak,
                bool ForceDirectory) {
  if (ArqTXT.empty()) return;
  struct stat st{};
  bool exists = ::stat(ArqTXT.c_str(), &st) == 0;
  // Only an existing file is spared by empty bytes; a missing one is still created, with just the
  // line break when AddLineBreak is set.
  if (exists && ABinaryString.empty()) return;
  if (!exists && ForceDirectory) {
    const fs::path folder = fs::path(ArqTXT).parent_path();
    if (!folder.empty()) ForceDirectories(folder.string());
  }
  const bool append = AppendIfExists && exists;
  if (!append && (!exists || S_ISREG(st.st_mode))) {
    SubstituirArquivo(ArqTXT, ABinaryString, AddLineBreak);
    return;
  }
  // Reached only for a path that existed at the stat above, so there is no O_CREAT. O_APPEND makes
  // the system place each write at the current end of the file, even if another process has added
  // to it since.
  int fd = ::open(ArqTXT.c_str(), O_WRONLY | O_CLOEXEC | (append ? O_APPEND : 0));
  if (fd < 0) RaiseFileError("Cannot create file", ArqTXT, errno);
  WriteAll(fd, ABinaryString, ArqTXT);
  if (AddLineBreak) WriteAll(fd, "\r\n", ArqTXT);
  if (::close(fd) != 0) RaiseFileError("Cannot write file", ArqTXT, errno);
}

void WriteToFile(const std::string& Arq, std::string_view ABinaryString, bool ForceDirectory) {
  WriteToTXT(Arq, ABinaryString, false, false, ForceDirectory);
}

// Appends one entry and its line break, and swallows every failure. The folder is not created, so
// a log in a missing folder is silently dropped.
void WriteLog(const std::string& ArqTXT, std::string_view ABinaryString, bool Traduz) {
  if (ArqTXT.empty()) return;
  try {
    if (Traduz)
      WriteToTXT(ArqTXT, TranslateUnprintable(ABinaryString), true, true, false);
    else
      WriteToTXT(ArqTXT, ABinaryString, true, true, false);
  } catch (...) {
    // A log that cannot be written must never disturb the operation that logs.
  }
}

// Makes control bytes visible: some by name, the others outside 32 to 126 by their decimal value.
// A line break becomes "[CR][LF]", so an entry stays on one line; the work is byte by byte, so an
// "é" in UTF-8 becomes "[195][169]".
std::string TranslateUnprintable(std::string_view ABinaryString) {
  std::string r;
  r.reserve(ABinaryString.size());
  for (char ch : ABinaryString) {
    unsigned char b = static_cast<unsigned char>(ch);
    const char* name = nullptr;
    switch (b) {
      case 0: name = "[NUL]"; break;
      case 1: name = "[SOH]"; break;
      case 2: name = "[STX]"; break;
      case 3: name = "[ETX]"; break;
      case 5: name = "[ENQ]"; break;
      case 6: name = "[ACK]"; break;
      case 8: name = "[BS]"; break;
      case 9: name = "[TAB]"; break;
      case 10: name = "[LF]"; break;
      case 12: name = "[FF]"; break;
      case 13: name = "[CR]"; break;
      case 17: name = "[WAK]"; break;
      case 21: name = "[NAK]"; break;
      case 27: name = "[ESC]"; break;
      case 28: name = "[FS]"; break;
      case 29: name = "[GS]"; break;
      default: break;
    }
    if (name)
      r += name;
    else if (b >= 32 && b <= 126)
      r += ch;
    else
      r += "[" + std::to_string(b) + "]";
  }
  return r;
}

// fsync acts on the file, not just on this descriptor, so data written earlier through another one
// is flushed too. Returns false when the file cannot be opened or flushed.
bool FlushFileToDisk(const std::string& sFile) {
  int fd = ::open(sFile.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// ---------------------------------------------------------------------------
// Finding files

namespace {

// One match: the text handed to the caller, with or without the folder, and its last-write time,
// which stays 0 when stat fails.
struct FoundEntry {
  std::string text;
  time_t mtime = 0;
};

// Visits every entry of the mask's folder whose name matches the mask's name part.
// Wildcards match without regard to case, and "*.*" matches every name.
std::vector<FoundEntry> ListMatches(std::string_view FileMask, bool IncludePath) {
  std::vector<FoundEntry> out;
  std::string mask(FileMask);
  size_t slash = mask.rfind(PathDelim);
  std::string folderPart = slash == std::string::npos ? "" : mask.substr(0, slash + 1);
  std::string pattern = slash == std::string::npos ? mask : mask.substr(slash + 1);
  // For fnmatch "*.*" would demand a dot in the name, so names without an extension would be
  // missed.
  if (pattern == "*.*") pattern = "*";
  if (pattern.empty()) return out;
  std::string folder = folderPart.empty() ? "." : folderPart;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return out;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
    FoundEntry f;
    f.text = IncludePath ? folderPart + name : name;
    struct stat st{};
    // stat always needs the folder, even when the caller asked for bare names.
    if (::stat((folderPart.empty() ? name : folderPart + name).c_str(), &st) == 0) f.mtime = st.st_mtime;
    out.push_back(std::move(f));
  }
  ::closedir(dir);
  return out;
}

// Fixed-width digits from year to second make text order equal time order. UTC is used so that a
// change of the local clock cannot reorder files.
std::string SortableTime(time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace

void FindFiles(std::string_view FileMask, std::vector<std::string>& AStringList, bool IncludePath,
               TFindFileSortType SortType, TFindFileSortDirection SortDirection) {
  AStringList.clear();
  std::vector<FoundEntry> found = ListMatches(FileMask, IncludePath);
  if (SortType == TFindFileSortType::fstNone) {
    // Without a sort the names keep the order readdir gave, which is unspecified, and
    // SortDirection has no effect.
    for (auto& f : found) AStringList.push_back(std::move(f.text));
    return;
  }
  // Sort as text without regard to case; by time the key starts with the last-write
  // time to the second, so equal times fall back to the name.
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(found.size());
  for (auto& f : found) {
    std::string key = SortType == TFindFileSortType::fstDateTime ? SortableTime(f.mtime) + "|" + f.text : f.text;
    keyed.emplace_back(AnsiUpperCase(key), std::move(f.text));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Reversing the whole list also reverses entries with equal keys.
  if (SortDirection == TFindFileSortDirection::fsdDescending) std::reverse(keyed.begin(), keyed.end());
  for (auto& k : keyed) AStringList.push_back(std::move(k.second));
}

bool FilesExists(std::string_view FileMask) { return !ListMatches(FileMask, false).empty(); }

// ---------------------------------------------------------------------------
// What a text holds

bool StringIsXML(std::string_view S) {
  return S.find('<') != std::string_view::npos && S.find('>') != std::string_view::npos;
}

// Also only a look for the three characters, in any order, so a JSON array such as ["a=b"] passes
// as well.
bool StringIsINI(std::string_view S) {
  return S.find('[') != std::string_view::npos && S.find(']') != std::string_view::npos &&
         S.find('=') != std::string_view::npos;
}

bool StringIsJSONObject(std::string_view S) {
  std::string t = Trim(S);
  return !t.empty() && t.front() == '{' && t.back() == '}';
}

bool StringIsJSONArray(std::string_view S) {
  std::string t = Trim(S);
  return !t.empty() && t.front() == '[' && t.back() == ']';
}

bool StringIsJSON(std::string_view S) { return StringIsJSONObject(S) || StringIsJSONArray(S); }

// The marker is accepted anywhere, so bytes in front of the PDF header do not matter.
bool StringIsPDF(std::string_view S) { return S.find("%PDF-") != std::string_view::npos; }

// Judges by shape alone and never looks at the disk: a non-empty text of at most 254 characters
// that resembles none of the content formats.
bool StringIsAFile(std::string_view S) {
  return !S.empty() && !StringIsXML(S) && !StringIsINI(S) && !StringIsJSON(S) && LengthNativeString(S) <= 254;
}

namespace {
// "\xHH" escapes as Windows-1252 characters; the rest of the text unchanged.
std::string DecodificarEscapesIni(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // All four characters of the escape must be present and both digits valid; otherwise the
    // backslash is copied as it is. "\xE7" gives 14 * 16 + 7 = 231, the "ç" of Windows-1252. The
    // loop's own step adds the fourth position to the three skipped below.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && hex(s[i + 2]) >= 0 &&
        hex(s[i + 3]) >= 0) {
      out += AnsiToNativeString(std::string(1, static_cast<char>(hex(s[i + 2]) * 16 + hex(s[i + 3]))));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}
}  // namespace

void LerIniString(std::string_view IniString, TMemIniFile& AMemIni) {
  if (!StringIsINI(IniString)) throw Exception(VexaStr("String INI informada não é válida."));
  AMemIni.SetText(DecodificarEscapesIni(IniString));
}

void LerIniArquivo(std::string_view NomeArquivo, TMemIniFile& AMemIni) {
  std::string name(NomeArquivo);
  std::error_code ec;
  if (name.empty() || !fs::is_regular_file(name, ec)) throw Exception(VexaStr("Arquivo: " + name + " não encontrado."));
  // Loading into a separate object first leaves AMemIni as it was if reading the file raises.
  // Unlike LerIniString, this path decodes no "\xHH" escapes.
  TMemIniFile loaded;
  loaded.LoadFromFile(name);
  AMemIni.SetStrings(loaded.GetStrings());
}

void LerIniArquivoOuString(std::string_view IniArquivoOuString, TMemIniFile& AMemIni) {
  // Content is tested first, so a file name that itself holds '[', ']' and '=' is taken as INI
  // text.
  if (StringIsINI(IniArquivoOuString)) {
    LerIniString(IniArquivoOuString, AMemIni);
    return;
  }
  if (!StringIsAFile(IniArquivoOuString)) throw Exception(VexaStr("String INI informada não é válida."));
  LerIniArquivo(IniArquivoOuString, AMemIni);
}

// ---------------------------------------------------------------------------
// System helpers

int64_t CompareVersions(std::string_view VersionStr1, std::string_view VersionStr2, char Delimiter) {
  if (Trim(VersionStr1) == Trim(VersionStr2)) return 0;
  auto parts = [&](std::string_view v) {
    std::vector<std::string> r;
    size_t start = 0;
    while (true) {
      size_t p = v.find(Delimiter, start);
      r.emplace_back(v.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
      if (p == std::string_view::npos) break;
      start = p + 1;
    }
    return r;
  };
  // Padding to nine digits makes text comparison agree with numeric order: "000000002" sorts
  // before "000000010", though "2" sorts after "10". An absent or blank part counts as zero, so
  // "1.2" equals "1.2.0"; a part that is not a number is compared as plain text.
  auto normal = [](const std::string& raw) {
    std::string t = Trim(raw);
    if (t.empty()) return std::string(9, '0');
    if (StrIsNumber(t)) return Poem_Zeros(t, 9);
    return t;
  };
  std::vector<std::string> a = parts(VersionStr1), b = parts(VersionStr2);
  size_t count = std::max(a.size(), b.size());
  size_t levels = count - 1;
  int64_t result = 0;
  for (size_t i = 0; i < count; ++i) {
    std::string pa = normal(i < a.size() ? a[i] : ""), pb = normal(i < b.size() ? b[i] : "");
    if (pa == pb) continue;
    int sign = pa > pb ? 1 : -1;
    if (levels > 17) return sign;  // weights beyond 64 bits: the first difference decides
    int64_t weight = 1;
    for (size_t k = 0; k < levels - i; ++k) weight *= 10;
    result += sign * weight;
  }
  return result;
}

// XORs each byte with the key, repeated as needed, so the same call with the same key restores the
// text. 'A' (65) with 'k' (107) gives 42, and 42 with 107 gives 65 again.
std::string StrCrypt(std::string_view AString, std::string_view StrChave) {
  std::string r(AString);
  if (r.empty() || StrChave.empty()) return r;
  for (size_t i = 0; i < r.size(); ++i) {
    char k = StrChave[i % StrChave.size()];
    char x = static_cast<char>(r[i] ^ k);
    // A byte equal to its key byte would become NUL, so it is left as it is; the second pass meets
    // the same equality and leaves it too. A NUL in the input is the exception: it becomes the key
    // byte and does not come back.
    if (x != 0) r[i] = x;
  }
  return r;
}

std::string GetLastErrorAsHexaStr(uint32_t WinErro) {
  // 0 stands for the current errno, so call this right after the failure, before another call
  // changes it. The result has eight upper-case digits: 255 gives "000000FF".
  uint32_t code = WinErro == 0 ? static_cast<uint32_t>(errno) : WinErro;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", code);
  return buf;
}

std::string GetFileVersion(std::string_view) { return ""; }

}  // namespace vexa
