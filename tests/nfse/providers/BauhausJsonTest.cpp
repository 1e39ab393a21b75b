// The Bauhaus JSON layout: golden DadosNota documents, the document written, read and
// written again over varied invoices, and the reader's rules on DadosNfse answers.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "Bauhaus.GravarJson.hpp"
#include "Bauhaus.LerJson.hpp"
#include "FamiliasTesteSupport.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using teste::Cenario;
using teste::OpcoesCenario;
using testsupport::ReadFile;
using testsupport::SourceDir;

// Tests the Bauhaus JSON writer and reader, mostly through one provider that the fixture builds
// from these options. Invoices filled by NotaCpf or NotaExterior go through Escrever, and the text
// is compared with golden files, searched for single members, or handed to Ler and written again.
// The reading tests feed Ler hand-built DadosNota (RPS) and DadosNfse (NFS-e) texts and check the
// invoice it fills. The whole-number helpers are called directly, and so is the reader class where
// an exception is expected.
OpcoesCenario Bauhaus() {
  OpcoesCenario o;
  o.Provedor = "Bauhaus";
  return o;
}

// An invoice with a CPF taker, one service item and a text holding what JSON escapes.
void NotaCpf(TNFSe& n) {
  n.IdentificacaoRps.Numero = "15";
  n.IdentificacaoRps.Serie = "1";
  n.DataEmissaoRps = EncodeDate(2024, 3, 15);
  n.NaturezaOperacao = no1;
  // Holds a quote, a backslash, a line feed and a non-ASCII letter, so the golden comparison
  // covers escaping and RpsReadBackFillsTheInvoice can check that the same text comes back.
  n.OutrasInformacoes = "Obs \"aspas\" \\ barra\nlinha é";
  n.Servico.CodigoMunicipio = "9999901";
  // The leading zero is deliberate: the code is written as the integer 601 and is read back as
  // "601".
  n.Servico.CodigoTributacaoMunicipio = "0601";
  n.Servico.CodigoCnae = "9602501";
  n.Servico.ItemListaServico = "06.01";
  // The dot is lost on the way through the document; reading back gives "12345".
  n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "12.345";
  n.Tomador.IdentificacaoTomador.Tipo = tpPF;
  n.Tomador.IdentificacaoTomador.CpfCnpj = "12345678909";
  n.Tomador.RazaoSocial = "Maria";
  n.Tomador.Endereco.Endereco = "Rua A";
  n.Tomador.Endereco.Numero = "10";
  n.Tomador.Endereco.Complemento = "Sala 2";
  n.Tomador.Endereco.Bairro = "Centro";
  n.Tomador.Endereco.CodigoMunicipio = "9999901";
  // Has both a hyphen and a leading zero: it is written as the integer 1310100 and read back
  // padded to eight digits.
  n.Tomador.Endereco.CEP = "01310-100";
  n.Tomador.Contato.Telefone = "4833334444";
  n.Tomador.Contato.Email = "m@x.com";
  TItemServicoCollectionItem& item = *n.Servico.ItemServico.New();
  item.Unidade = "UN";
  item.Quantidade = 1;
  item.Descricao = "Corte";
  item.ValorUnitario = 150;
  TValores& v = n.Servico.Valores;
  v.ValorServicos = 150;
  v.BaseCalculo = 150;
  v.Aliquota = 5;
  // Agrees with the base and the rate: 150 at 5% is 7.5.
  v.ValorIss = 7.5;
  v.ValorLiquidoNfse = 150;
  v.ValorTotalTributos = 12.5;
}

// A foreign taker, no service item, no RPS date, retained ISS and a net amount below the
// services' amount.
void NotaExterior(TNFSe& n) {
  n.IdentificacaoRps.Numero = "16";
  n.IdentificacaoRps.Serie = "2";
  n.Servico.CodigoMunicipio = "9999901";
  n.Servico.Valores.IssRetido = stRetencao;
  n.Tomador.IdentificacaoTomador.Tipo = tpPJforaPais;
  // Six digits, neither the 11 of a CPF nor the 14 of a CNPJ, so the document alone cannot tell
  // the kind of taker.
  n.Tomador.IdentificacaoTomador.CpfCnpj = "998877";
  n.Tomador.RazaoSocial = "Foreign Ltd";
  TValores& v = n.Servico.Valores;
  v.ValorServicos = 12.5;
  v.DescontoIncondicionado = 2.5;
  // 12.5 less the discount of 2.5; the golden test looks for this 10 in both the net and the total
  // member.
  v.ValorLiquidoNfse = 10;
  n.ValorCredito = 0.75;
}

class BauhausJson : public ::testing::Test {
protected:
  // Must stay declared before p, which is initialised from it. Each test gets a fixture of its
  // own, so nothing set here carries over to another test.
  Cenario s{Bauhaus()};
  IVexaNFSeXProvider& p = *s.c.Provider();

  // Generates the document through the provider, requiring success, no alerts and a closing CRLF,
  // and returns it without that CRLF. The cut lets callers compare with golden files that end at
  // the last brace.
  std::string Escrever(TNFSe& n) {
    std::string texto, alertas;
    EXPECT_TRUE(p.GerarXml(n, texto, alertas));
    EXPECT_EQ(alertas, "");
    EXPECT_EQ(texto.substr(texto.size() - 2), "\r\n");
    return texto.substr(0, texto.size() - 2);
  }
  // Reads through the provider (catalogue and line-break text of the component).
  bool Ler(const std::string& json, TNFSe& n) {
    TtpXML tipo = txmlRPS;
    std::string tratado;
    const bool r = p.LerXML(json, n, tipo, tratado);
    // The provider must hand back the text exactly as it received it, including when reading
    // returns false or when the text is in Windows-1252.
    EXPECT_EQ(tratado, json);
    return r;
  }
  static std::string Golden(const char* nome) {
    return ReadFile(SourceDir() / "tests/nfse/providers/golden" / nome);
  }
};

TEST_F(BauhausJson, GoldenDocumentsOfACpfAndAForeignTaker) {
  TNFSe cpf, exterior;
  NotaCpf(cpf);
  NotaExterior(exterior);
  const std::string a = Escrever(cpf);
  EXPECT_EQ(a, Golden("bauhaus_rps_cpf.json"));
  // With a start position of 0, rfind can match only at the very beginning, so this checks what
  // the document starts with.
  EXPECT_EQ(a.rfind("{\"DadosNota\":{\"MunicipioPrestacao\":", 0), 0u);
  // The invoice holds number and series as strings, yet they must appear as JSON numbers, without
  // quotes.
  EXPECT_NE(a.find("\"Rps\":{\"Numero\":15,\"Serie\":1,\"Tipo\":1,"), std::string::npos);
  EXPECT_NE(a.find("\"ValorOutrasDeducoes\":0,"), std::string::npos);
  // The line feed in OutrasInformacoes must appear only as an escape, and the document itself is a
  // single line.
  EXPECT_EQ(a.find_first_of("\r\n"), std::string::npos);

  const std::string b = Escrever(exterior);
  EXPECT_EQ(b, Golden("bauhaus_rps_exterior.json"));
  // An invoice without items still writes the member, as an empty array, and a missing issue date
  // is likewise written as an empty string.
  EXPECT_NE(b.find("\"Servicos\":[]"), std::string::npos);
  EXPECT_NE(b.find("\"DataEmissao\":\"\""), std::string::npos);
  EXPECT_NE(b.find("\"ValorLiquidoNota\":10,"), std::string::npos);
  // The brace in the sought text also pins ValorTotalNota as the last member of its object.
  EXPECT_NE(b.find("\"ValorTotalNota\":10}"), std::string::npos);
}

TEST_F(BauhausJson, TakerKindsRetentionAndIntegerMembers) {
  struct Caso {
    std::function<void(TNFSe&)> Preparar;
    const char* Esperado;
  };
  // A taker of the kind Tipo says with the document given (nullptr: the invoice's CPF).
  auto tomador = [](TTipoPessoa Tipo, const char* Documento = nullptr) {
    // Captures by copy because the returned function is stored in casos and runs after tomador has
    // returned; references to its parameters would dangle.
    return [=](TNFSe& n) {
      n.Tomador.IdentificacaoTomador.Tipo = Tipo;
      // Tests the pointer, not the text: "" clears the document, while nullptr leaves the CPF that
      // NotaCpf set.
      if (Documento) n.Tomador.IdentificacaoTomador.CpfCnpj = Documento;
    };
  };
  // Each row makes one change to a fresh NotaCpf invoice and names a fragment that must then
  // appear. Empty codes and an empty CEP are written as 0, and " 77 " loses its spaces. The RPS
  // number 9007199254740993 is 2^53 + 1, which a double cannot hold, so it shows that the number
  // does not pass through floating point. Substitution counts as not retained: "N".
  const std::vector<Caso> casos = {
      // The kind the document states: a CPF is a person's, a CNPJ a company's, whatever
      // Tipo says; without either, Tipo decides.
      {tomador(tpPFNaoIdentificada), "\"TipoPessoa\":\"F\""},
      {tomador(tpPJdoMunicipio), "\"TipoPessoa\":\"F\""},
      {tomador(tpPF, "11.222.333/0001-81"), "\"TipoPessoa\":\"J\""},
      {tomador(tpPFNaoIdentificada, ""), "\"TipoPessoa\":\"J\""},
      {tomador(tpPJforaMunicipio, "123"), "\"TipoPessoa\":\"J\""},
      {tomador(tpPF, ""), "\"TipoPessoa\":\"F\""},
      {tomador(tpPJforaPais), "\"TipoPessoa\":\"E\""},
      {[](TNFSe& n) { n.Servico.Valores.IssRetido = stSubstituicao; }, "\"IssRetido\":\"N\""},
      {[](TNFSe& n) { n.Servico.Valores.IssRetido = stRetencao; }, "\"IssRetido\":\"S\""},
      {[](TNFSe& n) { n.Tomador.Endereco.CEP = "88802400"; }, "\"Cep\":88802400}"},
      {[](TNFSe& n) { n.Tomador.Endereco.CEP = ""; }, "\"Cep\":0}"},
      {[](TNFSe& n) { n.Servico.CodigoTributacaoMunicipio = ""; }, "\"Codigo\":0,"},
      {[](TNFSe& n) { n.Servico.CodigoTributacaoMunicipio = " 77 "; }, "\"Codigo\":77,"},
      {[](TNFSe& n) { n.Tomador.Endereco.CodigoMunicipio = ""; }, "\"Municipio\":0,"},
      {[](TNFSe& n) { n.IdentificacaoRps.Numero = "9007199254740993"; }, "\"Numero\":9007199254740993,"},
      {[](TNFSe& n) { n.NaturezaOperacao = no2; }, "\"NaturezaOperacao\":2,"},
  };
  for (size_t i = 0; i < casos.size(); ++i) {
    SCOPED_TRACE(i);
    TNFSe n;
    NotaCpf(n);
    // Runs after NotaCpf, which would otherwise overwrite the case's change.
    casos[i].Preparar(n);
    EXPECT_NE(Escrever(n).find(casos[i].Esperado), std::string::npos) << Escrever(n);
  }
}

TEST(BauhausInteiros, FieldsThatHoldNoWholeNumberAreListed) {
  // Surrounding spaces are ignored and the leading zero does not make the number octal: the result
  // is 601. An empty text counts as 0, not as an error.
  EXPECT_EQ(TNFSeW_Bauhaus::Inteiro(" 0601 "), 601);
  EXPECT_EQ(TNFSeW_Bauhaus::Inteiro(""), 0);
  EXPECT_FALSE(TNFSeW_Bauhaus::Inteiro("12A"));
  EXPECT_FALSE(TNFSeW_Bauhaus::Inteiro("-1"));
  // Twenty nines exceed the largest unsigned 64-bit value, 18446744073709551615, so an overflowing
  // number is refused instead of being wrapped or cut.
  EXPECT_FALSE(TNFSeW_Bauhaus::Inteiro("99999999999999999999"));
  // Digitos drops whatever is not a digit before converting, so 01310-100 becomes 1310100, and a
  // text without digits gives 0. Inteiro, by contrast, refuses a text with other characters inside
  // it.
  EXPECT_EQ(TNFSeW_Bauhaus::Digitos("01310-100"), 1310100);
  EXPECT_EQ(TNFSeW_Bauhaus::Digitos("sem"), 0);

  TNFSe n;
  NotaCpf(n);
  // The unchanged invoice has the valid 15, 1 and 0601, which shows that the three entries below
  // come from the changes alone.
  EXPECT_TRUE(TNFSeW_Bauhaus::CamposInteirosInvalidos(n).empty());
  n.IdentificacaoRps.Numero = "15/A";
  n.IdentificacaoRps.Serie = "A1";
  n.Servico.CodigoTributacaoMunicipio = "06.01";
  const auto invalidos = TNFSeW_Bauhaus::CamposInteirosInvalidos(n);
  // Stops the test here if the size is wrong, since the lines below index the list. The entries
  // come in a fixed order: RPS number, series, activity code.
  ASSERT_EQ(invalidos.size(), 3u);
  EXPECT_EQ(invalidos[0].Codigo, "X102");
  EXPECT_EQ(invalidos[0].Descricao, "Número do RPS não é um número inteiro: \"15/A\"");
  EXPECT_EQ(invalidos[1].Codigo, "X103");
  EXPECT_EQ(invalidos[2].Codigo, "X123");
  EXPECT_EQ(invalidos[2].Descricao, "Código da Atividade não é um número inteiro: \"06.01\"");
}

// Written, read and written again: the same document, over varied invoices.
TEST_F(BauhausJson, WrittenReadAndWrittenAgainIsTheSameDocument) {
  const std::vector<std::function<void(TNFSe&)>> notas = {
      NotaCpf,
      NotaExterior,
      [](TNFSe& n) {
        NotaCpf(n);
        n.Tomador.IdentificacaoTomador.Tipo = tpPJforaMunicipio;
        n.Tomador.IdentificacaoTomador.CpfCnpj = "11222333000181";
        n.Tomador.RazaoSocial = "Salão São João — ação";
        // The CRLF has to survive the round trip inside the text, as do the multi-byte letters and
        // the dash of the name above.
        n.OutrasInformacoes = "linha 1\r\nlinha 2";
        n.Servico.Valores.IssRetido = stRetencao;
        TValores& v = n.Servico.Valores;
        v.ValorPis = 1.5;
        v.ValorCofins = 2.25;
        v.ValorDeducoes = 10;
        v.DescontoCondicionado = 0.25;
        // 150 less 14 gives 136, so the net amount agrees with the taxes, deductions and discount
        // set above.
        v.ValorLiquidoNfse = 150 - (1.5 + 2.25 + 10 + 0.25);
        TItemServicoCollectionItem& outro = *n.Servico.ItemServico.New();
        outro.Unidade = "H";
        outro.Quantidade = 2.5;
        outro.Descricao = "Escova \"longa\"";
        // Four decimals are the most that survive: the reader rounds a unit price to four places,
        // so a fifth would make the second document differ.
        outro.ValorUnitario = 33.3333;
      },
  };
  for (size_t i = 0; i < notas.size(); ++i) {
    SCOPED_TRACE(i);
    TNFSe original, lida;
    notas[i](original);
    const std::string primeiro = Escrever(original);
    ASSERT_TRUE(Ler(primeiro, lida));
    EXPECT_EQ(lida.tpXML, txmlRPS);
    // Compares documents and not invoices, because some fields change form on the way: "0601"
    // comes back as "601", yet both are written as 601.
    EXPECT_EQ(Escrever(lida), primeiro);
  }
}

TEST_F(BauhausJson, RpsReadBackFillsTheInvoice) {
  TNFSe n, lida;
  NotaCpf(n);
  n.Tomador.IdentificacaoTomador.Tipo = tpPJdoMunicipio;
  // Thirteen digits, as a CNPJ looks after losing its leading zero. The taker is written as a
  // company because of Tipo, and the reader then pads the number to fourteen.
  n.Tomador.IdentificacaoTomador.CpfCnpj = "1222333000181";
  ASSERT_TRUE(Ler(Escrever(n), lida));
  EXPECT_EQ(lida.NaturezaOperacao, no1);
  EXPECT_EQ(lida.Servico.CodigoTributacaoMunicipio, "601");
  EXPECT_EQ(lida.Servico.ItemListaServico, "06.01");
  // NotaCpf sets only the item's code, so this description was filled in along the way. The same
  // holds for the name and state of the taker's municipality below, for which the invoice gave
  // only 9999901.
  EXPECT_NE(lida.Servico.xItemListaServico, "");
  EXPECT_EQ(lida.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "12345");
  EXPECT_EQ(lida.OutrasInformacoes, n.OutrasInformacoes);
  EXPECT_EQ(lida.Tomador.IdentificacaoTomador.CpfCnpj, "01222333000181");
  // An RPS carries no issuer address: the taker of 9999901 is outside its municipality.
  EXPECT_EQ(lida.Tomador.IdentificacaoTomador.Tipo, tpPJforaMunicipio);
  // The CEP travels as an integer: its eight digits come back with the zero in front.
  EXPECT_EQ(lida.Tomador.Endereco.CEP, "01310100");
  EXPECT_EQ(lida.Tomador.Endereco.xMunicipio, "Cidade Teste");
  EXPECT_EQ(lida.Tomador.Endereco.UF, "SP");
  EXPECT_EQ(lida.DataEmissaoRps, EncodeDate(2024, 3, 15));
  ASSERT_EQ(lida.Servico.ItemServico.Count(), 1);
  // NotaCpf sets no item total; it is worked out as 1 × 150.
  EXPECT_DOUBLE_EQ(lida.Servico.ItemServico.Items(0)->ValorTotal, 150);
  EXPECT_DOUBLE_EQ(lida.Servico.Valores.ValorTotalNotaFiscal, 150);
}

// A query answer of the service, with the members the reader knows.
std::string RespostaNfse(const std::string& extra) {
  // The extra text is placed after the closing brace of "Valores", still inside "DadosNfse", so it
  // must be empty or begin with a comma.
  return "{\"DadosNfse\":{\"NumeroNfse\":\"321\",\"CodigoValidacao\":\"AB12\",\"MunicipioPrestacao\":9999901,"
         "\"LinkNfse\":\"https://nfse.teste/ver?n=321&amp;c=AB12\",\"DataEmissao\":\"2024-03-15T10:30:00\","
         "\"Competencia\":\"2024-03-01\",\"Observacoes\":\"a;b\",\"IssRetido\":\"N\","
         "\"Prestador\":{\"RazaoSocial\":\"Salao\",\"NomeFantasia\":\"S\",\"Cnpj\":\"1.222.333/0001-81\","
         "\"InscricaoMunicipal\":\"12345\",\"Endereco\":{\"Municipio\":9999901},"
         "\"Contato\":{\"Telefone\":\"48\",\"Email\":\"p@x\"}},"
         "\"Tomador\":{\"TipoPessoa\":\"J\",\"NrDocumento\":\"11222333000181\",\"RazaoSocial\":\"Cliente\","
         "\"Endereco\":{\"Municipio\":9999901,\"Cep\":88802400}},"
         "\"Rps\":{\"Numero\":10,\"Serie\":\"7\",\"DataEmissao\":\"2024-03-14\"},"
         "\"Servicos\":[{\"Unidade\":\"UN\",\"Quantidade\":2,\"Descricao\":\"x;y\",\"ValorUnitario\":1.23456}],"
         "\"Valores\":{\"ValorServicos\":100,\"ValorPis\":1,\"ValorCofins\":2,\"ValorDeducoes\":3,"
         "\"DescontoIncondicionado\":4,\"DescontoCondicionado\":5,\"ValorCredito\":6}" +
         extra + "}}";
}

TEST_F(BauhausJson, NfseAnswerIsReadWithItsDerivedAmounts) {
  TNFSe n;
  // The answer has no member for this amount, so the 7 stays through the reading and enters the
  // net amount checked below.
  n.Servico.Valores.ValorIssRetido = 7;
  TItemServicoCollectionItem& existente = *n.Servico.ItemServico.New();
  existente.Descricao = "antes";
  ASSERT_TRUE(Ler(RespostaNfse(""), n));
  EXPECT_EQ(n.tpXML, txmlNFSe);
  EXPECT_EQ(n.Numero, "321");
  EXPECT_EQ(n.CodigoVerificacao, "AB12");
  // The answer carries the link with "&amp;", which the reader turns back into a plain "&".
  EXPECT_EQ(n.Link, "https://nfse.teste/ver?n=321&c=AB12");
  EXPECT_EQ(n.DataEmissao, EncodeDateTime(2024, 3, 15, 10, 30, 0));
  EXPECT_EQ(n.Competencia, EncodeDate(2024, 3, 1));
  // A semicolon in the answer stands for a line break and becomes CRLF here; the item description
  // below follows the same rule.
  EXPECT_EQ(n.OutrasInformacoes, "a\r\nb");
  EXPECT_EQ(n.SeriePrestacao, "7");
  EXPECT_EQ(n.IdentificacaoRps.Numero, "10");
  EXPECT_EQ(n.Servico.Valores.IssRetido, stNormal);
  // The answer's "1.222.333/0001-81" has thirteen digits; the punctuation is dropped and a zero
  // put in front to reach fourteen.
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, "01222333000181");
  EXPECT_EQ(n.Prestador.Endereco.xMunicipio, "Cidade Teste");
  EXPECT_EQ(n.Prestador.Contato.Email, "p@x");
  // The taker shares the issuer's municipality.
  EXPECT_EQ(n.Tomador.IdentificacaoTomador.Tipo, tpPJdoMunicipio);
  // The answer's items replace those the invoice had ("antes").
  ASSERT_EQ(n.Servico.ItemServico.Count(), 1);
  const TItemServicoCollectionItem& item = *n.Servico.ItemServico.Items(0);
  EXPECT_EQ(item.Descricao, "x\r\ny");
  EXPECT_DOUBLE_EQ(item.ValorUnitario, 1.2346);
  // The price is rounded before it is multiplied: 1.23456 becomes 1.2346, and 2 × 1.2346 is
  // 2.4692, whereas the unrounded price would give 2.46912.
  EXPECT_DOUBLE_EQ(item.ValorTotal, 2.4692);
  const TValores& v = n.Servico.Valores;
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 3);
  // Services 100 less PIS and COFINS (1 + 2 = 3), deductions 3, conditional discount 5,
  // unconditional discount 4 and retained ISS 7 gives 78. The 7 is subtracted although the answer
  // says "IssRetido" is "N".
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 100 - (3 + 3 + 5 + 4 + 7));
  // Only the two discounts are taken off here: 100 - 4 - 5 = 91.
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 91);
  EXPECT_DOUBLE_EQ(n.ValorCredito, 6);
}

TEST_F(BauhausJson, SituationOnlyWithACancellationObject) {
  struct Caso {
    std::string Extra;
    int Situacao;
    TStatusNFSe Status;
    std::string Motivo;
  };
  // Situation -2 cancels and -8 restores the normal status, while 5 sets the number but leaves the
  // status as it was. The value may come as a string or as a number. The reason is kept only for
  // -2 and comes from the outer "Motivo", not from the one inside "Cancelamento".
  const std::vector<Caso> casos = {
      {",\"Cancelamento\":{\"Data\":\"2024-03-20\",\"Motivo\":\"interno\"},\"SituacaoNfse\":\"-2\","
       "\"Motivo\":\"Erro de valor\"",
       -2, snCancelado, "Erro de valor"},
      {",\"Cancelamento\":{},\"SituacaoNfse\":-8,\"Motivo\":\"x\"", -8, snNormal, ""},
      {",\"Cancelamento\":{},\"SituacaoNfse\":\"5\"", 5, snSubstituido, ""},
      // Without the object the situation is not read at all.
      {",\"SituacaoNfse\":\"-8\",\"Motivo\":\"x\"", 0, snSubstituido, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Extra);
    TNFSe n;
    // Starts from a status that neither -2 nor -8 produces, so a row expecting snSubstituido
    // proves that the reader left the status alone.
    n.SituacaoNfse = snSubstituido;
    ASSERT_TRUE(Ler(RespostaNfse(k.Extra), n));
    EXPECT_EQ(n.Situacao, k.Situacao);
    EXPECT_EQ(n.SituacaoNfse, k.Status);
    EXPECT_EQ(n.MotivoCancelamento, k.Motivo);
  }
}

TEST_F(BauhausJson, TakerDocumentByKind) {
  struct Caso {
    const char* Tipo;
    const char* Documento;  // as the document states it
    const char* CpfCnpj;    // as read
    TTipoPessoa Esperado;
  };
  // "1-2-3" is reduced to 123 and then padded to the length of its kind: fourteen digits for "J"
  // and "2", eleven for "F" and for an empty kind. A foreign number, "E", is not padded.
  const std::vector<Caso> casos = {
      // A number of neither length is of the kind "TipoPessoa" says, with its zeros.
      {"2", "1-2-3", "00000000000123", tpPJforaMunicipio},
      {"J", "1-2-3", "00000000000123", tpPJforaMunicipio},
      {"F", "1-2-3", "00000000123", tpPF},
      {"", "1-2-3", "00000000123", tpPF},
      {"E", "1-2-3", "123", tpPJforaPais},
      // A CPF or a CNPJ is the kind it is whatever "TipoPessoa" says, and keeps its
      // number; no document stays none.
      {"J", "52998224725", "52998224725", tpPF},
      {"2", "529.982.247-25", "52998224725", tpPF},
      {"F", "11222333000181", "11222333000181", tpPJforaMunicipio},
      {"J", "", "", tpPJforaMunicipio},
      {"F", "", "", tpPF},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.Tipo) + " [" + k.Documento + "]");
    TNFSe n;
    // The document has no "Prestador", so there is no issuer municipality to match 4205407, and a
    // company taker counts as outside the municipality.
    ASSERT_TRUE(Ler(std::string("{\"DadosNfse\":{\"Tomador\":{\"TipoPessoa\":\"") + k.Tipo +
                        "\",\"NrDocumento\":\"" + k.Documento + "\",\"Endereco\":{\"Municipio\":4205407}}}}",
                    n));
    EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, k.CpfCnpj);
    EXPECT_EQ(n.Tomador.IdentificacaoTomador.Tipo, k.Esperado);
  }
}

TEST_F(BauhausJson, RetentionIsReadOnlyWithTheAmounts) {
  struct Caso {
    std::string Nota;
    TnfseSituacaoTributaria Esperado;
  };
  // Of the values tried, only "N" gives stNormal; an unknown "X" is taken as retained. An empty
  // "Valores" object is enough for the member to be read.
  const std::vector<Caso> casos = {
      {"\"IssRetido\":\"S\",\"Valores\":{}", stRetencao},
      {"\"IssRetido\":\"N\",\"Valores\":{}", stNormal},
      {"\"IssRetido\":\"X\",\"Valores\":{}", stRetencao},
      {"\"Valores\":{}", stSubstituicao},             // absent: as it was
      {"\"IssRetido\":\"\",\"Valores\":{}", stSubstituicao},
      {"\"IssRetido\":\"S\"", stSubstituicao},       // without amounts: not touched
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nota);
    TNFSe n;
    // Neither "S" nor "N" leads to this value, so finding it afterwards means the field was not
    // touched.
    n.Servico.Valores.IssRetido = stSubstituicao;
    ASSERT_TRUE(Ler("{\"DadosNota\":{" + k.Nota + "}}", n));
    EXPECT_EQ(n.Servico.Valores.IssRetido, k.Esperado);
  }
}

TEST_F(BauhausJson, MissingDocumentObjectReadsNothing) {
  TNFSe n;
  n.Numero = "antes";
  // "DadosNfse" only inside a text: an NFS-e without its object.
  EXPECT_FALSE(Ler("{\"DadosNota\":{\"Observacoes\":\"ver DadosNfse\",\"Rps\":{\"Numero\":1}}}", n));
  // The kind is set even though reading failed, and the word inside the remark was enough to
  // choose NFS-e. The "Rps" under "DadosNota" is therefore not read, as the next check shows.
  EXPECT_EQ(n.tpXML, txmlNFSe);
  EXPECT_EQ(n.IdentificacaoRps.Numero, "");
  // A "DadosNota" that is a text and not an object makes the read return false without throwing.
  // The invoice keeps its earlier number.
  EXPECT_FALSE(Ler("{\"DadosNota\":\"texto\"}", n));
  EXPECT_EQ(n.tpXML, txmlRPS);
  EXPECT_EQ(n.Numero, "antes");
}

TEST_F(BauhausJson, ReadingErrors) {
  // Creates the reader class directly, without the provider's LerXML, so that its exceptions can
  // be checked as thrown. Each call has its own invoice and reader, so a failed case leaves
  // nothing behind for the next.
  auto leitor = [&](const std::string& texto) {
    TNFSe n;
    auto r = TNFSeRClass::Criar<TNFSeR_Bauhaus>(s.c.Provider());
    // The reader is given only a pointer to the invoice, so n must live for as long as the reader
    // uses it.
    r->NFSe = &n;
    r->Arquivo = texto;
    return r->LerXml();
  };
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { leitor(""); }), "Arquivo Json não carregado.");
  EXPECT_THROW(leitor("[{\"DadosNota\":{}}]"), EInvalidCast);
  EXPECT_THROW(leitor("{\"DadosNota\":"), EJsonParserError);
  // An explicit null is an error, while leaving the member out is accepted, as the empty
  // "DadosNota" at the end shows.
  EXPECT_THROW(leitor("{\"DadosNota\":{\"Servicos\":null}}"), EJsonCastError);
  EXPECT_THROW(leitor("{\"DadosNota\":{\"Tomador\":[1]}}"), EJsonCastError);
  EXPECT_THROW(leitor("{\"DadosNfse\":{\"DataEmissao\":\"2024-13-45\"}}"), Exception);
  EXPECT_TRUE(leitor("{\"DadosNota\":{}}"));
}

TEST_F(BauhausJson, TextsKeepTheirAccentsAndWindows1252IsRead) {
  TNFSe n;
  // The bytes E9 and C1 are é and Á in Windows-1252 but do not form valid UTF-8 here. A hex escape
  // in C++ takes every hex digit that follows, so the space and the "v" after them are what end
  // each one.
  ASSERT_TRUE(Ler("{\"DadosNota\":{\"Tomador\":{\"RazaoSocial\":\"Jos\xe9 \xc1vila\"}}}", n));
  EXPECT_EQ(n.Tomador.RazaoSocial, "José Ávila");
  TNFSe m;
  // The same name in UTF-8 must not be converted a second time; read as Windows-1252, each
  // accented letter would become two characters.
  ASSERT_TRUE(Ler("{\"DadosNota\":{\"Tomador\":{\"RazaoSocial\":\"José Ávila º\"}}}", m));
  EXPECT_EQ(m.Tomador.RazaoSocial, "José Ávila º");
}

// The real request of the family (an XML rendering of its JSON) names the members in the
// order the writer writes them.
TEST_F(BauhausJson, MemberOrderAgreesWithTheServicesSample) {
  QV_REQUIRE_SHARED("samples/uninfe_examples/BAUHAUS/1.00/GerarNfse-env-loterps.xml");
  const std::string amostra =
      ReadFile(testsupport::SharedDir() / "samples/uninfe_examples/BAUHAUS/1.00/GerarNfse-env-loterps.xml");
  TNFSe n;
  NotaCpf(n);
  const auto escrito = TVexaJSONObject::Parse(Escrever(n));
  // Each member is sought after its previous sibling, inside its parent's element.
  std::function<void(const TVexaJSONNode&, size_t)> conferir = [&](const TVexaJSONNode& o, size_t inicio) {
    size_t ultimo = inicio;
    for (auto it = o.begin(); it != o.end(); ++it) {
      // The sought tag ends in ">", so an element with attributes is not found. Starting at the
      // previous sibling's position is what turns a wrong order into a failure.
      const size_t pos = amostra.find("<" + it.key() + ">", ultimo);
      // A failed assertion returns only from the current call of the lambda; the calls above it
      // carry on with their next member.
      ASSERT_NE(pos, std::string::npos) << it.key() << " absent from the sample or out of its order";
      ultimo = pos;
      if (it->is_object()) conferir(*it, pos);
    }
  };
  // Members the sample lacks: the net amount and the taxes; its item list carries an
  // attribute of the XML rendering.
  TVexaJSONNode dados = escrito->JSON()["DadosNota"];
  dados["Valores"].erase("ValorLiquidoNota");
  dados["Valores"].erase("ValorTotalTributos");
  dados.erase("Servicos");
  // Sought without the closing ">", so the element may have attributes. If it were absent, the
  // search would start at npos and the first member would fail.
  conferir(dados, amostra.find("<DadosNota"));
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
