// A page that lists each NFS-e twice, read through the NFS-e component of an ABRASF
// version 2 family (Fiorilli): the two listings of each NFS-e become one invoice, stored
// as the listing that cancels it where one does. Measured for pages of N NFS-e:
// - "alike": each NFS-e listed twice, the two listings the same text;
// - "cancelled later": the second listing of each NFS-e carries its cancellation (the
//   invoice takes it and stores that listing's document);
// - "cancelled first": the first listing carries it (that one stays stored).
//
// Reference, measured in the same run on an answer of the same size: the cheapest honest
// way of the same work is to read every listing (each must be read to know it is the same
// NFS-e and what it adds), so the reference of each page is a page of 2N distinct NFS-e -
// the same listings, each numbered on its own (none cancelled; every other one cancelled)
// - which the component reads with no merge at all. The ratio of a page of N NFS-e listed
// twice to its reference is what the merges cost over reading.
//
// Printed: the instructions (callgrind, which the machine's load does not move; when
// valgrind is installed) of one read of each page and their ratio to the reference, and
// the CPU time per listing (min / median of the repetitions) with the same ratios.
// QUORVANE_BENCH_CPU=N binds the run to processor N.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <utility>

#include "BenchComponente.hpp"
#include "BenchSupport.hpp"
#include "VexaDFeConfiguracoes.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXHttpTeste.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.DateTime.hpp"

namespace {

constexpr int kNotas[] = {50, 500};
constexpr const char* kAbrasf = "http://www.abrasf.org.br/nfse.xsd";

// The pages: each NFS-e listed twice alike, twice with the cancellation in the second
// listing, and their references of as many distinct NFS-e (none cancelled; every other
// one cancelled); and twice with the cancellation in the first listing.
enum TPagina : int { pIguais, pCanceladaDepois, pDistintas, pDistintasCanceladas, pCanceladaAntes };
const char* NomePagina(int p) {
  switch (p) {
    case pIguais: return "listed twice alike";
    case pCanceladaDepois: return "cancelled later";
    case pCanceladaAntes: return "cancelled first";
    case pDistintas: return "distinct";
    default: return "distinct, cancelled";
  }
}
// The reference of a page.
int Referencia(int pagina) { return pagina == pIguais ? pDistintas : pDistintasCanceladas; }

std::string E(const std::string& nome, const std::string& conteudo) {
  return "<" + nome + ">" + conteudo + "</" + nome + ">";
}

// One real-shaped CompNfse numbered i (provider, taker, values, the municipality's
// signature), with its cancellation group when Cancelada.
std::string CompNfse(int i, bool Cancelada) {
  const std::string n = std::to_string(i);
  const std::string assinatura =
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
      "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
      "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#nfse" + n +
      "\"><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>" + std::string(28, 'D') +
      "</DigestValue></Reference></SignedInfo><SignatureValue>" + std::string(344, 'S') +
      "</SignatureValue><KeyInfo><X509Data><X509Certificate>" + std::string(1600, 'C') +
      "</X509Certificate></X509Data></KeyInfo></Signature>";
  const std::string endereco = E("Endereco", E("Endereco", "RUA DAS FLORES") + E("Numero", "100") +
                                                 E("Bairro", "Centro") + E("CodigoMunicipio", "4205407") +
                                                 E("Uf", "SC") + E("Cep", "88010000"));
  const std::string decl = E(
      "DeclaracaoPrestacaoServico",
      "<InfDeclaracaoPrestacaoServico Id=\"rps" + n + "\">" +
          E("Rps", E("IdentificacaoRps", E("Numero", n) + E("Serie", "A") + E("Tipo", "1")) +
                       E("DataEmissao", "2026-03-10") + E("Status", "1")) +
          E("Competencia", "2026-03-01") +
          E("Servico", E("Valores", E("ValorServicos", "150.00") + E("ValorIss", "3.00") + E("Aliquota", "2.00")) +
                           E("IssRetido", "2") + E("ItemListaServico", "06.01") + E("CodigoCnae", "9602501") +
                           E("Discriminacao", "Corte de cabelo, atendimento " + n) +
                           E("CodigoMunicipio", "4205407") + E("ExigibilidadeISS", "1") +
                           E("MunicipioIncidencia", "4205407")) +
          E("Prestador", E("CpfCnpj", E("Cnpj", "11222333000181")) + E("InscricaoMunicipal", "12345")) +
          E("Tomador", E("IdentificacaoTomador", E("CpfCnpj", E("Cpf", "12345678909"))) +
                           E("RazaoSocial", "CLIENTE TESTE " + n) + endereco +
                           E("Contato", E("Telefone", "4833330000") + E("Email", "cliente@exemplo.com.br"))) +
          E("OptanteSimplesNacional", "2") + E("IncentivoFiscal", "2") + "</InfDeclaracaoPrestacaoServico>");
  const std::string inf =
      "<InfNfse Id=\"nfse" + n + "\">" + E("Numero", n) + E("CodigoVerificacao", "AB12CD34") +
      E("DataEmissao", "2026-03-10T09:31:00") +
      E("ValoresNfse", E("BaseCalculo", "150.00") + E("Aliquota", "2.00") + E("ValorIss", "3.00") +
                           E("ValorLiquidoNfse", "150.00")) +
      E("PrestadorServico", E("RazaoSocial", "SALAO BELEZA LTDA") + endereco) +
      E("OrgaoGerador", E("CodigoMunicipio", "4205407") + E("Uf", "SC")) + decl + "</InfNfse>";
  const std::string cancelamento =
      Cancelada ? E("NfseCancelamento",
                    E("Confirmacao", E("Pedido", E("InfPedidoCancelamento",
                                                   E("IdentificacaoNfse", E("Numero", n) +
                                                                              E("CpfCnpj", E("Cnpj", "11222333000181")) +
                                                                              E("CodigoMunicipio", "4205407")) +
                                                       E("CodigoCancelamento", "2"))) +
                                     E("DataHora", "2026-03-12T10:15:00")))
                : std::string();
  return E("CompNfse", "<Nfse versao=\"2.00\">" + inf + assinatura + "</Nfse>" + cancelamento);
}

// The period query's answer: the page of N NFS-e of the kind (2N listings each).
std::string Resposta(int pagina, int nfse) {
  std::string lista;
  for (int i = 1; i <= nfse; ++i) {
    if (pagina == pDistintas || pagina == pDistintasCanceladas) {
      lista += CompNfse(2 * i - 1, false) + CompNfse(2 * i, pagina == pDistintasCanceladas);
      continue;
    }
    lista += CompNfse(i, pagina == pCanceladaAntes) + CompNfse(i, pagina == pCanceladaDepois);
  }
  return "<ns2:consultarNfsePorFaixaResponse xmlns:ns2=\"http://ws.issweb.fiorilli.com.br/\">"
         "<ConsultarNfseFaixaResposta xmlns=\"" + std::string(kAbrasf) + "\"><ListaNfse>" + lista +
         "</ListaNfse></ConsultarNfseFaixaResposta></ns2:consultarNfsePorFaixaResponse>";
}

const std::string& Texto(int pagina, int nfse) {
  static std::map<std::pair<int, int>, std::string> textos;
  auto it = textos.find({pagina, nfse});
  if (it == textos.end()) it = textos.emplace(std::make_pair(pagina, nfse), Resposta(pagina, nfse)).first;
  return it->second;
}

// The invoices a read of the page gives.
int Esperadas(int pagina, int nfse) {
  return pagina == pDistintas || pagina == pDistintasCanceladas ? 2 * nfse : nfse;
}

// The component on the Fiorilli layout, which reads the pages.
struct TComponente : TComponenteBench {
  explicit TComponente(const std::string& AResposta) : TComponenteBench("Fiorilli", "2.00", AResposta) {}
};

void BM_Pagina(benchmark::State& state, int pagina, int nfse) {
  TComponente comp(Texto(pagina, nfse));
  int lidas = 0;
  for (auto _ : state) lidas = comp.Ler();
  if (lidas != Esperadas(pagina, nfse)) state.SkipWithError(("read " + std::to_string(lidas) + " invoices").c_str());
}

void Registrar() {
  for (int n : kNotas)
    for (int p : {pIguais, pCanceladaDepois, pCanceladaAntes, pDistintas, pDistintasCanceladas})
      benchmark::RegisterBenchmark(("BM_Pagina/" + std::to_string(p) + "/" + std::to_string(n)).c_str(), BM_Pagina, p,
                                   n)
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(7);
}

}  // namespace

// One read of the page, for the instruction counts (callgrind):
//   bench_mesclagem --uma-leitura PAGINA N
// reads it once (the component warmed by a read of it) inside UmaLeitura, which the
// main run counts under valgrind --tool=callgrind --toggle-collect='UmaLeitura*' (outside
// the anonymous namespace, so that the pattern matches its name).
__attribute__((noinline)) int UmaLeitura(TComponente& comp) { return comp.Ler(); }

namespace {

int LeituraMedida(int pagina, int nfse) {
  TComponente comp(Texto(pagina, nfse));
  comp.Ler();
  comp.c.NotasFiscais().Clear();
  comp.c.WebService().ConsultaNFSe().Clear();
  comp.http->Responder(200, Texto(pagina, nfse));
  return UmaLeitura(comp) == Esperadas(pagina, nfse) ? 0 : 1;
}

long long Instrucoes(int pagina, int nfse) {
  return benchsupport::InstrucoesCallgrind(
      "--uma-leitura " + std::to_string(pagina) + " " + std::to_string(nfse), "UmaLeitura*");
}

void ImprimirInstrucoes() {
  if (!benchsupport::TemValgrind()) {
    std::printf("instructions: valgrind is not installed\n");
    return;
  }
  for (int n : kNotas) {
    for (int p : {pIguais, pCanceladaDepois, pCanceladaAntes}) {
      const long long referencia = Instrucoes(Referencia(p), n);
      const long long i = Instrucoes(p, n);
      std::printf("%-20s %4d NFS-e (%d listings): %lld instructions, %lld per listing; to the reference's %lld: "
                  "%.3f\n",
                  NomePagina(p), n, 2 * n, i, i / (2 * n), referencia,
                  referencia > 0 ? static_cast<double>(i) / static_cast<double>(referencia) : -1.0);
    }
  }
}

}  // namespace

// --instrucoes: only the instruction table.
int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--instrucoes") {
    ImprimirInstrucoes();
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "--uma-leitura") return LeituraMedida(std::atoi(argv[2]), std::atoi(argv[3]));
  benchsupport::FixarCpuSePedido();
  benchsupport::InicializarIntercalado(argc, argv);
  Registrar();
  benchsupport::RelatorEstatisticas reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  using benchsupport::Mediana;
  using benchsupport::Minimo;
  std::printf("\nper listing: min / median of the repetitions; ratio to the reference page of as many distinct NFS-e\n");
  for (int n : kNotas) {
    for (int p : {pIguais, pCanceladaDepois, pCanceladaAntes}) {
      const auto* ref = reporter.Medidas("BM_Pagina/" + std::to_string(Referencia(p)) + "/" + std::to_string(n));
      const auto* m = reporter.Medidas("BM_Pagina/" + std::to_string(p) + "/" + std::to_string(n));
      if (!m || !ref) continue;
      std::printf("%-20s %4d NFS-e: cpu %.1f / %.1f us per listing; to the reference: %.3f / %.3f\n", NomePagina(p), n,
                  Minimo(m->Cpu) * 1e6 / (2 * n), Mediana(m->Cpu) * 1e6 / (2 * n), Minimo(m->Cpu) / Minimo(ref->Cpu),
                  Mediana(m->Cpu) / Mediana(ref->Cpu));
    }
  }
  ImprimirInstrucoes();
  benchmark::Shutdown();
  return 0;
}
