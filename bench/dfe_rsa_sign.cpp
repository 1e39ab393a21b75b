// RSA-SHA1 signature of a short text through the security facade, as a ratio to the
// RSA-2048 sign time that `openssl speed rsa2048` reports in the same run.
// Target: at most 1.2x.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "BenchSupport.hpp"
#include "VexaDFeSSL.hpp"

namespace {

double g_referencia = 0;
std::string g_pfx;

void BM_FacadeRsaSha1Sign(benchmark::State& state) {
  vexa::TDFeSSL ssl;
  ssl.SetSSLCryptLib(vexa::cryWinCrypt);
  ssl.SetDadosPFX(g_pfx);
  ssl.SetSenha("1234");
  ssl.CarregarCertificado();
  const std::string texto = "<InfDeclaracaoPrestacaoServico Id=\"rps1\">texto curto</InfDeclaracaoPrestacaoServico>";
  for (auto _ : state) benchmark::DoNotOptimize(ssl.CalcHash(texto, vexa::dgstSHA1, vexa::outBinary, true));
  state.counters["ref_openssl_s"] = g_referencia;
  state.counters["sign_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FacadeRsaSha1Sign)->Unit(benchmark::kMicrosecond);

// Reports the ratio after the run.
class Relator : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (g_referencia <= 0 || r.iterations == 0) continue;
      const double porAssinatura = r.GetAdjustedRealTime() * 1e-6;  // microseconds -> s
      std::printf("ratio to openssl speed rsa2048 sign (%.6fs): %.3fx (target <= 1.2x)\n", g_referencia,
                  porAssinatura / g_referencia);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  g_pfx = benchsupport::FazerPfxTeste();
  if (g_pfx.empty()) {
    std::cerr << "could not make a test certificate with openssl\n";
    return 1;
  }
  g_referencia = benchsupport::ReferenciaOpenSSLRsa2048();
  Relator relator;
  benchmark::RunSpecifiedBenchmarks(&relator);
  benchmark::Shutdown();
  return 0;
}
