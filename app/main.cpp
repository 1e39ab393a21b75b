// Entry point of the emitter: quorvane [--console] <branch> <note> <professional>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "QuorvaneVersion.hpp"
#include "VexaClock.hpp"
#include "VexaWindow.Fltk.hpp"
#include "uPrincipal.hpp"

int main(int argc, char** argv) {
  bool console = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-V") == 0) {
      std::cout << "quorvane " << QUORVANE_VERSION << "\n";
      return 0;
    }
    if (std::strcmp(argv[i], "--console") == 0) {
      console = true;
      continue;
    }
    args.emplace_back(argv[i]);
  }
  try {
    auto& sleeper = vexa::platform::SystemSleeper();
    auto janela = vexa::platform::CreateMainWindow(console, sleeper);
    quorvane::TfrmPrincipal frm(*janela, vexa::platform::SystemClock(), sleeper);
    return frm.Executar(args);
  } catch (const std::exception& e) {
    std::cerr << "quorvane: " << e.what() << "\n";
    return 1;
  }
}
