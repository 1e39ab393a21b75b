/*
 * Exercises the typed reading of XML content and the text helpers beside it. A typed case wraps
 * its content in a small document, parses it, sets the implied-decimals flag on the node and reads
 * the node into a variant, whose kind and value are then checked. Numbers that cannot be read
 * mostly fall back to zero, while malformed dates and times raise, and the cases pin that
 * difference. The content hook is a global pointer shared by the whole process, so the test that
 * installs it has to put it back to null.
 */
#include "VexaXmlBase.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "VexaUtil.DateTime.hpp"
#include "VexaXmlDocument.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

namespace {

// A one-element document whose root holds `content`.
struct Field {
  // The content is spliced in as markup, not escaped, so a caller can pass a CDATA section, and a
  // bare '<' or '&' would be parsed. The node belongs to `doc`, so it must not be used after the
  // Field is gone.
  explicit Field(const std::string& content) { doc.LoadFromXml("<v>" + content + "</v>"); }
  TVexaXmlNode* node() { return doc.Root(); }
  TVexaXmlDocument doc;
};

// The flag sits on the node and has to be set before the read. The variant is returned by value,
// since the document dies on return; conversion exceptions pass through to the caller.
TVexaVariant Read(const std::string& content, TVexaTipoCampo t, bool floatIsInt = false) {
  Field f(content);
  f.node()->FloatIsIntString = floatIsInt;
  return ObterConteudoTag(f.node(), t);
}

}  // namespace

TEST(XmlBase, NullNodeReadsAsEmptyField) {
  EXPECT_EQ(ObterConteudoTag(nullptr, tcStr).AsString(), "");
  EXPECT_EQ(ObterConteudoTag(nullptr, tcStr).Kind(), TVexaVariant::TKind::String);
  // Dates and times of an absent node come back as integer zero, not as a date kind.
  for (TVexaTipoCampo t : {tcInt, tcDat, tcHor, tcDatBol}) {
    TVexaVariant v = ObterConteudoTag(nullptr, t);
    EXPECT_EQ(v.Kind(), TVexaVariant::TKind::Integer) << int(t);
    EXPECT_EQ(v.AsInteger(), 0);
  }
  EXPECT_FALSE(ObterConteudoTag(nullptr, tcBool).AsBoolean());
  EXPECT_EQ(ObterConteudoTag(nullptr, tcDe2).AsFloat(), 0.0);
  // The cast selects the attribute overload, which yields plain text instead of a variant.
  EXPECT_EQ(ObterConteudoTag(static_cast<const TVexaXmlAttribute*>(nullptr)), "");
}

TEST(XmlBase, IntegersKeepOnlyDigitsAndALeadingMinus) {
  struct Case {
    const char* content;
    int64_t expected;
  } cases[] = {{"  R$ 1.234  ", 1234}, {"12a3", 123}, {"-5", -5}, {" -42 ", -42}, {"abc", 0},
               {"99999999999", 0} /* beyond 32 bits: the default */};
  for (const auto& c : cases) EXPECT_EQ(Read(c.content, tcInt).AsInt64(), c.expected) << c.content;
  // The same digits are kept in full here, so the zero under tcInt comes from the 32-bit range and
  // not from the parsing.
  EXPECT_EQ(Read("99999999999", tcInt64).AsInt64(), 99999999999LL);
  EXPECT_EQ(Read("-7", tcInt64).AsInt64(), -7);
  EXPECT_EQ(Read("x", tcInt64).AsInt64(), 0);
}

TEST(XmlBase, DecimalsEitherMarkOrImpliedPlaces) {
  // With both marks present the point only groups thousands; alone, as in the next case, it is the
  // decimal mark.
  EXPECT_DOUBLE_EQ(Read("1.234,56", tcDe2).AsFloat(), 1234.56);
  EXPECT_DOUBLE_EQ(Read("1234.56", tcDe2).AsFloat(), 1234.56);
  EXPECT_DOUBLE_EQ(Read("abc", tcDe2).AsFloat(), 0);
  // With the flag on, the type gives the number of implied places: 12345 becomes 123.45 with two,
  // 1.2345 with four and 1234.5 with one.
  EXPECT_DOUBLE_EQ(Read("12345", tcDe2, true).AsFloat(), 123.45);
  EXPECT_DOUBLE_EQ(Read("12345", tcDe4, true).AsFloat(), 1.2345);
  EXPECT_DOUBLE_EQ(Read("12345", tcDe1, true).AsFloat(), 1234.5);
  EXPECT_DOUBLE_EQ(Read("12345", tcDe2, false).AsFloat(), 12345);
}

// ObterConteudoDecimal reads what ObterConteudoTag reads, and tells a text that states no
// number (trimmed) from a stated zero, an empty text or an absent element.
TEST(XmlBase, DecimalReadOnceTellsATextThatIsNoNumber) {
  // The literals holding \xA0 are split in two because a hex escape would otherwise swallow the
  // digit 0 that follows it.
  struct Case {
    const char* content;
    TVexaTipoCampo type;
    bool floatIsInt;
    double expected;
    const char* unreadable;  // "" for none
  } cases[] = {{" 1.234,56 ", tcDe2, false, 1234.56, ""}, {"0.00", tcDe2, false, 0, ""},
               {"0", tcDe4, false, 0, ""},                 {"", tcDe2, false, 0, ""},
               {"   ", tcDe2, false, 0, ""},               {" 8\xC2\xA0" "0.00 ", tcDe2, false, 0, "8\xC2\xA0" "0.00"},
               {"1,6O", tcDe2, false, 0, "1,6O"},          {"-", tcDe2, false, 0, "-"},
               {"12345", tcDe2, true, 123.45, ""},         {"000", tcDe2, true, 0, ""},
               {"abc", tcInt, false, 0, "abc"},            {"12a3", tcInt, false, 123, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    Field f(c.content);
    f.node()->FloatIsIntString = c.floatIsInt;
    // The marker shows whether the out parameter was written at all: a readable or empty text must
    // leave it alone.
    std::string unreadable = "(untouched)";
    EXPECT_DOUBLE_EQ(ObterConteudoDecimal(f.node(), c.type, &unreadable), c.expected);
    EXPECT_DOUBLE_EQ(ObterConteudoDecimal(f.node(), c.type), ObterConteudoTag(f.node(), c.type).AsFloat());
    EXPECT_EQ(unreadable, *c.unreadable ? std::string(c.unreadable) : "(untouched)");
  }
  std::string unreadable;
  EXPECT_EQ(ObterConteudoDecimal(nullptr, tcDe2, &unreadable), 0);
  EXPECT_EQ(unreadable, "");
  // Implied places that are no number raise, as ObterConteudoTag does.
  Field f("12a45");
  f.node()->FloatIsIntString = true;
  EXPECT_THROW(ObterConteudoDecimal(f.node(), tcDe2, &unreadable), EConvertError);
}

TEST(XmlBase, DatesAndTimes) {
  EXPECT_DOUBLE_EQ(Read("2024-03-05", tcDat).AsDateTime(), EncodeDate(2024, 3, 5));
  EXPECT_DOUBLE_EQ(Read("2024-03-05T14:07:09", tcDatHor).AsDateTime(), EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
  // Day and month are both below 13, so swapping them would still give a valid date, 3 May, and
  // only the comparison reveals a wrong order.
  EXPECT_DOUBLE_EQ(Read("05/03/2024", tcDatVcto).AsDateTime(), EncodeDate(2024, 3, 5));
  EXPECT_DOUBLE_EQ(Read("03/05/2024", tcDatUSA).AsDateTime(), EncodeDate(2024, 3, 5));
  EXPECT_DOUBLE_EQ(Read("10:30", tcHor).AsDateTime(), EncodeTime(10, 30, 0, 0));
  EXPECT_DOUBLE_EQ(Read("10:30:15", tcHor).AsDateTime(), EncodeTime(10, 30, 15, 0));
  EXPECT_DOUBLE_EQ(Read("1030", tcHorCFe).AsDateTime(), EncodeTime(10, 30, 0, 0));
  EXPECT_DOUBLE_EQ(Read("31122024", tcDatBol).AsDateTime(), EncodeDate(2024, 12, 31));
  EXPECT_EQ(Read("", tcDat).AsDateTime(), 0);

  // The last case has the right shape but names 31 February, so the calendar is checked as well as
  // the digits.
  for (auto [content, type] : {std::pair{"xx:30", tcHor}, std::pair{"10", tcHor}, std::pair{"25:00", tcHor},
                               std::pair{"ab122024", tcDatBol}, std::pair{"31022024", tcDatBol}})
    EXPECT_THROW(Read(content, type), EConvertError) << content;
}

TEST(XmlBase, Booleans) {
  EXPECT_TRUE(Read("TRUE", tcBool).AsBoolean());
  EXPECT_TRUE(Read(" true ", tcBoolStr).AsBoolean());
  // Anything but the word "true" reads as false without raising, unlike AsBoolean on a text
  // variant, which throws for "abc".
  for (const char* s : {"false", "1", "S", "sim", ""}) EXPECT_FALSE(Read(s, tcBool).AsBoolean()) << s;
  EXPECT_EQ(NormatizarBoolean("tRuE"), "True");
  EXPECT_EQ(NormatizarBoolean("yes"), "False");
}

TEST(XmlBase, TextsAreTrimmed) {
  EXPECT_EQ(Read("  a b  ", tcStr).AsString(), "a b");
  EXPECT_EQ(Read("  007 ", tcNumStr).AsString(), "007");
  EXPECT_EQ(Read(" x ", tcStrOrig).AsString(), "x");
  Field f("<![CDATA[ in cdata ]]>");
  EXPECT_EQ(ObterConteudoTag(f.node(), tcStr).AsString(), "in cdata");
  TVexaXmlDocument doc;
  doc.LoadFromXml("<r versao=\" 2.04 \"/>");
  EXPECT_EQ(ObterConteudoTag(doc.Root()->Attributes()["versao"]), "2.04");
}

TEST(XmlBase, InvalidTypeRaises) {
  Field f("abc");
  try {
    // 99 stands outside the types used here; the error must carry both the node's name and its
    // content.
    ObterConteudoTag(f.node(), static_cast<TVexaTipoCampo>(99));
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Node <v> com conteúdo inválido. abc");
  }
}

namespace {
// Takes over tcStr only. For other types it returns with Processado untouched, which lets the
// normal read go on. The content arrives already trimmed, hence "hook:a" for " a ".
void HookUpper(TVexaXmlNode*, TVexaTipoCampo Tipo, const std::string& Conteudo, bool& Processado,
               TVexaVariant& Result) {
  if (Tipo != tcStr) return;
  Processado = true;
  Result = "hook:" + Conteudo;
}
}  // namespace

TEST(XmlBase, HookTakesOverWhenItSaysSo) {
  ASSERT_EQ(OnObterConteudoTag, nullptr);
  OnObterConteudoTag = HookUpper;
  EXPECT_EQ(Read(" a ", tcStr).AsString(), "hook:a");
  EXPECT_EQ(Read("12", tcInt).AsInteger(), 12);  // not processed: the normal read
  // The decimal read once goes through the hook too, and still tells a text that is no
  // number.
  Field f(" 1,6O ");
  std::string unreadable;
  EXPECT_EQ(ObterConteudoDecimal(f.node(), tcDe2, &unreadable), 0);
  EXPECT_EQ(unreadable, "1,6O");
  // Later reads in this process would still go through the hook without this reset.
  OnObterConteudoTag = nullptr;
  EXPECT_EQ(Read(" a ", tcStr).AsString(), "a");
}

TEST(XmlBase, EscapingHelpers) {
  EXPECT_EQ(XmlToStr("<a x=\"1\">&</a>"), "&lt;a x=\"1\"&gt;&&lt;/a&gt;");
  EXPECT_EQ(StrToXml("&lt;a x=\"1\"&gt;&&lt;/a&gt;"), "<a x=\"1\">&</a>");
  // Only the quote is decoded here; &amp; and &apos; stay as written.
  EXPECT_EQ(StrToXml("&quot;&amp;&apos;"), "\"&amp;&apos;");
  EXPECT_EQ(IncluirCDATA("x"), "<![CDATA[x]]>");
  // A document embedded as text comes back whole: '&' is escaped before the brackets.
  EXPECT_EQ(EscaparTextoXml("<a x=\"1\">&amp;</a>"), "&lt;a x=\"1\"&gt;&amp;amp;&lt;/a&gt;");
  EXPECT_EQ(EscaparTextoXml("<a>b</a>"), XmlToStr("<a>b</a>"));
  // CDATA never ends early: "]]>" inside is split across two sections.
  EXPECT_EQ(IncluirCDATASeguro("<a/>"), IncluirCDATA("<a/>"));
  // The cut falls between "]]" and ">", so neither section contains the full end marker.
  EXPECT_EQ(IncluirCDATASeguro("x]]>y"), "<![CDATA[x]]]]><![CDATA[>y]]>");
  EXPECT_EQ(RemoverCDATA(IncluirCDATASeguro("x]]>y")), "x]]>y");
  // A stray end marker with no section open is dropped too.
  EXPECT_EQ(RemoverCDATA("a<![CDATA[b]]>c]]>"), "abc");
}

TEST(XmlBase, IndentationAndAnswerCleanUp) {
  // Blanks around the text inside <b> go along with the indentation, while the tab in the next
  // case stays.
  EXPECT_EQ(RemoverIdentacao("<a>\r\n  <b> 1 </b>\r\n</a>"), "<a><b>1</b></a>");
  EXPECT_EQ(RemoverIdentacao("<a>\t<b/></a>"), "<a>\t<b/></a>");
  EXPECT_EQ(RemoverIdentacao(""), "");
  EXPECT_EQ(RemoverCaracteresDesnecessarios("a<br>b<br >c</br>d"), "a;b;c;d");
  // Escaped characters are what the answer states: they stay.
  EXPECT_EQ(RemoverCaracteresDesnecessarios("x&amp;lt;y&#13;z\r\n\tw&#xD;&amp;gt;"), "x&amp;lt;y&#13;zw&#xD;&amp;gt;");
}

TEST(XmlBase, PrefixRemovalTouchesTagNamesOnly) {
  EXPECT_EQ(RemoverPrefixosDesnecessarios(R"(<ns2:Nfse xmlns:ns2="x"><ns2:Numero>1</ns2:Numero></ns2:Nfse>)"),
            R"(<Nfse xmlns:ns2="x"><Numero>1</Numero></Nfse>)");
  // This prefix is not among those removed by default, so the tags are left whole.
  EXPECT_EQ(RemoverPrefixosDesnecessarios("<ns6:a>1</ns6:a>"), "<ns6:a>1</ns6:a>");
  EXPECT_EQ(RemoverPrefixos("<p:a p:x=\"1\"/>", {"p:"}), "<a p:x=\"1\"/>");
  EXPECT_EQ(RemoverPrefixos("", {"p:"}), "");
}

TEST(XmlBase, TextFilter) {
  EXPECT_EQ(FiltrarTextoXML(true, " São   Paulo\r\nSP ", true, true, ";"), "Sao Paulo;SP");
  // With every option off, only the outer blanks are trimmed; accents, inner runs and the line
  // break survive.
  EXPECT_EQ(FiltrarTextoXML(false, " São   Paulo\r\nSP ", false, false, ";"), "São   Paulo\r\nSP");
  EXPECT_EQ(FiltrarTextoXML(true, "a     b", false, true, "|"), "a b");
}

TEST(XmlBase, VariantConversions) {
  // Text output uses a decimal comma, yet a text with a point is still read as a number below.
  EXPECT_EQ(TVexaVariant(123.45).AsString(), "123,45");
  EXPECT_EQ(TVexaVariant(7).AsString(), "7");
  EXPECT_EQ(TVexaVariant(true).AsString(), "True");
  EXPECT_EQ(TVexaVariant().AsString(), "");
  EXPECT_EQ(TVexaVariant(" 12 ").AsInteger(), 12);
  EXPECT_DOUBLE_EQ(TVexaVariant("1.5").AsFloat(), 1.5);
  EXPECT_TRUE(TVexaVariant("TRUE").AsBoolean());
  EXPECT_THROW(TVexaVariant("abc").AsInteger(), EConvertError);
  EXPECT_THROW(TVexaVariant("abc").AsBoolean(), EConvertError);
  // 2^40 does not fit in 32 bits, and the variant raises where the tcInt read gives zero.
  EXPECT_THROW(TVexaVariant(int64_t{1} << 40).AsInteger(), EConvertError);
  EXPECT_DOUBLE_EQ(TVexaVariant::FromDateTime(45000.5).AsDateTime(), 45000.5);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
