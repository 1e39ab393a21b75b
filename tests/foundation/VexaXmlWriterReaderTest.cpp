#include "VexaXmlReader.hpp"
#include "VexaXmlWriter.hpp"
#include "VexaXmlWriter.Decimal.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <vector>

#include "TestSupport.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

namespace {

class TestWriter : public TVexaXmlWriter {
public:
  TestWriter() { Opcoes().FormatoAlerta = "%ID%/%TAG% - %MSG%"; }
  std::unique_ptr<TVexaXmlWriterOptions> CreateOptions() override {
    return std::make_unique<TVexaXmlWriterOptions>();
  }
  bool GerarXml() override { return true; }

  // The element's serialisation, or "nil".
  static std::string Xml(const std::unique_ptr<TVexaXmlNode>& n) { return n ? n->OuterXml() : "nil"; }
  std::string Add(TVexaTipoCampo t, int16_t min, int16_t max, int16_t oc, const TVexaVariant& v,
                  std::string_view atributo = "") {
    return Xml(AddNode(t, "#1", "Nome", min, max, oc, v, "", true, atributo));
  }
};

class TestReader : public TVexaXmlReader {
public:
  bool LerXml() override { return true; }
};

}  // namespace

TEST(XmlWriter, OccurrenceRuleAndRequiredAlert) {
  TestWriter w;
  EXPECT_EQ(w.Add(tcStr, 1, 10, 0, ""), "nil");
  EXPECT_TRUE(w.ListaDeAlertas.empty());
  EXPECT_EQ(w.Add(tcStr, 1, 10, 1, ""), "<Nome/>");
  ASSERT_EQ(w.ListaDeAlertas.size(), 1u);
  EXPECT_EQ(w.ListaDeAlertas[0], "#1/Nome - Nenhum valor informado");
  EXPECT_EQ(w.Add(tcStr, 1, 10, -1, "x"), "nil");
  EXPECT_EQ(w.ListaDeAlertas.size(), 1u);
}

TEST(XmlWriter, LengthAlertsCountCharacters) {
  TestWriter w;
  EXPECT_EQ(w.Add(tcStr, 1, 3, 1, "Maria"), "<Nome>Maria</Nome>");
  EXPECT_EQ(w.Add(tcStr, 3, 10, 1, "A"), "<Nome>A</Nome>");
  EXPECT_EQ(w.Add(tcStr, 3, 10, 1, "AB"), "<Nome>AB</Nome>");
  // Three characters, six bytes: within the limit.
  EXPECT_EQ(w.Add(tcStr, 1, 3, 1, "ÇÃO"), "<Nome>CAO</Nome>");
  w.Opcoes().RetirarAcentos = false;
  EXPECT_EQ(w.Add(tcStr, 1, 3, 1, "ÇÃO"), "<Nome>ÇÃO</Nome>");
  ASSERT_EQ(w.ListaDeAlertas.size(), 2u);
  // A value too long is named by the limit and its size, not repeated; one too short is.
  EXPECT_EQ(w.ListaDeAlertas[0], "#1/Nome - Tamanho maior que o máximo permitido [3 caracteres; informados 5]");
  EXPECT_EQ(w.ListaDeAlertas[1], "#1/Nome - Tamanho menor que o mínimo permitido [AB]");
}

TEST(XmlWriter, DefaultAlertFormatAndWAlerta) {
  class DefaultWriter : public TestWriter {
  public:
    DefaultWriter() { Opcoes().FormatoAlerta = TVexaXmlWriterOptions().FormatoAlerta; }
  } w;
  w.wAlerta("#2", "Cnpj", " CNPJ do prestador ", "Conteúdo inválido");
  w.wAlerta("#3", "X", "", "   ");
  ASSERT_EQ(w.ListaDeAlertas.size(), 1u);
  EXPECT_EQ(w.ListaDeAlertas[0], "TAG:%TAGNIVEL% ID:#2/Cnpj(CNPJ do prestador) - Conteúdo inválido.");
}

// Where the layout refuses a longer value, it is an error naming the field and the
// limit instead of an alert; the element is still made (the caller sends nothing).
TEST(XmlWriter, LongerThanTheMaximumIsAnErrorWhereTheLayoutRefusesIt) {
  TestWriter w;
  w.Opcoes().TamanhoExcedido = teErro;
  EXPECT_EQ(w.Add(tcStr, 1, 3, 1, "Maria"), "<Nome>Maria</Nome>");
  EXPECT_EQ(w.Xml(w.AddNode(tcDe2, "#2", "Valor", 1, 4, 1, 123.45, " Valor do Serviço ")), "<Valor>123.45</Valor>");
  EXPECT_EQ(w.Add(tcStr, 1, 5, 1, "Maria"), "<Nome>Maria</Nome>");
  // A short value is still an alert.
  EXPECT_EQ(w.Add(tcStr, 3, 10, 1, "AB"), "<Nome>AB</Nome>");
  EXPECT_EQ(w.ListaDeAlertas, std::vector<std::string>{"#1/Nome - Tamanho menor que o mínimo permitido [AB]"});
  w.CompletarAlertas();
  EXPECT_EQ(w.ListaDeErros,
            (std::vector<std::string>{
                "Nome: Tamanho maior que o máximo permitido (3 caracteres; informados 5)",
                "Valor (Valor do Serviço): Tamanho maior que o máximo permitido (5 caracteres; informados 6)"}));
}

// A text no XML document can carry is an error naming the field and the character, and
// the element is written with a blank in its place (so the document stays XML): a
// control character other than tab and line breaks, a byte that is no UTF-8, U+FFFE. The
// accent filter makes a control character a blank before; line breaks and tabs are text.
TEST(XmlWriter, TextsNoXmlCarriesAreErrorsNamingTheCharacter) {
  TestWriter w;
  w.Opcoes().RetirarAcentos = false;
  w.Opcoes().QuebraLinha = "\n";
  struct Caso {
    std::string Valor, Xml, Erro;
  };
  const std::vector<Caso> casos = {
      {"Manutenção\vmensal", "<Nome>Manutenção mensal</Nome>",
       "Nome (Descrição): o texto tem o caractere U+000B (de controle) na posição 11, que o XML não aceita"},
      {"a\x01" "b", "<Nome>a b</Nome>",
       "Nome (Descrição): o texto tem o caractere U+0001 (de controle) na posição 2, que o XML não aceita"},
      {"Manuten\xE7\xE3o", "<Nome>Manuten  o</Nome>",
       "Nome (Descrição): o texto tem o byte 0xE7 na posição 8, que não é UTF-8"},
      {"fim\xEF\xBF\xBE", "<Nome>fim </Nome>",
       "Nome (Descrição): o texto tem o caractere U+FFFE na posição 4, que o XML não aceita"},
      {"linha\tum\nlinha dois", "<Nome>linha\tum\nlinha dois</Nome>", ""},
      {"ação ✓ 𝄞", "<Nome>ação ✓ 𝄞</Nome>", ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Valor);
    w.ListaDeErros.clear();
    EXPECT_EQ(w.Xml(w.AddNode(tcStr, "#1", "Nome", 1, 60, 1, k.Valor, "Descrição")), k.Xml);
    w.CompletarAlertas();
    EXPECT_EQ(w.ListaDeErros, k.Erro.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.Erro});
  }
  // With the accent filter the control character is a blank already: nothing to refuse.
  w.Opcoes().RetirarAcentos = true;
  w.ListaDeErros.clear();
  EXPECT_EQ(w.Add(tcStr, 1, 60, 1, "a\vb"), "<Nome>a b</Nome>");
  EXPECT_TRUE(w.ListaDeErros.empty());
}

// "%TAGNIVEL%" becomes the place of the field's element in the finished document: its
// ancestors, in an alert as the open tags, in an error as a path; a line whose field has
// no element there gets nothing.
TEST(XmlWriter, CompletarAlertasFillsThePlaceOfEachField) {
  class Escritor : public TestWriter {
  public:
    Escritor() {
      Opcoes().FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG% - %MSG%";
      Opcoes().TamanhoExcedido = teErro;
    }
    bool GerarXml() override {
      auto raiz = CreateElement("Rps");
      auto tomador = CreateElement("Tomador");
      tomador->AppendChild(AddNode(tcStr, "#1", "Nome", 1, 10, 1, ""));
      tomador->AppendChild(AddNodeCNPJCPF("#2", "#3", "11222333000180"));
      raiz->AppendChild(AddNode(tcStr, "#4", "Discriminacao", 1, 3, 1, "Corte"));
      raiz->AppendChild(std::move(tomador));
      // An element the writer made and then dropped.
      AddNode(tcStr, "#5", "Perdido", 1, 10, 1, "");
      wAlerta("#6", "Item", "", "Número de ocorrências maior que o máximo permitido - Máximo 10");
      Document().SetRootElement(std::move(raiz));
      return true;
    }
  } w;
  w.GerarXml();
  w.CompletarAlertas();
  EXPECT_EQ(w.ListaDeAlertas,
            (std::vector<std::string>{"TAG:<Rps><Tomador> ID:#1/Nome - Nenhum valor informado",
                                      "TAG:<Rps><Tomador> ID:#2/CNPJ - Conteúdo inválido",
                                      "TAG: ID:#5/Perdido - Nenhum valor informado",
                                      "TAG: ID:#6/Item - Número de ocorrências maior que o máximo permitido - Máximo 10"}));
  EXPECT_EQ(w.ListaDeErros, std::vector<std::string>{
                                "Rps/Discriminacao: Tamanho maior que o máximo permitido (3 caracteres; informados 5)"});
}

// A layout that cuts a long text says so: the text cut to the maximum, with an alert.
TEST(XmlWriter, AddNodeCortadoCutsWithAnAlert) {
  TestWriter w;
  w.Opcoes().TamanhoExcedido = teErro;
  EXPECT_EQ(w.Xml(w.AddNodeCortado("#1", "Obs", 1, 4, 1, "Ação  longa")), "<Obs>Acao</Obs>");
  EXPECT_EQ(w.Xml(w.AddNodeCortado("#1", "Obs", 1, 4, 1, "Bem")), "<Obs>Bem</Obs>");
  EXPECT_EQ(w.Xml(w.AddNodeCortado("#1", "Obs", 1, 4, 0, "")), "nil");
  EXPECT_EQ(w.ListaDeAlertas,
            std::vector<std::string>{"#1/Obs - Tamanho maior que o máximo permitido: cortado em 4 caracteres "
                                     "(informados 10)"});
  EXPECT_TRUE(w.ListaDeErros.empty());
}

TEST(XmlWriter, Decimals) {
  TestWriter w;
  EXPECT_EQ(w.Add(tcDe2, 1, 15, 1, 0.0), "<Nome>0.00</Nome>");
  EXPECT_EQ(w.Add(tcDe2, 1, 15, 0, 0.0), "nil");
  EXPECT_EQ(w.Add(tcDe2, 1, 15, 0, 1234.5), "<Nome>1234.50</Nome>");
  EXPECT_EQ(w.Add(tcDe4, 1, 15, 0, 0.12345), "<Nome>0.1235</Nome>");
  EXPECT_EQ(w.Add(tcDe2, 1, 15, 0, -3.456), "<Nome>-3.46</Nome>");
  EXPECT_EQ(w.Add(tcDe2, 1, 15, 1, "abc"), "<Nome>0.00</Nome>");
  EXPECT_TRUE(w.ListaDeAlertas.empty());

  // The separator counts: max 4 becomes 5, and "12.45" fits while "123.45" does not.
  EXPECT_EQ(w.Add(tcDe2, 1, 4, 1, 12.45), "<Nome>12.45</Nome>");
  EXPECT_TRUE(w.ListaDeAlertas.empty());
  EXPECT_EQ(w.Add(tcDe2, 1, 4, 1, 123.45), "<Nome>123.45</Nome>");
  ASSERT_EQ(w.ListaDeAlertas.size(), 1u);
  EXPECT_EQ(w.ListaDeAlertas[0], "#1/Nome - Tamanho maior que o máximo permitido [5 caracteres; informados 6]");

  w.Opcoes().SuprimirDecimais = true;
  EXPECT_EQ(w.Add(tcDe2, 1, 15, 1, 1234.0), "<Nome>1234</Nome>");
  EXPECT_EQ(w.Add(tcDe2, 1, 15, 1, 1234.5), "<Nome>1234.50</Nome>");
  w.Opcoes().SuprimirDecimais = false;
  w.Opcoes().DecimalChar = ',';
  EXPECT_EQ(w.Add(tcDe3, 6, 15, 1, 1.5), "<Nome>001,500</Nome>"  /* min 6 becomes 7 */);
}

// A decimal that is not a finite number, or whose whole part alone has more digits than
// its field, never reaches a document: AddNode raises, naming the field. One that fits
// only without some of its decimals is written with the size alert, as before.
TEST(XmlWriter, DecimalsThatNoFieldHolds) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string alerta = "#13/ValorServicos - Tamanho maior que o máximo permitido [";
  const struct {
    TVexaTipoCampo tipo;
    int16_t max;
    double valor;
    const char* escrito;  // nullptr: refused
    bool alerta;          // written with the size alert
  } casos[] = {
      {tcDe2, 15, inf, nullptr, false},
      {tcDe2, 15, -inf, nullptr, false},
      {tcDe2, 15, nan, nullptr, false},
      {tcDe2, 15, 1e20, nullptr, false},
      {tcDe2, 15, 1e308, nullptr, false},
      {tcDe2, 15, 1e15, nullptr, false},
      {tcDe2, 15, -1e15, nullptr, false},
      // Rounded to a whole number it has sixteen digits.
      {tcDe2, 15, 999999999999999.6, nullptr, false},
      {tcDe2, 15, 9999999999999.99, "9999999999999.99", false},
      {tcDe2, 15, 10000000000000.0, "10000000000000.00", true},
      {tcDe2, 15, 999999999999999.0, "999999999999999.00", true},
      {tcDe4, 5, 99999.0, "99999.0000", true},
      {tcDe4, 5, 100000.0, nullptr, false},
      {tcDe10, 15, 99999.99, "99999.9900000000", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.valor << " max " << c.max);
    for (int16_t oc : {0, 1}) {
      TestWriter w;
      auto escrever = [&] { return w.AddNode(c.tipo, "#13", "ValorServicos", 1, c.max, oc, c.valor, "Valor do Serviço"); };
      if (c.escrito) {
        EXPECT_EQ(TestWriter::Xml(escrever()), std::string("<ValorServicos>") + c.escrito + "</ValorServicos>");
        ASSERT_EQ(w.ListaDeAlertas.size(), c.alerta ? 1u : 0u);
        if (c.alerta) {
          EXPECT_EQ(w.ListaDeAlertas[0].rfind(alerta, 0), 0u) << w.ListaDeAlertas[0];
        }
        continue;
      }
      const std::string msg = testsupport::MessageOf<EVexaValorForaDoCampo>([&] { escrever(); });
      EXPECT_EQ(msg.rfind("Campo ValorServicos (Valor do Serviço): o valor ", 0), 0u) << msg;
      EXPECT_EQ(msg.find("INF"), std::string::npos) << msg;
      EXPECT_EQ(msg.find("NAN"), std::string::npos) << msg;
      EXPECT_TRUE(w.ListaDeAlertas.empty());
      EXPECT_EQ(w.Document().Root(), nullptr);
    }
  }
  // The messages: what is wrong, and the field's size.
  TestWriter w;
  EXPECT_EQ(testsupport::MessageOf<EVexaValorForaDoCampo>([&] { w.AddNode(tcDe2, "#1", "vServ", 1, 15, 1, 1e20); }),
            "Campo vServ: o valor 1E20 tem mais dígitos que os 15 do campo");
  EXPECT_EQ(testsupport::MessageOf<EVexaValorForaDoCampo>([&] { w.AddNode(tcDe4, "#1", "Aliquota", 1, 5, 1, nan); }),
            "Campo Aliquota: o valor não é um número finito");
  // In validation mode too: nothing is recorded as if it could be written.
  w.Opcoes().SomenteValidar = true;
  EXPECT_THROW(w.AddNode(tcDe2, "#1", "Nome", 1, 15, 1, inf), EVexaValorForaDoCampo);
}

// The exact limit, for callers that know their layout's field: the value as the decimal
// fields write it with the field's decimals.
TEST(XmlWriter, CabeNoCampoDecimalCountsTheDigitsAsWritten) {
  EXPECT_TRUE(CabeNoCampoDecimal(9999999999999.99, 2, 15));
  EXPECT_TRUE(CabeNoCampoDecimal(-9999999999999.99, 2, 15));  // the sign is no digit
  EXPECT_FALSE(CabeNoCampoDecimal(10000000000000.0, 2, 15));
  EXPECT_FALSE(CabeNoCampoDecimal(9999999999999.996, 2, 15));  // written 10000000000000.00
  EXPECT_TRUE(CabeNoCampoDecimal(9.9999, 4, 5));
  EXPECT_FALSE(CabeNoCampoDecimal(9.99995, 4, 5));
  EXPECT_TRUE(CabeNoCampoDecimal(99.99, 2, 4));
  EXPECT_FALSE(CabeNoCampoDecimal(99.995, 2, 4));
  EXPECT_TRUE(CabeNoCampoDecimal(99999.9999, 10, 15));
  EXPECT_FALSE(CabeNoCampoDecimal(100000.0, 10, 15));
  for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN(), 1e308})
    EXPECT_FALSE(CabeNoCampoDecimal(v, 2, 15)) << v;
}

TEST(XmlWriter, Integers) {
  TestWriter w;
  EXPECT_EQ(w.Add(tcInt, 3, 5, 1, 7), "<Nome>007</Nome>");
  EXPECT_EQ(w.Add(tcInt, 1, 5, 1, -5), "<Nome>-5</Nome>");
  EXPECT_EQ(w.Add(tcInt, 1, 5, 0, 0), "nil");
  EXPECT_EQ(w.Add(tcInt, 3, 5, 0, 0), "nil");
  EXPECT_EQ(w.Add(tcInt, 1, 5, 1, 0), "<Nome>0</Nome>");
  EXPECT_EQ(w.Add(tcInt, 1, 5, 1, ""), "<Nome>0</Nome>");
  EXPECT_EQ(w.Add(tcInt64, 1, 15, 1, "99999999999"), "<Nome>99999999999</Nome>");
  EXPECT_EQ(w.Add(tcNumStr, 4, 5, 1, " 12 "), "<Nome>0012</Nome>");
  EXPECT_EQ(w.Add(tcNumStr, 4, 5, 0, " "), "nil");
  EXPECT_TRUE(w.ListaDeAlertas.empty());
}

// An integer field writes the number stated, however many its digits (past 32 and 64
// bits alike); the size rules judge it as any other value. A value that states no
// integer is refused naming the field: no number is ever written as another.
TEST(XmlWriter, IntegersAreWrittenAsStatedOrRefused) {
  struct Caso {
    TVexaTipoCampo Tipo;
    TVexaVariant Valor;
    const char* Escrito;  // nullptr: refused
    bool AlertaDeTamanho = false;
  };
  const std::vector<Caso> casos = {
      {tcInt, "2147483647", "2147483647", true},
      {tcInt, "2147483648", "2147483648", true},
      {tcInt, " 123456789012345 ", "123456789012345", true},
      {tcInt, "-2147483649", "-2147483649", true},
      {tcInt, "00012", "12"},
      {tcInt, "+12", "12"},
      {tcInt, "-0", "0"},
      {tcInt, 2147483648LL, "2147483648", true},
      {tcInt64, "123456789012345678901234", "123456789012345678901234", true},
      {tcInt, "abc", nullptr},
      {tcInt, "12A", nullptr},
      {tcInt, "2,5", nullptr},
      {tcInt, 2.5, nullptr},
      {tcInt, "$1F", nullptr},
      {tcInt64, "0x10", nullptr},
      {tcInt, "1 2", nullptr},
      {tcInt, "-", nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Valor.AsString());
    for (int16_t oc : {0, 1}) {
      TestWriter w;
      auto escrever = [&] {
        return TestWriter::Xml(w.AddNode(c.Tipo, "#7", "NumeroRps", 1, 8, oc, c.Valor, "Número do RPS"));
      };
      if (c.Escrito) {
        // An optional zero is no value, as ever.
        EXPECT_EQ(escrever(), oc == 0 && std::string(c.Escrito) == "0"
                                  ? std::string("nil")
                                  : std::string("<NumeroRps>") + c.Escrito + "</NumeroRps>");
        ASSERT_EQ(w.ListaDeAlertas.size(), c.AlertaDeTamanho ? 1u : 0u);
        if (c.AlertaDeTamanho) {
          EXPECT_EQ(w.ListaDeAlertas[0].rfind("#7/NumeroRps - Tamanho maior que o máximo permitido", 0), 0u)
              << w.ListaDeAlertas[0];
        }
        continue;
      }
      EXPECT_EQ(testsupport::MessageOf<EVexaValorForaDoCampo>([&] { escrever(); }),
                "Campo NumeroRps (Número do RPS): o valor \"" + Trim(c.Valor.AsString()) + "\" não é um número inteiro");
      EXPECT_TRUE(w.ListaDeAlertas.empty());
    }
  }
  // Where the layout refuses a value longer than its field, the stated number is that
  // error, not a 0.
  TestWriter w;
  w.Opcoes().TamanhoExcedido = teErro;
  EXPECT_EQ(w.Add(tcInt, 1, 8, 1, "2147483648"), "<Nome>2147483648</Nome>");
  ASSERT_EQ(w.ListaDeErros.size(), 1u);
  EXPECT_NE(w.ListaDeErros[0].find("Nome: Tamanho maior que o máximo permitido (8 caracteres; informados 10)"),
            std::string::npos)
      << w.ListaDeErros[0];
}

TEST(XmlWriter, DatesTimesAndBooleans) {
  TestWriter w;
  TDateTime d = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
  EXPECT_EQ(w.Add(tcDat, 1, 10, 0, 0.0), "nil");
  EXPECT_EQ(w.Add(tcDat, 1, 10, 0, TVexaVariant::FromDateTime(d)), "<Nome>2024-03-05</Nome>");
  EXPECT_EQ(w.Add(tcDatCFe, 1, 10, 0, d), "<Nome>20240305</Nome>");
  EXPECT_EQ(w.Add(tcDatVcto, 1, 10, 0, d), "<Nome>05/03/2024</Nome>");
  EXPECT_EQ(w.Add(tcDatHor, 1, 19, 0, d), "<Nome>2024-03-05T14:07:09</Nome>");
  EXPECT_EQ(w.Add(tcDatHor, 1, 19, 0, EncodeTime(10, 0, 0, 0)), "nil");  // the date part is zero
  EXPECT_EQ(w.Add(tcHor, 1, 8, 0, EncodeTime(0, 0, 0, 0)), "nil");
  EXPECT_EQ(w.Add(tcHor, 1, 8, 0, d), "<Nome>14:07:09</Nome>");
  EXPECT_EQ(w.Add(tcHorCFe, 1, 8, 0, d), "<Nome>140709</Nome>");
  EXPECT_EQ(w.Add(tcBool, 1, 5, 0, true), "<Nome>true</Nome>");
  EXPECT_EQ(w.Add(tcBool, 1, 5, 0, false), "<Nome>false</Nome>");
  EXPECT_THROW(w.Add(tcDat, 1, 10, 0, "not a date"), EConvertError);
  EXPECT_THROW(w.Add(tcBool, 1, 5, 0, "talvez"), EConvertError);
  EXPECT_TRUE(w.ListaDeAlertas.empty());
}

TEST(XmlWriter, TypesWithoutWrittenForm) {
  TestWriter w;
  w.Document().SaveOptions = {xmlNoDecl, xmlNoEmpty};
  for (TVexaTipoCampo t : {tcDe1, tcDatHorCFe, tcDatUSA, tcBoolStr, tcDatBol})
    EXPECT_EQ(w.Add(t, 0, 10, 0, "x"), "<Nome/>") << int(t);
  EXPECT_TRUE(w.ListaDeAlertas.empty());
}

TEST(XmlWriter, DigitsOnlyField) {
  TestWriter w;
  EXPECT_EQ(w.Add(tcEsp, 1, 10, 1, "123"), "<Nome>123</Nome>");
  EXPECT_EQ(w.Add(tcEsp, 1, 10, 1, "12a"), "<Nome>12a</Nome>");
  ASSERT_EQ(w.ListaDeAlertas.size(), 1u);
  EXPECT_EQ(w.ListaDeAlertas[0], "#1/Nome - Conteúdo inválido");
}

TEST(XmlWriter, TextFilteringAndCData) {
  TestWriter w;
  EXPECT_EQ(w.Add(tcStr, 1, 60, 1, "  Corte   de\r\ncabelo & escova "), "<Nome>Corte de;cabelo &amp; escova</Nome>");
  EXPECT_EQ(TestWriter::Xml(w.AddNode(tcStr, "#1", "Nome", 1, 60, 1, "a\r\nb", "", false)), "<Nome>a&#13;\nb</Nome>");
  // Text is written as text, CDATA markers and all; CDATA is asked for explicitly.
  EXPECT_EQ(w.Add(tcStr, 1, 60, 1, "Ver item <![CDATA[ do manual"), "<Nome>Ver item &lt;![CDATA[ do manual</Nome>");
  EXPECT_EQ(w.Add(tcStr, 1, 60, 1, IncluirCDATA("<b>x</b>")), "<Nome>&lt;![CDATA[&lt;b&gt;x&lt;/b&gt;]]&gt;</Nome>");
  EXPECT_EQ(TestWriter::Xml(w.AddNodeCDATA("#1", "Nome", 1, 60, 1, "  <b>x</b>  e  y ")),
            "<Nome><![CDATA[<b>x</b> e y]]></Nome>");
  EXPECT_EQ(TestWriter::Xml(w.AddNodeCDATA("#1", "Nome", 1, 60, 1, "")), "<Nome/>");
  EXPECT_EQ(w.AddNodeCDATA("#1", "Nome", 1, 60, 0, ""), nullptr);
  w.ListaDeAlertas.clear();
  EXPECT_EQ(TestWriter::Xml(w.AddNodeCDATA("#1", "Nome", 1, 3, 1, "abcd")), "<Nome><![CDATA[abcd]]></Nome>");
  EXPECT_EQ(w.ListaDeAlertas.size(), 1u);
  // A value holding the markers among other text is data, kept whole.
  EXPECT_EQ(w.Add(tcStr, 1, 60, 1, "a]]]]>b<![CDATA[c"), "<Nome>a]]]]&gt;b&lt;![CDATA[c</Nome>");
  EXPECT_EQ(w.Add(tcStr, 1, 60, 1, "lead<![CDATA[x]]>tail"), "<Nome>lead&lt;![CDATA[x]]&gt;tail</Nome>");
}

TEST(XmlWriter, AttributeAndPrefix) {
  TestWriter w;
  EXPECT_EQ(w.Add(tcStr, 1, 10, 1, "1", "versao=\"2.04\""), "<Nome versao=\"2.04\">1</Nome>");
  EXPECT_EQ(w.Add(tcStr, 1, 10, 1, "", "versao=\"2.04\""), "<Nome/>");
  w.PrefixoPadrao = "ns2";
  EXPECT_EQ(w.Add(tcStr, 0, 10, 1, "1"), "<ns2:Nome>1</ns2:Nome>");
  EXPECT_EQ(w.CreateElement("Rps")->Name(), "ns2:Rps");
}

TEST(XmlWriter, SomenteValidarRecordsAlertsOnly) {
  TestWriter w;
  w.Opcoes().SomenteValidar = true;
  EXPECT_EQ(w.Add(tcStr, 1, 3, 1, "Maria"), "nil");
  EXPECT_EQ(w.Add(tcStr, 1, 3, 1, ""), "nil");
  EXPECT_EQ(w.Add(tcDe2, 1, 15, 1, 0.0), "nil");
  EXPECT_EQ(w.ListaDeAlertas.size(), 2u);
}

TEST(XmlWriter, CnpjCpf) {
  TestWriter w;
  struct Case {
    const char* input;
    const char* xml;
  } cases[] = {
      {"123.456.789-09", "<CPF>12345678909</CPF>"},
      {"11.222.333/0001-81", "<CNPJ>11222333000181</CNPJ>"},
      {"123456789012", "<CNPJ>00123456789012</CNPJ>"},
      {"", "<CNPJ>00000000000000</CNPJ>"},
      {"12345", "<CPF>00000012345</CPF>"},
  };
  for (const auto& c : cases) EXPECT_EQ(TestWriter::Xml(w.AddNodeCNPJCPF("#a", "#b", c.input)), c.xml) << c.input;

  w.ListaDeAlertas.clear();
  EXPECT_EQ(TestWriter::Xml(w.AddNodeCNPJCPF("#a", "#b", "123.456.789-09")), "<CPF>12345678909</CPF>");
  EXPECT_TRUE(w.ListaDeAlertas.empty());
  EXPECT_EQ(TestWriter::Xml(w.AddNodeCNPJCPF("#a", "#b", "123.456.789-00")), "<CPF>12345678900</CPF>");
  ASSERT_EQ(w.ListaDeAlertas.size(), 1u);
  EXPECT_EQ(w.ListaDeAlertas[0], "#b/CPF - Conteúdo inválido");

  // Without zero-filling, a 12-digit number keeps its length and is reported.
  w.ListaDeAlertas.clear();
  EXPECT_EQ(TestWriter::Xml(w.AddNodeCNPJCPF("#a", "#b", "123456789012", true, false)), "<CNPJ>123456789012</CNPJ>");
  ASSERT_FALSE(w.ListaDeAlertas.empty());
  EXPECT_EQ(w.ListaDeAlertas.back(), "#a-#b/CNPJ-CPF - Conteúdo inválido");
  // Optional and empty: no element, no alert.
  w.ListaDeAlertas.clear();
  EXPECT_EQ(TestWriter::Xml(w.AddNodeCNPJCPF("#a", "#b", "", false)), "nil");
  EXPECT_TRUE(w.ListaDeAlertas.empty());
}

TEST(XmlWriter, BuildsADocumentWithWriterOptions) {
  TestWriter w;
  auto* rps = w.Document().SetRootElement(w.CreateElement("Rps"));
  rps->AppendChild(w.AddNode(tcStr, "#1", "Serie", 0, 5, 1, ""));
  rps->AppendChild(w.AddNode(tcStr, "#2", "Numero", 0, 5, 0, ""));  // nil: ignored
  EXPECT_EQ(w.Document().GetXml(), "<Rps><Serie></Serie></Rps>\n");
}

TEST(XmlReader, ObterCNPJCPF) {
  TestReader r;
  auto read = [&](const std::string& xml) {
    r.Document().LoadFromXml(xml);
    return r.ObterCNPJCPF(r.Document().Root());
  };
  EXPECT_EQ(read("<p><CNPJ> </CNPJ><CPF>12345678909</CPF></p>"), "12345678909");
  EXPECT_EQ(read("<p><CNPJ>11222333000181</CNPJ><CPF>1</CPF></p>"), "11222333000181");
  EXPECT_EQ(read("<p xmlns:ns2=\"u\"><ns2:CNPJ>1</ns2:CNPJ></p>"), "1");
  EXPECT_EQ(read("<p><ns2:CNPJ>1</ns2:CNPJ></p>"), "");
  EXPECT_EQ(read("<p/>"), "");
}

TEST(XmlReader, ObterConteudoOfNull) {
  TestReader r;
  EXPECT_EQ(r.ObterConteudo(nullptr, tcDe2).AsFloat(), 0);
  EXPECT_EQ(r.ObterConteudo(nullptr, tcStr).AsString(), "");
  r.Document().LoadFromXml("<a><v> 12,5 </v></a>");
  EXPECT_DOUBLE_EQ(r.ObterConteudo(r.Document().Root()->Childrens().FindAnyNs("v"), tcDe2).AsFloat(), 12.5);
}

TEST(XmlReader, CarregarArquivo) {
  testsupport::TempDir dir;
  TestReader r;
  testsupport::WriteFile(dir / "ab.txt", "a\nb");
  EXPECT_TRUE(r.CarregarArquivo((dir / "ab.txt").string()));
  EXPECT_EQ(r.Arquivo, "a\r\nb\r\n");
  testsupport::WriteFile(dir / "u8.xml", "<a>São</a>\r\n");
  r.CarregarArquivo((dir / "u8.xml").string());
  EXPECT_EQ(r.Arquivo, "<a>São</a>\r\n");
  testsupport::WriteFile(dir / "bom.xml", "\xEF\xBB\xBF<a>1</a>");
  r.CarregarArquivo((dir / "bom.xml").string());
  EXPECT_EQ(r.Arquivo, "<a>1</a>\r\n");
  testsupport::WriteFile(dir / "u16.xml", std::string("\xFF\xFE<\0a\0>\0\xE3\0<\0/\0a\0>\0", 18));
  r.CarregarArquivo((dir / "u16.xml").string());
  EXPECT_EQ(r.Arquivo, "<a>ã</a>\r\n");
  // Big endian, a surrogate pair and a lone surrogate.
  testsupport::WriteFile(dir / "u16be.txt", std::string("\xFE\xFF\xD8\x3D\xDE\x00\xDC\x00", 8));
  r.CarregarArquivo((dir / "u16be.txt").string());
  EXPECT_EQ(r.Arquivo, "\xF0\x9F\x98\x80\xEF\xBF\xBD\r\n");
  testsupport::WriteFile(dir / "empty.xml", "");
  r.CarregarArquivo((dir / "empty.xml").string());
  EXPECT_EQ(r.Arquivo, "");
  EXPECT_THROW(r.CarregarArquivo((dir / "missing.xml").string()), Exception);

  std::istringstream in("0123456789");
  in.seekg(5);
  EXPECT_TRUE(r.CarregarArquivo(in));
  EXPECT_EQ(r.Arquivo, "56789");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
