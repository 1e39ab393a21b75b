// Small helpers shared by the test programs.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <source_location>
#include <string>

namespace testsupport {

// Folder of public reference files (official schemas, data tables); empty when absent.
// $QUORVANE_SHARED_DIR when it is set (empty when it names no folder), else "shared"
// beside $QUORVANE_SOURCE_DIR, else the folder the build was configured with.
std::filesystem::path SharedDir();

// A reference file (or folder) a check needs, by its path under SharedDir() ("schemas/...",
// "samples/...", "data/..."):
// - there: its full path;
// - the reference folder absent altogether (a fresh clone): an empty path, and the running
//   test is marked skipped with a message naming the file; its other checks still run,
//   and ctest lists the program's entry as Skipped;
// - the reference folder there but not the file: an empty path, and a failure of the
//   running test naming the file (reported at the caller's line).
// A check that needs the file is written
//   if (const auto xsd = testsupport::SharedFile("schemas/..."); !xsd.empty()) { EXPECT_...; }
// so that no check is left out in silence. QV_REQUIRE_SHARED ends the test there instead.
std::filesystem::path SharedFile(const std::filesystem::path& ARelativo,
                                 std::source_location AOnde = std::source_location::current());

// A test that skips for want of the reference folder says so through SharedFile,
// QV_REQUIRE_SHARED or QV_SKIP_SEM_REFERENCIA; the test program then ends with
// kSemReferencia (unless a test failed), and ctest reports its entry as skipped.
// ReferenciaAusente() records the skip and gives the start of its message.
inline constexpr int kSemReferencia = 77;
std::string ReferenciaAusente();
bool ReferenciaFaltou();

// Root of the source tree (for golden files under tests/): $QUORVANE_SOURCE_DIR, else the
// tree the build was configured from, so a test program runs from any folder.
std::filesystem::path SourceDir();

// The build's pool of RSA keys (<n>.pem, made once per build tree), which the tests'
// certificates take instead of making keys of their own: $QUORVANE_TEST_KEYS, else the
// build's folder; empty when there is none (the keys are then made as needed).
std::filesystem::path TestKeysDir();

// The build's store of test certificates (beside the key pool), which the test programs
// share instead of each making the same ones again (TestCerts.hpp): $QUORVANE_TEST_CERTS,
// else the build's folder; empty when there is none (each process then makes its own).
std::filesystem::path TestCertsDir();

// Where the emitter's tests keep the demo folders they make once per build tree and copy
// (scripts/demo_ambiente.py modelos): $QUORVANE_TEST_DEMO, else the build's folder; empty
// when there is none (each test program then makes its own).
std::filesystem::path TestDemoDir();

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& content);

// Runs a shell command; returns its exit status and fills `output` with stdout+stderr.
int RunCommand(const std::string& command, std::string* output = nullptr);

// The Python interpreter that runs the tests' helper scripts: $QUORVANE_PYTHON, else the
// one the build was configured with, else the program that "python3" on the PATH starts,
// asked once per process (a version
// manager's launcher in front of it runs a shell and several programs on every start).
const std::string& Python();
// The same, quoted for a shell command line ("'<interpreter>'").
std::string PythonShell();

// Sets (or, with nullptr, removes) an environment variable for the life of the
// object, then puts back what was there.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string name_;
  bool had_;
  std::string old_;
};

// The process's time zone (TZ, the C library told of it) for the life of the object,
// then the previous one back. POSIX zone strings ("UTC0", "<+09>-9") need no zone
// database on the machine.
class ScopedTZ {
public:
  explicit ScopedTZ(const char* tz);
  ~ScopedTZ();
  ScopedTZ(const ScopedTZ&) = delete;
  ScopedTZ& operator=(const ScopedTZ&) = delete;

private:
  std::unique_ptr<ScopedEnv> env_;
};

// The message of the E that f raises, or "(no exception)" when it raises none (other
// exceptions pass through).
template <class E>
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "(no exception)";
}

}  // namespace testsupport

// Skips the current test for want of a reference file; the reason follows with <<.
#define QV_SKIP_SEM_REFERENCIA() GTEST_SKIP() << ::testsupport::ReferenciaAusente()

// Ends the current test unless the reference file rel is there (SharedFile): skipped when
// the reference folder is absent altogether, failed when the folder is there without it.
#define QV_REQUIRE_SHARED(rel)                                      \
  do {                                                              \
    if (::testsupport::SharedFile(rel).empty()) return;             \
  } while (0)
