/*
 * Checks the base NFS-e writer on its own, with a test provider in place of a real one. The
 * fixture owns one invoice, and the writers it creates point at that same object, so the effects
 * of a call are read either from the invoice or from the writer's list of alerts. Settings kept in
 * the provider must be changed before a writer is created for its initial switches to reflect
 * them. The static formatting helpers are called without a writer.
 */
#include <gtest/gtest.h>

#include "VexaDFe.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXGravarXml.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderTestSupport.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// The members are declared in order of dependence: the provider is created over dfe, so dfe has to
// exist first and is destroyed last.
class GravarXml : public ::testing::Test {
protected:
  TVexaDFe dfe;
  std::shared_ptr<teste::TProvedorTeste> p = TVexaNFSeXProvider::Criar<teste::TProvedorTeste>(&dfe);
  TNFSe nfse;

  // The writer receives a plain pointer to the fixture's invoice. Two writers made in one test
  // therefore see each other's changes.
  std::unique_ptr<TNFSeWClass> Writer() {
    auto w = TNFSeWClass::Criar<TNFSeWClass>(p);
    w->NFSe = &nfse;
    return w;
  }
  // Totals, base and tax are derived from quantity, price and rate, with no discount. For 2 units
  // at 10.5 and a rate of 2, the total and the base are 21 and the tax is 0.42.
  void AddItem(const char* desc, const char* cod, double qtd, double unit, double aliq) {
    auto* it = nfse.Servico.ItemServico.New();
    it->Descricao = desc;
    it->ItemListaServico = cod;
    it->Quantidade = qtd;
    it->ValorUnitario = unit;
    it->ValorTotal = qtd * unit;
    it->BaseCalculo = qtd * unit;
    it->Aliquota = aliq;
    it->ValorISS = qtd * unit * aliq / 100;
  }
};

TEST_F(GravarXml, ServiceCodeInEachFormat) {
  struct Caso {
    std::string codigo;
    TFormatoItemListaServico formato;
    std::string esperado;
  };
  // The code is padded to four digits, so 1.05 becomes 0105 or 01.05, and the SemZeroEsquerda
  // formats then drop the leading zero. A six-digit code passes through without a point in both
  // formats tried.
  const Caso casos[] = {
      {"1.05", filsComFormatacao, "01.05"},
      {"1.05", filsSemFormatacao, "0105"},
      {"1.05", filsComFormatacaoSemZeroEsquerda, "1.05"},
      {"1.05", filsSemFormatacaoSemZeroEsquerda, "105"},
      {"1.05", filsNaoSeAplica, "1.05"},
      {"14.01", filsComFormatacaoSemZeroEsquerda, "14.01"},
      {"14.01", filsSemFormatacaoSemZeroEsquerda, "1401"},
      {"140101", filsComFormatacao, "140101"},
      {"140101", filsSemFormatacao, "140101"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(TNFSeWClass::FormatarItemServico(c.codigo, c.formato), c.esperado) << c.codigo << " " << int(c.formato);
}

// Four digits are used, two on each side of the point: 12345 loses its last digit and 105 is
// padded to 0105. Input without digits gives 00.00, not an empty string.
TEST_F(GravarXml, NormalisedServiceCode) {
  EXPECT_EQ(TNFSeWClass::NormatizarItemServico("12345"), "12.34");
  EXPECT_EQ(TNFSeWClass::NormatizarItemServico("105"), "01.05");
  EXPECT_EQ(TNFSeWClass::NormatizarItemServico("14.01"), "14.01");
  EXPECT_EQ(TNFSeWClass::NormatizarItemServico(""), "00.00");
  EXPECT_EQ(TNFSeWClass::NormatizarItemServico("abc"), "00.00");
}

// The flag asks for a fraction when true and for a percentage when false. A value already in the
// wanted form is left alone. The value 1 stays 1 with false, so it counts as one percent and is
// not multiplied to 100.
TEST_F(GravarXml, RateNormalisation) {
  EXPECT_DOUBLE_EQ(TNFSeWClass::NormatizarAliquota(0.05, false), 5);
  EXPECT_DOUBLE_EQ(TNFSeWClass::NormatizarAliquota(5, true), 0.05);
  EXPECT_DOUBLE_EQ(TNFSeWClass::NormatizarAliquota(1, false), 1);
  EXPECT_DOUBLE_EQ(TNFSeWClass::NormatizarAliquota(0.05, true), 0.05);
}

TEST_F(GravarXml, DefaultsAndParamsSwitches) {
  {
    auto w = Writer();
    EXPECT_EQ(w->FormatoItemListaServico, filsComFormatacao);
    EXPECT_EQ(w->FormatoAliq, tcDe4);
    EXPECT_FALSE(w->DivAliq100);
    EXPECT_EQ(w->FormatoEmissao, tcDatHor);
    EXPECT_TRUE(w->GerarNSRps);
    EXPECT_TRUE(w->Opcoes().AjustarTagNro);
    EXPECT_EQ(w->Opcoes().DecimalChar, '.');
  }
  // The provider is shared, so these parameters reach the writer created next. Two of them compete
  // for the same field, the item code format.
  p->GetConfigGeral().Params().SetAsString("NaoFormatarItemServico:|FormatarItemServicoSemZeroEsquerda:|Aliquota2Casas:|Dividir100:");
  auto w = Writer();
  // The later name in the test order wins.
  EXPECT_EQ(w->FormatoItemListaServico, filsComFormatacaoSemZeroEsquerda);
  EXPECT_EQ(w->FormatoAliq, tcDe2);
  EXPECT_TRUE(w->DivAliq100);
}

// The hyphen is removed but the leading zeros stay, giving 0012. The series is part of the id and
// not of the file name. Both id methods write into the invoice, and the second replaces what the
// first stored.
TEST_F(GravarXml, RpsAndDeclarationIds) {
  nfse.IdentificacaoRps.Numero = "00-12";
  nfse.IdentificacaoRps.Serie = "A";
  auto w = Writer();
  w->DefinirIDRps();
  EXPECT_EQ(nfse.InfID.ID, "Rps_0012A");
  EXPECT_EQ(w->ObterNomeArquivo(), "0012.xml");
  w->DefinirIDDeclaracao();
  EXPECT_EQ(nfse.InfID.ID, "Dec_0012A");
}

TEST_F(GravarXml, BaseGerarXmlIsNotImplemented) {
  auto w = Writer();
  try {
    w->GerarXml();
    // FAIL leaves the test by returning, not by throwing, so the handler below cannot catch it by
    // mistake.
    FAIL() << "no exception";
  } catch (const EVexaNFSeException& e) {
    EXPECT_EQ(std::string(e.what()), "TNFSeWClass.GerarXml, não implementado");
  }
}

// Punctuation is stripped before the length is judged: 11 digits give Cpf and 12 give Cnpj. The
// short number is still written, and the problem is reported through the alert list.
TEST_F(GravarXml, CpfCnpjElements) {
  auto w = Writer();
  auto cpf = w->GerarCPFCNPJ("123.456.789-09");
  ASSERT_TRUE(cpf);
  EXPECT_EQ(cpf->OuterXml(), "<CpfCnpj><Cpf>12345678909</Cpf></CpfCnpj>");
  EXPECT_TRUE(w->ListaDeAlertas.empty());

  auto cnpj = w->GerarCPFCNPJ("123456789012");
  EXPECT_EQ(cnpj->OuterXml(), "<CpfCnpj><Cnpj>123456789012</Cnpj></CpfCnpj>");
  ASSERT_EQ(w->ListaDeAlertas.size(), 1u);
  EXPECT_NE(w->ListaDeAlertas[0].find("Tamanho menor que o mínimo permitido"), std::string::npos);

  // Unlike GerarCPFCNPJ, this returns the bare Cnpj element without the CpfCnpj wrapper.
  auto so = w->GerarCNPJ("12.345.678/0001-95");
  EXPECT_EQ(so->OuterXml(), "<Cnpj>12345678000195</Cnpj>");
}

// Quotes and backslashes in the descriptions must be escaped for the result to parse. Amounts are
// summed, 21 + 100 = 121 and 0.42 + 5 = 5.42, while code and rate are taken from the second item.
// The items themselves stay in the list.
TEST_F(GravarXml, MergeAsJsonIsValidJsonAndSums) {
  AddItem("Serviço \"A\"", "1.05", 2, 10.5, 2);
  AddItem("B\\C", "14.01", 1, 100, 5);
  auto w = Writer();
  w->FormatoDiscriminacao = fdJson;
  w->ConsolidarVariosItensServicosEmUmSo();
  const auto& s = nfse.Servico;
  auto arr = TVexaJSONArray::Parse(s.Discriminacao);
  ASSERT_EQ(arr->Count(), 2);
  auto* o0 = arr->GetItemAsJSONObject(0);
  EXPECT_EQ(o0->GetAsString("Descricao"), "Serviço \"A\"");
  EXPECT_EQ(o0->GetAsString("ItemServico"), "1.05");
  EXPECT_DOUBLE_EQ(o0->GetAsFloat("ValorServico"), 21);
  EXPECT_EQ(arr->GetItemAsJSONObject(1)->GetAsString("Descricao"), "B\\C");
  EXPECT_EQ(s.ItemListaServico, "14.01");
  EXPECT_DOUBLE_EQ(s.Valores.Aliquota, 5);
  EXPECT_DOUBLE_EQ(s.Valores.ValorServicos, 121);
  EXPECT_DOUBLE_EQ(s.Valores.BaseCalculo, 121);
  EXPECT_DOUBLE_EQ(s.Valores.ValorIss, 0.42 + 5);
  EXPECT_EQ(s.ItemServico.Count(), 2);
}

TEST_F(GravarXml, MergeAsTabulatedAndPlain) {
  AddItem("A", "1.05", 2, 10.5, 2);
  AddItem("B", "14.01", 1, 100, 5);
  {
    auto w = Writer();
    w->FormatoDiscriminacao = fdTabulado;
    w->ConsolidarVariosItensServicosEmUmSo();
    EXPECT_EQ(nfse.Servico.Discriminacao,
              "{[[Descricao=A][ItemServico=1.05][Quantidade=2][ValorUnitario=10.5][ValorServico=21]"
              "[ValorBaseCalculo=21][Aliquota=2][DescontoIncondicionado=0]]"
              "[[Descricao=B][ItemServico=14.01][Quantidade=1][ValorUnitario=100][ValorServico=100]"
              "[ValorBaseCalculo=100][Aliquota=5][DescontoIncondicionado=0]]}");
  }
  // The separator goes in front of each description, hence the leading bar. The second merge works
  // from the items left by the first and overwrites the earlier text.
  p->GetConfigGeral().QuebradeLinha = "|";
  auto w = Writer();
  w->FormatoDiscriminacao = fdConsolidado;
  w->ConsolidarVariosItensServicosEmUmSo();
  EXPECT_EQ(nfse.Servico.Discriminacao, "|A|B");
}

// With no items the merge must return before storing its sums; otherwise the 7 set here would be
// replaced by zero.
TEST_F(GravarXml, MergeWithoutItemsChangesNothing) {
  nfse.Servico.Discriminacao = "x";
  nfse.Servico.Valores.ValorServicos = 7;
  auto w = Writer();
  w->FormatoDiscriminacao = fdJson;
  w->ConsolidarVariosItensServicosEmUmSo();
  EXPECT_EQ(nfse.Servico.Discriminacao, "x");
  EXPECT_DOUBLE_EQ(nfse.Servico.Valores.ValorServicos, 7);
}

TEST_F(GravarXml, MunicipalityNameFromTheCatalogue) {
  TCatalogoNFSe cat("[3550308]\r\nNome=Sao Paulo\r\nUF=SP\r\n");
  auto w = Writer();
  // The starting value makes it visible that the output argument is cleared when there is no
  // catalogue. The same happens below for a code the catalogue lacks, so a caller cannot keep the
  // state of an earlier lookup.
  std::string uf = "x";
  EXPECT_EQ(w->ObterNomeMunicipioUF(3550308, uf), "");
  EXPECT_EQ(uf, "");
  w->IniParams = &cat;
  EXPECT_EQ(w->ObterNomeMunicipioUF(3550308, uf), "Sao Paulo");
  EXPECT_EQ(uf, "SP");
  EXPECT_EQ(w->ObterNomeMunicipioUF(1, uf), "");
  EXPECT_EQ(uf, "");
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
