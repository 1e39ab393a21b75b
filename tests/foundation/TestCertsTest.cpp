// The tests' certificates are made once per build tree and shared by the test programs
// through the build's store: each program here is a child process of this one.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "TestCerts.hpp"
#include "TestSupport.hpp"

namespace {
namespace QUORVANE_UNIDADE {

namespace fs = std::filesystem;

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::TestCertOptions;

// Runs each request in a process of its own, all at once, and waits for them; true when
// every one made its certificate.
bool InProcesses(const std::vector<std::function<void()>>& requests) {
  std::vector<pid_t> pids;
  for (const auto& request : requests) {
    const pid_t pid = fork();
    if (pid == 0) {
      try {
        request();
        _exit(0);
      } catch (...) {
        _exit(1);
      }
    }
    pids.push_back(pid);
  }
  bool ok = true;
  for (pid_t pid : pids) {
    int status = 0;
    ok = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
  }
  return ok;
}

// The store's folder holding <name>.crt (exactly one is expected).
fs::path EntryOf(const fs::path& store, const std::string& name) {
  std::vector<fs::path> found;
  for (const auto& e : fs::recursive_directory_iterator(store))
    if (e.path().filename() == name + ".crt") found.push_back(e.path().parent_path());
  return found.size() == 1 ? found[0] : fs::path();
}

TEST(TestCerts, SharedByTheProcessesOfABuildAndMadeAgainWhenHalfMade) {
  TempDir store, out;
  testsupport::ScopedEnv env("QUORVANE_TEST_CERTS", store.str().c_str());
  TestCertOptions serial;
  serial.Serial = "0x0A0B";
  auto make = [&](const char* folder, const char* name, const TestCertOptions& o) {
    return [&out, folder, name, o] {
      fs::create_directories(out / folder);
      testsupport::MakeTestCert(out / folder, name, o);
    };
  };
  // Two programs at once asking for the same certificate, and two asking for others (the
  // same options under another name, the same name with other options).
  ASSERT_TRUE(InProcesses({make("1", "partilhado", {}), make("2", "partilhado", {}), make("3", "outro", {}),
                           make("4", "serial", {})}));
  ASSERT_TRUE(InProcesses({make("5", "serial", serial)}));
  const fs::path one = out / "1", two = out / "2";
  for (const char* extension : {".key", ".crt", ".pfx"})
    EXPECT_TRUE(ReadFile(one / ("partilhado" + std::string(extension))) ==
                ReadFile(two / ("partilhado" + std::string(extension))))
        << extension;
  const std::string others[][2] = {{"3", "outro"}, {"4", "serial"}, {"5", "serial"}};
  std::vector<std::string> keys = {ReadFile(one / "partilhado.key")}, certs = {ReadFile(one / "partilhado.crt")};
  for (const auto& [folder, name] : others) {
    keys.push_back(ReadFile(out / folder / (name + ".key")));
    certs.push_back(ReadFile(out / folder / (name + ".crt")));
  }
  for (size_t i = 0; i < keys.size(); ++i)
    for (size_t j = i + 1; j < keys.size(); ++j) {
      EXPECT_FALSE(keys[i] == keys[j]) << "same key: " << i << " " << j;
      EXPECT_FALSE(certs[i] == certs[j]) << "same certificate: " << i << " " << j;
    }

  // An entry without its completion mark (its maker was killed halfway) is never handed
  // out: the next program makes it again, whole.
  const fs::path entry = EntryOf(store.path(), "partilhado");
  ASSERT_FALSE(entry.empty());
  ASSERT_TRUE(fs::remove(entry / "pronto"));
  testsupport::WriteFile(entry / "partilhado.crt", "metade");
  ASSERT_TRUE(InProcesses({make("6", "partilhado", {})}));
  const std::string remade = ReadFile(out / "6" / "partilhado.crt");
  EXPECT_EQ(remade.rfind("-----BEGIN CERTIFICATE-----", 0), 0u) << remade;
  EXPECT_TRUE(fs::exists(entry / "pronto"));
  EXPECT_EQ(ReadFile(entry / "partilhado.crt"), remade);
  EXPECT_TRUE(ReadFile(entry / "partilhado.key") == ReadFile(out / "6" / "partilhado.key"));
}

}  // namespace

}  // namespace QUORVANE_UNIDADE
}  // namespace
