// One emitter run as the management system starts it: a process of its own, from its
// start to its end (libraries loaded, data-link file, SQLite database, parameters,
// component set-up with the certificate, note builder, signed lot over HTTPS with the
// client certificate, answer analysis and write-back, log file), against the local test
// municipality (tests/municipio/municipio_teste.py), every pause skipped. Measured for
// the provider names COPLAN (ABRASF SOAP, signed lot), IPM (its own layout, signed RPS)
// and BAUHAUS (the program's own JSON client).
//
// Baseline measured in the same run: a trivial program linked alike, this same program
// ending as soon as it starts (its libraries loaded and set up, nothing done). Every figure
// is the CPU time of the child process (user and system), taken from the kernel when it
// ends; the benchmarks' repetitions are interleaved, and each figure is printed as the
// minimum (the run least disturbed by the machine's other loads) and the median. Target:
// a run at most 2x the trivial program.
//
// Also printed, from one more run of each provider with a preloaded counter
// (support/ContarAberturas.c): how many times the run opened the system's CA bundle and
// files of its CA folder (the authorities a trust store reads one at a time).
//
// Run from anywhere: the source tree is the one the build was configured from (or
// QUORVANE_SOURCE_DIR); it uses scripts/demo_ambiente.py and the test municipality.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchEmissor.hpp"
#include "BenchSupport.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProvedores[] = {"COPLAN", "IPM", "BAUHAUS"};

// Runs this program with AArgs and AEnv added to the environment; the child's CPU time
// in seconds, or a negative value when it did not end with status 0.
double CpuDoFilho(const std::vector<std::string>& AArgs, const std::vector<std::string>& AEnv = {}) {
  const benchsupport::TUsoFilho uso = benchsupport::ExecutarFilho(AArgs, AEnv);
  return uso.Ok ? uso.Cpu : -uso.Cpu - 1;
}

benchsupport::TAmbienteEmissor* g_ambiente = nullptr;

void BM_ProgramaTrivial(benchmark::State& state) {
  for (auto _ : state) {
    const double cpu = CpuDoFilho({"--trivial"});
    if (cpu < 0) state.SkipWithError("the trivial program failed");
    state.SetIterationTime(cpu < 0 ? -cpu - 1 : cpu);
  }
}

void BM_Emissao(benchmark::State& state) {
  const std::string p = kProvedores[state.range(0)];
  state.SetLabel(p);
  int falhas = 0;
  for (auto _ : state) {
    const std::vector<std::string> env = g_ambiente->NovaPasta(p);
    double cpu = CpuDoFilho(g_ambiente->ArgumentosDaNota(p), env);
    if (cpu < 0) {
      ++falhas;
      cpu = -cpu - 1;
    }
    state.SetIterationTime(cpu);
    fs::remove_all(env[0].substr(std::strlen("QUORVANE_HOME=")));
  }
  state.counters["falhas"] = falhas;
}

BENCHMARK(BM_ProgramaTrivial)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(7);
BENCHMARK(BM_Emissao)
    ->DenseRange(0, static_cast<int>(std::size(kProvedores)) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(7);

// The openings of the CA bundle and of files of the CA folder in one run of the provider,
// counted by the preloaded counter next to this program; false when it cannot be used.
bool ContarAberturas(const std::string& p, int& APacote, int& APasta) {
  const fs::path contador = fs::path(benchsupport::Executavel()).parent_path() / "libquorvane_contar_aberturas.so";
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
  char* pacote = nullptr;
  char* pasta = nullptr;
  if (!fs::exists(contador) || !easy) return false;
  curl_easy_getinfo(easy.get(), CURLINFO_CAINFO, &pacote);
  curl_easy_getinfo(easy.get(), CURLINFO_CAPATH, &pasta);
  const fs::path saida = g_ambiente->dir / "aberturas.txt";
  std::vector<std::string> env = g_ambiente->NovaPasta(p);
  env.push_back("LD_PRELOAD=" + contador.string());
  env.push_back("QUORVANE_CONTAR_PACOTE=" + std::string(pacote ? pacote : ""));
  env.push_back("QUORVANE_CONTAR_PASTA=" + std::string(pasta ? pasta : ""));
  env.push_back("QUORVANE_CONTAR_SAIDA=" + saida.string());
  fs::remove(saida);
  if (CpuDoFilho(g_ambiente->ArgumentosDaNota(p), env) < 0 || !fs::exists(saida)) return false;
  std::ifstream in(saida);
  return static_cast<bool>(in >> APacote >> APasta);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--trivial") == 0) return 0;
  if (argc >= 2 && std::strcmp(argv[1], "--emitir") == 0) return benchsupport::Emitir(argc - 2, argv + 2);

  benchsupport::FixarCpuSePedido();
  // The repetitions of the trivial program and of the runs alternate, so that a change in
  // the machine's load falls on both.
  benchsupport::InicializarIntercalado(argc, argv);
  benchsupport::TAmbienteEmissor ambiente({std::begin(kProvedores), std::end(kProvedores)});
  g_ambiente = &ambiente;
  benchsupport::RelatorEstatisticas relator;
  benchmark::RunSpecifiedBenchmarks(&relator);

  using benchsupport::Mediana;
  using benchsupport::Minimo;
  const auto* trivial = relator.Medidas("BM_ProgramaTrivial");
  if (trivial) {
    // The child's CPU time is each benchmark's manual time (its "Time" column).
    std::printf("\nCPU per process, min / median of the repetitions; trivial program linked alike: %.2f / %.2f ms\n",
                Minimo(trivial->Real) * 1e3, Mediana(trivial->Real) * 1e3);
  }
  for (size_t i = 0; i < std::size(kProvedores); ++i) {
    const auto* run = relator.Medidas("BM_Emissao/" + std::to_string(i));
    if (!run || !trivial) continue;
    int pacote = -1, pasta = -1;
    const bool contou = ContarAberturas(kProvedores[i], pacote, pasta);
    std::printf("%-8s run %.2f / %.2f ms, %.2fx / %.2fx the trivial program (target <= 2.00); ", kProvedores[i],
                Minimo(run->Real) * 1e3, Mediana(run->Real) * 1e3, Minimo(run->Real) / Minimo(trivial->Real),
                Mediana(run->Real) / Mediana(trivial->Real));
    if (contou)
      std::printf("CA bundle opened %d times, files of the CA folder %d\n", pacote, pasta);
    else
      std::printf("CA openings not counted (no counter beside the program)\n");
  }
  benchmark::Shutdown();
  return 0;
}
