/*
 * Drives the XML and TXT generator through small cases and compares its output buffers and alert
 * list with exact strings. wGrupo opens a group or, with a leading slash, closes one. wCampo
 * appends an element, and an alert when the value breaks a rule, so the expected text is what one
 * writer has gathered since its creation. Options have to be set before the call they influence.
 * The last test saves through the generator, loads the file again through TLeitor and then checks
 * the helper functions of qvdAuxiliar.
 */
#include "qvdGerador.hpp"

#include <gtest/gtest.h>

#include "TestSupport.hpp"
#include "VexaUtil.DateTime.hpp"
#include "qvdAuxiliar.hpp"
#include "qvdLeitor.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

namespace {

// These four texts are compared byte for byte with the alerts, so a change of wording or accent in
// the generator has to be repeated here.
const std::string kNenhum = "Nenhum valor informado";
const std::string kMenor = "Tamanho menor que o mínimo permitido";
const std::string kMaior = "Tamanho maior que o máximo permitido";
const std::string kInvalido = "Conteúdo inválido";

// Writers whose alert line is the message alone, so tests compare messages.
struct Gerador : TGerador {
  Gerador() { Opcoes.FormatoAlerta = "%MSG%"; }
};

TEST(qvdGerador, GroupsIndentedAndThePathInTheAlertTemplate) {
  TGerador g;
  // Indentation takes three spaces per open group and ends each line with CRLF. Without this
  // option the elements follow each other with nothing between, as the other tests expect.
  g.Opcoes.IdentarXML = true;
  g.wGrupo("a");
  g.wCampo(tcStr, "", "b", 1, 10, 1, "x");
  g.wGrupo("/a");
  EXPECT_EQ(g.ArquivoFormatoXML, "<a>\r\n   <b>x</b>\r\n</a>\r\n");

  TGerador h;
  h.wGrupo("a");
  h.wGrupo("b");
  // The description is trimmed, and the path lists the open groups from the outermost inwards.
  h.wAlerta("B02", "cNF", " Código ", "M");
  h.wAlerta("B02", "cNF", "", "  ");  // a blank message records nothing
  ASSERT_EQ(h.ListaDeAlertas.size(), 1u);
  EXPECT_EQ(h.ListaDeAlertas[0], "TAG:<a><b> ID:B02/cNF(Código) - M.");
  h.wGrupo("/b");
  // Closing b has shortened the path to <a>. An empty description still leaves its parentheses in
  // the default template.
  h.wAlerta("X", "t", "", "N");
  EXPECT_EQ(h.ListaDeAlertas[1], "TAG:<a> ID:X/t() - N.");
}

TEST(qvdGerador, PrefixAndAttributesOfGroups) {
  TGerador g;
  g.Prefixo = "ns:";
  // Attributes follow the name in the same string. The prefix goes on opening and closing tags
  // alike, while the closing call names the group with neither prefix nor attributes.
  g.wGrupo("x Nome=\"1\"");
  g.wCampo(tcStr, "", "y", 0, 5, 0, "v", "", true, "k=\"2\"");
  g.wGrupo("/x");
  EXPECT_EQ(g.ArquivoFormatoXML, "<ns:x Nome=\"1\"><ns:y k=\"2\">v</ns:y></ns:x>");
}

TEST(qvdGerador, DetailGroupsCutThePath) {
  TGerador g;
  g.Opcoes.FormatoAlerta = "%TAGNIVEL%";
  g.wGrupo("infNFe");
  g.wGrupo("det nItem=\"1\"");
  g.wGrupo("prod");
  // prod is still open here. Closing det cuts the path back to where det began and takes prod with
  // it, which leaves <infNFe>.
  g.wGrupo("/det");
  g.wAlerta("", "", "", "m");
  EXPECT_EQ(g.ListaDeAlertas.back(), "<infNFe>");
}

// One row of the table below. The rows are filled by position, so a new field must be added to
// each of them in the same place.
struct CasoCampo {
  const char* nome;
  TVexaTipoCampo tipo;
  // Passed to wCampo in this order. In the rows, occurrence -1 writes nothing, 0 drops zero
  // numbers and zero dates, and 1 writes a zero padded to the minimum: 0 with minimum 3 gives 000.
  int16_t min, max, ocorrencias;
  TVexaVariant valor;
  bool suprimir;
  const char* xml;
  std::string alerta;  // "" = none
};

TEST(qvdGerador, FieldConversionsSizesAndOccurrences) {
  // Text outside the limits is reported but still written whole: 13 letters against a maximum of
  // 12 appear uncut. 1.005 must give 1.01 although the nearest double lies slightly below it, so
  // plain binary rounding would fail that row.
  const std::vector<CasoCampo> casos = {
      {"blank mandatory", tcStr, 2, 60, 1, "  ", false, "<t/>", kNenhum},
      {"short optional", tcStr, 5, 10, 0, "abc", false, "<t>abc</t>", kMenor + " [abc]"},
      {"long optional", tcStr, 1, 12, 0, "abcdefghijklm", false, "<t>abcdefghijklm</t>", kMaior + " [abcdefghijklm]"},
      {"skipped", tcStr, 1, 5, -1, "abcdefghijklm", false, "", ""},
      {"optional zero", tcInt, 3, 5, 0, 0, false, "", ""},
      {"mandatory zero filled", tcInt, 3, 5, 1, 0, false, "<t>000</t>", ""},
      {"integer text", tcInt, 1, 5, 0, "42", false, "<t>42</t>", ""},
      {"integer unreadable", tcInt, 1, 5, 1, "1,5", false, "<t>0</t>", ""},
      {"two decimals", tcDe2, 1, 15, 1, 12.5, false, "<t>12.50</t>", ""},
      {"decimals suppressed", tcDe2, 1, 15, 1, 12.0, true, "<t>12</t>", ""},
      {"decimal unreadable", tcDe4, 1, 15, 1, "abc", false, "<t>0.00</t>", ""},
      {"decimal half rounds up", tcDe2, 1, 15, 1, 1.005, false, "<t>1.01</t>", ""},
      {"decimal optional zero", tcDe2, 1, 15, 0, 0.0, false, "", ""},
      {"empty special", tcEsp, 0, 14, 0, "", false, "", kInvalido},
      {"special digits", tcEsp, 0, 14, 0, "0123", false, "<t>0123</t>", ""},
      {"boolean", tcBoolStr, 1, 5, 1, true, false, "<t>true</t>", ""},
      {"numeric text filled", tcNumStr, 4, 6, 1, "7", false, "<t>0007</t>", ""},
      {"text escaped", tcStr, 1, 20, 1, "a  &  <b>", false, "<t>a &amp; &lt;b&gt;</t>", ""},
      {"accents removed", tcStr, 1, 20, 1, "Ação", false, "<t>Acao</t>", ""},
      {"date", tcDat, 1, 10, 1, TVexaVariant::FromDateTime(EncodeDate(2024, 3, 5)), false, "<t>2024-03-05</t>", ""},
      {"zero date optional", tcDat, 1, 10, 0, TVexaVariant::FromDateTime(0), false, "", ""},
      {"date-time", tcDatHor, 1, 19, 1, TVexaVariant::FromDateTime(EncodeDateTime(2024, 3, 5, 10, 2, 3)), false,
       "<t>2024-03-05T10:02:03</t>", ""},
      {"date-time digits", tcDatHorCFe, 1, 19, 1, TVexaVariant::FromDateTime(EncodeDateTime(2024, 3, 5, 10, 2, 3)),
       false, "<t>20240305100203</t>", ""},
      {"due date", tcDatVcto, 1, 10, 1, TVexaVariant::FromDateTime(EncodeDate(2024, 3, 5)), false,
       "<t>05/03/2024</t>", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // XML and alerts accumulate in a writer, so sharing one between rows would mix their results.
    Gerador g;
    g.Opcoes.SuprimirDecimais = c.suprimir;
    g.wCampo(c.tipo, "", "t", c.min, c.max, c.ocorrencias, c.valor);
    EXPECT_EQ(g.ArquivoFormatoXML, c.xml);
    if (c.alerta.empty()) {
      // The streamed part is evaluated only when the check fails, so front() is not called on an
      // empty list.
      EXPECT_TRUE(g.ListaDeAlertas.empty()) << g.ListaDeAlertas.front();
    } else {
      // Stops the test before the index below could read an empty list.
      ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
      EXPECT_EQ(g.ListaDeAlertas[0], c.alerta);
    }
  }
}

TEST(qvdGerador, EmptyElementFormsAndValidationOnly) {
  Gerador g;
  // With the option at its default the same empty field is written as <t/>, as in the first row of
  // the table above.
  g.Opcoes.TagVaziaNoFormatoResumido = false;
  g.wCampo(tcStr, "", "t", 0, 5, 1, "");
  EXPECT_EQ(g.ArquivoFormatoXML, "<t></t>");

  Gerador v;
  // The field is checked and its alert kept, but no XML is produced.
  v.Opcoes.SomenteValidar = true;
  v.wCampo(tcStr, "", "t", 1, 5, 1, "");
  EXPECT_EQ(v.ArquivoFormatoXML, "");
  EXPECT_EQ(v.ListaDeAlertas.size(), 1u);

  Gerador d;
  d.Opcoes.DecimalChar = ',';
  d.wCampo(tcDe3, "", "t", 1, 15, 1, 2.5);
  EXPECT_EQ(d.ArquivoFormatoXML, "<t>2,500</t>");
}

TEST(qvdGerador, CnpjCpfFields) {
  Gerador a;
  // Punctuation is removed before the digits are counted; 11 digits make a CPF.
  a.wCampoCNPJCPF("C02", "C02a", "123.456.789-09", true, true);
  EXPECT_EQ(a.ArquivoFormatoXML, "<CPF>12345678909</CPF>");
  EXPECT_TRUE(a.ListaDeAlertas.empty());

  Gerador b;
  // Seven digits are filled with zeros on the left up to the 11 of a CPF.
  b.wCampoCNPJCPF("C02", "C02a", "1234567", true, true);
  EXPECT_EQ(b.ArquivoFormatoXML, "<CPF>00001234567</CPF>");

  TGerador c;
  c.Opcoes.FormatoAlerta = "%ID%/%TAG%(%DESCRICAO%) %MSG%";
  // Twelve digits are too many for a CPF, so the value goes out as a CNPJ, unpadded. Two alerts
  // follow: one from the CNPJ field with the first ID, one from the combined check with both IDs
  // joined.
  c.wCampoCNPJCPF("C02", "C02a", "123456789012", true, false);
  EXPECT_EQ(c.ArquivoFormatoXML, "<CNPJ>123456789012</CNPJ>");
  ASSERT_EQ(c.ListaDeAlertas.size(), 2u);
  EXPECT_EQ(c.ListaDeAlertas[0], "C02/CNPJ(CNPJ) " + kInvalido);
  EXPECT_EQ(c.ListaDeAlertas[1], "C02-C02a/CNPJ-CPF(CNPJ/CPF) " + kInvalido);

  Gerador d;
  d.wCampoCNPJ("C02", "11.222.333/0001-81", 1058, true);
  EXPECT_EQ(d.ArquivoFormatoXML, "<CNPJ>11222333000181</CNPJ>");
  EXPECT_TRUE(d.ListaDeAlertas.empty());
  Gerador e;
  e.wCampoCNPJ("C02", "123", 1058, true);
  EXPECT_FALSE(e.ListaDeAlertas.empty());
  Gerador f;
  // The same "123" that is reported with 1058 gives an empty element and no alert with 2496.
  f.wCampoCNPJ("C02", "123", 2496, true);
  EXPECT_EQ(f.ArquivoFormatoXML, "<CNPJ/>");
  EXPECT_TRUE(f.ListaDeAlertas.empty());
}

TEST(qvdGerador, TxtLayoutFilledFromGroupsAndFields) {
  TGerador g;
  // The second argument of wGrupo selects the record and the field name its slot, whatever the
  // case. The unfilled Y slot and the unused B record leave no trace in the result.
  g.LayoutArquivoTXT = {"<REG>REG|X\xC2\xA8|Y\xC2\xA8", "<B>B|Z\xC2\xA8"};
  g.wGrupo("a", "REG");
  g.wCampo(tcStr, "", "x", 0, 5, 0, "1");
  g.wGrupo("/a");
  g.gtAjustarRegistros("9");
  EXPECT_EQ(g.ArquivoFormatoTXT, "REg|1|\r\n");
}

TEST(qvdGerador, SavesInWindows1252AndTheAuxiliaryHelpers) {
  testsupport::TempDir dir;
  TGerador g;
  g.wTexto("<a>é 10 € “x”</a>");
  EXPECT_TRUE(g.SalvarArquivo((dir / "x.xml").string()));
  // The euro sign is 0x80 in Windows-1252, the quotation marks 0x93 and 0x94; all come
  // back as they were.
  EXPECT_EQ(testsupport::ReadFile(dir / "x.xml"), "<a>\xE9 10 \x80 \x93x\x94</a>\r\n");
  // Loading converts back to UTF-8, and the CRLF added by saving stays.
  TLeitor lido;
  ASSERT_TRUE(lido.CarregarArquivo((dir / "x.xml").string()));
  EXPECT_EQ(lido.Arquivo, "<a>é 10 € “x”</a>\r\n");

  // Positions count from 1 and the search begins at the given one: from 3 the next ">" is at 4.
  // Zero means not found.
  EXPECT_EQ(qvdAuxiliar::RetornarPosEx(">", "a>b>c", 3), 4);
  EXPECT_EQ(qvdAuxiliar::RetornarPosEx(">", "a>b>c", 1), 2);
  EXPECT_EQ(qvdAuxiliar::RetornarPosEx("x", "a>b>c", 2), 0);
  EXPECT_TRUE(qvdAuxiliar::ValidarCPF("12345678909"));
  // Only the last check digit differs from the valid number ending in 81.
  EXPECT_FALSE(qvdAuxiliar::ValidarCNPJ("11222333000182"));
  EXPECT_TRUE(qvdAuxiliar::ValidarNumeros("0123"));
  EXPECT_FALSE(qvdAuxiliar::ValidarNumeros(""));
  // The ends are trimmed, the CRLF becomes the given "|", the double space shrinks to one and the
  // apostrophes are escaped.
  EXPECT_EQ(qvdAuxiliar::FiltrarTextoXML(true, " a\r\nb  'c' ", true, true, "|"), "a|b &#39;c&#39;");
}

}  // namespace

}  // namespace QUORVANE_UNIDADE
}  // namespace
