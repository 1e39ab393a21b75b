// Write a lot of 50 RPS with the ABRASF version 2 writer and read every RPS back with
// the version 2 reader, against plain libxml2 parsing and serialising the same 50 RPS
// texts in the same run. Prints the time per RPS and the ratio writer+reader / plain.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ABRASFv2TestSupport.hpp"
#include "BenchSupport.hpp"

namespace {

constexpr int kRps = 50;

// Both benchmarks share this data, so neither times its preparation. dfe is declared before p
// because p is built from its address, and reverse destruction keeps dfe alive until p is
// released.
struct TCenario {
  vexa::TVexaDFe dfe;
  std::shared_ptr<vexa::teste::TProvedorABRASFv2Teste> p =
      vexa::TVexaNFSeXProvider::Criar<vexa::teste::TProvedorABRASFv2Teste>(&dfe);
  std::vector<std::unique_ptr<vexa::TNFSe>> notas;
  std::vector<std::string> textos;

  TCenario() {
    for (int i = 1; i <= kRps; ++i) {
      auto n = std::make_unique<vexa::TNFSe>();
      vexa::teste::PreencherCompleta(*n);
      // Set after the fill, so the number from 1 to 50 stands whatever the fill put there.
      n->IdentificacaoRps.Numero = std::to_string(i);
      notas.push_back(std::move(n));
    }
    for (auto& n : notas) textos.push_back(Escrever(*n));
  }
  // Creates a new writer on each call, so its construction counts in the timed round trip. The
  // writer holds only a pointer to n, which must outlive GerarXml.
  std::string Escrever(vexa::TNFSe& n) {
    auto w = vexa::TNFSeWClass::Criar<vexa::TNFSeW_ABRASFv2>(p);
    w->NFSe = &n;
    w->VersaoNFSe = vexa::ve204;
    w->GerarXml();
    return w->Document().GetXml();
  }
};

TCenario& Cenario() {
  // Built on the first call, which both benchmarks make before their timed loop.
  static TCenario c;
  return c;
}

void BM_PlainLibxml2(benchmark::State& state) {
  const auto& textos = Cenario().textos;
  for (auto _ : state) {
    for (const auto& t : textos) {
      xmlDocPtr doc = xmlReadMemory(t.data(), static_cast<int>(t.size()), nullptr, nullptr, XML_PARSE_NONET);
      xmlChar* out = nullptr;
      int len = 0;
      // libxml2 allocates the buffer, so xmlFree releases it separately from the document.
      xmlDocDumpMemory(doc, &out, &len);
      benchmark::DoNotOptimize(len);
      xmlFree(out);
      xmlFreeDoc(doc);
    }
  }
}

void BM_EscreverELerLote(benchmark::State& state) {
  auto& c = Cenario();
  for (auto _ : state) {
    for (auto& n : c.notas) {
      const std::string xml = c.Escrever(*n);
      // A fresh note per text keeps values of the previous one out; declared before the reader, it
      // outlives the pointer given to it.
      vexa::TNFSe lida;
      auto r = vexa::TNFSeRClass::Criar<vexa::TNFSeR_ABRASFv2>(c.p);
      r->NFSe = &lida;
      r->Arquivo = xml;
      r->LerXml();
      benchmark::DoNotOptimize(lida.Servico.Valores.ValorLiquidoNfse);
    }
  }
}


}  // namespace

BENCHMARK(BM_PlainLibxml2)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(BM_EscreverELerLote)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(false);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchsupport::RelatorMelhorTempo reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double plain = reporter.Tempo("BM_PlainLibxml2");
  const double lote = reporter.Tempo("BM_EscreverELerLote");
  // Each iteration handles the whole lot, so only the first figure is divided by kRps: times of
  // 5000 and 500 us print 100.0 us per RPS and a ratio of 10.0.
  if (plain > 0 && lote > 0)
    std::printf("50-RPS lot written and read back: %.1f us per RPS; ratio to plain libxml2 parse+dump: %.1f\n",
                lote / kRps, lote / plain);
  benchmark::Shutdown();
  return 0;
}
