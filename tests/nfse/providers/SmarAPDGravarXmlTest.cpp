// The SmarAPD writer: the golden document of a complete RPS, the element rules of a
// table of invoices, the identifier and the alerts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "InfiscTestSupport.hpp"
#include "SmarAPDTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using teste::Filhos;
using teste::Trecho;

// Checks the XML text the SmarAPD writer makes from an invoice. A test fills a TNFSe with
// PreencherRpsSmarAPD, alters a few fields, passes it to Gerar and compares or searches the
// result; Gerar also writes the identifier back into the invoice and can hand out the alerts
// raised. Expected fragments often span several elements, so a plain substring search proves their
// order and adjacency as well. Many of the expected values come from the filled base invoice, so
// changing that helper affects most of these tests.
bool Tem(const std::string& xml, const std::string& trecho) { return xml.find(trecho) != std::string::npos; }

// GoogleTest builds a new fixture object for each test, so nothing set in one reaches the next.
class GravarSmarAPD : public ::testing::Test, public teste::SmarAPDBase {};

TEST_F(GravarSmarAPD, GoldenDocumentOfACompleteRps) {
  TNFSe n;
  teste::PreencherRpsSmarAPD(n);
  std::vector<std::string> alertas;
  const std::string xml = Gerar(n, &alertas);
  // Trimming both sides keeps a line break at the end of the golden file from counting as a
  // difference.
  EXPECT_EQ(Trim(xml),
            Trim(testsupport::ReadFile(testsupport::SourceDir() / "tests/nfse/providers/golden/smarapd_nfd.xml")));
  // The serialised document starts with the nfd start tag: no declaration.
  EXPECT_EQ(xml.rfind("<nfd xmlns=\"http://webservices.sil.com/\">", 0), 0u);
  // The base invoice must raise no alert; the alerts test below relies on this when it lists
  // exactly three.
  EXPECT_EQ(alertas, std::vector<std::string>{});
  // Generating has a side effect on the invoice: its identifier becomes the RPS number "12"
  // followed by the series "U".
  EXPECT_EQ(n.InfID.ID, "12U");
}

// A case changes the base invoice in one respect and lists fragments that must and must not
// appear. Negative fragments are needed where a rule leaves an element out.
TEST_F(GravarSmarAPD, ElementRulesOfEachKindOfInvoice) {
  struct Caso {
    const char* nome;
    // Runs on a freshly filled invoice before the XML is made; an empty lambda tests the base
    // invoice as it is.
    std::function<void(TNFSe&)> mudar;
    std::vector<std::string> contem;
    std::vector<std::string> naoContem;
  };
  // The taxation flag stands right before the RPS block, or before fatorgerador when there is
  // none, so putting it in front of a fragment pins what follows directly.
  const std::string cauda = "<tributadonomunicipio>true</tributadonomunicipio>";
  const std::vector<Caso> casos = {
      {"no NFS-e number: the RPS block after the taxation flag",
       [](TNFSe&) {},
       {"<nfd xmlns=\"http://webservices.sil.com/\"><numeronfd>0</numeronfd><codseriedocumento>U",
        cauda + "<numerort>12</numerort><codigoseriert>U</codigoseriert><dataemissaort>14/03/2024</dataemissaort>"
                "<fatorgerador>032024</fatorgerador></nfd>"},
       {}},
      {"NFS-e number 15: no RPS block",
       [](TNFSe& n) { n.Numero = "15"; },
       {"<numeronfd>15</numeronfd>", cauda + "<fatorgerador>032024</fatorgerador></nfd>"},
       {"numerort", "codigoseriert", "dataemissaort"}},
      {"a number that is no number counts as none",
       [](TNFSe& n) { n.Numero = "A7"; },
       {"<numeronfd>0</numeronfd>", "<numerort>12</numerort>"},
       {}},
      {"taker abroad",
       [](TNFSe& n) { n.Tomador.Endereco.CodigoMunicipio = "9999999"; },
       {"<tppessoa>O</tppessoa>"},
       {}},
      {"taker with a CPF",
       [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj = "123.456.789-09"; },
       {"<tppessoa>F</tppessoa>", "<cpfcnpjtomador>12345678909</cpfcnpjtomador>"},
       {}},
      {"taker with a CNPJ",
       [](TNFSe&) {},
       {"<tppessoa>J</tppessoa>", "<cpfcnpjtomador>44555666000199</cpfcnpjtomador>",
        "<ceptomador>29160000</ceptomador>", "<inscricaoestadualtomador>1234567</inscricaoestadualtomador>",
        "<inscricaomunicipaltomador>778899</inscricaomunicipaltomador>"},
       {}},
      {"nature 400: every service 'i' whatever the withholding",
       [](TNFSe& n) {
         // A normal ISS situation alone would give "false", as the next case shows, so an "i" here
         // proves that nature 400 takes precedence. The two fragments check the first and the last
         // service.
         n.NaturezaOperacao = no400;
         n.Servico.Valores.IssRetido = stNormal;
       },
       {"<codnaturezaoperacao>400</codnaturezaoperacao>",
        "<aliquota>2,00</aliquota><impostoretido>i</impostoretido>"
        "</servico><servico>",
        "<impostoretido>i</impostoretido></servico></tbservico>"},
       {"<impostoretido>true", "<impostoretido>false"}},
      {"ISS not withheld",
       [](TNFSe& n) { n.Servico.Valores.IssRetido = stNormal; },
       {"<impostoretido>false</impostoretido>"},
       {"<impostoretido>true"}},
      {"ISS by substitution",
       [](TNFSe& n) { n.Servico.Valores.IssRetido = stSubstituicao; },
       {"<impostoretido>false</impostoretido>"},
       {"<impostoretido>true"}},
      {"no ISS situation",
       [](TNFSe& n) { n.Servico.Valores.IssRetido = stNenhum; },
       {"<impostoretido>true</impostoretido>"},
       {"<impostoretido>false"}},
      {"no instalments: no tbfatura",
       [](TNFSe& n) { n.CondicaoPagamento.Parcelas.Clear(); },
       {"<observacao>Pedido 10;Entrega na loja</observacao><tbservico><servico>"},
       {"tbfatura", "fatura"}},
      {"no services: an empty tbservico as start and end tag",
       [](TNFSe& n) { n.Servico.ItemServico.Clear(); },
       {"</tbfatura><tbservico></tbservico><razaotransportadora>"},
       {"<servico>", "<tbservico/>"}},
      {"no reference month",
       [](TNFSe& n) { n.Competencia = 0; },
       {cauda + "<numerort>12</numerort><codigoseriert>U</codigoseriert><dataemissaort>14/03/2024</dataemissaort>"
                "</nfd>"},
       {"fatorgerador"}},
      {"taxed elsewhere, nothing optional filled",
       [](TNFSe& n) {
         // Taxation outside the municipality turns the flag at the end into "false".
         n.TipoTributacaoRPS = ttTribforaMun;
         n.Tomador.IdentificacaoTomador.InscricaoMunicipal.clear();
         // With the three carrier texts empty their elements vanish, so tipofrete follows the
         // services directly.
         n.Transportadora.xNomeTrans.clear();
         n.Transportadora.xCpfCnpjTrans.clear();
         n.Transportadora.xEndTrans.clear();
         n.Servico.Valores.JustificativaDeducao.clear();
         // Zero is treated by field: the deduction elements disappear, while the zero PIS of the
         // next line is still written as "0,00".
         n.Servico.Valores.ValorDeducoes = 0;
         n.Servico.Valores.ValorPis = 0;
       },
       {"<observacao>",
        "</tbservico><tipofrete>2</tipofrete><pesoliquido>0</pesoliquido><pesobruto>0</pesobruto>"
        "<pis>0,00</pis>",
        "<inss>22,00</inss><tributadonomunicipio>false</tributadonomunicipio>"},
       {"inscricaomunicipaltomador", "transportadora", "deducoes", "faxtomador", "<quantidade></quantidade>",
        "especie"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    TNFSe n;
    // Filling a new invoice in each round keeps one case's changes out of the next.
    teste::PreencherRpsSmarAPD(n);
    k.mudar(n);
    const std::string xml = Gerar(n);
    // The fragment and the whole document are printed on failure, since the case name alone would
    // not show what differs.
    for (const std::string& t : k.contem) EXPECT_TRUE(Tem(xml, t)) << t << "\n" << xml;
    for (const std::string& t : k.naoContem) EXPECT_FALSE(Tem(xml, t)) << t << "\n" << xml;
  }
}

TEST_F(GravarSmarAPD, ElementOrderAndValueFormats) {
  TNFSe n;
  teste::PreencherRpsSmarAPD(n);
  const std::string xml = Gerar(n);
  // The empty path lists the children of the root in document order, so this one comparison covers
  // both presence and sequence. The RPS block from numerort to dataemissaort is in the list
  // because the base invoice has no NFS-e number.
  EXPECT_EQ(Filhos(xml, ""),
            (std::vector<std::string>{
                "numeronfd", "codseriedocumento", "codnaturezaoperacao", "codigocidade", "inscricaomunicipalemissor",
                "dataemissao", "razaotomador", "tppessoa", "nomefantasiatomador", "enderecotomador", "numeroendereco",
                "cidadetomador", "estadotomador", "paistomador", "fonetomador", "ceptomador", "bairrotomador",
                "emailtomador", "cpfcnpjtomador", "inscricaoestadualtomador", "inscricaomunicipaltomador",
                "observacao", "tbfatura", "tbservico", "razaotransportadora", "cpfcnpjtransportadora",
                "enderecotransportadora", "tipofrete", "pesoliquido", "pesobruto", "pis", "cofins", "csll", "irrf",
                "inss", "descdeducoesconstrucao", "totaldeducoesconstrucao", "tributadonomunicipio", "numerort",
                "codigoseriert", "dataemissaort", "fatorgerador"}));
  // Decimal comma; unit values with four places, the rest with two.
  EXPECT_EQ(Trecho(xml, "pis"), "<pis>1234,50</pis>");
  // The path returns the first service: the unit value 10 appears as "10,0000", while quantity and
  // rate get two places.
  EXPECT_EQ(Trecho(xml, "tbservico/servico"),
            "<servico><quantidade>1,00</quantidade><descricao>Corte</descricao><codatividade>0601</codatividade>"
            "<valorunitario>10,0000</valorunitario><aliquota>2,00</aliquota><impostoretido>true</impostoretido>"
            "</servico>");
  // Instalments follow the same two-place rule, and their due date is written as day/month/year.
  EXPECT_EQ(Trecho(xml, "tbfatura/fatura"),
            "<fatura><numfatura>1</numfatura><vencimentofatura>15/04/2024</vencimentofatura>"
            "<valorfatura>40,00</valorfatura></fatura>");
  // The base invoice has different dates for the invoice and its RPS, 15 and 14 March, so mixing
  // up dataemissao and dataemissaort would show.
  EXPECT_EQ(Trecho(xml, "dataemissao"), "<dataemissao>15/03/2024</dataemissao>");
  EXPECT_EQ(Trecho(xml, "razaotomador"), "<razaotomador>Cliente &amp; Filhos Ltda</razaotomador>");
}

TEST_F(GravarSmarAPD, IdentifierIsTheRpsDigitsAndSeries) {
  TNFSe n;
  teste::PreencherRpsSmarAPD(n);
  // The number is text, so its leading zeros must survive into the identifier: "00123" and "A1"
  // give "00123A1".
  n.IdentificacaoRps.Numero = "00123";
  n.IdentificacaoRps.Serie = "A1";
  Gerar(n);
  EXPECT_EQ(n.InfID.ID, "00123A1");
}

TEST_F(GravarSmarAPD, AlertsOfEmptyRequiredValuesLongValuesAndLongLists) {
  TNFSe n;
  teste::PreencherRpsSmarAPD(n);
  // The taker's name is required, so clearing it leads to the first alert expected below.
  n.Tomador.RazaoSocial.clear();
  // Three characters exceed the limit of two for numerort; the base value "12" just fits.
  n.IdentificacaoRps.Numero = "123";
  // Ten more services on top of the two in the base invoice make 12, beyond the maximum of 10.
  for (int i = 0; i < 10; ++i) {
    // New appends an entry to the list and returns it, so filling it through the reference is
    // enough.
    auto& it = *n.Servico.ItemServico.New();
    it.Quantidade = 1;
    it.Descricao = "Item";
    it.CodServ = "0601";
    it.ValorUnitario = 1;
  }
  std::vector<std::string> alertas;
  const std::string xml = Gerar(n, &alertas);
  // Every entry is written nevertheless, and so are the long and the empty values.
  EXPECT_EQ(Filhos(xml, "tbservico").size(), 12u);
  // An empty required value is written as a start and end tag, so the document keeps the element
  // even though an alert is raised.
  EXPECT_TRUE(Tem(xml, "<razaotomador></razaotomador>"));
  EXPECT_TRUE(Tem(xml, "<numerort>123</numerort>"));
  // Alerts follow the order of the document: the taker, then the services, then the RPS number.
  // The excess of services gives one alert for the list, not one per extra entry, and %TAGNIVEL%
  // is compared literally as part of the text.
  EXPECT_EQ(alertas,
            (std::vector<std::string>{
                "TAG:%TAGNIVEL% ID:#2/razaotomador() - Nenhum valor informado.",
                "TAG:%TAGNIVEL% ID:#54/servico() - Número de ocorrências maior que o máximo permitido - Máximo 10.",
                "TAG:%TAGNIVEL% ID:#2/numerort() - Tamanho maior que o máximo permitido [2 caracteres; informados 3]."}));
}

TEST_F(GravarSmarAPD, RefusesToRunWithoutInvoice) {
  // The writer is created by hand and gets no invoice; the missing one must raise the library's
  // own exception.
  auto w = TNFSeWClass::Criar<TNFSeW_SmarAPD>(p);
  EXPECT_THROW(w->GerarXml(), EVexaNFSeException);
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
