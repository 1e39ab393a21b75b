// The EL RPS writer: golden documents, the identifier rules, the derived codes, the
// parties' documents, the optional groups, the item limit, the item code and rate
// settings of the catalogue, and the amounts left out or kept at zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ELTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using testsupport::ReadFile;
using testsupport::SourceDir;

// A plain search in the serialized text, so it sees what a parsed tree hides, such as whether an
// empty element was written as a start and end pair.
bool Tem(const std::string& xml, const std::string& trecho) { return xml.find(trecho) != std::string::npos; }

// The search moves on by one character after a hit, so overlapping occurrences count too. With
// tags that makes no difference, and the closing bracket in "<Servico>" keeps "<Servicos>" out of
// the count.
size_t Conta(const std::string& xml, const std::string& trecho) {
  size_t n = 0;
  for (size_t p = xml.find(trecho); p != std::string::npos; p = xml.find(trecho, p + 1)) ++n;
  return n;
}

// The text of the element at Caminho ("A/B/C" from the root's children); "(ausente)"
// when some step is missing.
std::string Valor(const std::string& xml, const std::string& Caminho) {
  TVexaXmlDocument d;
  d.LoadFromXml(xml);
  const TVexaXmlNode* no = d.Root();
  size_t ini = 0;
  // When no slash is left, fim becomes the length of the path and ini ends one past it, which
  // stops the loop. For "A/B", ini goes 0, 2, 4. A missing step makes no null and stops it
  // earlier.
  while (no && ini <= Caminho.size()) {
    size_t fim = Caminho.find('/', ini);
    if (fim == std::string::npos) fim = Caminho.size();
    no = no->Childrens().FindAnyNs(Caminho.substr(ini, fim - ini));
    ini = fim + 1;
  }
  // An element that is present but empty gives "", so tests can tell it from one left out. The
  // text is returned by value because the tree dies with d.
  return no ? no->Content() : "(ausente)";
}

// Names of the root's children, in order.
std::vector<std::string> FilhosDaRaiz(const std::string& xml) {
  TVexaXmlDocument d;
  d.LoadFromXml(xml);
  std::vector<std::string> r;
  for (const TVexaXmlNode* f : d.Root()->Childrens()) r.push_back(f->LocalName());
  return r;
}

// gtest builds a new fixture object for each test, so nothing kept in the shared base passes from
// one test to the next.
class GravarEL : public ::testing::Test, public teste::ELBase {};

TEST_F(GravarEL, GoldenMinimalAndCompleteRps) {
  const auto pasta = SourceDir() / "tests/nfse/providers/golden";
  TNFSe minima, completa;
  teste::PreencherMinimaEL(minima);
  teste::PreencherCompletaEL(completa);
  auto w1 = Writer(minima);
  ASSERT_TRUE(w1->GerarXml());
  auto w2 = Writer(completa);
  ASSERT_TRUE(w2->GerarXml());

  // Trim removes the difference that a final newline in the golden file would make. Whitespace and
  // line breaks inside the document still have to match exactly.
  EXPECT_EQ(Trim(w1->Document().GetXml()), Trim(ReadFile(pasta / "el_rps_minima.xml")));
  EXPECT_EQ(Trim(w2->Document().GetXml()), Trim(ReadFile(pasta / "el_rps_completa.xml")));
  // The streamed part is evaluated only when the expectation fails, that is when the list has an
  // entry, so front() is never called on an empty list.
  EXPECT_TRUE(w1->ListaDeAlertas.empty()) << w1->ListaDeAlertas.front();
  EXPECT_TRUE(w2->ListaDeAlertas.empty()) << w2->ListaDeAlertas.front();
  // Four of these children are missing from the empty invoice in the test further down:
  // IntermediarioServico, RpsSubstituido, Observacao and CodigoMunicipioPrestacao. The order is
  // part of the expectation.
  EXPECT_EQ(FilhosDaRaiz(w2->Document().GetXml()),
            (std::vector<std::string>{"Id", "LocalPrestacao", "IssRetido", "DataEmissao", "IdentificacaoRps",
                                      "DadosPrestador", "DadosTomador", "IntermediarioServico", "Servicos", "Valores",
                                      "RpsSubstituido", "Observacao", "Status", "CodigoMunicipioPrestacao"}));
}

TEST_F(GravarEL, RootAndSubstitutedRpsIdentifiers) {
  struct Caso {
    const char *numero, *serie, *idRaiz, *idSubstituido;
  };
  // Number and series are joined, without the punctuation of the number, and filled with zeros on
  // the left to 15 characters: "123" and "A" make 4 characters after 11 zeros, "1.234-5" makes
  // 12345 after 10.
  const Caso casos[] = {
      {"123", "A", "00000000000123A", "00000000000123A"},
      // 18 characters: the root keeps the last 15, the substituted RPS the first 15.
      {"12345678901234567", "B", "45678901234567B", "123456789012345"},
      {"1.234-5", "", "000000000012345", "000000000012345"},
  };
  for (const auto& c : casos) {
    TNFSe n;
    teste::PreencherMinimaEL(n);
    n.IdentificacaoRps.Numero = c.numero;
    n.IdentificacaoRps.Serie = c.serie;
    // Both identifiers get the same number and series, so a difference between them can come only
    // from the end at which a long text is cut.
    n.RpsSubstituido.Numero = c.numero;
    n.RpsSubstituido.Serie = c.serie;
    const std::string xml = Escrever(n);
    EXPECT_EQ(Valor(xml, "Id"), c.idRaiz) << c.numero;
    // Writing changes the invoice: the identifier of the root is stored back in InfID.ID, which is
    // why the writer needs an invoice it may modify.
    EXPECT_EQ(n.InfID.ID, c.idRaiz) << c.numero;
    EXPECT_EQ(Valor(xml, "RpsSubstituido/Id"), c.idSubstituido) << c.numero;
  }
  TNFSe sem;
  teste::PreencherMinimaEL(sem);
  EXPECT_EQ(Valor(Escrever(sem), "RpsSubstituido"), "(ausente)");
}

TEST_F(GravarEL, PlaceOfServiceRetainedIssAndRegime) {
  struct Local {
    const char *prestador, *servico, *esperado;
  };
  // The code is "2" when the two municipalities are equal as text and "1" when they differ. Two
  // empty codes are equal and give "2"; one empty code against a filled one gives "1".
  for (const Local& c : {Local{"3205309", "3205309", "2"}, Local{"3205309", "3205002", "1"},
                         Local{"3205309", "", "1"}, Local{"", "3205309", "1"}, Local{"", "", "2"}}) {
    TNFSe n;
    teste::PreencherMinimaEL(n);
    n.Prestador.Endereco.CodigoMunicipio = c.prestador;
    n.Servico.CodigoMunicipio = c.servico;
    const std::string xml = Escrever(n);
    EXPECT_EQ(Valor(xml, "LocalPrestacao"), c.esperado) << c.prestador << "/" << c.servico;
    // This element depends on the municipality of the service alone: it is written when that is
    // filled, whether LocalPrestacao came out as 1 or 2, and left out when it is empty.
    EXPECT_EQ(Valor(xml, "CodigoMunicipioPrestacao"), *c.servico ? c.servico : "(ausente)");
  }

  struct Iss {
    TnfseSituacaoTributaria valor;
    const char* esperado;
  };
  for (const Iss& c : {Iss{stRetencao, "2"}, Iss{stNormal, "1"}, Iss{stSubstituicao, ""}}) {
    TNFSe n;
    teste::PreencherMinimaEL(n);
    n.Servico.Valores.IssRetido = c.valor;
    // The writer is held in a variable here because its alerts are read after the document is
    // generated.
    auto w = Writer(n);
    w->GerarXml();
    EXPECT_EQ(Valor(w->Document().GetXml(), "IssRetido"), c.esperado);
    // A value the layout has no code for is written empty, with the alert.
    EXPECT_EQ(w->ListaDeAlertas.size(), *c.esperado ? 0u : 1u);
  }

  // Regimes outside the layout's table are written as 0.
  struct Regime {
    TnfseRegimeEspecialTributacao valor;
    const char* esperado;
  };
  for (const Regime& c : {Regime{retNenhum, "0"}, Regime{retEstimativa, "2"},
                          Regime{retMicroempresarioEmpresaPP, "6"}, Regime{retLucroReal, "0"}}) {
    TNFSe n;
    teste::PreencherMinimaEL(n);
    n.RegimeEspecialTributacao = c.valor;
    EXPECT_EQ(Valor(Escrever(n), "DadosPrestador/RegimeEspecialTributacao"), c.esperado);
  }
}

TEST_F(GravarEL, DocumentsOfThePartiesAndTheIntermediary) {
  struct Caso {
    const char *documento, *cpfCnpj, *indicacao;
    size_t alertas;
  };
  // The indicator follows the document once its punctuation is gone: 14 digits give "2" and 11
  // give "1". An empty document also gives "1", and it is the one case here that raises an alert.
  for (const Caso& c : {Caso{"44.555.666/0001-99", "44555666000199", "2", 0},
                        Caso{"123.456.789-09", "12345678909", "1", 0}, Caso{"", "", "1", 1}}) {
    TNFSe n;
    teste::PreencherMinimaEL(n);
    n.Tomador.IdentificacaoTomador.CpfCnpj = c.documento;
    auto w = Writer(n);
    w->GerarXml();
    const std::string xml = w->Document().GetXml();
    EXPECT_EQ(Valor(xml, "DadosTomador/IdentificacaoTomador/CpfCnpj"), c.cpfCnpj);
    EXPECT_EQ(Valor(xml, "DadosTomador/IdentificacaoTomador/IndicacaoCpfCnpj"), c.indicacao);
    EXPECT_EQ(w->ListaDeAlertas.size(), c.alertas) << c.documento;
  }

  // The intermediary only when named or identified; its document always in the group.
  struct Inter {
    const char *nome, *documento, *cpfCnpj;
  };
  for (const Inter& c : {Inter{"", "", "(ausente)"}, Inter{"Intermediaria", "", ""},
                         Inter{"", "11.444.777/0001-61", "11444777000161"}}) {
    TNFSe n;
    teste::PreencherMinimaEL(n);
    n.Intermediario.RazaoSocial = c.nome;
    n.Intermediario.Identificacao.CpfCnpj = c.documento;
    // The municipal registration is filled in every case, the first included, which shows that it
    // does not open the group by itself. In the second case "" means the group is there with an
    // empty document.
    n.Intermediario.Identificacao.InscricaoMunicipal = "5555";
    EXPECT_EQ(Valor(Escrever(n), "IntermediarioServico/CpfCnpj"), c.cpfCnpj) << c.nome << c.documento;
  }
}

TEST_F(GravarEL, MoreThanFiftyItemsAreAllWrittenWithOneAlert) {
  for (int quantos : {50, 51}) {
    TNFSe n;
    teste::PreencherMinimaEL(n);
    // The minimal invoice already has an item, which would put the count one above quantos and
    // move the limit.
    n.Servico.ItemServico.Clear();
    for (int i = 0; i < quantos; ++i) teste::NovoItem(n, "01.07", 1, 1);
    auto w = Writer(n);
    ASSERT_TRUE(w->GerarXml());
    EXPECT_EQ(Conta(w->Document().GetXml(), "<Servico>"), static_cast<size_t>(quantos));
    if (quantos == 50) {
      EXPECT_TRUE(w->ListaDeAlertas.empty());
    } else {
      // ASSERT rather than EXPECT, since the next line indexes the list and must not run when it
      // is empty.
      ASSERT_EQ(w->ListaDeAlertas.size(), 1u);
      EXPECT_EQ(w->ListaDeAlertas[0],
                "TAG:%TAGNIVEL% ID:#/Servico() - Número de ocorrências maior que o máximo permitido - Máximo 50.");
    }
  }
}

TEST_F(GravarEL, ItemCodeAndRateFollowTheCatalogueParameters) {
  struct Caso {
    const char* params;
    const char* codigo;
    double aliquota;
    const char *codigoEsperado, *aliquotaEsperada;
  };
  // Without parameters the item code is written as it was given. With NaoFormatarItemServico, in
  // spite of its name, it is put in the form with a point and without the leading zero: "0107"
  // becomes "1.07" and "1401" becomes "14.01".
  const Caso casos[] = {
      {"", "01.07", 2, "01.07", "0.0200"},
      {"", "1401", 0.05, "1401", "0.0500"},
      {"NaoFormatarItemServico:1", "01.07", 2, "1.07", "0.0200"},
      {"NaoFormatarItemServico:1", "0107", 2, "1.07", "0.0200"},
      {"NaoFormatarItemServico:1", "1401", 2, "14.01", "0.0200"},
      // Only the presence of a parameter counts.
      {"NaoFormatarItemServico:0", "1401", 2, "14.01", "0.0200"},
      // The base's other item-code and rate parameters have no effect here.
      {"FormatarItemServicoSemZeroEsquerda:1|NaoFormatarItemServicoSemZeroEsquerda:1", "01.07", 2, "01.07",
       "0.0200"},
      {"Dividir100:1", "01.07", 2, "01.07", "0.0200"},
      {"Aliquota2Casas:1", "01.07", 2, "01.07", "0.02"},
      {"NaoDividir100:1", "01.07", 2, "01.07", "2.0000"},
      {"NaoDividir100:1", "01.07", 0.05, "01.07", "5.0000"},
      {"NaoDividir100:1|Aliquota2Casas:1", "01.07", 5, "01.07", "5.00"},
  };
  for (const auto& c : casos) {
    TNFSe n;
    teste::PreencherMinimaEL(n);
    auto* it = n.Servico.ItemServico.Items(0);
    it->CodLCServ = c.codigo;
    // A rate may be held as a percentage or as a fraction. By default 2 is divided to 0.0200 and
    // 0.05 stays 0.0500; with NaoDividir100 2 stays 2.0000 and 0.05 is raised to 5.0000.
    // Aliquota2Casas changes just the number of decimals.
    it->Aliquota = c.aliquota;
    const std::string xml = Escrever(n, c.params);
    EXPECT_EQ(Valor(xml, "Servicos/Servico/CodigoServico116"), c.codigoEsperado) << c.params << " " << c.codigo;
    EXPECT_EQ(Valor(xml, "Servicos/Servico/Aliquota"), c.aliquotaEsperada) << c.params << " " << c.aliquota;
  }
}

TEST_F(GravarEL, ZeroAmountsAndTheUnitValue) {
  TNFSe n;
  teste::PreencherMinimaEL(n);
  auto* it = n.Servico.ItemServico.Items(0);
  it->Quantidade = 3;
  it->ValorUnitario = 12.5;
  it->ValorTotal = 37.5;
  it->ValorDeducoes = 0;
  n.Servico.Valores.ValorServicos = 0;
  n.Servico.Valores.ValorDeducoes = 0;
  const std::string xml = Escrever(n);
  // ValorServico carries the unit value, not the item total. The total of 3 x 12.5 = 37.5 must not
  // appear anywhere in the document, which is checked below on the whole text.
  EXPECT_EQ(Valor(xml, "Servicos/Servico/ValorServico"), "12.5000");
  EXPECT_EQ(Valor(xml, "Servicos/Servico/Quantidade"), "3.00");
  EXPECT_EQ(Valor(xml, "Servicos/Servico/ValorDesconto"), "(ausente)");
  // A zero total of services is still written, while zero deductions are left out, both in the
  // item and in the totals.
  EXPECT_EQ(Valor(xml, "Valores/ValorServicos"), "0.0000");
  EXPECT_EQ(Valor(xml, "Valores/ValorDeducoes"), "(ausente)");
  EXPECT_FALSE(Tem(xml, "37.5"));

  // The same invoice is written again through the same item pointer, with just the deductions
  // changed. The item shows them with two decimals under ValorDesconto, the totals with four.
  it->ValorDeducoes = 1.25;
  n.Servico.Valores.ValorDeducoes = 1.25;
  const std::string com = Escrever(n);
  EXPECT_EQ(Valor(com, "Servicos/Servico/ValorDesconto"), "1.25");
  EXPECT_EQ(Valor(com, "Valores/ValorDeducoes"), "1.2500");
}

TEST_F(GravarEL, EmptyInvoiceGivesTheRequiredElementsWithAlerts) {
  TNFSe n;
  auto w = Writer(n);
  // Missing required values do not make the generation fail; they are reported in the alert list,
  // so a caller has to look there too.
  ASSERT_TRUE(w->GerarXml());
  const std::string xml = w->Document().GetXml();
  EXPECT_EQ(FilhosDaRaiz(xml), (std::vector<std::string>{"Id", "LocalPrestacao", "IssRetido", "DataEmissao",
                                                          "IdentificacaoRps", "DadosPrestador", "DadosTomador",
                                                          "Servicos", "Valores", "Status"}));
  EXPECT_EQ(Valor(xml, "Id"), "000000000000000");
  EXPECT_TRUE(Tem(xml, "<Servicos></Servicos>")) << xml;
  const std::vector<std::string> esperados = {
      "TAG:%TAGNIVEL% ID:#4/DataEmissao(Data e Hora de Emissão) - Nenhum valor informado.",
      "TAG:%TAGNIVEL% ID:#8/Numero(Numero do RPS) - Nenhum valor informado.",
      "TAG:%TAGNIVEL% ID:#9/Serie(Serie do RPS) - Nenhum valor informado.",
  };
  // Each message is searched for on its own, so the order of the alerts is free and others may
  // stand beside these three.
  for (const auto& e : esperados)
    EXPECT_NE(std::find(w->ListaDeAlertas.begin(), w->ListaDeAlertas.end(), e), w->ListaDeAlertas.end()) << e;
}

TEST(CodigosEL, RetainedIssAndRegimeTables) {
  bool ok = true;
  EXPECT_EQ(el::SituacaoTributariaToStr(stNormal), "1");
  EXPECT_EQ(el::SituacaoTributariaToStr(stRetencao), "2");
  EXPECT_EQ(el::SituacaoTributariaToStr(stNenhum), "");
  EXPECT_EQ(el::StrToSituacaoTributaria(ok, "2"), stRetencao);
  EXPECT_TRUE(ok);
  // An unknown or empty code gives stNormal, the same value as code "1", so ok is what tells a
  // real "1" from a failed conversion.
  EXPECT_EQ(el::StrToSituacaoTributaria(ok, "3"), stNormal);
  EXPECT_FALSE(ok);
  EXPECT_EQ(el::StrToSituacaoTributaria(ok, ""), stNormal);
  EXPECT_FALSE(ok);

  // The position in this array is the code itself, 0 to 6, because the loop compares with
  // std::to_string(i). Reordering or inserting an entry changes the expected codes.
  const TnfseRegimeEspecialTributacao regimes[] = {retNenhum,
                                                   retMicroempresaMunicipal,
                                                   retEstimativa,
                                                   retSociedadeProfissionais,
                                                   retCooperativa,
                                                   retMicroempresarioIndividual,
                                                   retMicroempresarioEmpresaPP};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(el::RegimeEspecialTributacaoToStr(regimes[i]), std::to_string(i));
    EXPECT_EQ(el::StrToRegimeEspecialTributacao(ok, std::to_string(i)), regimes[i]);
    // ok is still false from the empty code above when the loop starts, so the first pass shows
    // that a successful conversion sets it back to true.
    EXPECT_TRUE(ok);
  }
  // The conversion itself gives an empty text for a regime without a code. The 0 expected for such
  // a regime in the writer's test above is thus seen in the document, not in this table.
  EXPECT_EQ(el::RegimeEspecialTributacaoToStr(retSimplesNacional), "");
  EXPECT_EQ(el::StrToRegimeEspecialTributacao(ok, "9"), retNenhum);
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
