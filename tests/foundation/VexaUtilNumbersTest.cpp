/*
 * Fixes how amounts, numbers and bytes are read from text, rounded, compared and written back.
 * Most checks are tables or single calls with exact results, chosen at the edges: both decimal
 * marks, halves, values that binary floating point cannot hold exactly, and input that is no
 * number. Failing input is tried in each style a helper offers: a default, a false return or
 * EConvertError. The last test ties rounding to comparison, since two amounts are equal when they
 * would be written alike.
 */
#include "VexaBase.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.Math.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

TEST(Numbers, StringToFloatAcceptsBothDecimalMarks) {
  struct Case {
    const char* text;
    double expected;
  } ok[] = {{" 1.234,56 ", 1234.56}, {"1,234.56", 1234.56}, {"1234.56", 1234.56}, {"1.234", 1.234},
            {"1,5", 1.5},           {"-0,5", -0.5},         {"1e3", 1000},         {"+2", 2}};
  for (const auto& c : ok) {
    EXPECT_DOUBLE_EQ(StringToFloatDef(c.text, -99), c.expected) << c.text;
    double v = -99;
    EXPECT_TRUE(TentarStringToFloat(c.text, v)) << c.text;
    EXPECT_DOUBLE_EQ(v, c.expected) << c.text;
  }
  for (const char* bad : {"", "   ", "abc", "1,2,a", "-", "1e", "nan", "0x10"}) {
    EXPECT_DOUBLE_EQ(StringToFloatDef(bad, -99), -99) << bad;
    // The starting value must survive a failed conversion: the output is written only on success.
    double v = -99;
    EXPECT_FALSE(TentarStringToFloat(bad, v)) << bad;
    EXPECT_EQ(v, -99) << bad;
  }
  EXPECT_THROW(StringToFloat("abc"), EConvertError);
  EXPECT_TRUE(EstaVazio(""));
  EXPECT_FALSE(EstaVazio(" "));
  EXPECT_TRUE(EstaZerado(0.0));
  EXPECT_FALSE(EstaZerado(0.0000001));
}

TEST(Numbers, ImpliedDecimals) {
  // The last two digits are the decimals, and short text is filled with zeros in front: "5" reads
  // as 0.05.
  EXPECT_DOUBLE_EQ(StringDecimalToFloat("100", 2), 1);
  EXPECT_DOUBLE_EQ(StringDecimalToFloat("12345", 2), 123.45);
  EXPECT_DOUBLE_EQ(StringDecimalToFloat("5", 2), 0.05);
  EXPECT_THROW(StringDecimalToFloat("12a45", 2), EConvertError);
}

TEST(Numbers, Formatting) {
  EXPECT_EQ(FloatMask(0, true), "0");
  EXPECT_EQ(FloatMask(3, false), "0.000");
  EXPECT_EQ(FloatMask(2, true), ",0.00");
  EXPECT_EQ(FloatToString(0.1, '.'), "0.1");
  EXPECT_EQ(FloatToString(1234.5, '.', "0.00"), "1234.50");
  // The comma in the mask asks for grouping, yet FloatToString writes no thousands mark;
  // FormatFloatBr below does.
  EXPECT_EQ(FloatToString(1234567.891, ',', ",0.00"), "1234567,89");
  // The nearest double to 1.005 lies slightly below it, so rounding the binary value would give
  // 1.00. The expected 1.01 follows the decimal digits.
  EXPECT_EQ(FloatToString(1.005, '.', "0.00"), "1.01");  // halves away from zero
  EXPECT_EQ(FloatToString(-2.5, '.', "0"), "-3");
  // A negative value that rounds to zero loses its sign.
  EXPECT_EQ(FloatToString(-0.001, '.', "0.00"), "0.00");
  EXPECT_EQ(FloatToString(0.05, '.', "0.0000"), "0.0500");
  EXPECT_EQ(FloatToString(1.5, '.', "0.##"), "1.5");
  EXPECT_EQ(FloatToString(100, '.', ""), "100");
  EXPECT_EQ(FloatToString(0.000001, '.', ""), "1E-6");
  EXPECT_EQ(FloatToString(1e20, '.', ""), "1E20");
  EXPECT_EQ(FloatToString(123456.75, ','), "123456,75");
  EXPECT_EQ(FormatFloatBr(-1234.567), "-1.234,57");
  EXPECT_EQ(FormatFloatBr(1234.5), "1.234,50");
  EXPECT_EQ(FormatFloatBr(1234567.5, "#,##0.00"), "1.234.567,50");
  EXPECT_EQ(FormatFloatBr(0.5, "R$ ,0.00"), "R$ 0,50");
  // The part after ";" formats negative values, and its parentheses stand in place of the minus
  // sign.
  EXPECT_EQ(FormatFloat("0.00;(0.00)", -3.14159), "(3,14)");
  EXPECT_EQ(FormatFloat("0.00E+00", 1234.5), "1,23E+03");
  EXPECT_EQ(IntToStrZero(7, 3), "007");
  // Too long a number is cut to its first digits, not its last ones.
  EXPECT_EQ(IntToStrZero(12345, 3), "123");
}

TEST(Numbers, StateTable) {
  EXPECT_EQ(CodigoUFparaUF(35), "SP");
  // Two codes lead to the same state.
  EXPECT_EQ(CodigoUFparaUF(91), "DF");
  EXPECT_EQ(CodigoUFparaUF(90), "DF");
  EXPECT_EQ(CodigoUFparaUF(99), "");
  EXPECT_EQ(CodigoUFparaUF(0), "");
  EXPECT_EQ(UFparaCodigoUF("SP"), 35);
  // The lookup by letters is exact: no case folding and no trimming.
  EXPECT_EQ(UFparaCodigoUF("sp"), 0);
  EXPECT_EQ(UFparaCodigoUF("SP "), 0);
  EXPECT_EQ(UFparaCodigoUF(""), 0);
}

TEST(Numbers, RoundingAndHex) {
  // Truncates, but forgives noise just below a whole number: a gap of 1e-10 counts as reached, a
  // gap of 1e-8 does not.
  EXPECT_EQ(TruncFix(1999.9999999999L), 2000);
  EXPECT_EQ(TruncFix(2.9999999999L), 3);
  EXPECT_EQ(TruncFix(2.99999999L), 2);
  EXPECT_EQ(TruncFix(-1.5L), -1);
  EXPECT_EQ(TruncFix(0.5L), 0);
  EXPECT_EQ(SimpleRoundToEX(2.5L, 0), 3.0L);
  EXPECT_EQ(SimpleRoundToEX(-2.5L, 0), -3.0L);
  EXPECT_NEAR(static_cast<double>(SimpleRoundToEX(1.234L, -2)), 1.23, 1e-12);
  // The second argument is a power of ten: -2 rounds to hundredths, 2 to hundreds.
  EXPECT_EQ(SimpleRoundToEX(1250.0L, 2), 1300.0L);

  EXPECT_EQ(HexToAscii(" 4142 "), "AB");
  // A last digit without a partner is dropped.
  EXPECT_EQ(HexToAscii("ABC"), "\xAB");
  EXPECT_EQ(HexToAscii("A"), "");
  EXPECT_THROW(HexToAscii("4G"), EConvertError);
  std::string v = "x";
  // Unlike TentarStringToFloat, a failure here empties the output.
  EXPECT_FALSE(TryHexToAscii("4G", v));
  EXPECT_EQ(v, "");
  EXPECT_EQ(AsciiToHex(""), "");
  EXPECT_EQ(AsciiToHex("\x0A\xFF"), "0AFF");
  EXPECT_EQ(StringToBinaryString("a\\x41\\x41b"), "aAAb");
  EXPECT_EQ(StringToBinaryString("\\xZZ"), "\\xZZ");
  // Both halves give the same byte: the typed letter is turned into Windows-1252, the escape is
  // taken as written.
  EXPECT_EQ(StringToBinaryString("é\\xe9"), "\xE9\xE9");
}

// Amounts are compared as a document writes them: what float noise puts below the last
// decimal never makes one amount above another, and every figure written differently does.
TEST(Numbers, AmountsCompareAsWritten) {
  EXPECT_EQ(ValorEscrito(0.1 + 0.2), 30);
  EXPECT_EQ(ValorEscrito(0.3), 30);
  EXPECT_EQ(ValorEscrito(100.004), 10000);
  // The result counts units of the last decimal, so 100.005 becomes 100.01, that is 10001.
  EXPECT_EQ(ValorEscrito(100.005), 10001);  // halves away from zero, as written
  EXPECT_EQ(ValorEscrito(-1.005), -101);
  EXPECT_EQ(ValorEscrito(-0.004), 0);
  EXPECT_EQ(ValorEscrito(1234.5678, 4), 12345678);
  EXPECT_EQ(ValorEscrito(7.6, 0), 8);
  EXPECT_THROW(ValorEscrito(std::numeric_limits<double>::infinity()), EConvertError);
  EXPECT_THROW(ValorEscrito(1e300), EConvertError);

  const struct {
    double a, b;
    int casas, esperado;
  } casos[] = {
      {0.1 + 0.2, 0.3, 2, 0},    {0.3, 0.1 + 0.2, 2, 0},   {100.004, 100, 2, 0},   {100.01, 100, 2, 1},
      {99.995, 100, 2, 0},       {99.994, 100, 2, -1},     {-0.004, 0, 2, 0},      {-0.005, 0, 2, -1},
      {0.30004, 0.3, 4, 0},      {0.30005, 0.3, 4, 1},     {1e300, 1e299, 2, 1},   {-1e300, 0, 2, -1},
      {std::numeric_limits<double>::infinity(), 1e300, 2, 1},
  };
  // 99.995 is written 100.00 and equals 100, while 99.994 is written 99.99 and is less. The rows
  // with 1e300 and infinity, which ValorEscrito refuses, must still be ordered.
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.casas));
    EXPECT_EQ(CompararValores(c.a, c.b, c.casas), c.esperado);
  }
  // A full discount summed from two items in cents: never above the value it equals.
  for (int i = 1; i < 100; ++i)
    for (int j = 1; j < 100; ++j)
      ASSERT_EQ(CompararValores(i / 100.0 + j / 100.0, (i + j) / 100.0), 0) << i << " " << j;
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
