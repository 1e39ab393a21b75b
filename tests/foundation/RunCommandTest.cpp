// The tests' command runner: a plain program call goes without a shell, anything else
// through /bin/sh, and both give the same status and the same output.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.hpp"

namespace {
namespace QUORVANE_UNIDADE {

namespace {

using testsupport::RunCommand;
using testsupport::TempDir;

TEST(RunCommand, PlainCallsAndShellCommandsGiveStatusAndBothStreams) {
  TempDir dir;
  testsupport::WriteFile(dir / "um arquivo.txt", "conteúdo\n");
  const std::string pasta = "'" + dir.str() + "'";
  struct Caso {
    std::string comando;
    int status;
    std::string saida;
  };
  const Caso casos[] = {
      // Quoted words with spaces and quotes inside, as the shell makes them.
      {"cat " + pasta + "/'um arquivo.txt'", 0, "conteúdo\n"},
      {"printf '%s|%s' \"a b\" 'c'\"'\"'d'", 0, "a b|c'd"},
      // A glob expands as in the shell; one that matches nothing stays as written.
      {"ls " + pasta + "/*.txt", 0, dir.str() + "/um arquivo.txt\n"},
      {"echo " + pasta + "/*.nada", 0, dir.str() + "/*.nada\n"},
      // The error stream is gathered too, with or without an explicit 2>&1.
      {"sh -c 'echo saida; echo erro >&2; exit 2'", 2, "saida\nerro\n"},
      {"sh -c 'echo erro >&2; exit 2' 2>&1", 2, "erro\n"},
      // Exit statuses come back as they are.
      {"false", 1, ""},
      {"sh -c 'exit 7'", 7, ""},
      // What needs the shell still runs through it.
      {"echo um | tr u U", 0, "Um\n"},
      {"echo a > " + pasta + "/b && cat " + pasta + "/b", 0, "a\n"},
      {"X=1; echo $X", 0, "1\n"},
      {"LANG=C echo $(echo sub)", 0, "sub\n"},
      {"{ echo err >&2; }", 0, "err\n"},
      {"command -v sh >/dev/null && echo ok", 0, "ok\n"},
      // A program that is not there: the shell's "not found".
      {"programa-que-nao-existe-42 --x", 127, ""},
  };
  for (const Caso& c : casos) {
    std::string out;
    EXPECT_EQ(RunCommand(c.comando, &out), c.status) << c.comando << "\n" << out;
    if (c.status == 127)
      EXPECT_NE(out.find("not found"), std::string::npos) << c.comando << "\n" << out;
    else
      EXPECT_EQ(out, c.saida) << c.comando;
  }
}

}  // namespace

}  // namespace QUORVANE_UNIDADE
}  // namespace
