/*
 * Covers text helpers that work on UTF-8 strings but count, cut and pad by character. Accented and
 * multi-byte letters appear throughout, because a version working on bytes would pass the plain
 * ASCII rows and fail these. Positions start at 1, and 0 means not found. Many rows fix the answer
 * for empty text, missing marks or indexes out of range, which callers can meet without an
 * exception being thrown. The last tests cover conversion between UTF-8 and Windows-1252 and the
 * conversions from text to integers.
 */
#include "VexaBase.hpp"
#include "VexaUtil.Strings.hpp"

#include <gtest/gtest.h>

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

TEST(Strings, TiraAcentosKeepsOneCharacterPerCharacter) {
  EXPECT_EQ(TiraAcentos("Ação São João"), "Acao Sao Joao");
  EXPECT_EQ(TiraAcentos("a\tb\bc"), "a b\bc");
  EXPECT_EQ(TiraAcentos("1€ 2º"), "1  2 ");
  // Each character gives exactly one, so "ß" becomes "B" and not "ss", which would shift the
  // columns of fixed-width text.
  EXPECT_EQ(TiraAcentos("ÀÉÎÕÜÇÑ×Øßàéîõüçñ÷øðÞÿ"), "AEIOUCNx0Baeioucn/0oby");
  EXPECT_EQ(TiraAcentos("Łódź"), "Lodz");         // outside Windows-1252: closest plain letter
  EXPECT_EQ(TiraAcentos("a\r\nb"), "a\r\nb");
  EXPECT_EQ(TiraAcentos("漢"), "?");
}

TEST(Strings, CharacterCountsAreCodePoints) {
  EXPECT_EQ(LengthNativeString("Zoé"), 3);
  EXPECT_EQ(LengthNativeString("João"), 4);
  // "é" takes two bytes but counts as one, so two zeros are added.
  EXPECT_EQ(PadLeft("é", 3, U'0'), "00é");
  EXPECT_EQ(PadRight("ção", 5), "ção  ");
  // Both pads also cut text that is too long, and both keep its beginning.
  EXPECT_EQ(PadLeft("12345", 3, U'0'), "123");
  EXPECT_EQ(PadRight("Açaí!", 3), "Aça");
  EXPECT_EQ(Copy("Ação", 2, 2), "çã");
  // A start of 0 is treated as 1; a start past the end gives empty text, and a count past the end
  // takes what is there.
  EXPECT_EQ(Copy("abc", 0, 2), "ab");
  EXPECT_EQ(Copy("abc", 3, 10), "c");
  EXPECT_EQ(Copy("abc", 9, 1), "");
  // The position in characters; counted in bytes it would be 6, since "ç" and "ã" take two each.
  EXPECT_EQ(Pos("o", "Ação"), 4);
  EXPECT_EQ(LeftStrNativeString("ção", 2), "çã");
  EXPECT_EQ(RightStrNativeString("ção", 2), "ão");
  EXPECT_EQ(RightStrNativeString("ção", 0), "");
}

TEST(Strings, ZerosAndPadSpace) {
  EXPECT_EQ(Poem_Zeros(" 7 ", 3), "007");
  // The number is padded as text, so the zero lands before the minus sign.
  EXPECT_EQ(Poem_Zeros(int64_t{-5}, 3), "0-5");
  // One zero stays, so that a value of zero does not turn into empty text.
  EXPECT_EQ(RemoveZerosEsquerda("000"), "0");
  EXPECT_EQ(RemoveZerosEsquerda("0012"), "12");
  EXPECT_EQ(RemoveZerosEsquerda(""), "");
  // Seven blanks are shared by two gaps: three go to each and the one left over goes to the last
  // gap.
  EXPECT_EQ(PadSpace("a|b|c", 10, U'|', U' ', true), "a   b    c");
  EXPECT_EQ(PadSpace("a|b|c", 9, U'|', U' ', true), "a   b   c");
  EXPECT_EQ(PadSpace("abc", 6, U'|', U'.', true), "abc...");
  EXPECT_EQ(PadSpace("a b", 5, U' ', U' ', false), "a   b");  // separator equals fill
}

TEST(Strings, LineBreaksAndMarkers) {
  EXPECT_EQ(ChangeLineBreak("a\r\nb\rc", ";"), "a;b;c");
  EXPECT_EQ(ChangeLineBreak("a\r\nb\rc", ""), "abc");
  EXPECT_EQ(ChangeLineBreak("a\nb", "&#10;"), "a&#10;b");
  // Text made only of breaks comes back as it was, although the replacement is empty.
  EXPECT_EQ(ChangeLineBreak("\r\n\r\n", ""), "\r\n\r\n");
  EXPECT_EQ(RetornarConteudoEntre("x<a>1</a>", "<a>", "</a>"), "1");
  EXPECT_EQ(RetornarConteudoEntre("x<a>1</a>", "<a>", "</a>", true), "<a>1</a>");
  // Both markers are needed; an opening one alone gives no content.
  EXPECT_EQ(RetornarConteudoEntre("x<a>1", "<a>", "</a>"), "");
  EXPECT_EQ(RetornarConteudoEntre("x", "<a>", "</a>"), "");
}

TEST(Strings, ClassesAndSearch) {
  // Empty text is not a number, yet it passes the character-class checks below.
  EXPECT_FALSE(StrIsNumber(""));
  EXPECT_TRUE(StrIsAlphaNum(""));
  EXPECT_TRUE(StrIsHexa(""));
  EXPECT_FALSE(StrIsAlphaNum("Aé"));
  EXPECT_FALSE(StrIsBase64("===="));
  EXPECT_TRUE(StrIsBase64("AAA="));
  EXPECT_TRUE(StrIsBase64("AA=="));
  EXPECT_FALSE(StrIsBase64("A=A="));
  EXPECT_FALSE(StrIsBase64("AAA"));
  // Lenient decoding: characters outside the alphabet are skipped, short last groups kept.
  EXPECT_EQ(DecodeBase64("UXVvcnZhbmU="), "Quorvane");
  EXPECT_EQ(DecodeBase64("UXVv\r\ncnZh bmU"), "Quorvane");
  EXPECT_EQ(DecodeBase64("UXVvcnZhbmUh"), "Quorvane!");
  EXPECT_EQ(DecodeBase64("UXVvcnZhbmUhI"), "Quorvane!");  // a lone last character is dropped
  EXPECT_EQ(DecodeBase64("=*%"), "");
  EXPECT_EQ(DecodeBase64("AP8A/w=="), std::string("\x00\xff\x00\xff", 4));
  // Overlapping matches count: "aa" stands at 1 and at 2.
  EXPECT_EQ(CountStr("aaa", "aa"), 2);
  EXPECT_EQ(CountStr("aaa", ""), 0);
  // The third argument picks the occurrence: "a" stands at 2, 4 and 6, so the second is 4 and a
  // fourth does not exist. 0 is read as the first.
  EXPECT_EQ(PosAt("a", "banana", 2), 4);
  EXPECT_EQ(PosAt("a", "banana", 0), 2);
  EXPECT_EQ(PosAt("a", "banana", 4), 0);
  EXPECT_EQ(PosLast("a", "banana"), 6);
  // The comma wins although the bar stands earlier, so the choice does not go by position in the
  // text.
  EXPECT_EQ(FindDelimiterInText("a|b,c"), ',');
  EXPECT_EQ(FindDelimiterInText("abc"), ' ');
  EXPECT_TRUE(SubStrEmSubStr("01.05", "|01|02|"));
  EXPECT_TRUE(SubStrEmSubStr("x|0205", "|01|02|"));
  EXPECT_FALSE(SubStrEmSubStr("1001", "|01|02|"));
}

TEST(Strings, FiltersSplitAndReplace) {
  EXPECT_EQ(OnlyNumber("(65) 3333-4444"), "6533334444");
  EXPECT_EQ(OnlyAlphaNum("Aé-1"), "A1");
  EXPECT_EQ(TiraPontos("12.345.678/0001-90 (x),y"), "12345678000190xy");
  EXPECT_EQ(IfEmptyThen("   ", "d", true), "d");
  // Trimming serves only the test for emptiness; the value itself comes back with its blanks.
  EXPECT_EQ(IfEmptyThen(" x ", "d", true), " x ");
  EXPECT_EQ(IfEmptyThen("   ", "d", false), "   ");

  // Three separators always give four parts, the empty ones included.
  TSplitResult r = Split(';', "a;;b;");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0], "a");
  EXPECT_EQ(r[1], "");
  EXPECT_EQ(r[2], "b");
  EXPECT_EQ(r[3], "");
  // Inside quotes a separator does not split, and a doubled quote stands for one.
  r = Split(',', "\"x,\"\"y\"\",z\",w");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], "x,\"y\",z");
  EXPECT_EQ(r[1], "w");
  std::vector<std::string> l{"keep"};
  EXPECT_EQ(AddDelimitedTextToList("", ';', l), 0);
  // Parts are appended behind what the list holds, and the result counts only the added ones.
  EXPECT_EQ(AddDelimitedTextToList(" a ;b", ';', l, '\0'), 2);
  EXPECT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1], " a ");

  EXPECT_EQ(FastStringReplace("aXbxc", "x", "-", rfReplaceAll | rfIgnoreCase), "a-b-c");
  EXPECT_EQ(FastStringReplace("aXbxc", "x", "-", rfIgnoreCase), "a-bxc");
  EXPECT_EQ(FastStringReplace("aXbxc", "x", "--", rfReplaceAll), "aXb--c");
  EXPECT_EQ(FastStringReplace("ÇãoçÃO", "ção", "#", rfReplaceAll | rfIgnoreCase), "##");
  // Unlike CountStr, the search goes on behind each match, so "aaaa" holds two.
  EXPECT_EQ(FastStringReplace("aaaa", "aa", "b", rfReplaceAll), "bb");
  EXPECT_EQ(FastStringReplace("abc", "", "x", rfReplaceAll), "abc");
  EXPECT_EQ(FastStringReplace("", "a", "x", rfReplaceAll), "");
  EXPECT_EQ(FastStringReplace("2024-01-15T10:00:00", "JAN", "01", rfReplaceAll), "2024-01-15T10:00:00");
  EXPECT_EQ(FastStringReplace("abc", "X", "y", rfReplaceAll | rfIgnoreCase), "abc");
  EXPECT_EQ(FastStringReplace("xabx", "x", "yz", rfReplaceAll), "yzabyz");
}

TEST(Strings, Encodings) {
  EXPECT_EQ(UTF8ToNativeString("\xC3\xA1"), "á");
  EXPECT_EQ(NativeStringToUTF8("á"), "\xC3\xA1");
  EXPECT_EQ(UTF8ToNativeString("a\xFF" "b"), "a\xEF\xBF\xBD" "b");  // malformed byte -> U+FFFD
  EXPECT_EQ(UTF8ToNativeString("\xC3"), "\xEF\xBF\xBD");
  EXPECT_EQ(NativeStringToAnsi("á€"), "\xE1\x80");
  // 0x81 has no character in Windows-1252 and becomes U+0081, so that the round trip below can
  // give the same byte back.
  EXPECT_EQ(AnsiToNativeString("\xE1\x80\x81"), "á€\xC2\x81");
  EXPECT_EQ(DecodeToString("\xE9", false), "é");
  EXPECT_EQ(NativeStringToAnsi(AnsiToNativeString(std::string("\x00\x7F\x80\x9F\xA0\xFF", 6))),
            std::string("\x00\x7F\x80\x9F\xA0\xFF", 6));
  EXPECT_TRUE(IsValidUtf8("ação €"));
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));  // overlong
}

TEST(Strings, RtlCounterparts) {
  EXPECT_EQ(Trim("\t x \r\n"), "x");
  EXPECT_EQ(AnsiUpperCase("ação ÿ"), "AÇÃO Ÿ");
  EXPECT_EQ(AnsiLowerCase("AÇÃO"), "ação");
  EXPECT_TRUE(SameText("Ação", "AÇÃO"));
  EXPECT_EQ(StrToIntDef("$21", 0), 33);
  EXPECT_EQ(StrToIntDef("0x21", 0), 33);
  // A leading blank is accepted, a trailing one is not.
  EXPECT_EQ(StrToIntDef(" 12", 0), 12);
  EXPECT_EQ(StrToIntDef("12 ", -1), -1);
  EXPECT_EQ(StrToIntDef("", -1), -1);
  // This is 2^32 + 1, which would wrap to 1 in 32 bits; the default is returned instead.
  EXPECT_EQ(StrToIntDef("4294967297", -1), -1);
  // The lowest value has no positive counterpart, so reading the digits first and negating
  // afterwards would overflow.
  EXPECT_EQ(StrToInt64Def("-9223372036854775808", 0), INT64_MIN);
  EXPECT_THROW(StrToInt("abc"), EConvertError);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
