// Municipality catalogue: first load of the embedded catalogue (target under 20 ms)
// and resolution of a municipality once the index is held (target under 100 us).
// Each result also reports its ratio to one plain pass over the catalogue text
// (counting its lines), measured in the same run (counters us_por_op and razao_ref, on the
// runs and on the mean and median of repetitions, not on their stddev and cv).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string_view>

#include "BenchSupport.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaResources.hpp"

using namespace vexa;

namespace {

std::string_view Texto() { return FindResource(kCatalogoNFSeResourceName); }

size_t ContarLinhas(std::string_view t) { return static_cast<size_t>(std::count(t.begin(), t.end(), '\n')); }

// Seconds of one plain pass over the text, the reference of every ratio.
double Referencia() {
  static const double ref = [] {
    const std::string_view t = Texto();
    constexpr int kReps = 200;
    size_t total = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kReps; ++i) {
      benchmark::DoNotOptimize(t.data());
      total += ContarLinhas(t);
    }
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(total);
    return std::chrono::duration<double>(t1 - t0).count() / kReps;
  }();
  return ref;
}

void Razao(benchmark::State& state, double segundos) {
  state.counters["us_por_op"] = segundos * 1e6;
  state.counters["razao_ref"] = segundos / Referencia();
}

template <class F>
double Medir(benchmark::State& state, F&& f) {
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) f();
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(t1 - t0).count() / static_cast<double>(state.iterations());
}

void BM_Referencia_PassagemPeloTexto(benchmark::State& state) {
  const std::string_view t = Texto();
  double s = Medir(state, [&] { benchmark::DoNotOptimize(ContarLinhas(t)); });
  Razao(state, s);
}

// What a component pays the first time: parse the whole embedded text.
void BM_PrimeiraCarga(benchmark::State& state) {
  const std::string_view t = Texto();
  double s = Medir(state, [&] {
    TCatalogoNFSe c(t);
    benchmark::DoNotOptimize(c.SectionCount());
  });
  Razao(state, s);
}

// A second component with the same text: the index comes from the cache.
void BM_ObterTextoJaLido(benchmark::State& state) {
  const std::string_view t = Texto();
  auto held = TCatalogoNFSe::Obter(t);
  double s = Medir(state, [&] { benchmark::DoNotOptimize(TCatalogoNFSe::Obter(t).get()); });
  Razao(state, s);
}

// Municipality selection and the provider's addresses, with the index held.
void BM_ResolverMunicipio(benchmark::State& state) {
  auto c = TCatalogoNFSe::Obter(Texto());
  const int64_t codigos[] = {1200203, 1100023, 3550308, 3509502, 3304557, 4314902};
  size_t i = 0;
  double s = Medir(state, [&] {
    TMunicipioCatalogo m;
    ResolverMunicipio(*c, codigos[i++ % std::size(codigos)], lnfsProvedor, m);
    TServicosCatalogo sv = LerServicosCatalogo(*c, m.CodIBGE, m.xProvedor, m.Provedor);
    benchmark::DoNotOptimize(sv.Producao.Endereco[0].data());
  });
  Razao(state, s);
}

}  // namespace

BENCHMARK(BM_Referencia_PassagemPeloTexto);
BENCHMARK(BM_PrimeiraCarga)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObterTextoJaLido)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolverMunicipio)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchsupport::RelatorContadoresSoNosTempos relator;
  benchmark::RunSpecifiedBenchmarks(&relator);
  benchmark::Shutdown();
  return 0;
}
