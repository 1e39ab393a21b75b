/*
 * Starts child processes for tests in two ways. TestProcesso keeps a program running beside the
 * test, with its input pipe held open until Parar closes it, while ComoUsuario forks the test
 * program itself, runs a function under another user and collects its text and exit code before
 * returning.
 */
#include "TestProcesso.hpp"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.hpp"

namespace testsupport {

TestProcesso::TestProcesso(const std::vector<std::string>& AArgs, int ASegundos) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> args = AArgs;
  FPid = fork();
  if (FPid < 0) throw std::runtime_error("fork failed");
  if (FPid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  FEntrada = in[1];
  std::string texto;
  pollfd pfd{out[0], POLLIN, 0};
  // ASegundos limits each wait for data, so a line arriving in pieces may take longer in total.
  while (texto.find('\n') == std::string::npos) {
    if (poll(&pfd, 1, ASegundos * 1000) <= 0) break;
    char buf[256];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    texto.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  const size_t fim = texto.find('\n');
  if (fim == std::string::npos) {
    // The destructor does not run for an object whose constructor throws, so the child has to be
    // stopped here.
    Parar();
    throw std::runtime_error("the helper program wrote no line: " + AArgs.front());
  }
  FLinha = texto.substr(0, fim);
}

TestProcesso::~TestProcesso() { Parar(); }

std::vector<std::string> PythonDosScripts(const std::vector<std::string>& AArgs) {
  std::vector<std::string> r{Python(), "-S"};
  r.insert(r.end(), AArgs.begin(), AArgs.end());
  return r;
}

std::string PythonDosScriptsShell() { return PythonShell() + " -S"; }

// Resetting both members makes a second call do nothing.
void TestProcesso::Parar() {
  if (FEntrada >= 0) close(FEntrada);
  FEntrada = -1;
  if (FPid > 0) {
    kill(FPid, SIGTERM);
    waitpid(FPid, nullptr, 0);
  }
  FPid = -1;
}

int ComoUsuario(uid_t AUsuario, const std::function<int(std::string&)>& AAcao, std::string& ASaida) {
  ASaida.clear();
  int canal[2];
  if (pipe(canal) != 0) return -1;
  // Empties the stdio buffers, so the child holds no copy of pending text that it could write
  // again.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(canal[0]);
    close(canal[1]);
    return -1;
  }
  if (pid == 0) {
    close(canal[0]);
    const gid_t grupos[] = {kGrupoGestao};
    // Groups change before the user, because giving up root also gives up the right to change
    // them.
    if (setgroups(1, grupos) != 0 || setresgid(kGrupoGestao, kGrupoGestao, kGrupoGestao) != 0 ||
        setresuid(AUsuario, AUsuario, AUsuario) != 0)
      _exit(99);
    ::umask(077);
    std::string saida;
    const int rc = AAcao(saida);
    (void)!write(canal[1], saida.data(), saida.size());
    // Only the low 8 bits reach the parent: a result of 256 arrives as 0.
    _exit(rc);
  }
  close(canal[1]);
  char buf[4096];
  // Reads to the end before waitpid; a child blocked on a full pipe would otherwise never exit.
  for (ssize_t n; (n = read(canal[0], buf, sizeof buf)) > 0;) ASaida.append(buf, static_cast<size_t>(n));
  close(canal[0]);
  int estado = 0;
  waitpid(pid, &estado, 0);
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

}  // namespace testsupport
