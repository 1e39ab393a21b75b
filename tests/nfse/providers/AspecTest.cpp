// The Aspec family: the RPS document (golden bodies, key choice, place of service,
// withholding, phone split, integer members), its INI form written, read and written
// again, and the provider over the recording transport: what the emission sends, the
// answers (refusal array, error object, test environment, success, HTML page, invalid
// JSON), the missing address of an environment and the access key kept out of files.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "Aspec.GravarJson.hpp"
#include "Aspec.LerJson.hpp"
#include "Aspec.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using teste::Cenario;
using teste::CodigosErro;
using teste::Item;
using teste::OpcoesCenario;
using testsupport::ReadFile;

// Planted as the access key of each scenario built by Aspec(), so a test can search for this exact
// text in the request body, the saved files and the log lines.
constexpr const char* kChaveAcesso = "token-rps-secreto";
// Both catalogue entries below carry this one address, so comparing the request URL with it does
// not tell which of the two keys supplied it.
constexpr const char* kEmitir = "https://producao.cidade.teste/prefeitura/ws/nfse/emitir";

// Producao picks the environment and nothing else. The catalogue entries stay production ones
// either way, so Aspec(false) describes an environment for which no address is given, a state that
// MissingAddressOfTheEnvironmentSendsNothing relies on.
OpcoesCenario Aspec(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "Aspec";
  o.Producao = Producao;
  o.ComEnderecos = false;
  o.WSChaveAcesso = kChaveAcesso;
  // The family's catalogue entries give a production address only (the reception
  // address of a municipality section stands for every operation it does not name).
  o.Catalogo.push_back(std::string("ProRecepcionar=") + kEmitir);
  o.Catalogo.push_back(std::string("ProGerarNFSe=") + kEmitir);
  return o;
}

// An RPS with a CPF taker written with punctuation, a phone with trunk prefix and a
// text that JSON escapes.
void NotaCpf(TNFSe& n) {
  n.tpXML = txmlRPS;
  n.IdentificacaoRps.Numero = "15";
  n.IdentificacaoRps.Serie = "A1";
  n.DataEmissaoRps = EncodeDate(2024, 3, 5);
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "11222333000181";
  n.Prestador.Endereco.CodigoMunicipio = "9999901";
  n.Tomador.IdentificacaoTomador.CpfCnpj = "123.456.789-09";
  n.Tomador.IdentificacaoTomador.InscricaoMunicipal = "55";
  // The outer blanks are deliberate input: the document is expected to carry "Maria da Silva"
  // without them.
  n.Tomador.RazaoSocial = " Maria da Silva ";
  n.Tomador.NomeFantasia = "Maria";
  n.Tomador.Endereco.Endereco = "Rua A";
  n.Tomador.Endereco.Numero = "10";
  n.Tomador.Endereco.Complemento = "Sala 2";
  n.Tomador.Endereco.Bairro = "Centro";
  // Differs from the provider's 9999901, so the municipality written as place of service shows
  // which party it was taken from.
  n.Tomador.Endereco.CodigoMunicipio = "3550308";
  n.Tomador.Endereco.CodigoPais = 1058;
  // Eleven digits with a leading trunk zero. The zero is dropped before the split, giving area
  // code 48 and number 33334444.
  n.Tomador.Contato.Telefone = "(048) 3333-4444";
  n.Tomador.Contato.Email = "m@x.com";
  n.LogradouLocalPrestacaoServico = llpPrestador;
  n.Servico.ItemListaServico = "06.01";
  n.Servico.Discriminacao = "Corte \"degradê\" \\ barba";
  TValores& v = n.Servico.Valores;
  v.IssRetido = stNormal;
  v.Aliquota = 2.5;
  v.ValorServicos = 1500.5;
  v.ValorDeducoes = 0.5;
  v.DescontoCondicionado = 1;
  v.DescontoIncondicionado = 2;
  // Agrees with the amounts above: 1500.5 less 0.5, 1 and 2 gives 1497. Nothing here computes it,
  // so changing one of those amounts means changing this one by hand.
  v.BaseCalculo = 1497;
  // The five amounts from here on are all different, so a value written under a neighbour's key
  // shows up in the golden document.
  v.ValorCofins = 3;
  v.ValorCsll = 4;
  v.ValorInss = 5;
  v.ValorIr = 6;
  v.ValorPis = 7;
}

// An RPS with a CNPJ taker served at the taker's place, ISS retained, nothing else.
void NotaCnpj(TNFSe& n) {
  n.tpXML = txmlRPS;
  n.IdentificacaoRps.Numero = "16";
  n.IdentificacaoRps.Serie = "1";
  // Eleven digits for the provider and fourteen for the taker, the reverse of NotaCpf, so the two
  // notes together reach the CPF key and the CNPJ key on both sides.
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "12345678909";
  n.Prestador.Endereco.CodigoMunicipio = "9999901";
  n.Tomador.IdentificacaoTomador.CpfCnpj = "99888777000166";
  n.Tomador.RazaoSocial = "Cliente Ltda";
  n.Tomador.Endereco.CodigoMunicipio = "3550308";
  n.LogradouLocalPrestacaoServico = llpTomador;
  n.Servico.Valores.IssRetido = stRetencao;
  n.Servico.Valores.ValorServicos = 100;
}

class AspecJson : public ::testing::Test {
protected:
  // Must stay declared before p: members are initialised in the order of declaration, and p is
  // bound to the provider that this scenario's component hands out.
  Cenario s{Aspec()};
  IVexaNFSeXProvider& p = *s.c.Provider();

  // Returns the document without its closing line break. ASSERT macros cannot be used in a
  // function that returns a value, so a failed expectation is recorded and the code goes on. The
  // text must therefore hold at least two characters for the substr calls to work.
  std::string Escrever(TNFSe& n) {
    std::string texto, alertas;
    EXPECT_TRUE(p.GerarXml(n, texto, alertas));
    EXPECT_EQ(alertas, "");
    // The writer's single line, ended by the line break of its text lines.
    EXPECT_EQ(texto.substr(texto.size() - 2), "\r\n");
    return texto.substr(0, texto.size() - 2);
  }
  // The one object of the document.
  nlohmann::ordered_json Objeto(TNFSe& n) {
    // The object is returned by value, so it stays usable after doc has gone out of scope. The
    // ordered_json type keeps keys in the order of the text, which the key order test needs, while
    // at(0) throws if the array is empty.
    const auto doc = TVexaJSONArray::Parse(Escrever(n));
    EXPECT_EQ(doc->Count(), 1);
    return doc->JSON().at(0);
  }
};

TEST_F(AspecJson, GoldenDocumentsOfACpfAndACnpjTaker) {
  TNFSe cpf, cnpj;
  NotaCpf(cpf);
  NotaCnpj(cnpj);
  const std::string a = Escrever(cpf);
  teste::ConferirGolden("aspec_rps_cpf.json", a);
  // These checks do not depend on the stored file: the document is one array, and a line break
  // inside the text is written as an escape, never as a raw character.
  EXPECT_EQ(a.front(), '[');
  EXPECT_EQ(a.back(), ']');
  EXPECT_EQ(a.find_first_of("\r\n"), std::string::npos);
  teste::ConferirGolden("aspec_rps_cnpj.json", Escrever(cnpj));
}

// Covers the full key list first and then selected values, all from one NotaCpf document.
TEST_F(AspecJson, KeysInOrderAndTheirValues) {
  TNFSe n;
  NotaCpf(n);
  const nlohmann::ordered_json o = Objeto(n);
  std::vector<std::string> chaves;
  for (const auto& [k, v] : o.items()) chaves.push_back(k);
  // The whole list is compared as a sequence, so a missing, additional or moved key fails. It
  // includes keys whose source NotaCpf never sets, such as inscricaoEstadualTomador, because they
  // are expected in the document all the same.
  const std::vector<std::string> esperadas = {
      "cnpjPessoaPrestador", "cpfPessoaTomador", "nomePessoaTomador", "razaoSocialPessoaTomador",
      "nomeFantasiaTomador", "bairroId", "logradouroId", "bairroEnderecoTomador", "logradouroEnderecoTomador",
      "numeroEnderecoTomador", "complementoEnderecoTomador", "inscricaoEstadualTomador", "inscricaoMunicipalTomador",
      "dddFixoTomador", "telefoneFixoTomador", "emailTomador", "paisLocalPrestacaoServico", "localPrestacaoServico",
      "servico", "aliquota", "issRetidoPeloTomador", "discriminacaoServico", "valorTotal", "valorDeducoes",
      "descontoCondicionado", "descontoIncondicionado", "valorBaseCalculo", "cofins", "csll", "inss", "irrf",
      "pisPasep", "rpsDataEmissaoStr", "rpsSerie", "rpsNumero", "tokenRPS"};
  EXPECT_EQ(chaves, esperadas);
  // The CPF goes as stored, punctuation included.
  EXPECT_EQ(o["cpfPessoaTomador"], "123.456.789-09");
  EXPECT_EQ(o["nomePessoaTomador"], "Maria da Silva");
  EXPECT_EQ(o["dddFixoTomador"], "48");
  EXPECT_EQ(o["telefoneFixoTomador"], "33334444");
  EXPECT_EQ(o["paisLocalPrestacaoServico"]["codigoBacen"], 1058);
  // The municipality is text in the note ("9999901") but a JSON number here, which is why a code
  // that is not a whole number has to be refused.
  EXPECT_EQ(o["localPrestacaoServico"]["codIBGE"], 9999901);
  EXPECT_EQ(o["servico"]["codigo"], "06.01");
  EXPECT_EQ(o["issRetidoPeloTomador"], "NAO");
  EXPECT_EQ(o["discriminacaoServico"], "Corte \"degradê\" \\ barba");
  EXPECT_EQ(o["valorTotal"], 1500.5);
  // nlohmann compares integers and floating point numbers by value, so this accepts 6 as well as
  // 6.0. It checks that ValorIr lands under irrf, not how the number is spelled.
  EXPECT_EQ(o["irrf"], 6);
  EXPECT_EQ(o["rpsDataEmissaoStr"], "05/03/2024");
  EXPECT_EQ(o["rpsNumero"], 15);
  // The equality above would also hold for 15.0, so the integer type is checked on its own.
  EXPECT_TRUE(o["rpsNumero"].is_number_integer());
  EXPECT_EQ(o["tokenRPS"], kChaveAcesso);
}

// Each row applies one change to a fresh NotaCpf and looks at one key, so rows do not influence
// each other and a new row needs only the difference it is about.
TEST_F(AspecJson, DocumentKeyPlaceAndWithholdingChoices) {
  struct Caso {
    const char* Nome;
    std::function<void(TNFSe&)> Mudar;
    std::string Chave;
    nlohmann::ordered_json Valor;
  };
  // Some rows pin results that are easy to break. An empty taker document still gets a key, the
  // CNPJ one, with an empty value. Substitution counts as NAO just like normal taxation, and only
  // stRetencao gives SIM. A zero date is written as 30/12/1899, day zero of the date type, and is
  // not left blank.
  const std::vector<Caso> casos = {
      {"CNPJ taker", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "99.888.777/0001-66"; },
       "cnpjPessoaTomador", "99.888.777/0001-66"},
      {"empty taker document", [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = ""; }, "cnpjPessoaTomador",
       ""},
      {"CPF provider", [](TNFSe& n) { n.Prestador.IdentificacaoPrestador.CpfCnpj = "12345678909"; },
       "cpfPessoaPrestador", "12345678909"},
      {"place at the taker", [](TNFSe& n) { n.LogradouLocalPrestacaoServico = llpTomador; }, "localPrestacaoServico",
       nlohmann::ordered_json{{"codIBGE", 3550308}}},
      {"retained", [](TNFSe& n) { n.Servico.Valores.IssRetido = stRetencao; }, "issRetidoPeloTomador", "SIM"},
      {"substitution", [](TNFSe& n) { n.Servico.Valores.IssRetido = stSubstituicao; }, "issRetidoPeloTomador",
       "NAO"},
      {"phone without area code", [](TNFSe& n) { n.Tomador.Contato.Telefone = "3333-4444"; }, "dddFixoTomador", ""},
      {"mobile with area code", [](TNFSe& n) { n.Tomador.Contato.Telefone = "11 98765-4321"; },
       "telefoneFixoTomador", "987654321"},
      {"no RPS date", [](TNFSe& n) { n.DataEmissaoRps = 0; }, "rpsDataEmissaoStr", "30/12/1899"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    TNFSe n;
    NotaCpf(n);
    k.Mudar(n);
    const nlohmann::ordered_json o = Objeto(n);
    // Has to be an ASSERT: o is const, and reading a missing key through operator[] of a const
    // nlohmann object is undefined behaviour.
    ASSERT_TRUE(o.contains(k.Chave));
    EXPECT_EQ(o[k.Chave], k.Valor);
  }
}

TEST_F(AspecJson, RpsNumberOrPlaceThatIsNoWholeNumberRaises) {
  // The last change empties the provider's municipality because NotaCpf sets llpPrestador; with
  // llpTomador the taker's code would be the one converted.
  for (const auto& mudar : std::vector<std::function<void(TNFSe&)>>{
           [](TNFSe& n) { n.IdentificacaoRps.Numero = "15A"; }, [](TNFSe& n) { n.IdentificacaoRps.Numero = ""; },
           [](TNFSe& n) { n.Prestador.Endereco.CodigoMunicipio = ""; }}) {
    TNFSe n;
    NotaCpf(n);
    mudar(n);
    std::string texto, alertas;
    // The conversion error has to leave GerarXml as an exception; a false result or a text in
    // alertas would not satisfy this.
    EXPECT_THROW(p.GerarXml(n, texto, alertas), EConvertError);
  }
}

// Telefone is a static function, so the split is checked without a note or a provider.
TEST(AspecTelefone, SplitOnDigits) {
  struct Caso {
    std::string Telefone, Ddd, Numero;
  };
  // The leading zero has to go before lengths are judged. 048 3333 4444 has eleven digits, as a
  // mobile number with area code does, and would otherwise split into 04 and 833334444. Eight
  // digits carry no area code and go whole into the number, and an empty text gives two empty
  // parts.
  for (const Caso& k : std::vector<Caso>{{"(48) 3333-4444", "48", "33334444"},
                                          {"048 3333 4444", "48", "33334444"},
                                          {"11987654321", "11", "987654321"},
                                          {"3333-4444", "", "33334444"},
                                          {"", "", ""}}) {
    SCOPED_TRACE(k.Telefone);
    EXPECT_EQ(TNFSeW_Aspec::Telefone(k.Telefone), std::make_pair(k.Ddd, k.Numero));
  }
}

// ---------------------------------------------------------------------------------------
// INI form

class AspecIni : public AspecJson {
protected:
  // Writes through the same provider p that the JSON tests use, so both forms are tested under one
  // configuration.
  std::string Ini(TNFSe& n) { return p.GerarIni(n); }
  // Checks only that the reader reports success. The note is passed in as the caller prepared it,
  // and its contents are for the caller to check.
  void Ler(const std::string& ini, TNFSe& n) { EXPECT_TRUE(p.LerIni(ini, n)); }
};

// Builds on NotaCpf, so that call has to come first: tpXML and DataEmissaoRps are set by it and
// replaced further down.
void NotaNfse(TNFSe& n) {
  NotaCpf(n);
  n.tpXML = txmlNFSe;
  n.Numero = "2024000123";
  n.CodigoVerificacao = "AB12";
  // The address contains "=" itself, so a reader may part key and value only at the first "=" of
  // the line.
  n.Link = "https://nfse.teste/ver?n=1&c=AB12";
  n.ValorCredito = 1.5;
  n.SituacaoNfse = snCancelado;
  n.MotivoCancelamento = "Erro";
  n.NaturezaOperacao = no2;
  n.SeriePrestacao = "E";
  // In the INI text this line break becomes a semicolon, giving "linha 1;linha 2" on one line.
  n.OutrasInformacoes = "linha 1\r\nlinha 2";
  n.Competencia = EncodeDate(2024, 3, 1);
  // Replaces the bare date of NotaCpf with one that has a time, so the written value is 05/03/2024
  // 10:30:00, whereas Competencia stays a date alone.
  n.DataEmissaoRps = EncodeDateTime(2024, 3, 5, 10, 30, 0);
  n.Prestador.RazaoSocial = "Empresa";
  n.Prestador.Endereco.Bairro = "Bairro é";
  n.Prestador.Endereco.UF = "SP";
  n.Servico.CodigoMunicipio = "9999901";
  n.Servico.Discriminacao = "a\r\nb";
  n.Servico.Valores.OutrasRetencoes = 0.25;
  // Fits the other amounts: 2.5 percent of 1497 is 37.425, which is 37.43 in cents. It is set by
  // hand.
  n.Servico.Valores.ValorIss = 37.43;
  n.Servico.Valores.ValorTotalTributos = 12;
}

TEST_F(AspecIni, EachFormWrittenReadAndWrittenAgainIsTheSame) {
  const std::vector<std::pair<const char*, std::function<void(TNFSe&)>>> notas = {
      {"rps cpf", NotaCpf}, {"rps cnpj", NotaCnpj}, {"nfse", NotaNfse}};
  // Reading starts from an empty note, so whatever the second text contains must have come through
  // the first.
  for (const auto& [nome, preencher] : notas) {
    SCOPED_TRACE(nome);
    TNFSe n;
    preencher(n);
    const std::string texto = Ini(n);
    EXPECT_EQ(texto.find("\r\n\r\n"), std::string::npos);
    TNFSe lida;
    Ler(texto, lida);
    EXPECT_EQ(lida.tpXML, n.tpXML);
    // Comparing the two texts finds a written value that the reader drops or alters. It cannot
    // find a value the writer leaves out both times, hence the direct field comparisons that
    // follow.
    EXPECT_EQ(Ini(lida), texto);
    EXPECT_EQ(lida.Tomador.IdentificacaoTomador.CpfCnpj, n.Tomador.IdentificacaoTomador.CpfCnpj);
    // For the nfse row the text has a line break in it, and it must come back as a break, unlike
    // the one in OutrasInformacoes, which is written as a semicolon.
    EXPECT_EQ(lida.Servico.Discriminacao, n.Servico.Discriminacao);
    EXPECT_DOUBLE_EQ(lida.Servico.Valores.ValorServicos, n.Servico.Valores.ValorServicos);
    EXPECT_EQ(lida.Servico.Valores.IssRetido, n.Servico.Valores.IssRetido);
  }
}

TEST_F(AspecIni, FixedProfileAndFormKeys) {
  TNFSe n;
  NotaNfse(n);
  const std::string nfse = Ini(n);
  EXPECT_NE(nfse.find("TipoXML=NFSE\r\n"), std::string::npos) << nfse;
  // Decimal comma, no thousands separator and no padding to two decimals: 1500.5 is written as
  // 1500,5.
  EXPECT_NE(nfse.find("ValorServicos=1500,5\r\n"), std::string::npos) << nfse;
  EXPECT_NE(nfse.find("Competencia=01/03/2024\r\n"), std::string::npos) << nfse;
  EXPECT_NE(nfse.find("DataEmissaoRps=05/03/2024 10:30:00\r\n"), std::string::npos) << nfse;
  EXPECT_NE(nfse.find("OutrasInformacoes=linha 1;linha 2\r\n"), std::string::npos) << nfse;
  // The search text runs from the heading into the key, so MotivoCancelamento must be the first
  // key of its section.
  EXPECT_NE(nfse.find("[NFSeCancelamento]\r\nMotivoCancelamento=Erro\r\n"), std::string::npos) << nfse;
  EXPECT_NE(nfse.find("ValorIss=37,43"), std::string::npos) << nfse;

  TNFSe espelho;
  NotaNfse(espelho);
  // The same note with only the kind changed: a mirror keeps the number and the provider section
  // but loses the five keys listed below.
  espelho.tpXML = txmlEspelho;
  const std::string e = Ini(espelho);
  EXPECT_NE(e.find("[DadosPrestador]"), std::string::npos);
  EXPECT_NE(e.find("Numero=2024000123"), std::string::npos);
  for (const char* soNfse : {"NaturezaOperacao=", "SeriePrestacao=", "Competencia=", "ValorIss=", "OutrasRetencoes="})
    EXPECT_EQ(e.find(soNfse), std::string::npos) << soNfse;

  TNFSe rps;
  NotaCpf(rps);
  const std::string r = Ini(rps);
  // Called with position 0, rfind can only match at the very start, so this is a test for a
  // prefix. It also fixes the provider section of an RPS to the CNPJ alone, since [Tomador]
  // follows at once.
  EXPECT_EQ(r.rfind("[IdentificacaoNFSe]\r\nTipoXML=RPS\r\n[Prestador]\r\nCNPJ=11222333000181\r\n[Tomador]", 0), 0u)
      << r;
  EXPECT_EQ(r.find("DadosPrestador"), std::string::npos);
}

TEST_F(AspecIni, KindOfTheTextRetentionDefaultAndDecimalMarks) {
  struct Caso {
    const char* Nome;
    std::string Ini;
    TtpXML Tipo;
  };
  // The kind is compared with exact case. "nfse" is read as an RPS, and then the Numero key in the
  // same section is not taken over.
  const std::vector<Caso> casos = {
      {"NFSE", "[IdentificacaoNFSe]\r\nTipoXML=NFSE\r\nNumero=7\r\n", txmlNFSe},
      {"lower case", "[IdentificacaoNFSe]\r\nTipoXML=nfse\r\nNumero=7\r\n", txmlRPS},
      {"RPS", "[IdentificacaoNFSe]\r\nTipoXML=RPS\r\nNumero=7\r\n", txmlRPS},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    TNFSe n;
    // Two notations in one text: where a comma is present the dot is a thousands mark (1.500,5 is
    // 1500.5), and a dot on its own is the decimal mark (2.5).
    Ler(k.Ini + "[Valores]\r\nValorServicos=1.500,5\r\nValorPis=2.5\r\n", n);
    EXPECT_EQ(n.tpXML, k.Tipo);
    EXPECT_EQ(n.Numero, k.Tipo == txmlNFSe ? "7" : "");
    // A missing ISSRetido leaves the withholding as it was.
    EXPECT_EQ(n.Servico.Valores.IssRetido, stNormal);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, 1500.5);
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorPis, 2.5);
    // The text gives no net amount, so it is derived: 1500.5 less the PIS of 2.5 is 1498.
    EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorLiquidoNfse, 1498);
  }
  // The reader is built directly here because FpTipoXML is a member of the reader and cannot be
  // seen through LerIni of the provider. It keeps the text as read even when the note becomes an
  // RPS.
  auto leitor = TNFSeRClass::Criar<TNFSeR_Aspec>(s.c.Provider());
  TNFSe n;
  // The reader fills the caller's note through this pointer, so the note and the text must both be
  // set before LerIni runs.
  leitor->NFSe = &n;
  leitor->Arquivo = "[IdentificacaoNFSe]\r\nTipoXML=nfse\r\n";
  EXPECT_TRUE(leitor->LerIni());
  EXPECT_EQ(leitor->FpTipoXML, "nfse");
  EXPECT_EQ(n.tpXML, txmlRPS);
}

// ---------------------------------------------------------------------------------------
// Provider

struct CenarioAspec : Cenario {
  explicit CenarioAspec(const OpcoesCenario& o = Aspec()) : Cenario(o) {}
  // Adds one note, sends it and returns the response by reference. The reference belongs to the
  // component, so it must not be used after the scenario is gone.
  TNFSeWebserviceResponse& Emitir() {
    NovaNota("15");
    c.Emitir("1", meAutomatico, false);
    return c.WebService().Emite();
  }
};

TEST(AspecProvider, OfferedServicesAndConfiguration) {
  CenarioAspec s;
  const IVexaNFSeXProvider& p = *s.c.Provider();
  // Comparing the whole list means that offering a further service fails here until it is added on
  // purpose.
  EXPECT_EQ(teste::ServicosOferecidos(p), std::vector<std::string>{"EnviarUnitario"});
  EXPECT_EQ(p.ConfigGeral().ModoEnvio, meUnitario);
  EXPECT_FALSE(p.ConfigGeral().UseCertificateHTTP);
  EXPECT_EQ(p.ConfigGeral().FormatoArqRecibo, tfaJson);
}

TEST(AspecProvider, EmissionPostsTheArrayAndReadsTheNumber) {
  CenarioAspec s;
  // All three switches are on so that the note, the request and the answer reach the disk; the
  // file checks at the end need them there.
  s.c.Configuracoes().Arquivos().Salvar = true;
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  std::vector<std::string> log;
  // Collects each log line for the check at the end of the test. The second argument is left as it
  // was passed.
  s.c.OnGerarLog = [&](const std::string& l, bool&) { log.push_back(l); };
  s.http->Responder(200, "{\"numeroNFSe\":\"2024000123\",\"codigoVerificacao\":\"AB12\",\"msg\":\"Nota gerada\"}");
  const TNFSeWebserviceResponse& r = s.Emitir();
  ASSERT_TRUE(r.Sucesso) << teste::Itens(r.Erros()).size();
  EXPECT_EQ(r.NumeroNota, "2024000123");
  EXPECT_EQ(s.c.WebService().Emite().CodigoVerificacao, "AB12");

  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  const auto& q = s.Ultima();
  EXPECT_EQ(q.Method, "POST");
  EXPECT_EQ(q.URL, kEmitir);
  EXPECT_EQ(q.MimeType, "application/json");
  // The access key travels inside the body as tokenRPS, so no authorisation header is expected.
  EXPECT_FALSE(q.HasHeader("Authorization"));
  EXPECT_FALSE(q.HasHeader("SOAPAction"));
  teste::ConferirGolden("aspec_emitir_producao.json", q.Body);
  EXPECT_EQ(q.Body.front(), '[');
  EXPECT_EQ(q.Body.back(), ']');
  EXPECT_EQ(q.Body.find_first_of("\r\n"), std::string::npos);
  // What goes over the wire holds the real key; masking applies to the files and must never reach
  // the request.
  EXPECT_NE(q.Body.find(std::string("\"tokenRPS\":\"") + kChaveAcesso + "\""), std::string::npos);

  // Saved files (RPS, request, answer) never hold the access key; the RPS and request
  // files hold it masked.
  const teste::ArquivosSalvos salvos = teste::ConferirArquivosSalvos(s.dir.path(), {kChaveAcesso}, "\"tokenRPS\":\"********\"");
  // At least three files, of which at least two show the mask: the answer used here has no
  // tokenRPS to hide.
  EXPECT_GE(salvos.Total, 3);
  EXPECT_GE(salvos.Mascarados, 2);
  const auto rps = teste::ArquivosTerminadosEm(s.dir.path(), "-rps.json");
  ASSERT_EQ(rps.size(), 1u);
  // Masking must be the sole difference: replacing the key in the sent body with eight asterisks
  // has to give the saved RPS file character for character.
  EXPECT_EQ(ReadFile(rps[0]), FastStringReplace(q.Body, kChaveAcesso, "********", rfReplaceAll));
  for (const std::string& l : log) EXPECT_EQ(l.find(kChaveAcesso), std::string::npos) << l;
}

TEST(AspecProvider, AnswersBecomeErrorsOrASuccess) {
  struct Caso {
    const char* Nome;
    std::string Resposta;
    bool Sucesso;
    std::vector<Item> Erros;
    // This member and the next have defaults, so a row for a plain error can end after its list of
    // errors.
    std::string Numero = {};
    std::string DescSituacao = {};
  };
  // The answer that leads to this text does carry number 55, yet it counts as a failure and leaves
  // NumeroNota empty, because a note issued in the test environment is not a valid one.
  const std::string descTeste = "ATENÇÃO! AMBIENTE DE TESTE PARA VALIDAÇÃO DE INTEGRAÇÃO.";
  const std::string corrTeste =
      "ENTRAR EM CONTATO COM A PREFEITURA PARA PEDIR A MUDANÇA PARA AMBIENTE EM PRODUÇÃO DO CNPJ DO EMISSOR";
  // ERRO-123 is reduced to 123, while a code as short as E1 leaves an empty one. Message and
  // MessageDev are joined by a carriage return, and the DetailError entries follow the details in
  // reverse order: c, b, a. A page yields its title and plain text its first line. The repaired
  // row has a stray quote between its last two braces.
  const std::vector<Caso> casos = {
      {"refusal array", "[{\"msg\":\"CPF do tomador inv\xc3\xa1lido\"}]", false, {{"", "CPF do tomador inválido"}}},
      {"unreadable array", "[{\"msg\":", false, {{"", "[{\"msg\":"}}},
      {"error object",
       "{\"Message\":{\"Code\":\"ERRO-123\",\"Message\":\"Falhou\",\"MessageDev\":\"dev\",\"Detail\":\"det\","
       "\"DetailDev\":\"dd\",\"DetailError\":[\"a\",\"b\",\"c\"]}}",
       false, {{"123", "Falhou\rdev", "det\rdd\rc\rb\ra"}}},
      {"short code", "{\"Message\":{\"Code\":\"E1\",\"Message\":\"x\"}}", false, {{"", "x"}}},
      {"test environment",
       "{\"numeroNFSe\":\"55\",\"codigoVerificacao\":\"X\",\"msg\":\"NOTA EMITIDA EM AMBIENTE DE TESTE\","
       "\"Mensagem\":\"Emitente em teste\"}",
       false, {{"X999", "Emitente em teste", corrTeste}}, "", descTeste},
      {"object without number", "{\"msg\":\"ok\"}", false, {{"X203", "Não foi retornado nenhuma NFSe."}}},
      {"repaired answer", "{\"numeroNFSe\":\"77\",\"x\":{\"a\":\"b\"}\"}", true, {}, "77"},
      {"html page", "<html><head><title>502 Bad Gateway</title></head>\r\n<body>x</body></html>", false,
       {{"X999", "502 Bad Gateway"}}},
      {"plain text", "Servico indisponivel\nTente mais tarde", false,
       {{"X999", "Servico indisponivel"}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    CenarioAspec s;
    // The status is 200 for all rows, even for the page titled 502, so the outcome depends on the
    // body alone.
    s.http->Responder(200, k.Resposta);
    const TNFSeWebserviceResponse& r = s.Emitir();
    EXPECT_EQ(r.Sucesso, k.Sucesso);
    EXPECT_EQ(teste::Itens(r.Erros()), k.Erros);
    EXPECT_EQ(r.NumeroNota, k.Numero);
    EXPECT_EQ(r.DescSituacao, k.DescSituacao);
  }
}

TEST(AspecProvider, InvalidObjectAndEmptyAnswersAreRecordedErrors) {
  struct Caso {
    std::string Resposta;
    std::string Codigo;
    std::string InicioDescricao;
  };
  // An object cut short is an X215 error, whereas the cut array of the previous test comes back as
  // its own raw text without a code. Blanks and line breaks alone count as empty, and a body of no
  // length adds the HTTP status to the message.
  for (const Caso& k : std::vector<Caso>{{"{\"numeroNFSe\":", "X215", "Erro ao Ler o Retorno: "},
                                          {"{\"Message\":[1]}", "X215", "Erro ao Ler o Retorno: "},
                                          {" \r\n ", "X201", "WebService retornou um XML vazio."},
                                          // No body at all: an answer that came empty, not a failure of the connection.
                                          {"", "X201", "WebService retornou um XML vazio. A prefeitura respondeu "
                                                       "sem conteúdo (HTTP 200"}}) {
    SCOPED_TRACE(k.Resposta);
    CenarioAspec s;
    s.http->Responder(200, k.Resposta);
    const TNFSeWebserviceResponse& r = s.Emitir();
    EXPECT_FALSE(r.Sucesso);
    // Exactly one error is required before Items(0) is read, which also shows that a failed parse
    // adds no second message.
    ASSERT_EQ(r.Erros().Count(), 1);
    EXPECT_EQ(r.Erros().Items(0).Codigo, k.Codigo);
    // Only the beginning is compared; the remainder of the description is free to vary and is
    // printed on failure.
    EXPECT_EQ(r.Erros().Items(0).Descricao.rfind(k.InicioDescricao, 0), 0u) << r.Erros().Items(0).Descricao;
  }
}

TEST(AspecProvider, ValidAnswerHoldingTheRepairPatternIsNotRewritten) {
  CenarioAspec s;
  // The msg value decodes to x"}"}, so the raw text has a quote between closing braces inside a
  // string. Repairing by pattern alone would damage an answer that already parses.
  s.http->Responder(200, "{\"numeroNFSe\":\"88\",\"msg\":\"x\\\"}\\\"}\"}");
  const TNFSeWebserviceResponse& r = s.Emitir();
  EXPECT_TRUE(r.Sucesso);
  // The stored answer must equal the received one exactly; reading the right number would not be
  // proof enough.
  EXPECT_EQ(r.ArquivoRetorno, "{\"numeroNFSe\":\"88\",\"msg\":\"x\\\"}\\\"}\"}");
}

TEST(AspecProvider, MissingAddressOfTheEnvironmentSendsNothing) {
  // Two ways to lack an address: the test environment with a catalogue that names production only,
  // and production with an empty catalogue.
  for (const bool producao : {false, true}) {
    SCOPED_TRACE(producao);
    OpcoesCenario o = Aspec(producao);
    if (producao) o.Catalogo.clear();
    CenarioAspec s(o);
    const TNFSeWebserviceResponse& r = s.Emitir();
    EXPECT_FALSE(r.Sucesso);
    // The address is named with the keys the installation's catalogue adds, and where.
    EXPECT_EQ(teste::Itens(r.Erros()), std::vector<Item>{teste::FaltaEndereco("Aspec", producao, "GerarNFSe")});
    // The missing address has to be noticed before sending, so the transport must have recorded no
    // request at all.
    EXPECT_TRUE(s.http->Requisicoes().empty());
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
