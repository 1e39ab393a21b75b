// What the benchmarks of a whole emitter run share: the demo folders of the provider names
// measured and the local test municipality serving them, the emitter's run as main.cpp
// makes it, and a child process of the benchmark measured as the kernel counts it.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestProcesso.hpp"
#include "TestSupport.hpp"

namespace benchsupport {

// The emitter's run as main.cpp makes it (ARGV: branch, note, ...), in a console window
// whose lines go nowhere and without pauses; the program's folder is $QUORVANE_HOME.
int Emitir(int argc, char** argv);

// What a child process of this program used, as the kernel counts it when it ends: CPU
// time (user and system) and wall time in seconds, and its peak resident set in kB. Ok is
// false when it did not end with status 0.
struct TUsoFilho {
  double Cpu = 0, Parede = 0;
  long PicoKb = 0;
  bool Ok = false;
};
// Runs this program with AArgs, and AEnv added to its environment.
TUsoFilho ExecutarFilho(const std::vector<std::string>& AArgs, const std::vector<std::string>& AEnv = {});

// The demo folder of each provider name (made by scripts/demo_ambiente.py, one set of
// certificates for all) and the test municipality serving them, stopped at the end.
struct TAmbienteEmissor {
  explicit TAmbienteEmissor(const std::vector<std::string>& AProvedores);
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::TestProcesso> municipio;
  std::map<std::string, std::string> notas;  // provider name -> note code
  std::string Porta;                          // the municipality's port on 127.0.0.1
  std::string Primeiro;                       // the provider whose folder made the certificates
  int execucao = 0;

  std::filesystem::path Modelo(const std::string& p) const { return dir / ("modelo-" + p); }
  // The certificates of every folder: the test CA (ca.crt) and the company's PFX
  // (My/empresa.pfx, password kSenhaPfx).
  std::filesystem::path Certificados() const;
  // A fresh copy of the provider's demo folder, its note not yet sent, and the
  // environment of a run in it.
  std::vector<std::string> NovaPasta(const std::string& p);
  // The arguments of one run of the provider's note (after "--emitir").
  std::vector<std::string> ArgumentosDaNota(const std::string& p);
};

// The password scripts/demo_ambiente.py gives the company's PFX.
inline constexpr const char* kSenhaPfx = "demo1234";

}  // namespace benchsupport
