// Enveloped signature of ABRASF RPS documents through the security facade (OpenSSL crypt
// worker, libxml2 signer): 1,000 RPS per run, time per RPS as a ratio to the RSA-2048 sign
// time that `openssl speed rsa2048` reports in the same run. Target: at most 1.5x.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchSupport.hpp"
#include "VexaDFeSSL.hpp"

namespace {

// Filled in through main's call to ExecutarContraRsa2048; the benchmark function reads them as
// globals because its signature takes only the state.
double g_referencia = 0;
std::string g_pfx;

// The number goes into both the Id and Numero, so Rps(7) yields Id="rps7" and <Numero>7</Numero>.
// All other content is fixed, so documents differ in size only by the digits of the number.
std::string Rps(int numero) {
  const std::string n = std::to_string(numero);
  return "<Rps xmlns=\"http://www.abrasf.org.br/nfse.xsd\"><InfDeclaracaoPrestacaoServico Id=\"rps" + n +
         "\"><Rps><IdentificacaoRps><Numero>" + n +
         "</Numero><Serie>A</Serie><Tipo>1</Tipo></IdentificacaoRps><DataEmissao>2026-12-13</DataEmissao>"
         "<Status>1</Status></Rps><Competencia>2026-12-01</Competencia><Servico><Valores>"
         "<ValorServicos>100.00</ValorServicos><ValorIss>5.00</ValorIss><Aliquota>5.00</Aliquota></Valores>"
         "<IssRetido>2</IssRetido><ItemListaServico>01.01</ItemListaServico>"
         "<Discriminacao>Serviço de análise e desenvolvimento de sistemas</Discriminacao>"
         "<CodigoMunicipio>3550308</CodigoMunicipio><ExigibilidadeISS>1</ExigibilidadeISS></Servico>"
         "<Prestador><CpfCnpj><Cnpj>11222333000181</Cnpj></CpfCnpj><InscricaoMunicipal>12345</InscricaoMunicipal>"
         "</Prestador><TomadorServico><IdentificacaoTomador><CpfCnpj><Cnpj>11444777000161</Cnpj></CpfCnpj>"
         "</IdentificacaoTomador><RazaoSocial>Cliente Exemplo Ltda</RazaoSocial><Endereco>"
         "<Endereco>Rua das Flores</Endereco><Numero>100</Numero><Bairro>Centro</Bairro>"
         "<CodigoMunicipio>3550308</CodigoMunicipio><Uf>SP</Uf><Cep>01001000</Cep></Endereco></TomadorServico>"
         "<OptanteSimplesNacional>2</OptanteSimplesNacional><IncentivoFiscal>2</IncentivoFiscal>"
         "</InfDeclaracaoPrestacaoServico></Rps>";
}

// Sets the batch size, the item count and the divisor given to main, which must agree for the time
// per RPS to be right.
constexpr int kRps = 1000;

void BM_AssinarRps(benchmark::State& state) {
  vexa::TDFeSSL ssl;
  ssl.SetSSLCryptLib(vexa::cryWinCrypt);
  ssl.SetSSLXmlSignLib(vexa::xsLibXml2);
  ssl.SetDadosPFX(g_pfx);
  ssl.SetSenha("1234");
  ssl.CarregarCertificado();
  // Built before the timed loop, as is the certificate loading, so neither counts towards the
  // signing time.
  std::vector<std::string> docs;
  for (int i = 1; i <= kRps; ++i) docs.push_back(Rps(i));
  // One iteration signs the whole batch, so a reported 900 ms means 0.9 ms per RPS.
  for (auto _ : state)
    for (const auto& d : docs) benchmark::DoNotOptimize(ssl.Assinar(d, "Rps", "InfDeclaracaoPrestacaoServico"));
  state.SetItemsProcessed(state.iterations() * kRps);
  state.counters["ref_openssl_s"] = g_referencia;
}
// The fixed count of 2 replaces the library's own choice of iterations: 2 x 1000 = 2000
// signatures.
BENCHMARK(BM_AssinarRps)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::ExecutarContraRsa2048(argc, argv, g_pfx, g_referencia, kRps, 1.5);
}
