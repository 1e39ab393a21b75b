// The first invoice of a process: the NFS-e component set up for a municipality (the
// catalogue's municipality selection, the provider, the certificate read from its PFX
// file), cold (the first component of the process, measured in a new process) and
// warm (another component of the same process); then a lot of 1 and of 50 RPS written,
// signed and validated against the official schema (GerarLote: no web service is
// called), the first lot of a process beside a warm one, and each warm lot also without
// the schema validation. The family is Saatri 2.03 (Boa Vista, RR), an ABRASF 2.03
// layout whose lot the official schema of that version checks.
//
// Baseline measured in the same run: one RSA-2048 SHA-1 signature of a short text with
// the same key, straight through OpenSSL. Every figure is CPU time (the machine the
// benchmarks run on is shared). Printed at the end: each time as a ratio to
// that signature, and the targets: a second component's set-up under 1 ms; the first
// lot of a process under 1.5x a warm one; a one-RPS lot with validation at most 1.3x
// the same lot without, after the first.
//
// The schemas come from the shared reference folder, found as the tests find it
// (QUORVANE_SHARED_DIR, else ../shared of QUORVANE_SOURCE_DIR, else the one the build was
// configured with), so the program finds them from any folder; without it the lots are
// measured without validation, and the output says so where the validated figures
// would be.
// QUORVANE_BENCH_CPU=N binds the run (and its measuring processes) to processor N.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ABRASFv2TestSupport.hpp"
#include "BenchSupport.hpp"
#include "TestSupport.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.DateTime.hpp"

namespace fs = std::filesystem;

namespace {

using benchsupport::Mediana;

constexpr int kMunicipio = 1400100;  // Boa Vista, RR: Saatri 2.03
constexpr int kFilhos = 8;           // new processes per cold measurement

// The run's files: the test PFX and a schema folder whose "Saatri/2.03/nfse.xsd" is the
// official 2.03 schema (links into the shared folder, which is never copied).
struct TArquivos {
  fs::path Dir;
  fs::path Pfx;
  fs::path Schemas;
  bool ComSchema = false;
};

TArquivos g_arquivos;
bool g_proprios = false;  // this process made the files (and removes them)
const TArquivos& Arquivos() { return g_arquivos; }

// The test PFX and the schema links in a new temporary folder; false when no folder
// could be made.
bool CriarArquivos() {
  TArquivos& r = g_arquivos;
  r.Dir = benchsupport::PastaTemporaria("quorvane-bench-nota");
  if (r.Dir.empty()) return false;
  g_proprios = true;
  r.Pfx = r.Dir / "certificado.pfx";
  std::ofstream(r.Pfx, std::ios::binary) << benchsupport::FazerPfxTeste();
  r.Schemas = r.Dir / "schemas";
  const fs::path pasta = r.Schemas / "Saatri" / "2.03";  // the provider's own folder
  fs::create_directories(pasta);
  const fs::path compartilhada = testsupport::SharedDir();
  const fs::path origem = compartilhada / "schemas" / "abrasf_v2.03";
  std::error_code ec;
  if (!compartilhada.empty() && fs::exists(origem / "nfse_v2-03.xsd")) {
    fs::create_symlink(origem / "nfse_v2-03.xsd", pasta / "nfse.xsd", ec);
    if (!ec) fs::create_symlink(origem / "xmldsig-core-schema20020212.xsd", pasta / "xmldsig-core-schema20020212.xsd", ec);
    r.ComSchema = !ec;
  }
  return true;
}

// The files of the parent process, in a measuring process.
void UsarArquivos(const fs::path& Dir) {
  g_arquivos.Dir = Dir;
  g_arquivos.Pfx = Dir / "certificado.pfx";
  g_arquivos.Schemas = Dir / "schemas";
  g_arquivos.ComSchema = fs::exists(g_arquivos.Schemas / "Saatri" / "2.03" / "nfse.xsd");
}

void Apagar() {
  if (!g_proprios) return;
  std::error_code ec;
  fs::remove_all(Arquivos().Dir, ec);
}

// CPU seconds of this process (the machine is shared: its wall time also counts the
// other loads).
double Cpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// ---- the component

// A component set up as the emitter sets up its own, ready to sign, for a process that
// signs many lots.
std::unique_ptr<vexa::TVexaNFSeX> Preparar() {
  const TArquivos& a = Arquivos();
  auto c = std::make_unique<vexa::TVexaNFSeX>();
  vexa::TConfiguracoesNFSe& cfg = c->Configuracoes();
  cfg.Certificados().SetArquivoPFX(a.Pfx.string());
  cfg.Certificados().SetSenha("1234");
  vexa::TGeralConfNFSe& g = cfg.Geral();
  g.Salvar = false;
  g.RetirarAcentos = true;
  g.SetSSLLib(vexa::libWinCrypt);
  g.SetSSLCryptLib(vexa::cryWinCrypt);
  g.SetSSLXmlSignLib(vexa::xsLibXml2);
  vexa::TEmitenteConfNFSe& e = g.Emitente();
  e.CNPJ = "11222333000181";
  e.InscMun = "123456";
  e.RazSocial = "Salao Exemplo Ltda";
  e.WSUser = "usuario";  // Saatri asks for its portal credentials
  e.WSSenha = "senha";
  cfg.Arquivos().Salvar = false;
  cfg.Arquivos().SetPathSchemas(a.Schemas.string());
  cfg.Arquivos().SetPathSalvar(a.Dir.string());
  cfg.WebServices().Salvar = false;
  cfg.WebServices().Ambiente = vexa::taHomologacao;
  c->LerCidades();
  g.SetCodigoMunicipio(kMunicipio);
  c->SSL().CarregarCertificado();
  // A process that signs many lots warms its key at set-up, so its first lot costs what
  // the next ones cost.
  c->SSL().PrepararChave();
  return c;
}

// A lot of n RPS written, signed and validated (or not); the time in seconds. An error
// of the lot (a schema error included) ends the benchmark program.
double Lote(vexa::TVexaNFSeX& c, int n, bool Validar) {
  vexa::TNotasFiscais& notas = c.NotasFiscais();
  notas.Clear();
  for (int i = 1; i <= n; ++i) {
    vexa::TNFSe& nota = notas.New()->NFSe();
    vexa::teste::PreencherCompleta(nota);
    nota.IdentificacaoRps.Numero = std::to_string(i);
    nota.Prestador.IdentificacaoPrestador.CpfCnpj = "11222333000181";
    nota.Servico.Valores.Aliquota = 5;
  }
  c.Provider()->ConfigSchemas().Validar = Validar;
  const double t0 = Cpu();
  c.GerarLote("1", 50, vexa::meLoteAssincrono);
  const double t1 = Cpu();
  const vexa::TNFSeEmiteResponse& r = c.WebService().Gerar();
  if (r.Erros().Count() > 0) {
    std::fprintf(stderr, "lot of %d RPS: %s %s\n", n, r.Erros().Items(0).Codigo.c_str(),
                 r.Erros().Items(0).Descricao.c_str());
    Apagar();
    std::exit(2);
  }
  return t1 - t0;
}

double Segundos(const std::function<void()>& f) {
  const double t0 = Cpu();
  f();
  return Cpu() - t0;
}

// ---- a new process: the cold figures

// What one new process measures: its first component's set-up, a second component's,
// its first lot of one RPS and then the best and the median of its 20 following ones
// (all validated when the schema is there). One first lot against the best of 20 on a
// loaded machine overstates the ratio; against their median it is a like-for-like
// comparison (both are given).
struct TFrio {
  double Preparo = 0, SegundoPreparo = 0, PrimeiroLote = 0, LoteMorno = 0, LoteMornoMediano = 0;
};

int MedirFrio() {
  const bool validar = Arquivos().ComSchema;
  TFrio f;
  std::unique_ptr<vexa::TVexaNFSeX> c;
  f.Preparo = Segundos([&] { c = Preparar(); });
  std::unique_ptr<vexa::TVexaNFSeX> segundo;
  f.SegundoPreparo = Segundos([&] { segundo = Preparar(); });
  f.PrimeiroLote = Lote(*c, 1, validar);
  std::vector<double> mornos;
  for (int i = 0; i < 20; ++i) mornos.push_back(Lote(*c, 1, validar));
  f.LoteMorno = benchsupport::Minimo(mornos);
  f.LoteMornoMediano = Mediana(mornos);
  std::printf("%.9f %.9f %.9f %.9f %.9f\n", f.Preparo, f.SegundoPreparo, f.PrimeiroLote, f.LoteMorno,
              f.LoteMornoMediano);
  return 0;
}

// One new process of this program measuring its cold figures (kept for the summary).
std::vector<TFrio> g_frios;
TFrio Filho() {
  const std::string saida = benchsupport::Run("'" + benchsupport::Executavel() + "' --frio " +
                                              "'" + Arquivos().Dir.string() + "'");
  TFrio f;
  if (std::sscanf(saida.c_str(), "%lf %lf %lf %lf %lf", &f.Preparo, &f.SegundoPreparo, &f.PrimeiroLote,
                  &f.LoteMorno, &f.LoteMornoMediano) != 5)
    f = {};
  g_frios.push_back(f);
  return f;
}

// ---- benchmarks

std::string g_pfxBytes;

void BM_AssinaturaRsa(benchmark::State& state) { benchsupport::MedirAssinaturaRsa(state, g_pfxBytes, "SHA1"); }

// Each iteration: one figure of a new process (the set-up of its first component, or
// its first lot of one RPS, validated when the schema is there, after its set-up).
void BM_Frio(benchmark::State& state, double TFrio::*Figura) {
  for (auto _ : state) {
    const TFrio f = Filho();
    if (f.*Figura <= 0) {
      state.SkipWithError("the measuring process failed");
      return;
    }
    state.SetIterationTime(f.*Figura);
  }
}

// Each iteration: one more component of this process (a warm-up one made before).
void BM_PreparoMorno(benchmark::State& state) {
  Preparar();
  for (auto _ : state) benchmark::DoNotOptimize(Preparar());
}

void BM_Lote(benchmark::State& state, bool Validar) {
  const int n = static_cast<int>(state.range(0));
  if (Validar && !Arquivos().ComSchema) {
    state.SkipWithError("no schema (shared folder absent)");
    return;
  }
  auto c = Preparar();
  Lote(*c, n, Validar);  // the first lot of this component
  for (auto _ : state) state.SetIterationTime(Lote(*c, n, Validar));
}

void Registrar() {
  benchmark::RegisterBenchmark("BM_AssinaturaRsa", BM_AssinaturaRsa)->Unit(benchmark::kMicrosecond)->Repetitions(3);
  benchmark::RegisterBenchmark("BM_PreparoFrio", BM_Frio, &TFrio::Preparo)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(kFilhos);
  benchmark::RegisterBenchmark("BM_PreparoMorno", BM_PreparoMorno)->Unit(benchmark::kMicrosecond)->Repetitions(3);
  benchmark::RegisterBenchmark("BM_PrimeiroLote", BM_Frio, &TFrio::PrimeiroLote)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(kFilhos);
  for (bool v : {true, false})
    benchmark::RegisterBenchmark(v ? "BM_LoteValidado" : "BM_LoteSemValidacao", BM_Lote, v)
        ->Arg(1)
        ->Arg(50)
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime()
        ->Repetitions(3);
}

// The best (lowest) time per iteration of each benchmark: its CPU time (the manual
// times are the CPU times of the measured step alone).
class TRelator : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      const bool manual = r.run_name.time_type == "manual_time";
      const double t = (manual ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime()) /
                       benchmark::GetTimeUnitMultiplier(r.time_unit);
      const std::string nome = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
      auto it = FTempos.find(nome);
      if (it == FTempos.end() || t < it->second) FTempos[nome] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Seconds; 0 when absent.
  double Tempo(const std::string& Nome) const {
    auto it = FTempos.find(Nome);
    return it == FTempos.end() ? 0 : it->second;
  }

private:
  std::map<std::string, double> FTempos;
};

}  // namespace

// One new process's road, for instruction counts where wall time is noisy:
//   valgrind --tool=callgrind --callgrind-out-file=cg.out bench_primeira_nota --uma-vez DIR
//   callgrind_annotate --inclusive=yes cg.out | grep -E 'Preparo|Lote(Frio|Morno)'
// (DIR: a folder made as this program makes its own: certificado.pfx and
// schemas/Saatri/2.03/nfse.xsd) compares the inclusive counts of the first component's
// set-up, a second component's, the first lot of the process and a warm one.
// (each keeps its own name in the counts, none folded into another: g++'s noipa; clang
// lacks it, and keeps a function that is not inlined apart)
#if defined(__clang__)
#define QV_SEPARADA __attribute__((noinline))
#else
#define QV_SEPARADA __attribute__((noipa))
#endif
QV_SEPARADA std::unique_ptr<vexa::TVexaNFSeX> PrimeiroPreparo() { return Preparar(); }
QV_SEPARADA std::unique_ptr<vexa::TVexaNFSeX> SegundoPreparo() { return Preparar(); }
QV_SEPARADA double LoteFrio(vexa::TVexaNFSeX& c, bool v) { return Lote(c, 1, v); }
QV_SEPARADA double LoteMorno(vexa::TVexaNFSeX& c, bool v) { return Lote(c, 1, v); }

long FaltasDePagina() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt + u.ru_majflt;
}

int UmaVez() {
  const bool validar = Arquivos().ComSchema;
  auto c = PrimeiroPreparo();
  auto segundo = SegundoPreparo();
  // Page faults too: what the instruction counts do not show (code and memory touched
  // for the first time).
  const long f0 = FaltasDePagina();
  const double frio = LoteFrio(*c, validar);
  const long f1 = FaltasDePagina();
  for (int i = 0; i < 3; ++i) Lote(*c, 1, validar);
  const long f2 = FaltasDePagina();
  const double morno = LoteMorno(*c, validar);
  const long f3 = FaltasDePagina();
  std::printf("lots %s; first lot %.3f ms, %ld page faults; warm lot %.3f ms, %ld page faults\n",
              validar ? "validated" : "not validated (no schema)", frio * 1e3, f1 - f0, morno * 1e3, f3 - f2);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--frio") {
    UsarArquivos(argv[2]);
    return MedirFrio();
  }
  if (argc == 3 && std::string(argv[1]) == "--uma-vez") {
    UsarArquivos(argv[2]);
    return UmaVez();
  }
  benchsupport::FixarCpuSePedido();
  benchmark::Initialize(&argc, argv);
  if (!CriarArquivos()) {
    std::fprintf(stderr, "could not make a temporary folder\n");
    return 1;
  }
  {
    std::ifstream in(Arquivos().Pfx, std::ios::binary);
    g_pfxBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (g_pfxBytes.empty()) {
    std::fprintf(stderr, "could not make a test certificate with openssl\n");
    Apagar();
    return 1;
  }
  // Said before the runs and again with the figures.
  const std::string semSchema =
      "official ABRASF 2.03 schema not found (shared reference folder: " +
      (testsupport::SharedDir().empty() ? std::string("absent; set QUORVANE_SHARED_DIR")
                                        : testsupport::SharedDir().string()) +
      "): the lots are measured without schema validation, and the validated figures are not given";
  if (!Arquivos().ComSchema) std::printf("%s\n", semSchema.c_str());
  Registrar();
  TRelator relator;
  benchmark::RunSpecifiedBenchmarks(&relator);

  const double rsa = relator.Tempo("BM_AssinaturaRsa");
  auto Linha = [&](const char* Nome, double s, const char* Alvo) {
    if (s <= 0) return;
    std::printf("%-34s %10.3f ms  %8.2fx one RSA signature%s\n", Nome, s * 1e3, rsa > 0 ? s / rsa : 0.0, Alvo);
  };
  std::printf("\none RSA-2048 SHA-1 signature: %.3f ms\n", rsa * 1e3);
  Linha("component set-up, cold", relator.Tempo("BM_PreparoFrio"), "");
  Linha("component set-up, warm", relator.Tempo("BM_PreparoMorno"), " (target < 1 ms)");
  Linha(Arquivos().ComSchema ? "first lot of 1 RPS of a process" : "first lot of 1 RPS, not validated",
        relator.Tempo("BM_PrimeiroLote"), "");
  for (const char* n : {"1", "50"}) {
    Linha((std::string("warm lot of ") + n + " RPS, validated").c_str(), relator.Tempo(std::string("BM_LoteValidado/") + n), "");
    Linha((std::string("warm lot of ") + n + " RPS, not validated").c_str(),
          relator.Tempo(std::string("BM_LoteSemValidacao/") + n), "");
  }
  // Within one new process each: its second set-up and its first lot against its own
  // warm lots (medians over the processes).
  std::vector<double> segundos, aoMelhor, aoMediano;
  for (const TFrio& f : g_frios) {
    if (f.Preparo <= 0) continue;
    segundos.push_back(f.SegundoPreparo);
    aoMelhor.push_back(f.PrimeiroLote / f.LoteMorno);
    aoMediano.push_back(f.PrimeiroLote / f.LoteMornoMediano);
  }
  if (!segundos.empty()) {
    std::printf("second component's set-up in a new process: %.3f ms median, %.3f ms best (target < 1 ms)\n",
                Mediana(segundos) * 1e3, benchsupport::Minimo(segundos) * 1e3);
    auto Razao = [](const char* Nome, const std::vector<double>& v) {
      std::printf("first lot of a process / %s: %.2fx median, %.2fx to %.2fx over %zu processes (target < 1.50)\n",
                  Nome, Mediana(v), *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()),
                  v.size());
    };
    Razao("the median of its warm lots", aoMediano);
    Razao("the best of its warm lots", aoMelhor);
  }
  const double com = relator.Tempo("BM_LoteValidado/1"), sem = relator.Tempo("BM_LoteSemValidacao/1");
  if (com > 0 && sem > 0) std::printf("one-RPS lot validated / not validated: %.2fx (target <= 1.30)\n", com / sem);
  if (!Arquivos().ComSchema) std::printf("%s\n", semSchema.c_str());
  benchmark::Shutdown();
  Apagar();
  return 0;
}
