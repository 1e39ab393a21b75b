// RSA-SHA1 signature of a short text through the security facade, as a ratio to the
// RSA-2048 sign time that `openssl speed rsa2048` reports in the same run.
// Target: at most 1.2x.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "VexaDFeSSL.hpp"

namespace fs = std::filesystem;

namespace {

std::string Run(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Seconds per RSA-2048 signature from `openssl speed`; 0 when it cannot be read.
double ReferenciaOpenSSL() {
  const std::string out = Run("openssl speed -seconds 2 rsa2048 2>/dev/null");
  std::istringstream in(out);
  std::string linha;
  while (std::getline(in, linha)) {
    if (linha.rfind("rsa 2048 bits", 0) != 0) continue;
    std::istringstream l(linha.substr(13));
    std::string sign;
    l >> sign;
    return std::strtod(sign.c_str(), nullptr);  // "0.000613s"
  }
  return 0;
}

std::string FazerPfx(const fs::path& dir) {
  const std::string d = dir.string();
  Run("openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + d + "/k.pem' -out '" + d +
      "/c.pem' -days 30 -subj '/CN=EMPRESA TESTE:11222333000181' 2>/dev/null && openssl pkcs12 -export -inkey '" + d +
      "/k.pem' -in '" + d + "/c.pem' -out '" + d + "/c.pfx' -passout pass:1234 2>/dev/null");
  std::ifstream in(dir / "c.pfx", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
  char tmpl[] = "/tmp/quorvane-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  g_pfx = FazerPfx(tmpl);
  fs::remove_all(tmpl);
  if (g_pfx.empty()) {
    std::cerr << "could not make a test certificate with openssl\n";
    return 1;
  }
  g_referencia = ReferenciaOpenSSL();
  Relator relator;
  benchmark::RunSpecifiedBenchmarks(&relator);
  benchmark::Shutdown();
  return 0;
}
