// Municipality catalogue: first load of the embedded catalogue (target under 20 ms of CPU)
// and resolution of a municipality once the index is held (target under 100 us of CPU).
// Both are CPU work, so they are judged on CPU time, not on the wall clock (the machine
// the benchmarks run on is shared). The reference, one plain pass over the catalogue text
// (counting its lines), is measured in the same run, its repetitions interleaved with the
// others', and each result also prints its ratio to it, for the best and for the median
// of the repetitions (no target on the ratio). QUORVANE_BENCH_CPU=N binds the run to
// processor N. The instructions of one first load and of one pass over the text (callgrind,
// which the machine's load does not move; when valgrind is installed) are printed after
// the times, with their ratio; --instrucoes prints only those.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "BenchSupport.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaResources.hpp"

using namespace vexa;

namespace {

std::string_view Texto() { return FindResource(kCatalogoNFSeResourceName); }

size_t ContarLinhas(std::string_view t) { return static_cast<size_t>(std::count(t.begin(), t.end(), '\n')); }

// The reference of every ratio.
void BM_Referencia_PassagemPeloTexto(benchmark::State& state) {
  const std::string_view t = Texto();
  for (auto _ : state) {
    benchmark::DoNotOptimize(t.data());
    benchmark::DoNotOptimize(ContarLinhas(t));
  }
}

// What a component pays the first time: parse the whole embedded text.
void BM_PrimeiraCarga(benchmark::State& state) {
  const std::string_view t = Texto();
  for (auto _ : state) {
    TCatalogoNFSe c(t);
    benchmark::DoNotOptimize(c.SectionCount());
  }
}

// A second component with the same text: the index comes from the cache.
void BM_ObterTextoJaLido(benchmark::State& state) {
  const std::string_view t = Texto();
  auto held = TCatalogoNFSe::Obter(t);
  for (auto _ : state) benchmark::DoNotOptimize(TCatalogoNFSe::Obter(t).get());
}

// Municipality selection and the provider's addresses, with the index held.
void BM_ResolverMunicipio(benchmark::State& state) {
  auto c = TCatalogoNFSe::Obter(Texto());
  const int64_t codigos[] = {1200203, 1100023, 3550308, 3509502, 3304557, 4314902};
  size_t i = 0;
  for (auto _ : state) {
    TMunicipioCatalogo m;
    ResolverMunicipio(*c, codigos[i++ % std::size(codigos)], lnfsProvedor, m);
    TServicosCatalogo sv = LerServicosCatalogo(*c, m.CodIBGE, m.xProvedor, m.Provedor);
    benchmark::DoNotOptimize(sv.Producao.Endereco[0].data());
  }
}

}  // namespace

// One of each, for the instruction counts (callgrind):
//   bench_catalogo --uma-vez carga|passagem
// loads the embedded catalogue once (a new index, not the cache's) inside UmaCarga, or
// passes over its text once inside UmaPassagem, which the main run counts under
// valgrind --tool=callgrind --toggle-collect='Uma*' (outside the anonymous namespace, so
// that the pattern matches their names).
__attribute__((noinline)) size_t UmaCarga(std::string_view t) { return TCatalogoNFSe(t).SectionCount(); }
__attribute__((noinline)) size_t UmaPassagem(std::string_view t) { return ContarLinhas(t); }

namespace {

int UmaVez(const std::string& AModo) {
  const std::string_view t = Texto();
  if (AModo == "carga") return UmaCarga(t) > 0 ? 0 : 1;
  if (AModo == "passagem") return UmaPassagem(t) > 0 ? 0 : 1;
  return 2;
}

void ImprimirInstrucoes() {
  if (!benchsupport::TemValgrind()) {
    std::printf("instructions: valgrind is not installed\n");
    return;
  }
  const long long carga = benchsupport::InstrucoesCallgrind("--uma-vez carga", "Uma*");
  const long long passagem = benchsupport::InstrucoesCallgrind("--uma-vez passagem", "Uma*");
  std::printf("instructions (callgrind): first load of the embedded catalogue %lld, one pass over its text %lld: "
              "%.1fx the pass\n",
              carga, passagem, carga > 0 && passagem > 0 ? static_cast<double>(carga) / static_cast<double>(passagem) : -1.0);
}

}  // namespace

// --instrucoes: only the instruction counts.
int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--instrucoes") {
    ImprimirInstrucoes();
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--uma-vez") return UmaVez(argv[2]);
  benchsupport::FixarCpuSePedido();
  // Each measure's repetitions alternate with the reference's.
  benchsupport::InicializarIntercalado(argc, argv);
  benchmark::RegisterBenchmark("BM_Referencia_PassagemPeloTexto", BM_Referencia_PassagemPeloTexto)
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(7);
  benchmark::RegisterBenchmark("BM_PrimeiraCarga", BM_PrimeiraCarga)->Unit(benchmark::kMillisecond)->Repetitions(7);
  benchmark::RegisterBenchmark("BM_ObterTextoJaLido", BM_ObterTextoJaLido)
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(7);
  benchmark::RegisterBenchmark("BM_ResolverMunicipio", BM_ResolverMunicipio)
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(7);
  benchsupport::RelatorEstatisticas relator;
  benchmark::RunSpecifiedBenchmarks(&relator);

  // A time in the unit that reads best.
  auto Tempo = [](double s) {
    char t[32];
    if (s >= 1e-3)
      std::snprintf(t, sizeof t, "%.3g ms", s * 1e3);
    else
      std::snprintf(t, sizeof t, "%.3g us", s * 1e6);
    return std::string(t);
  };
  const auto* ref = relator.Medidas("BM_Referencia_PassagemPeloTexto");
  const double refMin = ref ? benchsupport::Minimo(ref->Cpu) : 0, refMed = ref ? benchsupport::Mediana(ref->Cpu) : 0;
  std::printf("\n");
  if (ref)
    std::printf("reference, one pass over the catalogue text: %s of CPU best, %s median\n", Tempo(refMin).c_str(),
                Tempo(refMed).c_str());
  // Alvo: the target in seconds of CPU (0: none); met when the median is under it.
  auto Linha = [&](const char* Nome, const char* Medido, double Alvo) {
    const auto* m = relator.Medidas(Medido);
    if (!m) return;
    const double mMin = benchsupport::Minimo(m->Cpu), mMed = benchsupport::Mediana(m->Cpu);
    std::printf("%s: %s of CPU best, %s median", Nome, Tempo(mMin).c_str(), Tempo(mMed).c_str());
    if (refMin > 0 && refMed > 0)
      std::printf("; %.3gx best, %.3gx median the reference", mMin / refMin, mMed / refMed);
    if (Alvo > 0) std::printf(" (target < %s of CPU: %s)", Tempo(Alvo).c_str(), mMed < Alvo ? "met" : "NOT met");
    std::printf("\n");
  };
  Linha("first load of the embedded catalogue", "BM_PrimeiraCarga", 20e-3);
  Linha("a second component's catalogue (index from the cache)", "BM_ObterTextoJaLido", 0);
  Linha("a municipality's resolution with the index held", "BM_ResolverMunicipio", 100e-6);
  ImprimirInstrucoes();
  benchmark::Shutdown();
  return 0;
}
