// Helpers shared by the benchmark programs: shell commands, the RSA-2048 reference of
// `openssl speed` and a throw-away PFX made with the openssl command-line tool.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace benchsupport {

// Runs a shell command and returns its standard output.
std::string Run(const std::string& cmd);

// Seconds per RSA-2048 signature as `openssl speed rsa2048` reports it; 0 when it cannot
// be read.
double ReferenciaOpenSSLRsa2048();

// A self-signed RSA-2048 certificate for "EMPRESA TESTE:11222333000181" as PFX bytes
// (password "1234"), made in a temporary folder that is removed again; empty on failure.
std::string FazerPfxTeste();

// Console output plus, for each run and for the mean and median of repetitions, the
// time per unit (a run's iteration holds UnidadesPorIteracao units) as a ratio to
// Referencia seconds, real and CPU time, with the target (none on the stddev and cv rows).
class RelatorRazao : public benchmark::ConsoleReporter {
public:
  RelatorRazao(double Referencia, double UnidadesPorIteracao, double Alvo)
      : FReferencia(Referencia), FUnidades(UnidadesPorIteracao), FAlvo(Alvo) {}
  void ReportRuns(const std::vector<Run>& runs) override;

private:
  double FReferencia, FUnidades, FAlvo;
};

// Console output, keeping for each benchmark function the best (lowest) CPU time of its
// repetitions, the run least disturbed by other load on the machine.
class RelatorMelhorTempo : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override;
  // Best CPU time per iteration of the function, in the benchmark's unit; 0 when absent.
  double Tempo(const std::string& Funcao) const;

private:
  std::map<std::string, double> FTempos;
};

// Console output, keeping every repetition of each benchmark (its name with arguments,
// without the repetition suffix): CPU and wall time per iteration in seconds and the
// counters the benchmark set. The machine is shared, so a figure is given as the
// minimum (the run least disturbed) and the median (the usual run) of its repetitions.
class RelatorEstatisticas : public benchmark::ConsoleReporter {
public:
  struct Medida {
    std::vector<double> Cpu, Real;
    std::map<std::string, std::vector<double>> Contadores;
  };
  void ReportRuns(const std::vector<Run>& runs) override;
  // nullptr when the benchmark did not run (or failed).
  const Medida* Medidas(const std::string& Nome) const;

private:
  std::map<std::string, Medida> FMedidas;
};

double Minimo(const std::vector<double>& v);   // 0 for none
double Mediana(std::vector<double> v);         // 0 for none

// benchmark::Initialize with the repetitions of the registered benchmarks interleaved
// (--benchmark_enable_random_interleaving, before the command line's own options, which
// may override it), so that a change in the machine's load falls on a measure and on its
// reference alike.
void InicializarIntercalado(int argc, char** argv);

// When QUORVANE_BENCH_CPU names a processor (a number), binds this process (and the
// processes it starts) to it, as `taskset -c N` would; prints what it did. Returns false
// when the variable is absent or the binding failed.
bool FixarCpuSePedido();

// A new folder (PastaTemporaria, as mkdtemp) or empty file (ArquivoTemporario, as
// mkstemp) in the temporary folder - TMPDIR when set, else /tmp
// (std::filesystem::temp_directory_path) - named Nome and six random characters; its
// path, empty when it could not be made.
std::string PastaTemporaria(const std::string& Nome);
std::string ArquivoTemporario(const std::string& Nome);

// Whether valgrind is installed (for instruction counts under callgrind).
bool TemValgrind();

// This program's own executable, to run a measure of its own in a new process.
std::string Executavel();

// The instructions callgrind counts in the functions whose names match Coletar (a
// --toggle-collect pattern, e.g. "UmaLeitura*") of one run of this program with
// Argumentos (already quoted for the shell) under valgrind; -1 when valgrind is not
// installed or the run failed (a status other than 0).
long long InstrucoesCallgrind(const std::string& Argumentos, const std::string& Coletar);

// Each iteration: one RSA-2048 signature of a short text with the key of the PFX (password
// "1234"), straight through OpenSSL, with the digest named ("SHA1", "SHA256"): the
// baseline of the programs that measure against a signature with the same key as theirs.
void MedirAssinaturaRsa(benchmark::State& state, const std::string& Pfx, const char* Digest);

// The main program of a benchmark measured against one RSA-2048 signature: makes the test
// PFX into Pfx and the reference into Referencia, then runs the registered benchmarks with
// a RelatorRazao. Returns the exit status.
int ExecutarContraRsa2048(int argc, char** argv, std::string& Pfx, double& Referencia, double UnidadesPorIteracao,
                          double Alvo);

}  // namespace benchsupport
