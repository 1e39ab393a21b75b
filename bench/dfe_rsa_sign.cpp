// RSA-SHA1 signature of a short text through the security facade, as a ratio to the
// RSA-2048 sign time that `openssl speed rsa2048` reports in the same run.
// Target: at most 1.2x.
#include <benchmark/benchmark.h>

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

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::ExecutarContraRsa2048(argc, argv, g_pfx, g_referencia, 1, 1.2);
}
