// A helper program run beside a test (a local server, for instance): started with its
// standard input and output on pipes, its first output line read, and stopped when the
// object goes (standard input closed, then SIGTERM).
#pragma once

#include <functional>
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

// The command line of one of the tests' own helper scripts (the local servers, the test
// municipality, the demo folder's maker), which need only the standard library: the tests'
// interpreter with -S, which leaves out the site step (it imports what every package
// installed beside the interpreter asks for at start, several times the cost of starting
// such a script), then AArgs (the script and its arguments); and the same start quoted for
// a shell command line.
std::vector<std::string> PythonDosScripts(const std::vector<std::string>& AArgs);
std::string PythonDosScriptsShell();

// Two system users of one group (the management system's, whose members may write its
// database), for the tests that run as them (only root can start those).
inline constexpr uid_t kUsuarioA = 61001, kUsuarioB = 61002;
inline constexpr gid_t kGrupoGestao = 61000;

// AAcao run in a child process as the user AUsuario of the group kGrupoGestao alone, under
// the program's own umask (077): its exit code is AAcao's result (99 when the user could
// not be taken), and ASaida the text AAcao left in its argument.
int ComoUsuario(uid_t AUsuario, const std::function<int(std::string&)>& AAcao, std::string& ASaida);

}  // namespace testsupport
