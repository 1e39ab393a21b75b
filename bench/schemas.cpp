// Schema validation through the libxml2 worker (TDFeSSL with xsLibXml2), measured against
// the plain libxml2 calls on the same files in the same run:
//   1. A schema set compiled (PrepararSchema of a set the process has not compiled: its
//      files read, what it includes moved into the schema document, the published patterns
//      libxml2 cannot take as written mended, compiled, kept) against
//      xmlSchemaNewParserCtxt on the schema file + xmlSchemaParse (libxml2 reading every
//      file itself). Sets: the national DPS 1.01 as the program ships it (DPS_v1.01.xsd,
//      two includes and an import), the same as published (its series pattern with
//      "^...$", which is mended), and COPLAN's ABRASF 2.01 (nfse.xsd and an import).
//      Target: at most 1.1x.
//   2. One validation of a national DPS 1.01 (written by the national provider) through
//      TDFeSSL::Validar, the set compiled already (the cache checks that its files did not
//      change), against xmlReadMemory of the same text + xmlSchemaNewValidCtxt +
//      xmlSchemaValidateDoc with the set compiled by libxml2. Target: at most 1.1x.
// Printed: the instructions of one compile and of one validation (callgrind, which the
// machine's load does not move; when valgrind is installed: each in a new process of this
// program, warmed first: --uma-vez), and CPU times with the repetitions interleaved (the
// best and the median; the machine is shared).
// The schemas are the program's own (resources/NFSeSchemas of the source tree, found as
// the tests find it: QUORVANE_SOURCE_DIR, else the tree the build was configured from),
// copied into a scratch folder, whose files the compile measure touches to make the
// worker compile again.
// QUORVANE_BENCH_CPU=N binds the run (and its measuring processes) to processor N.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchNacional.hpp"
#include "BenchSupport.hpp"
#include "TestSupport.hpp"
#include "VexaDFeSSL.hpp"

namespace fs = std::filesystem;

namespace {

struct TConjunto {
  const char* Nome;
  const char* Rotulo;  // as printed
  fs::path Schema;     // in the scratch folder
};

fs::path g_pasta;
std::vector<TConjunto> g_conjuntos;

// ---- The files

// The scratch folder: each set's folder copied from the source tree; the published form
// of the national 1.01 set with the series pattern as the official package has it.
bool PrepararArquivos(const fs::path& APasta) {
  const fs::path origem = testsupport::SourceDir() / "resources/NFSeSchemas";
  std::error_code ec;
  fs::copy(origem / "PadraoNacional/1.01", APasta / "dps101", ec);
  if (!ec) fs::copy(origem / "PadraoNacional/1.01", APasta / "publicado", ec);
  if (!ec) fs::copy(origem / "COPLAN", APasta / "coplan", ec);
  if (ec) {
    std::fprintf(stderr, "could not copy the schemas of %s: %s\n", origem.c_str(), ec.message().c_str());
    return false;
  }
  const fs::path simples = APasta / "publicado/tiposSimples_v1.01.xsd";
  std::string texto = testsupport::ReadFile(simples);
  const std::string mendado = "<xs:pattern value=\"0{0,4}\\d{1,5}\"/>";
  const size_t p = texto.find(mendado);
  if (p == std::string::npos) {
    std::fprintf(stderr, "the series pattern of %s was not found\n", simples.c_str());
    return false;
  }
  texto.replace(p, mendado.size(), "<xs:pattern value=\"^0{0,4}\\d{1,5}$\"/>");
  testsupport::WriteFile(simples, texto);
  g_conjuntos = {{"dps101", "national DPS 1.01 (two includes, one import)", APasta / "dps101/DPS_v1.01.xsd"},
                 {"publicado", "national DPS 1.01 as published (a pattern mended)",
                  APasta / "publicado/DPS_v1.01.xsd"},
                 {"coplan", "COPLAN ABRASF 2.01 (one import)", APasta / "coplan/nfse.xsd"}};
  return true;
}

// A national DPS 1.01 as the provider writes it (the tests' usual invoice, with a test
// certificate), unsigned, as it is validated before it is signed.
std::string EscreverDps() {
  const std::string pfx = benchsupport::FazerPfxTeste();
  if (pfx.empty()) return {};
  testsupport::WriteFile(g_pasta / "certificado.pfx", pfx);
  auto c = benchsupport::ComponenteNacional((g_pasta / "certificado.pfx").string(), "");
  const vexa::TNFSeEmiteResponse& r = benchsupport::PrepararDpsNacional(*c);
  return r.Erros().Count() == 0 ? r.ArquivoEnvio : std::string();
}

const fs::path& ArquivoDps() {
  static const fs::path f = g_pasta / "dps.xml";
  return f;
}

// A schema of one element, to warm a process up (libxml2's built-in types, the worker's
// first use) before the measured call.
fs::path SchemaPequeno() {
  const fs::path f = g_pasta / "pequeno.xsd";
  if (!fs::exists(f))
    testsupport::WriteFile(f, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"a\" "
                              "type=\"xs:string\"/></xs:schema>");
  return f;
}

// ---- The two sides

struct TValidador {
  vexa::TDFeSSL ssl;
  TValidador() { ssl.SetSSLXmlSignLib(vexa::xsLibXml2); }
};

xmlSchemaPtr CompilarLibXml2(const char* AArquivo) {
  xmlSchemaParserCtxtPtr p = xmlSchemaNewParserCtxt(AArquivo);
  xmlSchemaSetParserStructuredErrors(p, [](void*, xmlErrorPtr) {}, nullptr);
  xmlSchemaPtr s = xmlSchemaParse(p);
  xmlSchemaFreeParserCtxt(p);
  return s;
}

bool ValidarLibXml2(xmlSchemaPtr ASchema, const std::string& AXml) {
  xmlDocPtr doc = xmlReadMemory(AXml.data(), static_cast<int>(AXml.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return false;
  xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(ASchema);
  xmlSchemaSetValidStructuredErrors(v, [](void*, xmlErrorPtr) {}, nullptr);
  const bool ok = xmlSchemaValidateDoc(v, doc) == 0;
  xmlSchemaFreeValidCtxt(v);
  xmlFreeDoc(doc);
  return ok;
}

// The file's modification time one step on, so that the worker compiles its set again.
void Tocar(const fs::path& AArquivo) {
  static long passo = 0;
  timespec t[2]{};
  t[0].tv_nsec = UTIME_OMIT;
  t[1].tv_sec = 1700000000 + (++passo);
  utimensat(AT_FDCWD, AArquivo.c_str(), t, 0);
}

}  // namespace

// ---- One of each, for instruction counts (callgrind): bench_schemas --uma-vez MODO
// SCHEMA DOCUMENTO sets up and warms the process, then makes the one call measured inside
// a function named Uma*; the main run counts it under
//   valgrind --tool=callgrind --toggle-collect='Uma*'
__attribute__((noinline)) bool UmaCompilacao(vexa::TDFeSSL& ssl, const std::string& ASchema) {
  ssl.PrepararSchema(ASchema);
  return true;
}
// (The compiled schema is freed outside, as the worker's stays compiled.)
__attribute__((noinline)) xmlSchemaPtr UmaCompilacaoLibXml2(const std::string& ASchema) {
  return CompilarLibXml2(ASchema.c_str());
}
__attribute__((noinline)) bool UmaValidacao(vexa::TDFeSSL& ssl, const std::string& AXml, const std::string& ASchema) {
  std::string msg;
  return ssl.Validar(AXml, ASchema, msg);
}
__attribute__((noinline)) bool UmaValidacaoLibXml2(xmlSchemaPtr ASchema, const std::string& AXml) {
  return ValidarLibXml2(ASchema, AXml);
}

namespace {

int UmaVez(const std::string& AModo, const std::string& ASchema, const std::string& ADocumento) {
  const std::string xml = ADocumento.empty() ? std::string() : testsupport::ReadFile(ADocumento);
  if (AModo == "compilar") {
    TValidador v;
    v.ssl.PrepararSchema(SchemaPequeno().string());
    return UmaCompilacao(v.ssl, ASchema) ? 0 : 1;
  }
  if (AModo == "compilar-libxml2") {
    xmlSchemaFree(CompilarLibXml2(SchemaPequeno().c_str()));
    xmlSchemaPtr s = UmaCompilacaoLibXml2(ASchema);
    xmlSchemaFree(s);
    return s ? 0 : 1;
  }
  if (AModo == "validar") {
    TValidador v;
    std::string msg;
    if (!v.ssl.Validar(xml, ASchema, msg)) return 1;
    return UmaValidacao(v.ssl, xml, ASchema) ? 0 : 1;
  }
  if (AModo == "validar-libxml2") {
    xmlSchemaPtr s = CompilarLibXml2(ASchema.c_str());
    if (!s || !ValidarLibXml2(s, xml)) return 1;
    const bool ok = UmaValidacaoLibXml2(s, xml);
    xmlSchemaFree(s);
    return ok ? 0 : 1;
  }
  return 2;
}

long long Instrucoes(const char* AModo, const fs::path& ASchema) {
  return benchsupport::InstrucoesCallgrind(std::string("--uma-vez ") + AModo + " '" + ASchema.string() + "' '" +
                                               ArquivoDps().string() + "' '" + g_pasta.string() + "'",
                                           "Uma*");
}

void ImprimirInstrucoes() {
  std::printf("\ninstructions (callgrind), the worker against the plain libxml2 calls, target <= 1.10:\n");
  if (!benchsupport::TemValgrind()) {
    std::printf("not counted: valgrind is not installed\n");
    return;
  }
  auto Linha = [](const std::string& ANome, long long AComp, long long ABase) {
    if (AComp < 0 || ABase < 0) {
      std::printf("%s: not counted (the run failed)\n", ANome.c_str());
      return;
    }
    std::printf("%s: worker %lld, libxml2 %lld: %.2fx\n", ANome.c_str(), AComp, ABase,
                static_cast<double>(AComp) / static_cast<double>(ABase));
  };
  for (const TConjunto& c : g_conjuntos)
    Linha(std::string("compile, ") + c.Rotulo + " / xmlSchemaParse", Instrucoes("compilar", c.Schema),
          Instrucoes("compilar-libxml2", c.Schema));
  Linha("one validation of a national DPS 1.01 / xmlReadMemory + xmlSchemaValidateDoc",
        Instrucoes("validar", g_conjuntos.front().Schema), Instrucoes("validar-libxml2", g_conjuntos.front().Schema));
}

// ---- CPU time

void BM_Compilar(benchmark::State& state, const TConjunto* c) {
  TValidador v;
  const std::string schema = c->Schema.string();
  for (auto _ : state) {
    state.PauseTiming();
    Tocar(c->Schema);
    state.ResumeTiming();
    v.ssl.PrepararSchema(schema);
  }
}

void BM_CompilarLibXml2(benchmark::State& state, const TConjunto* c) {
  for (auto _ : state) xmlSchemaFree(CompilarLibXml2(c->Schema.c_str()));
}

void BM_Validar(benchmark::State& state) {
  TValidador v;
  const std::string xml = testsupport::ReadFile(ArquivoDps()), schema = g_conjuntos.front().Schema.string();
  std::string msg;
  if (!v.ssl.Validar(xml, schema, msg)) state.SkipWithError(("the DPS is not valid: " + msg).c_str());
  for (auto _ : state) benchmark::DoNotOptimize(v.ssl.Validar(xml, schema, msg));
}

void BM_ValidarLibXml2(benchmark::State& state) {
  const std::string xml = testsupport::ReadFile(ArquivoDps());
  xmlSchemaPtr s = CompilarLibXml2(g_conjuntos.front().Schema.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(ValidarLibXml2(s, xml));
  xmlSchemaFree(s);
}

}  // namespace

int main(int argc, char** argv) {
  xmlInitParser();
  // bench_schemas --uma-vez MODO SCHEMA DOCUMENTO PASTA
  if (argc == 6 && std::strcmp(argv[1], "--uma-vez") == 0) {
    g_pasta = argv[5];
    return UmaVez(argv[2], argv[3], argv[4]);
  }
  benchsupport::FixarCpuSePedido();
  benchsupport::InicializarIntercalado(argc, argv);
  const std::string pasta = benchsupport::PastaTemporaria("quorvane-bench-schemas");
  if (pasta.empty()) return 1;
  g_pasta = pasta;
  struct Limpar {
    ~Limpar() {
      std::error_code ec;
      fs::remove_all(g_pasta, ec);
    }
  } limpar;
  if (!PrepararArquivos(g_pasta)) return 1;
  const std::string dps = EscreverDps();
  if (dps.empty()) {
    std::fprintf(stderr, "the national provider wrote no DPS\n");
    return 1;
  }
  testsupport::WriteFile(ArquivoDps(), dps);

  for (const TConjunto& c : g_conjuntos) {
    benchmark::RegisterBenchmark((std::string("BM_Compilar/") + c.Nome).c_str(), BM_Compilar, &c)
        ->Unit(benchmark::kMillisecond)->Repetitions(7);
    benchmark::RegisterBenchmark((std::string("BM_CompilarLibXml2/") + c.Nome).c_str(), BM_CompilarLibXml2, &c)
        ->Unit(benchmark::kMillisecond)->Repetitions(7);
  }
  benchmark::RegisterBenchmark("BM_Validar", BM_Validar)->Unit(benchmark::kMicrosecond)->Repetitions(7);
  benchmark::RegisterBenchmark("BM_ValidarLibXml2", BM_ValidarLibXml2)->Unit(benchmark::kMicrosecond)->Repetitions(7);
  benchsupport::RelatorEstatisticas relator;
  benchmark::RunSpecifiedBenchmarks(&relator);

  std::printf("\nCPU time, the worker against the plain libxml2 calls (best / median of the repetitions), "
              "target <= 1.10:\n");
  auto Razao = [&](const std::string& ANome, const std::string& AMedido, const std::string& ABase) {
    const auto* m = relator.Medidas(AMedido);
    const auto* b = relator.Medidas(ABase);
    if (!m || !b) return;
    const double mMin = benchsupport::Minimo(m->Cpu), bMin = benchsupport::Minimo(b->Cpu);
    std::printf("%s: %.1f us against %.1f us: %.2fx best, %.2fx median\n", ANome.c_str(), mMin * 1e6, bMin * 1e6,
                mMin / bMin, benchsupport::Mediana(m->Cpu) / benchsupport::Mediana(b->Cpu));
  };
  for (const TConjunto& c : g_conjuntos)
    Razao(std::string("compile, ") + c.Rotulo, std::string("BM_Compilar/") + c.Nome,
          std::string("BM_CompilarLibXml2/") + c.Nome);
  Razao("one validation of a national DPS 1.01", "BM_Validar", "BM_ValidarLibXml2");
  ImprimirInstrucoes();
  benchmark::Shutdown();
  return 0;
}
