#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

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

fs::path SharedDir() {
  const char* env = std::getenv("QUORVANE_SHARED_DIR");
  if (env && *env && fs::is_directory(env)) return fs::path(env);
  const char* src = std::getenv("QUORVANE_SOURCE_DIR");
  if (src && *src) {
    fs::path p = fs::path(src) / ".." / "shared";
    if (fs::is_directory(p)) return fs::weakly_canonical(p);
  }
  const fs::path padrao = QUORVANE_SHARED_DIR_PADRAO;
  if (!padrao.empty() && fs::is_directory(padrao)) return padrao;
  return {};
}

fs::path SourceDir() {
  const char* src = std::getenv("QUORVANE_SOURCE_DIR");
  if (src && *src) return fs::path(src);
  const fs::path padrao = QUORVANE_SOURCE_DIR_PADRAO;
  if (!padrao.empty() && fs::is_directory(padrao)) return padrao;
  return fs::current_path();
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

int RunCommand(const std::string& command, std::string* output) {
  std::string full = command + " 2>&1";
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 4096> buf{};
  std::string out;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  int status = pclose(pipe);
  if (output) *output = out;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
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
