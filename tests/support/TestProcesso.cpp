#include "TestProcesso.hpp"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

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
    Parar();
    throw std::runtime_error("the helper program wrote no line: " + AArgs.front());
  }
  FLinha = texto.substr(0, fim);
}

TestProcesso::~TestProcesso() { Parar(); }

void TestProcesso::Parar() {
  if (FEntrada >= 0) close(FEntrada);
  FEntrada = -1;
  if (FPid > 0) {
    kill(FPid, SIGTERM);
    waitpid(FPid, nullptr, 0);
  }
  FPid = -1;
}

}  // namespace testsupport
