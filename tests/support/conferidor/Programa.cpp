/*
 * Runs a child process with posix_spawnp and collects its stdout and stderr through one pipe, read
 * to the end before the child is reaped.
 */
#include "Programa.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace testsupport {

std::string LerAteOFim(int AFd) {
  std::string out;
  std::array<char, 4096> buf{};
  for (;;) {
    // A read interrupted by a signal is retried; another error ends the loop like end of file,
    // keeping what was gathered.
    const ssize_t n = read(AFd, buf.data(), buf.size());
    if (n > 0)
      out.append(buf.data(), static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR)
      break;
  }
  return out;
}

bool RodarPrograma(const std::vector<std::string>& AWords, int& AStatus, std::string& AOut) {
  if (AWords.empty()) return false;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_adddup2(&acoes, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&acoes, fds[1], STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& w : AWords) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acoes);
  // With this write end still open in the parent, the read below would never see end of file.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  // Drained before waitpid, because a child blocked on a full pipe would never exit.
  AOut = LerAteOFim(fds[0]);
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  AStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

}  // namespace testsupport
