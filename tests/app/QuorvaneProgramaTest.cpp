// The program itself, run as the management system runs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestSupport.hpp"

namespace fs = std::filesystem;

namespace {

// The program built with the tests (QUORVANE_PROGRAMA, set by the build).
std::string Programa() {
  const char* p = std::getenv("QUORVANE_PROGRAMA");
  return p && *p ? p : "";
}

}  // namespace

TEST(Programa, HelpPrintsTheUsageAndEndsWithoutARun) {
  if (Programa().empty()) GTEST_SKIP() << "QUORVANE_PROGRAMA is not set (run through ctest)";
  for (const char* opcao : {"--help", "-h"}) {
    SCOPED_TRACE(opcao);
    testsupport::TempDir home;
    std::string out;
    const int rc = testsupport::RunCommand("QUORVANE_HOME='" + home.str() + "' DISPLAY= '" + Programa() + "' " +
                                               opcao + " 2>&1",
                                           &out);
    EXPECT_EQ(rc, 0) << out;
    for (const char* trecho :
         {"Uso: quorvane [--console] <filial> <nota> <profissional>", "--console", "--version", "--help, -h",
          "VELMOR.udl", "quorvane.conf", "Código de saída", "NOTA_SERVICO_PROFISSIONAL"})
      EXPECT_NE(out.find(trecho), std::string::npos) << trecho << "\n" << out;
    // No run started: nothing was looked for or written in the program's folder.
    EXPECT_EQ(out.find("Ocorreu um erro"), std::string::npos) << out;
    EXPECT_TRUE(fs::is_empty(home.path()));
  }
  // Without it, a run starts (and here stops at the missing data-link file).
  testsupport::TempDir home;
  std::string out;
  EXPECT_NE(testsupport::RunCommand("QUORVANE_HOME='" + home.str() + "' '" + Programa() + "' --console 1 2 0 2>&1",
                                    &out),
            0);
  EXPECT_NE(out.find("VELMOR.udl"), std::string::npos) << out;
}
