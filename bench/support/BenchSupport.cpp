/*
 * Gives the benchmarks their common tools: shell commands, temporary files, a throwaway
 * certificate, an RSA signing reference, and reporters that keep or compare times.
 * ExecutarContraRsa2048 joins several of them: it makes the PFX, measures the reference and runs
 * the benchmarks through RelatorRazao. The other reporters collect runs as they are reported, to
 * be queried afterwards. Failures mostly come back as an empty string, 0, -1 or a null pointer,
 * which callers have to test.
 */
#include "BenchSupport.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace benchsupport {

namespace {

// A row of a time (a run, or the mean or median of repetitions), not of a spread.
bool LinhaDeTempo(const benchmark::BenchmarkReporter::Run& r) {
  return r.run_type != benchmark::BenchmarkReporter::Run::RT_Aggregate || r.aggregate_name == "mean" ||
         r.aggregate_name == "median";
}

}  // namespace

// Captures standard output only and drops the exit status; a caller that needs the status has the
// command print it, as InstrucoesCallgrind does. Empty output can also mean that popen failed.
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

// Takes the first column after the 13 characters of "rsa 2048 bits"; strtod stops at the "s", so
// "0.000613s" gives 0.000613. The result is 0 when no such line appears, and RelatorRazao then
// prints no ratios.
double ReferenciaOpenSSLRsa2048() {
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

namespace {
// The template of mkdtemp and mkstemp for Nome in the temporary folder; empty when there
// is none.
std::string Modelo(const std::string& Nome) {
  std::error_code ec;
  const fs::path pasta = fs::temp_directory_path(ec);
  return ec ? std::string() : (pasta / (Nome + "-XXXXXX")).string();
}
}  // namespace

std::string PastaTemporaria(const std::string& Nome) {
  std::string modelo = Modelo(Nome);
  // mkdtemp replaces the X's in place, so modelo holds the real name once the call succeeds.
  return !modelo.empty() && mkdtemp(modelo.data()) ? modelo : std::string();
}

std::string ArquivoTemporario(const std::string& Nome) {
  std::string modelo = Modelo(Nome);
  if (modelo.empty()) return {};
  const int fd = mkstemp(modelo.data());
  if (fd < 0) return {};
  // Only the name is wanted: the empty file stays on disk, which reserves the name, and the caller
  // removes it.
  close(fd);
  return modelo;
}

std::string FazerPfxTeste() {
  const std::string pasta = PastaTemporaria("quorvane-bench");
  if (pasta.empty()) return "";
  const fs::path dir = pasta;
  const std::string d = dir.string();
  // The export runs only if the key and certificate were made. After a failure there is no c.pfx
  // to read, so the function returns an empty string.
  Run("openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + d + "/k.pem' -out '" + d +
      "/c.pem' -days 30 -subj '/CN=EMPRESA TESTE:11222333000181' 2>/dev/null && openssl pkcs12 -export -inkey '" + d +
      "/k.pem' -in '" + d + "/c.pem' -out '" + d + "/c.pfx' -passout pass:1234 2>/dev/null");
  std::string pfx;
  {
    std::ifstream in(dir / "c.pfx", std::ios::binary);
    pfx.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return pfx;
}

// Times one digest and RSA signature of a short text per iteration. The key is parsed before the
// loop, so reading the PFX stays out of the measurement.
void MedirAssinaturaRsa(benchmark::State& state, const std::string& Pfx, const char* Digest) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(Pfx.data());
  PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(Pfx.size()));
  EVP_PKEY* chave = nullptr;
  X509* cert = nullptr;
  const EVP_MD* md = EVP_get_digestbyname(Digest);
  if (!p12 || !md || !PKCS12_parse(p12, "1234", &chave, &cert, nullptr)) {
    PKCS12_free(p12);
    state.SkipWithError("the test PFX could not be read");
    return;
  }
  const std::string texto = "<InfDeclaracaoPrestacaoServico Id=\"rps1\">texto curto</InfDeclaracaoPrestacaoServico>";
  unsigned char assinatura[512];
  for (auto _ : state) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Set again on each pass, because EVP_DigestSign reads n as the room available and overwrites
    // it with the signature's length. A 2048-bit key writes 256 of the 512 bytes.
    size_t n = sizeof assinatura;
    EVP_DigestSignInit(ctx, nullptr, md, nullptr, chave);
    EVP_DigestSign(ctx, assinatura, &n, reinterpret_cast<const unsigned char*>(texto.data()), texto.size());
    EVP_MD_CTX_free(ctx);
    benchmark::DoNotOptimize(assinatura);
  }
  EVP_PKEY_free(chave);
  X509_free(cert);
  PKCS12_free(p12);
}

void RelatorRazao::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const auto& r : runs) {
    if (FReferencia <= 0 || r.iterations == 0 || FUnidades <= 0) continue;
    // A ratio means something for a time: a run, or the mean or median of repetitions,
    // not for their spread (stddev, cv).
    if (!LinhaDeTempo(r)) continue;
    // The multiplier is the number of time units in a second. With 12 ms per iteration and 10
    // units, 12 / 1000 / 10 = 0.0012 s per unit; against a reference of 0.0006 s that prints
    // 2.000x.
    const double escala = 1.0 / benchmark::GetTimeUnitMultiplier(r.time_unit) / FUnidades;
    const double real = r.GetAdjustedRealTime() * escala;
    const double cpu = r.GetAdjustedCPUTime() * escala;
    std::printf("%s: %.6fs per unit (cpu %.6fs); ratio to openssl speed rsa2048 sign (%.6fs): %.3fx (cpu %.3fx), "
                "target <= %.1fx\n",
                r.benchmark_name().c_str(), real, cpu, FReferencia, real / FReferencia, cpu / FReferencia, FAlvo);
  }
}

int ExecutarContraRsa2048(int argc, char** argv, std::string& Pfx, double& Referencia, double UnidadesPorIteracao,
                          double Alvo) {
  // Initialize takes the library's own flags out of argv first. Pfx and Referencia are the
  // caller's variables, filled before the benchmarks run so that their bodies can read them.
  benchmark::Initialize(&argc, argv);
  Pfx = FazerPfxTeste();
  if (Pfx.empty()) {
    std::cerr << "could not make a test certificate with openssl\n";
    return 1;
  }
  Referencia = ReferenciaOpenSSLRsa2048();
  RelatorRazao relator(Referencia, UnidadesPorIteracao, Alvo);
  benchmark::RunSpecifiedBenchmarks(&relator);
  benchmark::Shutdown();
  return 0;
}

// Keeps the lowest CPU time per function name, in the run's own time unit. Arguments are not part
// of the key, so BM_X/1 and BM_X/8 compete for one entry.
void RelatorMelhorTempo::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& r : runs) {
    if (r.run_type != Run::RT_Iteration) continue;
    const double t = r.GetAdjustedCPUTime();
    auto it = FTempos.find(r.run_name.function_name);
    if (it == FTempos.end() || t < it->second) FTempos[r.run_name.function_name] = t;
  }
  ConsoleReporter::ReportRuns(runs);
}

double RelatorMelhorTempo::Tempo(const std::string& Funcao) const {
  auto it = FTempos.find(Funcao);
  return it == FTempos.end() ? 0 : it->second;
}

// Stores each good repetition in seconds, under the function name plus its arguments, such as
// BM_X/64. Cpu and Real grow together, so equal indexes belong to the same run.
void RelatorEstatisticas::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& r : runs) {
    if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations == 0) continue;
    const double escala = 1.0 / benchmark::GetTimeUnitMultiplier(r.time_unit);
    std::string nome = r.run_name.function_name;
    if (!r.run_name.args.empty()) nome += "/" + r.run_name.args;
    Medida& m = FMedidas[nome];
    m.Cpu.push_back(r.GetAdjustedCPUTime() * escala);
    m.Real.push_back(r.GetAdjustedRealTime() * escala);
    for (const auto& [chave, contador] : r.counters) m.Contadores[chave].push_back(contador.value);
  }
  ConsoleReporter::ReportRuns(runs);
}

const RelatorEstatisticas::Medida* RelatorEstatisticas::Medidas(const std::string& Nome) const {
  auto it = FMedidas.find(Nome);
  return it == FMedidas.end() || it->second.Cpu.empty() ? nullptr : &it->second;
}

double Minimo(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// Sorts its own copy, leaving the caller's order alone. {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5 and
// {5, 1, 3} gives 3.
double Mediana(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void InicializarIntercalado(int argc, char** argv) {
  // Static, so the argument pointers handed to the library outlive this call. The flag goes right
  // after the program name, ahead of the user's arguments, so the same flag given by the user is
  // parsed later and wins.
  static char intercalar[] = "--benchmark_enable_random_interleaving=true";
  static std::vector<char*> args;
  args.assign(argv, argv + argc);
  args.insert(args.begin() + (argc > 0 ? 1 : 0), intercalar);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
}

bool TemValgrind() {
  // The shell is asked once per process; later calls reuse the answer.
  static const bool valgrind = Run("command -v valgrind").find("valgrind") != std::string::npos;
  return valgrind;
}

std::string Executavel() { return fs::read_symlink("/proc/self/exe").string(); }

// Runs this same program again under callgrind and counts instructions only while inside the
// function Coletar names. Argumentos goes unquoted, so the shell splits it into words. The
// command's own output is discarded, leaving the echoed exit status as the only text Run returns;
// a status other than 0 gives -1 even if a total was read.
long long InstrucoesCallgrind(const std::string& Argumentos, const std::string& Coletar) {
  if (!TemValgrind()) return -1;
  const std::string saida = ArquivoTemporario("quorvane-bench-callgrind");
  if (saida.empty()) return -1;
  const std::string status =
      Run("valgrind --tool=callgrind --callgrind-out-file='" + saida + "' --toggle-collect='" + Coletar +
          "' '" + Executavel() + "' " + Argumentos + " >/dev/null 2>&1; echo $?");
  long long total = -1;
  std::ifstream in(saida);
  std::string linha;
  while (std::getline(in, linha))
    if (linha.rfind("totals:", 0) == 0 || linha.rfind("summary:", 0) == 0)
      total = std::strtoll(linha.c_str() + linha.find(':') + 1, nullptr, 10);
  std::remove(saida.c_str());
  return std::atoi(status.c_str()) == 0 ? total : -1;
}

bool FixarCpuSePedido() {
  const char* e = std::getenv("QUORVANE_BENCH_CPU");
  if (!e || !*e) return false;
  char* fim = nullptr;
  const long cpu = std::strtol(e, &fim, 10);
  cpu_set_t conjunto;
  CPU_ZERO(&conjunto);
  // The whole text must be a number: "3" passes, while "3a" leaves fim at the "a". The range is
  // checked before CPU_SET, which indexes a fixed-size set.
  if (*fim != '\0' || cpu < 0 || cpu >= CPU_SETSIZE) {
    std::printf("QUORVANE_BENCH_CPU=%s is not a processor number: not bound\n", e);
    return false;
  }
  CPU_SET(static_cast<int>(cpu), &conjunto);
  // Process 0 means the calling thread; threads and children started later inherit the binding, so
  // this belongs before them.
  if (sched_setaffinity(0, sizeof conjunto, &conjunto) != 0) {
    std::printf("could not bind to processor %ld: not bound\n", cpu);
    return false;
  }
  std::printf("bound to processor %ld\n", cpu);
  return true;
}

}  // namespace benchsupport
