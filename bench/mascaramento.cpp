// Masking the issuer's secrets in a saved copy of an answer (TSegredosMascarados, what
// every saved request and answer file and every log line goes through), against copying
// the same text, in the same run. The text is a page of NFS-e listings (XML, with
// numbers, dates, keys, names and signatures) that echoes the secrets a few times in the
// forms a service writes them (raw, references, Base64, percent-encoded), at 1, 10 and
// 60 MB; masked with the secrets set (a short common password among them) and with none
// set.
//
// Printed: the CPU time of each size (best of the repetitions) and its ratio to copying
// the text (target: at most 2).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace {

constexpr int kTamanhos[] = {1, 10, 60};  // MB

const std::vector<std::string>& Segredos() {
  static const std::vector<std::string> s =
      vexa::SegredosDoEmitente("jos\xC3\xA9", "2026", "chave-\xC3\xA1gil-0123456789abcdef", "", "");
  return s;
}

// A page of NFS-e of about AMegas MB; one listing in 200 echoes a secret.
std::string Pagina(int AMegas) {
  static std::vector<std::string> cache(61);
  std::string& r = cache[static_cast<size_t>(AMegas)];
  if (!r.empty()) return r;
  const size_t alvo = static_cast<size_t>(AMegas) * 1024 * 1024;
  r = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListaNfse>";
  const char* ecos[] = {"<Senha>2026</Senha>", "<Erro>Senha &#50;&#48;&#50;&#54; inv\xC3\xA1lida</Erro>",
                        "<Auth>Basic am9zw6k6MjAyNg==</Auth>", "<Url>https://h/ws?chave=chave-%C3%A1gil-0123456789abcdef</Url>"};
  for (int i = 1; r.size() < alvo; ++i) {
    const std::string n = std::to_string(202600000 + i);
    r += "<CompNfse><Nfse><InfNfse Id=\"N" + n + "\"><Numero>" + n +
         "</Numero><CodigoVerificacao>2A1B" + std::to_string(i % 9973) +
         "E364</CodigoVerificacao><DataEmissao>2026-12-18T10:20:30</DataEmissao>"
         "<ValoresNfse><BaseCalculo>1250.00</BaseCalculo><Aliquota>2.00</Aliquota><ValorIss>25.00</ValorIss>"
         "</ValoresNfse><PrestadorServico><IdentificacaoPrestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj>"
         "<InscricaoMunicipal>12345</InscricaoMunicipal></IdentificacaoPrestador><RazaoSocial>Sal\xC3\xA3o 2026 "
         "Beleza &amp; Cia</RazaoSocial></PrestadorServico><Discriminacao>Corte e escova - comanda " + n +
         "</Discriminacao></InfNfse><Signature><DigestValue>QUJDMjAyNkRFRmdoaWprbG1ub3A=</DigestValue>"
         "</Signature></Nfse></CompNfse>";
    if (i % 200 == 0) r += ecos[(i / 200) % 4];
  }
  r += "</ListaNfse>";
  return r;
}

void BM_Copiar(benchmark::State& state) {
  const std::string texto = Pagina(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string copia = texto;
    benchmark::DoNotOptimize(copia.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(texto.size()));
}

void BM_Mascarar(benchmark::State& state) {
  const std::string texto = Pagina(static_cast<int>(state.range(0)));
  const bool comSegredos = state.range(1) != 0;
  for (auto _ : state) {
    // As a saved copy is masked: the secrets read (their forms, read for the first
    // iteration, are kept for the set), then the text.
    const vexa::TSegredosMascarados segredos(comSegredos ? Segredos() : std::vector<std::string>());
    std::string r = segredos.Mascarar(texto);
    benchmark::DoNotOptimize(r.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(texto.size()));
}

}  // namespace

BENCHMARK(BM_Copiar)->Arg(1)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Mascarar)
    ->ArgsProduct({{1, 10, 60}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);

int main(int argc, char** argv) {
  benchsupport::FixarCpuSePedido();
  benchsupport::InicializarIntercalado(argc, argv);
  benchsupport::RelatorEstatisticas relator;
  benchmark::RunSpecifiedBenchmarks(&relator);
  std::printf("\nMasking a saved copy against copying it (best CPU time of the repetitions; target: at most 2x)\n");
  for (const int mb : kTamanhos) {
    const auto* copia = relator.Medidas("BM_Copiar/" + std::to_string(mb));
    if (copia == nullptr) continue;
    const double ref = benchsupport::Minimo(copia->Cpu);
    for (const int com : {0, 1}) {
      const auto* m = relator.Medidas("BM_Mascarar/" + std::to_string(mb) + "/" + std::to_string(com));
      if (m == nullptr || ref <= 0) continue;
      const double t = benchsupport::Minimo(m->Cpu);
      std::printf("  %2d MB, %-16s %9.3f ms, copy %8.3f ms: ratio %.2f\n", mb,
                  com ? "secrets set:" : "no secrets set:", t * 1e3, ref * 1e3, t / ref);
    }
  }
  benchmark::Shutdown();
  return 0;
}
