// Parse and re-serialise a lot of 50 RPS through the document model, against plain
// libxml2 (xmlReadMemory + xmlDocDumpMemory) on the same input in the same run.
// Prints the ratio model / plain at the end (target: at most 1.5).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <string>

#include "BenchSupport.hpp"
#include "VexaXmlDocument.hpp"

namespace {

// Builds the input as one string, with `rpsCount` numbered entries in a single lot; a count of 0
// gives an empty `ListaRps`. The line breaks and indentation between elements are deliberate
// content as well, since both parsers must carry them as text nodes.
std::string BuildLot(int rpsCount) {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<EnviarLoteRpsEnvio xmlns=\"http://www.abrasf.org.br/nfse.xsd\">\n"
      "  <LoteRps Id=\"L1\" versao=\"2.04\">\n    <NumeroLote>1</NumeroLote>\n"
      "    <Prestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj><InscricaoMunicipal>12345</InscricaoMunicipal></Prestador>\n"
      "    <QuantidadeRps>" + std::to_string(rpsCount) + "</QuantidadeRps>\n    <ListaRps>\n";
  // Numbering starts at 1, so the ids run from "R1" to "R50" for the usual lot and no two entries
  // share one. The `&amp;` in the description makes each side decode an entity on reading and
  // escape it again on writing.
  for (int i = 1; i <= rpsCount; ++i) {
    std::string n = std::to_string(i);
    x += "      <Rps>\n        <InfDeclaracaoPrestacaoServico Id=\"R" + n + "\">\n"
         "          <Rps><IdentificacaoRps><Numero>" + n + "</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps>"
         "<DataEmissao>2024-03-05</DataEmissao><Status>1</Status></Rps>\n"
         "          <Competencia>2024-03-05</Competencia>\n"
         "          <Servico><Valores><ValorServicos>1234.50</ValorServicos><ValorDeducoes>0.00</ValorDeducoes>"
         "<ValorPis>0.00</ValorPis><ValorCofins>0.00</ValorCofins><ValorInss>0.00</ValorInss><ValorIr>0.00</ValorIr>"
         "<ValorCsll>0.00</ValorCsll><OutrasRetencoes>0.00</OutrasRetencoes><ValorIss>61.73</ValorIss>"
         "<Aliquota>5.00</Aliquota><DescontoIncondicionado>0.00</DescontoIncondicionado></Valores>"
         "<IssRetido>2</IssRetido><ItemListaServico>06.01</ItemListaServico><CodigoCnae>9602501</CodigoCnae>"
         "<Discriminacao>Corte de cabelo e escova &amp; hidratacao - comanda " + n + "</Discriminacao>"
         "<CodigoMunicipio>3550308</CodigoMunicipio><ExigibilidadeISS>1</ExigibilidadeISS></Servico>\n"
         "          <Prestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj><InscricaoMunicipal>12345</InscricaoMunicipal></Prestador>\n"
         "          <Tomador><IdentificacaoTomador><CpfCnpj><Cpf>12345678909</Cpf></CpfCnpj></IdentificacaoTomador>"
         "<RazaoSocial>Maria da Silva</RazaoSocial><Endereco><Endereco>Rua das Flores</Endereco><Numero>100</Numero>"
         "<Bairro>Centro</Bairro><CodigoMunicipio>3550308</CodigoMunicipio><Uf>SP</Uf><Cep>01001000</Cep></Endereco>"
         "<Contato><Telefone>11999990000</Telefone><Email>maria@example.com</Email></Contato></Tomador>\n"
         "          <OptanteSimplesNacional>2</OptanteSimplesNacional><IncentivoFiscal>2</IncentivoFiscal>\n"
         "        </InfDeclaracaoPrestacaoServico>\n      </Rps>\n";
  }
  x += "    </ListaRps>\n  </LoteRps>\n</EnviarLoteRpsEnvio>\n";
  return x;
}

// The text is built on the first call and kept, so both benchmarks and the size printed by `main`
// refer to the same bytes. Each benchmark calls this before its timed loop, which keeps the string
// building out of the measured time.
const std::string& Lot() {
  static const std::string lot = BuildLot(50);
  return lot;
}

void BM_PlainLibxml2(benchmark::State& state) {
  const std::string& lot = Lot();
  for (auto _ : state) {
    // The length is cast because libxml2 takes an `int`. `XML_PARSE_NONET` forbids network access,
    // so no download can enter the timing.
    xmlDocPtr doc = xmlReadMemory(lot.data(), static_cast<int>(lot.size()), nullptr, nullptr, XML_PARSE_NONET);
    xmlChar* out = nullptr;
    int len = 0;
    xmlDocDumpMemory(doc, &out, &len);
    benchmark::DoNotOptimize(len);
    // The dump buffer comes from libxml2's allocator and must go back through `xmlFree`; it is
    // separate from the tree, which `xmlFreeDoc` releases. Both releases are inside the loop and
    // so are part of the baseline.
    xmlFree(out);
    xmlFreeDoc(doc);
  }
}

void BM_VexaXmlDocument(benchmark::State& state) {
  const std::string& lot = Lot();
  // One document object serves all iterations, so its construction is not timed, while each
  // iteration loads the whole lot into it again.
  vexa::TVexaXmlDocument doc;
  doc.SaveOptions = {vexa::xmlAsXml};
  for (auto _ : state) {
    doc.LoadFromXml(lot);
    std::string out = doc.GetXml();
    benchmark::DoNotOptimize(out.data());
  }
}


}  // namespace

// Five repetitions are run and the reporter keeps the lowest CPU time. Reporting must not be
// limited to aggregates, because the individual repetitions are what the reporter picks from.
BENCHMARK(BM_PlainLibxml2)->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(BM_VexaXmlDocument)->Repetitions(5)->ReportAggregatesOnly(false);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchsupport::RelatorMelhorTempo reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The names must match the registered functions exactly, as they are the lookup keys.
  double plain = reporter.Tempo("BM_PlainLibxml2");
  double model = reporter.Tempo("BM_VexaXmlDocument");
  // `Tempo` gives 0 for a benchmark that did not run, for instance one left out by a filter; then
  // no ratio is printed and nothing is divided by zero. With 300 for the model and 200 for the
  // plain side the line shows 1.50. The target is printed for the reader and does not change the
  // exit status.
  if (plain > 0 && model > 0)
    std::printf("ratio document model / plain libxml2 (50-RPS lot, %zu bytes): %.2f (target <= 1.50)\n",
                Lot().size(), model / plain);
  benchmark::Shutdown();
  return 0;
}
