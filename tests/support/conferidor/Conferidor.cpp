// The test build's stand-in for the xmlsec1 and xmllint programs, for the test municipality
// (a Python script): one process for the municipality's whole life, started by it when the
// environment names this program in QUORVANE_TEST_CONFERIDOR. It first writes the
// programs it stands in for ({"programas": [...]}), then reads one command line per line
// (a JSON array of strings, the program's name first) and answers each with one line
// ({"rc": exit code, "saida": messages}), carrying it out in this process with the
// library under the program (a command line of another form is run by the program).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestXmllint.hpp"
#include "Xmlsec1.hpp"

namespace {

// The program of AArgs run, its output streams in ASaida; its exit code (127: not started).
int Rodar(const std::vector<std::string>& AArgs, std::string& ASaida) {
  if (AArgs.empty()) return 127;
  int fds[2];
  if (pipe(fds) != 0) return 127;
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_adddup2(&acoes, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&acoes, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&acoes, fds[0]);
  posix_spawn_file_actions_addclose(&acoes, fds[1]);
  std::vector<char*> argv;
  for (const std::string& a : AArgs) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int erro = posix_spawnp(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acoes);
  close(fds[1]);
  if (erro == 0) {
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;) {
      if (n > 0) ASaida.append(buf, static_cast<size_t>(n));
      else if (errno != EINTR) break;
    }
  }
  close(fds[0]);
  if (erro != 0) {
    ASaida += AArgs[0] + ": " + std::strerror(erro) + "\n";
    return 127;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::cout << nlohmann::json{{"programas", {"xmlsec1", "xmllint"}}}.dump() << std::endl;
  for (std::string linha; std::getline(std::cin, linha);) {
    nlohmann::json resposta;
    try {
      const auto args = nlohmann::json::parse(linha).get<std::vector<std::string>>();
      std::string saida;
      int rc = 127;
      if (!args.empty() && args[0] == "xmlsec1")
        rc = testsupport::ExecutarXmlsec1(std::vector<std::string>(args.begin() + 1, args.end()), &saida);
      // xmllint as the municipality runs it: a document against a schema.
      if (args.size() == 6 && args[0] == "xmllint" && args[1] == "--noout" && args[2] == "--nonet" &&
          args[3] == "--schema")
        rc = testsupport::ValidarComoXmllint(args[4], args[5], &saida);
      // What it does not do is done by the program itself.
      if (rc == 127) {
        saida.clear();
        rc = Rodar(args, saida);
      }
      resposta = {{"rc", rc}, {"saida", saida}};
    } catch (const std::exception& e) {
      resposta = {{"rc", 2}, {"saida", std::string("unreadable command line: ") + e.what() + "\n"}};
    }
    std::cout << resposta.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
  }
  return 0;
}
