/*
 * Checks how the reader takes values, attributes and groups out of XML text. rCampo and rAtributo
 * search Grupo, which the tests fill directly or through rExtrai, which cuts a group out of
 * Arquivo and leaves it in Grupo for the reads that follow. The conversion hook is global and has
 * to be cleared after use. Loading is checked last, with the changes it makes to encoding and line
 * ends.
 */
#include "qvdLeitor.hpp"

#include <gtest/gtest.h>

#include "TestSupport.hpp"
#include "VexaStreams.hpp"
#include "VexaUtil.DateTime.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

namespace {

// Uses a new reader for each call, so no group or option carries over between the checks.
std::string Campo(const std::string& grupo, TVexaTipoCampo tipo, const std::string& tag,
                  const std::string& parada = "") {
  TLeitor l;
  l.Grupo = grupo;
  return l.rCampo(tipo, tag, parada).AsString();
}

TEST(qvdLeitor, FieldsByTagInCapitalsWithAttributesAndStopTags) {
  EXPECT_EQ(Campo("<a><B>x</B></a>", tcStr, "b"), "x");
  EXPECT_EQ(Campo("<a><b attr=\"1\">x</b></a>", tcStr, " b "), "x");
  EXPECT_EQ(Campo("<b>1</b><stop>x</stop>", tcStr, "b", "stop"), "1");
  // The field lies behind the stop tag and therefore counts as absent.
  EXPECT_EQ(Campo("<stop>x</stop><b>1</b>", tcStr, "b", "stop"), "");
  EXPECT_EQ(Campo("<a><b>x</a>", tcStr, "b"), "");  // no closing tag
  EXPECT_EQ(Campo("<a><c>x</c></a>", tcStr, "b"), "");
  // Ordinary text is trimmed and its entities are resolved, numeric ones included; tcEsp below
  // returns the entity as it stands.
  EXPECT_EQ(Campo("<b> a &amp; b&#233; </b>", tcStr, "b"), "a & bé");
  EXPECT_EQ(Campo("<b>a &amp; b</b>", tcEsp, "b"), "a &amp; b");
}

TEST(qvdLeitor, FieldConversionsByType) {
  TLeitor l;
  l.Grupo = "<i>-12</i><e></e><g>123456789012</g><d>1.234,5</d><n>12345</n>";
  // The sign does not survive an integer read: -12 comes back as 12.
  EXPECT_EQ(l.rCampo(tcInt, "i").AsInteger(), 12);
  // An empty tag and a missing one both read as zero.
  EXPECT_EQ(l.rCampo(tcInt, "e").AsInteger(), 0);
  EXPECT_EQ(l.rCampo(tcInt, "x").AsInteger(), 0);
  EXPECT_EQ(l.rCampo(tcInt64, "g").AsInt64(), 123456789012LL);
  EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "d").AsFloat(), 1234.5);
  EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "e").AsFloat(), 0.0);
  // Digits without a separator now carry their decimals at the end: 12345 read with two decimals
  // is 123.45.
  l.FloatIsIntString = true;
  EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "n").AsFloat(), 123.45);

  struct Caso {
    TVexaTipoCampo tipo;
    const char* texto;
    TDateTime esperado;
  };
  // Missing seconds count as zero, a UTC offset is dropped without shifting the time, and an empty
  // date reads as 0.
  const Caso casos[] = {
      {tcDatHor, "2024-03-05T10:20", EncodeDateTime(2024, 3, 5, 10, 20, 0)},
      {tcDatHor, "2024-03-05T10:20:30-03:00", EncodeDateTime(2024, 3, 5, 10, 20, 30)},
      {tcDatHor, "05/03/2024 10:20:30", EncodeDateTime(2024, 3, 5, 10, 20, 30)},
      {tcDatHor, "05/03/202410:20:30", EncodeDateTime(2024, 3, 5, 10, 20, 30)},
      {tcDat, "2024-03-05", EncodeDate(2024, 3, 5)},
      {tcHor, "10:20:30", EncodeTime(10, 20, 30)},
      {tcDatCFe, "20240305", EncodeDate(2024, 3, 5)},
      {tcHorCFe, "102030", EncodeTime(10, 20, 30)},
      {tcDatVcto, "05/03/2024", EncodeDate(2024, 3, 5)},
      {tcDatHorCFe, "20240305102030", EncodeDateTime(2024, 3, 5, 10, 20, 30)},
      {tcDatBol, "05032024", EncodeDate(2024, 3, 5)},
      {tcDat, "", 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    TLeitor d;
    d.Grupo = std::string("<v>") + c.texto + "</v>";
    // The tolerance of 1e-8 day is just under a millisecond, so a result one second off still
    // fails.
    EXPECT_NEAR(d.rCampo(c.tipo, "v").AsDateTime(), c.esperado, 1e-8);
  }

  TLeitor m;
  m.Grupo = "<v>2024-13-05</v><w>ab</w>";
  EXPECT_THROW(m.rCampo(tcDat, "v"), EConvertError);
  // The exact class matters here. EConvertError is caught first because the Exception handler
  // would take it too.
  try {
    m.rCampo(tcBoolStr, "w");
    FAIL() << "no exception";
  } catch (const EConvertError&) {
    FAIL() << "wrong class";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Tag <W> com conteúdo inválido. ab");
  }
}

// The tag arrives in capitals, hence the comparison with "H". Setting processado keeps the reader
// from converting the value itself.
void Gancho(TVexaTipoCampo, const std::string& tag, const std::string& conteudo, TVexaVariant& valor,
            bool& processado) {
  if (tag == "H") {
    valor = "hook:" + conteudo;
    processado = true;
  }
}

TEST(qvdLeitor, HookTakesOverTheConversion) {
  OnLeitorLerValorCampo = Gancho;
  TLeitor l;
  l.Grupo = "<h>1</h><i>2</i>";
  EXPECT_EQ(l.rCampo(tcInt, "h").AsString(), "hook:1");
  EXPECT_EQ(l.rCampo(tcInt, "i").AsInteger(), 2);
  // Left in place, the hook would also act on the readers of later tests.
  OnLeitorLerValorCampo = nullptr;
}

TEST(qvdLeitor, GroupExtractionByLevelAndItem) {
  TLeitor l;
  l.Arquivo = "<det>1</det><det>2</det>";
  EXPECT_EQ(l.rExtrai(1, "det", "", 2), "<det>2</det>");
  EXPECT_EQ(l.Grupo, "<det>2</det>");
  EXPECT_EQ(l.rExtrai(1, "nada"), "");
  EXPECT_EQ(l.Grupo, "");
  // The failed extraction emptied Grupo, but level 1 keeps the last group found there.
  EXPECT_EQ(l.Nivel(1), "<det>2</det>");
  // The tag name is trimmed, and without an item number the first match is taken.
  EXPECT_EQ(l.rExtrai(1, " det "), "<det>1</det>");

  l.Arquivo = "<r><g a=\"1\"><x>5</x></g><g a=\"2\"><x>6</x></g></r>";
  ASSERT_NE(l.rExtrai(1, "r"), "");
  EXPECT_EQ(l.rExtrai(2, "g", "", 2), "<g a=\"2\"><x>6</x></g>");
  EXPECT_EQ(l.rCampo(tcInt, "x").AsInteger(), 6);
  EXPECT_EQ(l.rAtributo("a"), "2");
  // Levels start at 1; 0 and 11 both raise the list error.
  EXPECT_THROW(l.rExtrai(11, "g"), EListError);
  EXPECT_THROW(l.rExtrai(0, "g"), EListError);
}

TEST(qvdLeitor, Attributes) {
  TLeitor l;
  l.Grupo = "<a><b attr=\"1\">x</b></a>";
  // The attribute is found on an inner element as well as on the first tag.
  EXPECT_EQ(l.rAtributo("attr"), "1");
  EXPECT_EQ(l.rAtributo("attr="), "1");
  EXPECT_EQ(l.rAtributo(" "), "");
  l.Grupo = "<g v='a' w=\"b\"/>";
  EXPECT_EQ(l.rAtributo("v"), "a");
  EXPECT_EQ(l.rAtributo("w"), "b");
  // A value without quotes is not recognised and reads as empty.
  l.Grupo = "<g v=a w=\"b\"/>";
  EXPECT_EQ(l.rAtributo("v"), "");
  l.Grupo = "<g Id=\"x&amp;y\"><h Id=\"2\"/></g>";
  EXPECT_EQ(l.rAtributo("Id"), "x&y");
  // The second argument moves the search to the h element, past the first Id.
  EXPECT_EQ(l.rAtributo("Id", "<h"), "2");
}

TEST(qvdLeitor, CnpjCpfStackAndLastPosition) {
  TLeitor l;
  // A blank CNPJ makes the reader fall back to the CPF; a filled one wins even when both are
  // present.
  l.Grupo = "<CNPJ> </CNPJ><CPF>12345678909</CPF>";
  EXPECT_EQ(l.rCampoCNPJCPF(), "12345678909");
  l.Grupo = "<CNPJ>11222333000181</CNPJ><CPF>1</CPF>";
  EXPECT_EQ(l.rCampoCNPJCPF(), "11222333000181");

  l.Arquivo = "whole";
  // With nothing stored, restoring takes the whole Arquivo.
  l.GroupRestore();
  EXPECT_EQ(l.Grupo, "whole");
  l.Grupo = "one";
  l.GroupStore();
  l.Grupo = "two";
  // false restores but keeps the stored group, true also removes it. So "one" comes back twice,
  // and the next restore falls back to Arquivo.
  l.GroupRestore(false);
  EXPECT_EQ(l.Grupo, "one");
  l.Grupo = "three";
  l.GroupRestore(true);
  EXPECT_EQ(l.Grupo, "one");
  l.GroupRestore(true);
  EXPECT_EQ(l.Grupo, "whole");

  EXPECT_EQ(l.PosLast(">", "a>b>c"), 4);
  EXPECT_EQ(l.PosLast("x", "a>b>c"), 0);
}

TEST(qvdLeitor, LoadsFilesAndStreams) {
  testsupport::TempDir dir;
  // A lone E9 byte is not valid UTF-8, so the file is converted from the single-byte encoding. The
  // LF becomes CRLF and a final CRLF is added.
  testsupport::WriteFile(dir / "a.xml", "<a>\xE9</a>\n<b/>");
  // This file is already UTF-8: its byte order mark is removed and the text is kept.
  testsupport::WriteFile(dir / "b.xml", "\xEF\xBB\xBF<a>\xC3\xA9</a>");
  TLeitor l;
  EXPECT_TRUE(l.CarregarArquivo((dir / "a.xml").string()));
  EXPECT_EQ(l.Arquivo, "<a>\xC3\xA9</a>\r\n<b/>\r\n");
  EXPECT_TRUE(l.CarregarArquivo((dir / "b.xml").string()));
  EXPECT_EQ(l.Arquivo, "<a>\xC3\xA9</a>\r\n");
  EXPECT_THROW(l.CarregarArquivo((dir / "none.xml").string()), Exception);
  // Stream content is taken as it is, without an added line end.
  TMemoryStream s("<x>1</x>");
  EXPECT_TRUE(l.CarregarArquivo(s));
  EXPECT_EQ(l.Arquivo, "<x>1</x>");
}

}  // namespace

}  // namespace QUORVANE_UNIDADE
}  // namespace
