// The payload of the national standard, measured against baselines in the same run:
//   1. gzip + Base64 of a 4 KB document through the library (GZipCompress, Base64Encode:
//      what the national provider sends) against zlib and OpenSSL's EVP_EncodeBlock
//      straight on the same bytes, with one deflate state kept and reset for each
//      document, as a program that compresses many documents keeps it (making the state
//      anew for each document costs more than compressing 4 KB). Target: at most 1.5x.
//   2. One national DPS built, validated, signed and packed (the DPS written, validated
//      against the official schema of its version as an emission does by default, signed
//      and put into the JSON body as gzip + Base64 by the provider's steps of an emission;
//      nothing sent, no file written) against one RSA-2048 signature with the same key
//      straight through OpenSSL. The schemas are the program's own
//      (resources/NFSeSchemas of the source tree, found as the tests find it), compiled
//      before the measure as the first emission of a process compiles them.
//      Target: at most 2.5x.
// Every figure is CPU time (the machine the benchmarks run on is shared), the repetitions
// interleaved; the ratios are given for the best and for the median of the repetitions.
// QUORVANE_BENCH_CPU=N binds the run to processor N.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchNacional.hpp"
#include "BenchSupport.hpp"
#include "TestSupport.hpp"
#include "VexaCertStore.hpp"
#include "VexaCompress.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXProviderBase.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"

namespace fs = std::filesystem;

namespace {

std::string g_pfx;
fs::path g_pasta;

// ---- 1. gzip + Base64 of 4 KB

// A DPS-like document of exactly 4096 bytes.
const std::string& Documento() {
  static const std::string doc = [] {
    std::string d =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DPS xmlns=\"http://www.sped.fazenda.gov.br/nfse\" "
        "versao=\"1.01\"><infDPS Id=\"DPS355030821122233300018100001000000000000123\"><tpAmb>2</tpAmb>"
        "<dhEmi>2026-03-10T09:30:15-03:00</dhEmi><verAplic>Quorvane 0.1</verAplic><serie>1</serie>"
        "<nDPS>123</nDPS><dCompet>2026-03-10</dCompet><tpEmit>1</tpEmit><cLocEmi>3550308</cLocEmi>";
    for (int i = 0; d.size() < 4000; ++i)
      d += "<serv><locPrest><cLocPrestacao>3550308</cLocPrestacao></locPrest><cServ><cTribNac>010101</cTribNac>"
           "<xDescServ>Desenvolvimento de sistema, item " + std::to_string(i) +
           "</xDescServ><cNBS>115021000</cNBS></cServ></serv>";
    d.resize(4096 - 20, ' ');
    d += "</infDPS></DPS>";
    d.resize(4096, '\n');
    return d;
  }();
  return doc;
}

void BM_GzipBase64Biblioteca(benchmark::State& state) {
  const std::string& doc = Documento();
  for (auto _ : state) {
    std::string b64 = vexa::platform::Base64Encode(vexa::GZipCompress(doc));
    benchmark::DoNotOptimize(b64.data());
  }
}

// The document through zs (reset) and EVP_EncodeBlock.
std::string GzipBase64(z_stream& zs, const std::string& doc) {
  deflateReset(&zs);
  std::string gz(deflateBound(&zs, doc.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(doc.data()));
  zs.avail_in = static_cast<uInt>(doc.size());
  zs.next_out = reinterpret_cast<Bytef*>(gz.data());
  zs.avail_out = static_cast<uInt>(gz.size());
  deflate(&zs, Z_FINISH);
  gz.resize(zs.total_out);
  std::string b64(4 * ((gz.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                                reinterpret_cast<const unsigned char*>(gz.data()), static_cast<int>(gz.size()));
  b64.resize(static_cast<size_t>(n));
  return b64;
}

// The reference: zlib's deflate state made once and reset for each document.
void BM_GzipBase64EstadoMantido(benchmark::State& state) {
  const std::string& doc = Documento();
  z_stream zs{};
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  for (auto _ : state) {
    std::string b64 = GzipBase64(zs, doc);
    benchmark::DoNotOptimize(b64.data());
  }
  deflateEnd(&zs);
}

// ---- 2. One national DPS built, signed and packed

void BM_AssinaturaRsa(benchmark::State& state) { benchsupport::MedirAssinaturaRsa(state, g_pfx, "SHA256"); }

// A component of the national layout for a test municipality, ready to sign, validating
// against the program's own schemas.
std::unique_ptr<vexa::TVexaNFSeX> Componente() {
  auto c = benchsupport::ComponenteNacional((g_pasta / "certificado.pfx").string(),
                                            (testsupport::SourceDir() / "resources/NFSeSchemas").string());
  c->Configuracoes().Arquivos().SetPathSalvar(g_pasta.string());
  c->SSL().CarregarCertificado();
  return c;
}

// One DPS built, validated, signed and packed by the provider's own steps of an emission,
// as Emitir runs them before it sends: the DPS written and validated against its schema
// (PrepararEmitir, with the validation on as by default) and signed (AssinarEmitir), then
// put into the JSON body as gzip + Base64 (the schema step). Nothing is sent and no file
// is written.
// Ends the program when the provider reports an error or the body is not the national
// payload.
void Gerar(vexa::TVexaNFSeX& c) {
  vexa::TNFSeEmiteResponse& r = benchsupport::PrepararDpsNacional(c);
  auto& p = dynamic_cast<vexa::TVexaNFSeXProvider&>(*c.Provider());
  if (r.Erros().Count() == 0) p.AssinarEmitir(r);
  if (r.Erros().Count() == 0) p.ValidarSchema(r, vexa::tmGerar);
  if (r.Erros().Count() > 0 || r.ArquivoEnvio.rfind("{\"dpsXmlGZipB64\":\"", 0) != 0) {
    std::fprintf(stderr, "the DPS was not packed: %s %s\n%s\n",
                 r.Erros().Count() ? r.Erros().Items(0).Codigo.c_str() : "",
                 r.Erros().Count() ? r.Erros().Items(0).Descricao.c_str() : "", r.ArquivoEnvio.c_str());
    std::exit(2);
  }
}

void BM_DpsNacional(benchmark::State& state) {
  auto c = Componente();
  Gerar(*c);  // the first of the component, which compiles the schema
  for (auto _ : state) Gerar(*c);
}

}  // namespace

int main(int argc, char** argv) {
  benchsupport::FixarCpuSePedido();
  // Each measure's repetitions alternate with its reference's.
  benchsupport::InicializarIntercalado(argc, argv);
  g_pfx = benchsupport::FazerPfxTeste();
  if (g_pfx.empty()) {
    std::fprintf(stderr, "could not make a test certificate with openssl\n");
    return 1;
  }
  const std::string pasta = benchsupport::PastaTemporaria("quorvane-bench-nacional");
  if (pasta.empty()) return 1;
  g_pasta = pasta;
  std::ofstream(g_pasta / "certificado.pfx", std::ios::binary) << g_pfx;

  benchmark::RegisterBenchmark("BM_GzipBase64Biblioteca", BM_GzipBase64Biblioteca)->Repetitions(5);
  benchmark::RegisterBenchmark("BM_GzipBase64EstadoMantido", BM_GzipBase64EstadoMantido)->Repetitions(5);
  benchmark::RegisterBenchmark("BM_AssinaturaRsa", BM_AssinaturaRsa)->Unit(benchmark::kMicrosecond)->Repetitions(5);
  benchmark::RegisterBenchmark("BM_DpsNacional", BM_DpsNacional)->Unit(benchmark::kMicrosecond)->Repetitions(5);
  benchsupport::RelatorEstatisticas relator;
  benchmark::RunSpecifiedBenchmarks(&relator);

  auto Razao = [&](const char* Nome, const char* Medido, const char* Base, double Alvo) {
    const auto* m = relator.Medidas(Medido);
    const auto* b = relator.Medidas(Base);
    if (!m || !b) return;
    const double mMin = benchsupport::Minimo(m->Cpu), bMin = benchsupport::Minimo(b->Cpu);
    const double mMed = benchsupport::Mediana(m->Cpu), bMed = benchsupport::Mediana(b->Cpu);
    std::printf("%s: %.1f us against %.1f us: %.2fx best, %.2fx median", Nome, mMin * 1e6, bMin * 1e6, mMin / bMin,
                mMed / bMed);
    if (Alvo > 0) std::printf(" (target <= %.1fx)", Alvo);
    std::printf("\n");
  };
  std::printf("\n");
  Razao("gzip + Base64 of 4 KB / zlib (one deflate state kept and reset) + EVP_EncodeBlock",
        "BM_GzipBase64Biblioteca", "BM_GzipBase64EstadoMantido", 1.5);
  Razao("national DPS built, validated, signed and packed / one RSA-2048 signature", "BM_DpsNacional",
        "BM_AssinaturaRsa", 2.5);
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(g_pasta, ec);
  return 0;
}
