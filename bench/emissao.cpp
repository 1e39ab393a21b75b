// One whole run of the emitter as the management system starts it: a process of its own,
// from its start to its end (libraries loaded, data-link file, SQLite database,
// parameters and branch, component set-up with the certificate, note builder, signed lot
// over HTTPS with the client certificate, answer analysis and write-back, log file),
// against the local test municipality under the provider name COPLAN, every pause
// skipped. The municipality does not verify the signatures here (its xmlsec1 runs are no
// part of the emitter's work).
//
// Baseline measured in the same run, the repetitions interleaved: the work no run can do
// without, in a process of its own - a trivial program linked alike (this program,
// started and ended) that reads the run's PFX with its password, makes the run's two
// RSA-2048 signatures (the RPS and the lot) and one HTTPS request to the test
// municipality over a new TLS connection that presents the client certificate and
// verifies the server against the test CA (the run's client keeps its connection for the
// run's requests). The trivial program alone is measured beside it.
//
// Every figure is the child process's CPU time (user and system) as the kernel counts it
// when it ends, printed as the minimum (the run least disturbed by the machine's other
// loads) and the median of 7 repetitions; beside it the run's wall time (target under
// 300 ms) and its peak resident set (target under 40 MB). The ratio to the baseline says
// what the emitter adds to what it cannot avoid; bench_emissao_processo holds a run to 2x
// the trivial program.
//
// Run from anywhere: the source tree is the one the build was configured from (or
// QUORVANE_SOURCE_DIR); it uses scripts/demo_ambiente.py and the test municipality.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "BenchEmissor.hpp"
#include "BenchSupport.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProvedor = "COPLAN";
// The RSA signatures of a COPLAN run: its lot holds one RPS, signed, and the lot is signed.
constexpr int kAssinaturas = 2;

struct TChaveCertificado {
  EVP_PKEY* Chave = nullptr;
  X509* Certificado = nullptr;
};

// The client certificate and its key in the TLS context libcurl makes for the request.
CURLcode UsarCertificado(CURL*, void* ctx, void* dados) {
  const auto* c = static_cast<const TChaveCertificado*>(dados);
  auto* ssl = static_cast<SSL_CTX*>(ctx);
  return SSL_CTX_use_certificate(ssl, c->Certificado) == 1 && SSL_CTX_use_PrivateKey(ssl, c->Chave) == 1
             ? CURLE_OK
             : CURLE_SSL_CERTPROBLEM;
}

size_t Descartar(char*, size_t n, size_t m, void*) { return n * m; }

// The baseline's process: the PFX read, the run's signatures, one HTTPS request with the
// client certificate. Exit status 0 when all three were done.
int Referencia(const char* APfx, const char* ACa, const char* AUrl) {
  std::ifstream in(APfx, std::ios::binary);
  const std::string pfx((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto* p = reinterpret_cast<const unsigned char*>(pfx.data());
  PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(pfx.size()));
  TChaveCertificado cc;
  if (!p12 || !PKCS12_parse(p12, benchsupport::kSenhaPfx, &cc.Chave, &cc.Certificado, nullptr)) return 1;
  PKCS12_free(p12);
  const std::string texto = "<InfDeclaracaoPrestacaoServico Id=\"rps1\">texto</InfDeclaracaoPrestacaoServico>";
  unsigned char assinatura[512];
  for (int i = 0; i < kAssinaturas; ++i) {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    size_t n = sizeof assinatura;
    const bool ok = EVP_DigestSignInit(md, nullptr, EVP_sha1(), nullptr, cc.Chave) == 1 &&
                    EVP_DigestSign(md, assinatura, &n, reinterpret_cast<const unsigned char*>(texto.data()),
                                   texto.size()) == 1;
    EVP_MD_CTX_free(md);
    if (!ok) return 1;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, AUrl);
  curl_easy_setopt(easy, CURLOPT_CAINFO, ACa);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, UsarCertificado);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &cc);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Descartar);
  const CURLcode rc = curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  curl_global_cleanup();
  EVP_PKEY_free(cc.Chave);
  X509_free(cc.Certificado);
  return rc == CURLE_OK ? 0 : 1;
}

benchsupport::TAmbienteEmissor* g_ambiente = nullptr;

// Each iteration one child process; its CPU time is the iteration's time, its wall time
// and peak resident set the counters "parede_ms" and "pico_MB" (the largest).
void Medir(benchmark::State& state, const std::function<benchsupport::TUsoFilho()>& AFilho) {
  int falhas = 0;
  double parede = 0;
  long pico = 0;
  for (auto _ : state) {
    const benchsupport::TUsoFilho uso = AFilho();
    if (!uso.Ok) ++falhas;
    state.SetIterationTime(uso.Cpu);
    parede += uso.Parede;
    pico = std::max(pico, uso.PicoKb);
  }
  state.counters["parede_ms"] = parede * 1e3 / static_cast<double>(state.iterations());
  state.counters["pico_MB"] = static_cast<double>(pico) / 1024.0;
  state.counters["falhas"] = falhas;
}

void BM_ProgramaTrivial(benchmark::State& state) {
  Medir(state, [] { return benchsupport::ExecutarFilho({"--trivial"}); });
}

void BM_Referencia(benchmark::State& state) {
  const fs::path c = g_ambiente->Certificados();
  Medir(state, [&] {
    return benchsupport::ExecutarFilho({"--referencia", (c / "My" / "empresa.pfx").string(), (c / "ca.crt").string(),
                                        "https://127.0.0.1:" + g_ambiente->Porta + "/coplan"});
  });
}

void BM_Emissao(benchmark::State& state) {
  Medir(state, [] {
    const std::vector<std::string> env = g_ambiente->NovaPasta(kProvedor);
    const benchsupport::TUsoFilho uso = benchsupport::ExecutarFilho(g_ambiente->ArgumentosDaNota(kProvedor), env);
    fs::remove_all(env[0].substr(std::strlen("QUORVANE_HOME=")));
    return uso;
  });
}

BENCHMARK(BM_ProgramaTrivial)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(7);
BENCHMARK(BM_Referencia)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(7);
BENCHMARK(BM_Emissao)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(7);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--trivial") == 0) return 0;
  if (argc == 5 && std::strcmp(argv[1], "--referencia") == 0) return Referencia(argv[2], argv[3], argv[4]);
  if (argc >= 2 && std::strcmp(argv[1], "--emitir") == 0) return benchsupport::Emitir(argc - 2, argv + 2);

  benchsupport::FixarCpuSePedido();
  benchsupport::InicializarIntercalado(argc, argv);
  benchsupport::TAmbienteEmissor ambiente({kProvedor});
  g_ambiente = &ambiente;
  benchsupport::RelatorEstatisticas relator;
  benchmark::RunSpecifiedBenchmarks(&relator);

  using benchsupport::Mediana;
  using benchsupport::Minimo;
  const auto *trivial = relator.Medidas("BM_ProgramaTrivial"), *referencia = relator.Medidas("BM_Referencia"),
             *run = relator.Medidas("BM_Emissao");
  // The child's CPU time is each benchmark's manual time (its "Time" column).
  auto Cpu = [](const benchsupport::RelatorEstatisticas::Medida* m) {
    return std::make_pair(Minimo(m->Real) * 1e3, Mediana(m->Real) * 1e3);
  };
  auto Falhas = [](const benchsupport::RelatorEstatisticas::Medida* m) {
    const auto it = m->Contadores.find("falhas");
    double n = 0;
    if (it != m->Contadores.end())
      for (double f : it->second) n += f;
    return n;
  };
  if (trivial && referencia && run) {
    const auto [tMin, tMed] = Cpu(trivial);
    const auto [rMin, rMed] = Cpu(referencia);
    const auto [eMin, eMed] = Cpu(run);
    std::printf("\nCPU per process, min / median of the repetitions:\n");
    std::printf("trivial program linked alike: %.2f / %.2f ms\n", tMin, tMed);
    std::printf("baseline (trivial program + PFX read + %d RSA-2048 signatures + one HTTPS request with the client "
                "certificate): %.2f / %.2f ms%s\n",
                kAssinaturas, rMin, rMed, Falhas(referencia) > 0 ? " (SOME FAILED)" : "");
    std::printf("%s run: %.2f / %.2f ms, %.2fx / %.2fx the baseline (%.2fx / %.2fx the trivial program alone); wall "
                "%.1f / %.1f ms (target < 300 ms); peak resident set %.1f MB (target < 40 MB)%s\n",
                kProvedor, eMin, eMed, eMin / rMin, eMed / rMed, eMin / tMin, eMed / tMed,
                Minimo(run->Contadores.at("parede_ms")), Mediana(run->Contadores.at("parede_ms")),
                *std::max_element(run->Contadores.at("pico_MB").begin(), run->Contadores.at("pico_MB").end()),
                Falhas(run) > 0 ? " (SOME RUNS FAILED)" : "");
  }
  benchmark::Shutdown();
  return 0;
}
