// The JSON invoice reader shared by the REST families (TNFSeRJson) over a table of small
// documents: the NFS-e and RPS forms, absent members, wrong kinds, malformed text, the
// member switches, and the service's error object of those families.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Aspec.LerJson.hpp"
#include "FamiliasTesteSupport.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXLerJson.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using teste::Cenario;
using teste::OpcoesCenario;

// Scenario options with no service addresses: the reader tests here parse text they build
// themselves and call no operation of the service.
OpcoesCenario Aspec() {
  OpcoesCenario o;
  o.Provedor = "Aspec";
  o.ComEnderecos = false;
  return o;
}

// Each test gets its own scenario, so a change to the provider's settings, such as the line break
// set in MemberSwitches, does not reach the other tests. Ler builds a new reader for each call but
// writes into the caller's invoice; this is how the tests tell a member that was read from one
// that was left alone.
class LerJsonRest : public ::testing::Test {
protected:
  Cenario s{Aspec()};

  // Reads AJson into AN with a reader of the given switches; the reader's result.
  bool Ler(const std::string& AJson, TNFSe& AN, TOpcoesLerJson AOpcoes = {}) {
    // The reader is set up by hand, with its configuration and parameters in place before LerXml
    // runs. It only points at AN, and members the JSON lacks can leave AN's earlier values
    // standing, so a caller presets fields to see whether they were touched. Exceptions pass
    // through to the caller; false means the expected root object was not found.
    TNFSeRJson r(s.c.Provider(), AOpcoes);
    r.Configuracao();
    r.IniParams = s.c.Configuracoes().Geral().PIniParams().get();
    r.NFSe = &AN;
    r.Arquivo = AJson;
    return r.LerXml();
  }
  // The note AJson read as an NFS-e: {"DadosNfse":{...AMembros}}.
  static std::string Nfse(const std::string& AMembros) { return "{\"DadosNfse\":{" + AMembros + "}}"; }
  // The same for the RPS form, whose root is "DadosNota". AMembros is pasted in as it is, so it
  // must be a valid member list without the outer braces; an empty string gives an empty but
  // present root.
  static std::string Rps(const std::string& AMembros) { return "{\"DadosNota\":{" + AMembros + "}}"; }
};

// One table row per rule: Antes prepares the invoice, the row's JSON is read over it, and Conferir
// checks the result. Presetting matters where the rule is that a value stays, since a fresh
// invoice could not tell "kept" from "written with the default".
TEST_F(LerJsonRest, FieldsOfTheNfseForm) {
  struct Caso {
    const char* Nome;
    std::string Json;
    std::function<void(TNFSe&)> Antes;  // the invoice before reading
    std::function<void(const TNFSe&)> Conferir;
  };
  const auto nada = [](TNFSe&) {};
  const std::vector<Caso> casos = {
      {"number, code, link, dates, series", Nfse(
           "\"NumeroNfse\":\"2024000123\",\"CodigoValidacao\":\"AB12\","
           "\"LinkNfse\":\"https://nfse.teste/ver?n=1&amp;c=AB12\",\"Rps\":{\"Serie\":\"E\",\"Numero\":\"15\","
           "\"DataEmissao\":\"2024-03-14\"},\"DataEmissao\":\"2024-03-15T10:30:00\",\"Competencia\":\"2024-03-01\","
           "\"MunicipioPrestacao\":\"9999901\""),
       nada,
       [](const TNFSe& n) {
         EXPECT_EQ(n.Numero, "2024000123");
         EXPECT_EQ(n.CodigoVerificacao, "AB12");
         // The link arrives with its ampersand escaped as an entity and is stored unescaped.
         EXPECT_EQ(n.Link, "https://nfse.teste/ver?n=1&c=AB12");
         // The one "Serie" of the Rps group fills two fields: this one and the series of the RPS
         // identification below.
         EXPECT_EQ(n.SeriePrestacao, "E");
         EXPECT_EQ(n.IdentificacaoRps.Numero, "15");
         EXPECT_EQ(n.IdentificacaoRps.Serie, "E");
         EXPECT_EQ(n.DataEmissaoRps, EncodeDate(2024, 3, 14));
         EXPECT_EQ(n.DataEmissao, EncodeDateTime(2024, 3, 15, 10, 30, 0));
         EXPECT_EQ(n.Competencia, EncodeDate(2024, 3, 1));
         EXPECT_EQ(n.Servico.CodigoMunicipio, "9999901");
       }},
      {"cancelled note", Nfse("\"Cancelamento\":{\"Motivo\":\"no objeto\"},\"SituacaoNfse\":\"-2\","
                              "\"Motivo\":\"erro de digitacao\""),
       nada,
       [](const TNFSe& n) {
         // Situation -2 marks the invoice cancelled. The reason comes from the "Motivo" beside the
         // "Cancelamento" group, not from the one inside it, so "no objeto" must not show up here.
         EXPECT_EQ(n.SituacaoNfse, snCancelado);
         EXPECT_EQ(n.Situacao, -2);
         EXPECT_EQ(n.MotivoCancelamento, "erro de digitacao");
       }},
      {"other situation keeps the status", Nfse("\"Cancelamento\":{},\"SituacaoNfse\":5,\"Motivo\":\"m\""),
       [](TNFSe& n) { n.SituacaoNfse = snCancelado; },
       [](const TNFSe& n) {
         // 5 is neither the cancelled (-2) nor the normal (-8) situation: the number is stored,
         // but the preset status stays and the reason "m" is not taken, although the status
         // happens to be cancelled.
         EXPECT_EQ(n.SituacaoNfse, snCancelado);
         EXPECT_EQ(n.Situacao, 5);
         EXPECT_EQ(n.MotivoCancelamento, "");
       }},
      {"situation -8 is normal", Nfse("\"Cancelamento\":{},\"SituacaoNfse\":\"-8\""),
       [](TNFSe& n) { n.SituacaoNfse = snCancelado; },
       [](const TNFSe& n) { EXPECT_EQ(n.SituacaoNfse, snNormal); }},
      {"situation without Cancelamento is not read", Nfse("\"SituacaoNfse\":\"-2\",\"Motivo\":\"m\""),
       [](TNFSe& n) { n.Situacao = 7; },
       [](const TNFSe& n) {
         // The "Cancelamento" group is what opens the reading of the situation. Without it the -2
         // in the text is ignored, the preset 7 survives and the invoice is not marked cancelled.
         EXPECT_EQ(n.Situacao, 7);
         EXPECT_EQ(n.SituacaoNfse, snNormal);
       }},
      {"non-numeric situation is 0", Nfse("\"Cancelamento\":{},\"SituacaoNfse\":\"x\""),
       [](TNFSe& n) { n.Situacao = 7; }, [](const TNFSe& n) { EXPECT_EQ(n.Situacao, 0); }},
      {"provider with formatted CNPJ and address from the catalogue",
       Nfse("\"Prestador\":{\"RazaoSocial\":\"Empresa\",\"NomeFantasia\":\"Fantasia\",\"Cnpj\":\"11.222.333/0001-81\","
            "\"InscricaoMunicipal\":\"123\",\"Endereco\":{\"Logradouro\":\"Rua B\",\"Numero\":\"5\",\"Complemento\":"
            "\"Sala\",\"Bairro\":\"Centro\",\"Municipio\":\"9999901\",\"Cep\":\"01001000\"},\"Contato\":{\"Telefone\":"
            "\"1133334444\",\"Email\":\"e@x.com\"}}"),
       nada,
       [](const TNFSe& n) {
         const TDadosPrestador& p = n.Prestador;
         EXPECT_EQ(p.IdentificacaoPrestador.CpfCnpj, "11222333000181");
         EXPECT_EQ(p.RazaoSocial, "Empresa");
         EXPECT_EQ(p.NomeFantasia, "Fantasia");
         EXPECT_EQ(p.IdentificacaoPrestador.InscricaoMunicipal, "123");
         EXPECT_EQ(p.Endereco.Endereco, "Rua B");
         EXPECT_EQ(p.Endereco.Complemento, "Sala");
         EXPECT_EQ(p.Endereco.CodigoMunicipio, "9999901");
         // The JSON gives only the municipality code 9999901; the name and the state are looked up
         // from it. The lookup does not replace a state the invoice already has, as the "RJ" row
         // shows.
         EXPECT_EQ(p.Endereco.xMunicipio, "Cidade Teste");
         EXPECT_EQ(p.Endereco.UF, "SP");
         EXPECT_EQ(p.Endereco.CEP, "01001000");
         EXPECT_EQ(p.Contato.Telefone, "1133334444");
         EXPECT_EQ(p.Contato.Email, "e@x.com");
       }},
      {"state already set stays", Nfse("\"Prestador\":{\"Endereco\":{\"Municipio\":\"9999901\"}}"),
       [](TNFSe& n) { n.Prestador.Endereco.UF = "RJ"; },
       [](const TNFSe& n) { EXPECT_EQ(n.Prestador.Endereco.UF, "RJ"); }},
      {"short CNPJ padded", Nfse("\"Prestador\":{\"Cnpj\":\"1.234\"}"), nada,
       [](const TNFSe& n) { EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, "00000000001234"); }},
      {"accents removed", Nfse("\"Prestador\":{\"RazaoSocial\":\"Jos\xc3\xa9 \xc3\x81vila\"}"), nada,
       [](const TNFSe& n) { EXPECT_EQ(n.Prestador.RazaoSocial, "Jose Avila"); }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    TNFSe n;
    k.Antes(n);
    ASSERT_TRUE(Ler(k.Json, n));
    k.Conferir(n);
  }
}

// The taker's document is reduced to its digits and padded with zeros by kind of person: "1-2.3"
// becomes 123, then 11 digits for a person ("F" or "1") or 14 for a company ("2" or "J"). A
// company is then classed by comparing its municipality with the provider's, 9999901 in each row.
TEST_F(LerJsonRest, TakerDocumentKindAndMunicipality) {
  struct Caso {
    std::string TipoPessoa, Municipio;
    std::string Documento;
    TTipoPessoa Tipo;
  };
  const std::vector<Caso> casos = {
      {"F", "9999901", "00000000123", tpPF},
      {"1", "9999901", "00000000123", tpPF},
      {"2", "9999901", "00000000000123", tpPJdoMunicipio},
      {"J", "3550308", "00000000000123", tpPJforaMunicipio},
      {"2", "3550308", "00000000000123", tpPJforaMunicipio},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.TipoPessoa + " " + k.Municipio);
    TNFSe n;
    // No row expects this kind, so a reader that failed to set it would be noticed in each of
    // them.
    n.Tomador.IdentificacaoTomador.Tipo = tpPJforaPais;
    ASSERT_TRUE(Ler(Nfse("\"Prestador\":{\"Endereco\":{\"Municipio\":\"9999901\"}},\"Tomador\":{\"RazaoSocial\":"
                         "\"Cliente\",\"NrDocumento\":\"1-2.3\",\"TipoPessoa\":\"" +
                         k.TipoPessoa + "\",\"Endereco\":{\"Municipio\":\"" + k.Municipio + "\"}}"),
                    n));
    EXPECT_EQ(n.Tomador.IdentificacaoTomador.CpfCnpj, k.Documento);
    EXPECT_EQ(n.Tomador.IdentificacaoTomador.Tipo, k.Tipo);
    EXPECT_EQ(n.Tomador.RazaoSocial, "Cliente");
  }
}

// The first table covers the ISS retention flag, which is read only when "Valores" is present. In
// the NFS-e form the comparison is exact: "N" is normal, while a lower-case "n" counts as
// retained. The last two rows start from the value opposite to what the flag would give, so an
// unwanted read would change it.
TEST_F(LerJsonRest, AmountsRetentionAndServiceItems) {
  struct Caso {
    const char* Nome;
    std::string Json;
    TnfseSituacaoTributaria Antes, Depois;
  };
  const std::vector<Caso> casos = {
      {"upper N is normal", Nfse("\"IssRetido\":\"N\",\"Valores\":{}"), stRetencao, stNormal},
      {"lower n is retained", Nfse("\"IssRetido\":\"n\",\"Valores\":{}"), stNormal, stRetencao},
      {"S is retained", Rps("\"IssRetido\":\"S\",\"Valores\":{}"), stNormal, stRetencao},
      {"no Valores leaves it", Nfse("\"IssRetido\":\"N\""), stRetencao, stRetencao},
      {"no Valores leaves it (RPS)", Rps("\"IssRetido\":\"S\""), stNormal, stNormal},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    TNFSe n;
    n.Servico.Valores.IssRetido = k.Antes;
    ASSERT_TRUE(Ler(k.Json, n));
    EXPECT_EQ(n.Servico.Valores.IssRetido, k.Depois);
  }

  TNFSe n;
  // The JSON below has no retained ISS amount, so this 3 stays on the invoice and enters the net
  // amount.
  n.Servico.Valores.ValorIssRetido = 3;
  ASSERT_TRUE(Ler(Nfse("\"IssRetido\":\"N\",\"Valores\":{\"ValorServicos\":1000.5,\"ValorDeducoes\":10,"
                       "\"ValorPis\":1,\"ValorCofins\":2,\"ValorInss\":3,\"ValorIr\":4,\"ValorCsll\":5,"
                       "\"OutrasRetencoes\":6,\"DescontoIncondicionado\":7,\"DescontoCondicionado\":8,"
                       "\"BaseCalculo\":990,\"Aliquota\":2.5,\"ValorIss\":24.75,\"ValorTotalTributos\":30,"
                       "\"ValorCredito\":1.5},\"Servicos\":[{\"Unidade\":\"UN\",\"Descricao\":\"a;b\","
                       "\"Quantidade\":2,\"ValorUnitario\":1.23456},{\"Descricao\":\"c\",\"Quantidade\":3,"
                       "\"ValorUnitario\":10}]"),
                  n));
  const TValores& v = n.Servico.Valores;
  EXPECT_DOUBLE_EQ(v.ValorServicos, 1000.5);
  EXPECT_DOUBLE_EQ(v.OutrasRetencoes, 6);
  EXPECT_DOUBLE_EQ(v.BaseCalculo, 990);
  EXPECT_DOUBLE_EQ(v.Aliquota, 2.5);
  EXPECT_DOUBLE_EQ(v.ValorIss, 24.75);
  EXPECT_DOUBLE_EQ(v.ValorTotalTributos, 30);
  EXPECT_DOUBLE_EQ(n.ValorCredito, 1.5);
  // The sum of PIS, COFINS, INSS, IR and CSLL: 1 + 2 + 3 + 4 + 5. "OutrasRetencoes" (6) is kept
  // apart.
  EXPECT_DOUBLE_EQ(v.RetencoesFederais, 15);
  // 1000.5 - (15 federal + 6 other withholdings + 8 + 7 discounts + 3 already retained);
  // the deductions (10) lower the base, not the amount paid.
  EXPECT_DOUBLE_EQ(v.ValorLiquidoNfse, 961.5);
  // In numbers, 1000.5 less the two discounts, 7 and 8; neither the deductions (10) nor the other
  // withholdings (6) lower it.
  EXPECT_DOUBLE_EQ(v.ValorTotalNotaFiscal, 985.5);

  ASSERT_EQ(n.Servico.ItemServico.Count(), 2);
  const TItemServicoCollectionItem& a = *n.Servico.ItemServico.Items(0);
  EXPECT_EQ(a.Unidade, "UN");
  // The semicolon is the line break mark in force here and becomes CR LF in the item's text.
  EXPECT_EQ(a.Descricao, "a\r\nb");
  EXPECT_DOUBLE_EQ(a.Quantidade, 2);
  // The unit price is rounded to four decimals before it is multiplied: 1.23456 becomes 1.2346,
  // and 2 x 1.2346 = 2.4692. Multiplying the unrounded price would give 2.46912 and fail the next
  // check. The total itself is not in the JSON.
  EXPECT_NEAR(a.ValorUnitario, 1.2346, 1e-12);
  EXPECT_NEAR(a.ValorTotal, 2.4692, 1e-12);
  EXPECT_DOUBLE_EQ(n.Servico.ItemServico.Items(1)->ValorTotal, 30);
}

TEST_F(LerJsonRest, RpsFormNatureActivityAndProviderRegistration) {
  TNFSe n;
  // Preset because the JSON carries a different "Cnpj" ("1"), which the RPS form must leave
  // unread.
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "11222333000181";
  ASSERT_TRUE(Ler(Rps("\"NaturezaOperacao\":\"2\",\"Atividade\":{\"Codigo\":\"0601\",\"CodigoCnae\":\"9602501\","
                      "\"CodigoLc116\":\"06.01\"},\"Prestador\":{\"InscricaoMunicipal\":\"777\",\"Cnpj\":\"1\"},"
                      "\"Observacoes\":\"linha 1;linha 2\",\"Rps\":{\"Numero\":\"15\",\"Serie\":\"1\","
                      "\"DataEmissao\":\"2024-03-14\"},\"NumeroNfse\":\"99\""),
                  n));
  EXPECT_EQ(n.NaturezaOperacao, no2);
  EXPECT_EQ(n.Servico.CodigoTributacaoMunicipio, "0601");
  EXPECT_EQ(n.Servico.CodigoCnae, "9602501");
  EXPECT_EQ(n.Servico.ItemListaServico, "06.01");
  // The description is not in the JSON; it is looked up from the code "06.01". Only its presence
  // is checked, so the test does not depend on its wording.
  EXPECT_FALSE(n.Servico.xItemListaServico.empty());
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.InscricaoMunicipal, "777");
  // The RPS form reads only the registration of the provider, and no NFS-e member.
  EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, "11222333000181");
  EXPECT_EQ(n.Numero, "");
  EXPECT_EQ(n.OutrasInformacoes, "linha 1\r\nlinha 2");
  EXPECT_EQ(n.IdentificacaoRps.Numero, "15");
  EXPECT_EQ(n.DataEmissaoRps, EncodeDate(2024, 3, 14));

  TNFSe fora;
  // Preset to a value other than the expected one: an unknown code such as 999 overwrites the
  // nature with no0 instead of leaving what was there.
  fora.NaturezaOperacao = no3;
  ASSERT_TRUE(Ler(Rps("\"NaturezaOperacao\":\"999\""), fora));
  EXPECT_EQ(fora.NaturezaOperacao, no0);
}

TEST_F(LerJsonRest, AbsentMembersLeaveTheInvoiceAndMissingRootsGiveFalse) {
  TNFSe n;
  n.Numero = "antes";
  n.Tomador.RazaoSocial = "antes";
  n.Servico.Valores.ValorServicos = 9;
  // A root that is present but empty is still a successful read, and it changes none of the preset
  // fields.
  ASSERT_TRUE(Ler(Rps(""), n));
  EXPECT_EQ(n.Tomador.RazaoSocial, "antes");
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorServicos, 9);
  EXPECT_EQ(n.Servico.ItemServico.Count(), 0);

  // Null members read as empty values; null groups are absent.
  ASSERT_TRUE(Ler(Nfse("\"NumeroNfse\":null,\"Tomador\":null,\"Servicos\":null,\"Valores\":null"), n));
  // A null plain member counts as present, so it clears the "antes" set above, whereas the null
  // "Tomador" group leaves the taker's name alone.
  EXPECT_EQ(n.Numero, "");
  EXPECT_EQ(n.Tomador.RazaoSocial, "antes");

  // "DadosNfse" only inside a string: read as an NFS-e whose object is missing.
  TNFSe m;
  m.Numero = "antes";
  EXPECT_FALSE(Ler("{\"DadosNota\":{\"Observacoes\":\"ver DadosNfse\"}}", m));
  EXPECT_EQ(m.Numero, "antes");
  // With neither root in the text the result is also false. A missing root is reported by the
  // return value, unlike the malformed texts of the next test, which raise.
  EXPECT_FALSE(Ler("{\"Outro\":{}}", m));
}

// The kind of exception tells where the reading stopped: a message of its own for an empty text, a
// parser error for text that is not valid JSON, an invalid cast when the top level is an array,
// and a JSON cast error when a group or list inside the root has the wrong kind.
TEST_F(LerJsonRest, MalformedTextsAndWrongKindsRaise) {
  auto ler = [&](const std::string& texto) {
    TNFSe n;
    return Ler(texto, n);
  };
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { ler(""); }), "Arquivo Json não carregado.");
  EXPECT_THROW(ler("{\"DadosNota\":"), EJsonParserError);
  EXPECT_THROW(ler("nada"), EJsonParserError);
  EXPECT_THROW(ler("[{\"DadosNota\":{}}]"), EInvalidCast);
  EXPECT_THROW(ler(Rps("\"Tomador\":[1]")), EJsonCastError);
  EXPECT_THROW(ler(Rps("\"Servicos\":{\"a\":1}")), EJsonCastError);
  EXPECT_THROW(ler(Rps("\"Servicos\":[1]")), EJsonCastError);
  EXPECT_THROW(ler(Nfse("\"NumeroNfse\":{\"a\":1}")), Exception);
  // A JSON document nested beyond the layer's limit is refused before it is read.
  EXPECT_THROW(ler(std::string(600, '[') + std::string(600, ']')), EJsonParserError);
}

TEST_F(LerJsonRest, MemberSwitches) {
  // The text below holds the mark in both cases, "|BR|" and "|br|", so the two readers give
  // different results from the same document.
  s.c.Provider()->ConfigGeral().QuebradeLinha = "|br|";
  const std::string json = Rps("\"Observacoes\":\"a|BR|b|br|c\",\"Atividade\":{\"CodigoLc116\":\"06.01\"}");
  {
    SCOPED_TRACE("Aspec: ignoring case, kind not copied");
    TNFSe n;
    n.tpXML = txmlNFSe;
    auto r = TNFSeRClass::Criar<TNFSeR_Aspec>(s.c.Provider());
    r->NFSe = &n;
    r->Arquivo = json;
    ASSERT_TRUE(r->LerXml());
    // The reader recognises the RPS form for itself, while the invoice keeps the kind it was
    // given, because this reader does not copy it.
    EXPECT_EQ(r->tpXML, txmlRPS);
    EXPECT_EQ(n.tpXML, txmlNFSe);
    EXPECT_EQ(n.OutrasInformacoes, "a\r\nb\r\nc");
    EXPECT_FALSE(n.Servico.xItemListaServico.empty());
  }
  {
    SCOPED_TRACE("respecting case, kind copied, no item description");
    TNFSe n;
    n.tpXML = txmlNFSe;
    // With the switches reversed, only the mark in the exact case is replaced, the recognised kind
    // is written over the invoice's, and the item description stays empty although the code is in
    // the text.
    ASSERT_TRUE(Ler(json, n, TOpcoesLerJson{false, true, false}));
    EXPECT_EQ(n.tpXML, txmlRPS);
    EXPECT_EQ(n.OutrasInformacoes, "a|BR|b\r\nc");
    EXPECT_EQ(n.Servico.xItemListaServico, "");
  }
}

TEST(MensagemErroJson, ServiceErrorObjectAsOneItem) {
  struct Caso {
    const char* Nome;
    std::string Json;
    bool Lida;
    teste::Item Esperado;
  };
  // The expected items hold code, message and correction. The code loses its first five
  // characters: "ERRO-123" gives "123", "ERRO-9" gives "9", and the four-character "E-12" gives an
  // empty code. The message joins "Message" and "MessageDev" with a carriage return. The
  // correction joins "Detail", "DetailDev" and then the "DetailError" entries from last to first,
  // hence c, b, a. Absent parts add no separator, and "m " loses its trailing space.
  const std::vector<Caso> casos = {
      {"whole", "{\"Message\":{\"Code\":\"ERRO-123\",\"Message\":\"m\",\"MessageDev\":\"md\",\"Detail\":\"d\","
                "\"DetailDev\":\"dd\",\"DetailError\":[\"a\",\"b\",\"c\"]}}",
       true, {"123", "m\rmd", "d\rdd\rc\rb\ra"}},
      {"short code", "{\"Message\":{\"Code\":\"E-12\",\"Message\":\"m \"}}", true, {"", "m", ""}},
      {"code of six", "{\"Message\":{\"Code\":\"ERRO-9\",\"Message\":\"m\"}}", true, {"9", "m", ""}},
      {"no error list", "{\"Message\":{\"Detail\":\"d\"}}", true, {"", "", "d"}},
      {"no message", "{\"numeroNFSe\":\"1\"}", false, {}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    TNFSeEmiteResponse r;
    auto json = TVexaJSONObject::Parse(k.Json);
    // The result says whether the document held the error object at all; when it did not, the
    // response must stay without errors, which the empty expected list below checks.
    EXPECT_EQ(LerMensagemErroJson(*json, r), k.Lida);
    const std::vector<teste::Item> esperados = k.Lida ? std::vector<teste::Item>{k.Esperado} : std::vector<teste::Item>{};
    EXPECT_EQ(teste::Itens(r.Erros()), esperados);
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
