#include "TestSupport.hpp"
#include "Programa.hpp"
#include "Xmlsec1.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wordexp.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace testsupport {

// The folders the build was configured with (tests/CMakeLists.txt); the environment
// variables of the same names take precedence.
#ifndef QUORVANE_SOURCE_DIR_PADRAO
#define QUORVANE_SOURCE_DIR_PADRAO ""
#endif
#ifndef QUORVANE_SHARED_DIR_PADRAO
#define QUORVANE_SHARED_DIR_PADRAO ""
#endif
#ifndef QUORVANE_PYTHON_PADRAO
#define QUORVANE_PYTHON_PADRAO ""
#endif
#ifndef QUORVANE_TEST_KEYS_PADRAO
#define QUORVANE_TEST_KEYS_PADRAO ""
#endif
#ifndef QUORVANE_TEST_CERTS_PADRAO
#define QUORVANE_TEST_CERTS_PADRAO ""
#endif
#ifndef QUORVANE_TEST_DEMO_PADRAO
#define QUORVANE_TEST_DEMO_PADRAO ""
#endif
#ifndef QUORVANE_CONFERIDOR_PADRAO
#define QUORVANE_CONFERIDOR_PADRAO ""
#endif

namespace {

// The tests trust only the authorities they make themselves, never the system's: the
// OpenSSL programs they start (xmlsec1 above all, run hundreds of times) are pointed at an
// empty system store, instead of decoding the whole system bundle at every start (90 % of
// an xmlsec1 run, and of every signature the test municipality's helper checks). The
// product's own HTTPS client does not read these variables. Set before any test starts a
// program, over whatever the environment says: a machine that names its bundle there for
// every program (SSL_CERT_FILE=/etc/ssl/certs/ca-certificates.crt) would otherwise have
// every check decode it again.
const bool kSemAutoridadesDoSistema = [] {
  setenv("SSL_CERT_FILE", "/dev/null", 1);
  setenv("SSL_CERT_DIR", "/dev/null", 1);
  return true;
}();

// The build's stand-in for xmlsec1, for the test municipalities the tests start (each
// starts one and sends it every signature it checks or makes).
const bool kConferidorParaOsScripts = [] {
  const fs::path conferidor = QUORVANE_CONFERIDOR_PADRAO;
  if (!conferidor.empty() && fs::exists(conferidor)) setenv("QUORVANE_TEST_CONFERIDOR", conferidor.c_str(), 0);
  return true;
}();

// The build's key pool, also for the scripts the tests start (the demo folder's maker).
const bool kChavesParaOsScripts = [] {
  const fs::path chaves = testsupport::TestKeysDir();
  if (!chaves.empty()) setenv("QUORVANE_TEST_KEYS", chaves.c_str(), 0);
  return true;
}();

}  // namespace

fs::path SharedDir() {
  const char* env = std::getenv("QUORVANE_SHARED_DIR");
  if (env && *env) return fs::is_directory(env) ? fs::path(env) : fs::path();
  const char* src = std::getenv("QUORVANE_SOURCE_DIR");
  if (src && *src) {
    fs::path p = fs::path(src) / ".." / "shared";
    if (fs::is_directory(p)) return fs::weakly_canonical(p);
  }
  const fs::path padrao = QUORVANE_SHARED_DIR_PADRAO;
  if (!padrao.empty() && fs::is_directory(padrao)) return padrao;
  return {};
}

namespace {
std::atomic<bool> gReferenciaFaltou{false};
}  // namespace

std::string ReferenciaAusente() {
  gReferenciaFaltou = true;
  return "reference folder not available: ";
}

bool ReferenciaFaltou() { return gReferenciaFaltou; }

fs::path SharedFile(const fs::path& ARelativo, std::source_location AOnde) {
  const fs::path pasta = SharedDir();
  if (pasta.empty()) {
    // GTEST_SKIP returns from the function it is written in: from this lambda only, so the
    // test goes on with its other checks, marked skipped.
    [&] { QV_SKIP_SEM_REFERENCIA() << "../shared (needed for " << ARelativo.string() << ")"; }();
    return {};
  }
  const fs::path arquivo = pasta / ARelativo;
  std::error_code ec;
  if (fs::exists(arquivo, ec)) return arquivo;
  ADD_FAILURE_AT(AOnde.file_name(), static_cast<int>(AOnde.line()))
      << "reference file missing: " << arquivo.string() << " (the reference folder " << pasta.string()
      << " is there, so the file the test names must be too)";
  return {};
}

fs::path SourceDir() {
  const char* src = std::getenv("QUORVANE_SOURCE_DIR");
  if (src && *src) return fs::path(src);
  const fs::path padrao = QUORVANE_SOURCE_DIR_PADRAO;
  if (!padrao.empty() && fs::is_directory(padrao)) return padrao;
  return fs::current_path();
}

fs::path TestKeysDir() {
  const char* env = std::getenv("QUORVANE_TEST_KEYS");
  const fs::path chaves = env && *env ? fs::path(env) : fs::path(QUORVANE_TEST_KEYS_PADRAO);
  if (!chaves.empty() && fs::is_directory(chaves)) return chaves;
  return {};
}

fs::path TestCertsDir() {
  const char* env = std::getenv("QUORVANE_TEST_CERTS");
  const fs::path pasta = env && *env ? fs::path(env) : fs::path(QUORVANE_TEST_CERTS_PADRAO);
  if (!pasta.empty() && fs::is_directory(pasta)) return pasta;
  return {};
}

fs::path TestDemoDir() {
  const char* env = std::getenv("QUORVANE_TEST_DEMO");
  const fs::path pasta = env && *env ? fs::path(env) : fs::path(QUORVANE_TEST_DEMO_PADRAO);
  if (!pasta.empty() && fs::is_directory(pasta)) return pasta;
  return {};
}

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "quorvane-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const fs::path& file, const std::string& content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + file.string());
  out << content;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  had_ = old != nullptr;
  if (had_) old_ = old;
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

ScopedTZ::ScopedTZ(const char* tz) : env_(std::make_unique<ScopedEnv>("TZ", tz)) { tzset(); }

ScopedTZ::~ScopedTZ() {
  env_.reset();
  tzset();
}

namespace {

int Status(int AStatus) { return WIFEXITED(AStatus) ? WEXITSTATUS(AStatus) : -1; }

// The command as one program call without a shell: its words as the shell would make them
// (wordexp(3) quotes, expands variables and globs alike, and refuses redirections, pipes,
// lists and command substitution), any "2>&1" at its end dropped, since the output gathers
// both streams anyway. Empty when the command needs the shell.
std::vector<std::string> PalavrasSemShell(std::string ACommand) {
  const std::string juntar = " 2>&1";
  for (;;) {
    while (!ACommand.empty() && std::isspace(static_cast<unsigned char>(ACommand.back()))) ACommand.pop_back();
    if (ACommand.size() <= juntar.size() || ACommand.compare(ACommand.size() - juntar.size(), juntar.size(), juntar) != 0)
      break;
    ACommand.resize(ACommand.size() - juntar.size());
  }
  std::vector<std::string> r;
  wordexp_t w{};
  if (wordexp(ACommand.c_str(), &w, WRDE_NOCMD) != 0) return r;
  for (size_t i = 0; i < w.we_wordc; ++i) r.emplace_back(w.we_wordv[i]);
  wordfree(&w);
  // An assignment before the program stays with the shell.
  if (!r.empty() && r[0].find('=') != std::string::npos) r.clear();
  return r;
}

}  // namespace

int RunCommand(const std::string& command, std::string* output) {
  // A plain program call goes without the shell: the tests run xmlsec1, xmllint and
  // openssl hundreds of times, and every shell started in between costs as much again.
  const std::vector<std::string> palavras = PalavrasSemShell(command);
  int status = -1;
  std::string out;
  // xmlsec1's command lines are carried out in the process, by its library.
  if (!palavras.empty() && palavras[0] == "xmlsec1") {
    status = ExecutarXmlsec1(std::vector<std::string>(palavras.begin() + 1, palavras.end()), &out);
    if (status != 127) {
      if (output) *output = out;
      return status;
    }
    out.clear();
  }
  if (!palavras.empty() && RodarPrograma(palavras, status, out)) {
    if (output) *output = out;
    return status;
  }
  std::string full = command + " 2>&1";
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) return -1;
  out = LerAteOFim(fileno(pipe));
  status = pclose(pipe);
  if (output) *output = out;
  return Status(status);
}

const std::string& Python() {
  static std::once_flag once;
  static std::string python;
  std::call_once(once, [] {
    const char* env = std::getenv("QUORVANE_PYTHON");
    if (env && *env) {
      python = env;
      return;
    }
    // The interpreter the build was configured with, when it is still there.
    const std::string padrao = QUORVANE_PYTHON_PADRAO;
    if (!padrao.empty() && access(padrao.c_str(), X_OK) == 0) {
      python = padrao;
      return;
    }
    python = "python3";
    std::string out;
    if (RunCommand("{ python3 -c 'import sys; print(sys.executable)' 2>/dev/null; }", &out) != 0) return;
    const std::string caminho = out.substr(0, out.find('\n'));
    if (!caminho.empty() && access(caminho.c_str(), X_OK) == 0) python = caminho;
  });
  return python;
}

std::string PythonShell() { return "'" + Python() + "'"; }

}  // namespace testsupport
