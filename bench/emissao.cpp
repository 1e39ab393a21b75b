// One whole run of the emitter against the local test municipality: data-link file,
// SQLite database, parameters and branch, component set-up, note builder, signed lot over
// HTTPS with the client certificate, answer analysis and write-back, log file. Every pause
// is zero. The municipality does not verify the signatures here (its xmlsec1 runs are
// no part of the emitter's time). Wall time per run as a ratio to one RSA-2048 signature of `openssl speed` in
// the same run; the peak memory of the process is reported beside it.
// Targets: under 300 ms per run and under 40 MB of peak memory.
//
// Run from the source tree (or with QUORVANE_SOURCE_DIR set): it uses
// scripts/demo_ambiente.py and tests/municipio/municipio_teste.py.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "BenchSupport.hpp"
#include "TestProcesso.hpp"
#include "TestSupport.hpp"
#include "VexaClock.hpp"
#include "VexaWindow.hpp"
#include "uPrincipal.hpp"

namespace fs = std::filesystem;
using namespace vexa::platform;

namespace {

struct TSemPausa : IVexaSleeper {
  void Sleep(int64_t) override {}
};

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

struct TAmbiente {
  testsupport::TempDir dir;
  fs::path modelo = dir / "modelo";
  std::unique_ptr<testsupport::TestProcesso> municipio;
  TAmbiente() {
    const fs::path src = testsupport::SourceDir();
    benchsupport::Run("python3 " + Q(src / "scripts/demo_ambiente.py") + " preparar --pasta " + Q(modelo) +
                      " --raiz " + Q(src) + " --provedor COPLAN");
    const fs::path c = modelo / "certificados";
    municipio = std::make_unique<testsupport::TestProcesso>(std::vector<std::string>{
        "python3", (src / "tests/municipio/municipio_teste.py").string(), "--cert", (c / "servidor.crt").string(),
        "--key", (c / "servidor.key").string(), "--ca", (c / "ca.crt").string(), "--sem-verificar-assinaturas",
        "--parar-com-stdin"});
    benchsupport::Run("python3 " + Q(src / "scripts/demo_ambiente.py") + " catalogo --pasta " + Q(modelo) +
                      " --porta " + municipio->PrimeiraLinha().substr(6));
  }
};

TAmbiente* g_ambiente = nullptr;

void BM_EmissaoCompleta(benchmark::State& state) {
  int falhas = 0, execucao = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path pasta = g_ambiente->dir / ("execucao" + std::to_string(++execucao));
    fs::copy(g_ambiente->modelo, pasta, fs::copy_options::recursive);
    setenv("QUORVANE_HOME", pasta.c_str(), 1);
    setenv("QUORVANE_CERT_STORE", (pasta / "certificados").c_str(), 1);
    std::ostringstream out, err;
    TSemPausa sem;
    TConsoleWindow janela(out, err, sem);
    state.ResumeTiming();
    {
      quorvane::TfrmPrincipal frm(janela, SystemClock(), sem, pasta.string());
      if (frm.Executar({"1", "1", "0"}) != 0) ++falhas;
    }
    state.PauseTiming();
    if (falhas == 1 && execucao == 1) std::cerr << out.str() << err.str();
    fs::remove_all(pasta);
    state.ResumeTiming();
  }
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  state.counters["pico_memoria_MB"] = static_cast<double>(uso.ru_maxrss) / 1024.0;
  state.counters["falhas"] = falhas;
}
BENCHMARK(BM_EmissaoCompleta)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TAmbiente ambiente;
  g_ambiente = &ambiente;
  const double referencia = benchsupport::ReferenciaOpenSSLRsa2048();
  benchsupport::RelatorRazao relator(referencia, 1, referencia > 0 ? 0.300 / referencia : 0);
  benchmark::RunSpecifiedBenchmarks(&relator);
  benchmark::Shutdown();
  return 0;
}
