/*
 * Runs the emitter, either inside this process or as a measured child, and prepares what it runs
 * against. The constructor of the environment builds a model folder for the provider names given,
 * starts the local municipality and then hands its port to those folders. NovaPasta copies a model
 * and returns environment entries in the form ExecutarFilho takes, with ArgumentosDaNota supplying
 * the arguments, so a run works on its own copy and the model stays reusable.
 */
#include "BenchEmissor.hpp"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "BenchSupport.hpp"
#include "VexaClock.hpp"
#include "VexaWindow.hpp"
#include "uPrincipal.hpp"

namespace fs = std::filesystem;

namespace benchsupport {

namespace {

// Returns at once, so the waits asked of it add nothing to the time measured.
struct TSemPausa : vexa::platform::IVexaSleeper {
  void Sleep(int64_t) override {}
};

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

int Emitir(int argc, char** argv) {
  ::umask(077);
  std::ostringstream out, err;
  TSemPausa semPausa;
  vexa::platform::TConsoleWindow janela(out, err, semPausa);
  quorvane::TfrmPrincipal frm(janela, vexa::platform::SystemClock(), semPausa);
  return frm.Executar(std::vector<std::string>(argv, argv + argc));
}

TUsoFilho ExecutarFilho(const std::vector<std::string>& AArgs, const std::vector<std::string>& AEnv) {
  const std::string exe = Executavel();
  const auto inicio = std::chrono::steady_clock::now();
  // The path is read and the clock started before the fork, so the wall time covers process
  // creation but not the lookup. In the child, putenv keeps the pointers it is given; the strings
  // of AEnv stay alive until execv replaces the process.
  const pid_t pid = fork();
  if (pid == 0) {
    for (const std::string& e : AEnv) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : AArgs) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output inherited
    // from the parent, and status 127 leaves Ok false.
    _exit(127);
  }
  TUsoFilho r;
  int estado = 0;
  rusage uso{};
  // wait4 gives the usage of this child alone, where RUSAGE_CHILDREN would add up earlier ones. On
  // failure the zeros and Ok = false go back.
  if (pid < 0 || wait4(pid, &estado, 0, &uso) != pid) return r;
  r.Parede = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  r.Cpu = static_cast<double>(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
          static_cast<double>(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) * 1e-6;
  r.PicoKb = uso.ru_maxrss;
  r.Ok = WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
  return r;
}

TAmbienteEmissor::TAmbienteEmissor(const std::vector<std::string>& AProvedores) {
  const fs::path src = testsupport::SourceDir();
  const std::string ambiente = "python3 " + Q(src / "scripts/demo_ambiente.py");
  Primeiro = AProvedores.front();
  // The first name has to be prepared first, because the others copy its certificates.
  // create_directories is true only for a new folder, so a repeated name copies nothing again.
  for (const std::string& p : AProvedores) {
    // One set of certificates for every folder: the municipality's server certificate
    // and the authority the runs trust are the first folder's.
    if (p != AProvedores.front() && fs::create_directories(Modelo(p)))
      fs::copy(Modelo(AProvedores.front()) / "certificados", Modelo(p) / "certificados", fs::copy_options::recursive);
    const std::string saida =
        Run(ambiente + " preparar --pasta " + Q(Modelo(p)) + " --raiz " + Q(src) + " --provedor " + p);
    const size_t i = saida.find("nota=");
    // For "x\nnota=42\n", i is 2 and the line ends at 9, so 9 - 2 - 5 = 2 characters are taken:
    // "42". Without a final newline substr stops at the end of the text.
    notas[p] = i == std::string::npos ? "1" : saida.substr(i + 5, saida.find('\n', i) - i - 5);
  }
  const fs::path c = Modelo(AProvedores.front()) / "certificados";
  std::string chaveAgili = Run(ambiente + " chave-agili");
  chaveAgili = chaveAgili.substr(0, chaveAgili.find('\n'));
  municipio = std::make_unique<testsupport::TestProcesso>(std::vector<std::string>{
      "python3", (src / "tests/municipio/municipio_teste.py").string(), "--cert", (c / "servidor.crt").string(),
      "--key", (c / "servidor.key").string(), "--ca", (c / "ca.crt").string(), "--usuario", "demo", "--senha",
      "demo-senha", "--chave", "demo-chave-bauhaus", "--chave-agili", chaveAgili, "--sem-verificar-assinaturas",
      "--parar-com-stdin"});
  // The port follows the first six characters of the server's first line, so the catalogues can
  // only be written once it has started.
  Porta = municipio->PrimeiraLinha().substr(6);
  for (const std::string& p : AProvedores)
    Run(ambiente + " catalogo --pasta " + Q(Modelo(p)) + " --porta " + Porta);
}

fs::path TAmbienteEmissor::Certificados() const { return Modelo(Primeiro) / "certificados"; }

std::vector<std::string> TAmbienteEmissor::NovaPasta(const std::string& p) {
  const fs::path pasta = dir / ("execucao" + std::to_string(++execucao));
  fs::copy(Modelo(p), pasta, fs::copy_options::recursive);
  return {"QUORVANE_HOME=" + pasta.string(), "QUORVANE_CERT_STORE=" + (pasta / "certificados").string()};
}

std::vector<std::string> TAmbienteEmissor::ArgumentosDaNota(const std::string& p) {
  return {"--emitir", "1", notas[p], "0"};
}

}  // namespace benchsupport
