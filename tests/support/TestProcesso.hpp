// A helper program run beside a test (a local server, for instance): started with its
// standard input and output on pipes, its first output line read, and stopped when the
// object goes (standard input closed, then SIGTERM).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class TestProcesso {
public:
  // Runs AArgs (AArgs[0] looked up in PATH) and waits up to ASegundos for its first
  // output line; throws std::runtime_error when none comes.
  explicit TestProcesso(const std::vector<std::string>& AArgs, int ASegundos = 30);
  ~TestProcesso();
  TestProcesso(const TestProcesso&) = delete;
  TestProcesso& operator=(const TestProcesso&) = delete;

  // The first line the program wrote, without its line end.
  const std::string& PrimeiraLinha() const { return FLinha; }

private:
  void Parar();
  pid_t FPid = -1;
  int FEntrada = -1;
  std::string FLinha;
};

}  // namespace testsupport
