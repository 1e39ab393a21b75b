// An installation's catalogue file read as the program reads it (LerArquivoCatalogo: the
// file opened and read, its encoding found, every line checked and indexed), for files
// whose shape a hostile or careless installation decides: one section of 10,000 keys, one
// of 40,000 keys (target: well under a second of CPU; under 100 ms), and 8,000 sections of
// 5 keys. The reference of each file, measured in the same run with its repetitions
// interleaved, is the cheapest honest way to read the same file: open it, read it whole
// and count its lines. Reading is linear when the ratio to the reference stays the same
// from 10,000 to 40,000 keys, and the time per key too. CPU time, not the wall clock (the
// machine is shared); best and median of the repetitions. QUORVANE_BENCH_CPU=N binds the
// run to processor N.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.hpp"
#include "VexaCatalogoIni.hpp"
#include "VexaUtil.FilesIO.hpp"

namespace fs = std::filesystem;

namespace {

struct TArquivo {
  const char* nome;
  int chaves;
  int secoes;
  std::string caminho;
};

// One section of AChaves keys (ASecoes 1), or ASecoes sections sharing them out.
std::string Catalogo(int AChaves, int ASecoes) {
  std::string t = "; catálogo de medida\r\n";
  const int porSecao = AChaves / ASecoes;
  for (int s = 0; s < ASecoes; ++s) {
    t += "[" + std::to_string(1000000 + s) + "]\r\n";
    for (int k = 0; k < porSecao; ++k)
      t += "ProChave" + std::to_string(k) + "=https://servico.example/" + std::to_string(s) + "/" + std::to_string(k) +
           "\r\n";
  }
  return t;
}

std::vector<TArquivo>& Arquivos() {
  static std::vector<TArquivo> a = {
      {"one section of 10000 keys", 10000, 1, ""},
      {"one section of 40000 keys", 40000, 1, ""},
      {"8000 sections of 5 keys", 40000, 8000, ""},
  };
  return a;
}

// The reference: the file read whole and its lines counted.
void BM_Referencia(benchmark::State& state, const TArquivo* a) {
  for (auto _ : state) {
    vexa::TArquivoAberto f(a->caminho);
    std::string t;
    f.LerTudo(t);
    benchmark::DoNotOptimize(std::count(t.begin(), t.end(), '\n'));
  }
}

void BM_LerArquivoCatalogo(benchmark::State& state, const TArquivo* a) {
  for (auto _ : state) benchmark::DoNotOptimize(vexa::LerArquivoCatalogo(a->caminho).size());
}

}  // namespace

int main(int argc, char** argv) {
  benchsupport::FixarCpuSePedido();
  benchsupport::InicializarIntercalado(argc, argv);
  const fs::path pasta = fs::temp_directory_path() / ("quorvane-bench-catalogo-" + std::to_string(::getpid()));
  fs::create_directories(pasta);
  int n = 0;
  for (TArquivo& a : Arquivos()) {
    a.caminho = (pasta / ("catalogo-" + std::to_string(++n) + ".ini")).string();
    std::ofstream(a.caminho, std::ios::binary) << Catalogo(a.chaves, a.secoes);
    benchmark::RegisterBenchmark(("ref/" + std::string(a.nome)).c_str(), BM_Referencia, &a)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(7);
    benchmark::RegisterBenchmark(("read/" + std::string(a.nome)).c_str(), BM_LerArquivoCatalogo, &a)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(7);
  }
  benchsupport::RelatorEstatisticas relator;
  benchmark::RunSpecifiedBenchmarks(&relator);

  std::printf("\nreading an installation's catalogue file (LerArquivoCatalogo), CPU time; reference: the file read "
              "whole and its lines counted\n");
  for (const TArquivo& a : Arquivos()) {
    const auto* ref = relator.Medidas("ref/" + std::string(a.nome));
    const auto* m = relator.Medidas("read/" + std::string(a.nome));
    if (!ref || !m) continue;
    const double rMin = benchsupport::Minimo(ref->Cpu), rMed = benchsupport::Mediana(ref->Cpu);
    const double mMin = benchsupport::Minimo(m->Cpu), mMed = benchsupport::Mediana(m->Cpu);
    std::printf("%s (%ju bytes): %.3g ms best, %.3g ms median; %.3g us per key; %.3gx best, %.3gx median the "
                "reference (%.3g ms)",
                a.nome, static_cast<uintmax_t>(fs::file_size(a.caminho)), mMin * 1e3, mMed * 1e3,
                mMed * 1e6 / a.chaves, rMin > 0 ? mMin / rMin : 0, rMed > 0 ? mMed / rMed : 0, rMed * 1e3);
    if (a.chaves == 40000 && a.secoes == 1)
      std::printf(" (target < 100 ms of CPU: %s)", mMed < 0.1 ? "met" : "NOT met");
    std::printf("\n");
  }
  fs::remove_all(pasta);
  benchmark::Shutdown();
  return 0;
}
