// Reading an answer that lists N issued NFS-e and taking every one out as received
// (DocumentoRecebido: its bytes, the namespaces in scope declared on it), against plain
// libxml2 parsing the same answer in the same run, for N = 50 and N = 500. Prints the
// ratio to plain libxml2 for each N; equal ratios show the step stays linear in the size
// of the answer (target: at most 2.5 at both sizes).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <string>

#include "BenchSupport.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaXmlDocument.hpp"

namespace {

std::string Resposta(int nfse) {
  std::string x =
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
      "<EnviarLoteRpsSincronoResposta xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><Protocolo>1</Protocolo><ListaNfse>";
  for (int i = 1; i <= nfse; ++i) {
    const std::string n = std::to_string(i);
    x += "<CompNfse><Nfse versao=\"2.01\"><InfNfse Id=\"nfse" + n + "\"><Numero>" + n +
         "</Numero><CodigoVerificacao>AB12CD34</CodigoVerificacao><DataEmissao>2026-03-10T09:31:00</DataEmissao>"
         "<DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico><Rps><IdentificacaoRps><Numero>" + n +
         "</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps></Rps><Servico><Valores>"
         "<ValorServicos>80.00</ValorServicos></Valores><ItemListaServico>06.01</ItemListaServico>"
         "<Discriminacao>Desconto para pedidos &lt; 10 unidades &amp; corte " + n +
         "</Discriminacao><CodigoMunicipio>4205407</CodigoMunicipio></Servico></InfDeclaracaoPrestacaoServico>"
         "</DeclaracaoPrestacaoServico></InfNfse><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
         "<SignatureValue>QUJD</SignatureValue></Signature></Nfse></CompNfse>";
  }
  return x + "</ListaNfse></EnviarLoteRpsSincronoResposta></soap:Body></soap:Envelope>";
}

const std::string& Texto(int nfse) {
  static const std::string t50 = Resposta(50), t500 = Resposta(500);
  return nfse == 50 ? t50 : t500;
}

void BM_PlainLibxml2(benchmark::State& state, int nfse) {
  const std::string& t = Texto(nfse);
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(t.data(), static_cast<int>(t.size()), nullptr, nullptr, XML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
}

void BM_DocumentosRecebidos(benchmark::State& state, int nfse) {
  const std::string& t = Texto(nfse);
  for (auto _ : state) {
    vexa::TVexaXmlDocument doc;
    doc.LoadFromXml(t);
    size_t total = 0;
    const vexa::TVexaXmlNode* lista = doc.Root()->Childrens()[0]->Childrens()[0]->Childrens().FindAnyNs("ListaNfse");
    for (const vexa::TVexaXmlNode* comp : lista->Childrens().FindAllAnyNs("CompNfse"))
      total += vexa::DocumentoRecebido(*comp).size();
    benchmark::DoNotOptimize(total);
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_PlainLibxml2, 50, 50)->Repetitions(5);
BENCHMARK_CAPTURE(BM_PlainLibxml2, 500, 500)->Repetitions(5);
BENCHMARK_CAPTURE(BM_DocumentosRecebidos, 50, 50)->Repetitions(5);
BENCHMARK_CAPTURE(BM_DocumentosRecebidos, 500, 500)->Repetitions(5);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchsupport::RelatorMelhorTempo reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int n : {50, 500}) {
    const double plain = reporter.Tempo("BM_PlainLibxml2/" + std::to_string(n));
    const double recebidos = reporter.Tempo("BM_DocumentosRecebidos/" + std::to_string(n));
    if (plain > 0 && recebidos > 0)
      std::printf("ratio NFS-e taken out as received / plain libxml2 parse (%d NFS-e, %zu bytes): %.2f (target <= 2.50)\n",
                  n, Texto(n).size(), recebidos / plain);
  }
  benchmark::Shutdown();
  return 0;
}
