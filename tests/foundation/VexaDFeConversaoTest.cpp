/*
 * Checks the conversion between enumerated values and their text codes in both directions. One
 * style pairs a list of codes with a list of values and reports a miss through an ok flag; the
 * other uses an array of strings indexed by ordinal, with a form that sets a flag and a form that
 * raises. The two styles differ on a miss: paired lists give the first row's value, while the
 * array form with a flag gives ordinal 0. The ordinals of some enumerations are pinned as well,
 * since the array style depends on them.
 */
#include "VexaBase.hpp"
#include "VexaDFe.Conversao.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

namespace {

// lD is missing from both wrapper tables below, which lets it stand for a value with no code.
enum TLetra : uint8_t { lA, lB, lC, lD };

// Table-style one-liners the way the code-table units write them.
TLetra StrToLetra(bool& ok, std::string_view s) { return StrToEnumerado(ok, s, {"1", "2", "1"}, {lA, lB, lC}); }
// lA is listed twice on purpose, so the result shows which row wins: "z" from the third, not "x"
// from the first.
std::string LetraToStr(TLetra t) { return EnumeradoToStr(t, {"x", "y", "z"}, {lA, lB, lA}); }

// snNenhum has ordinal 0 and is in none of the tables, so a miss that returned ordinal 0 could be
// told from one that returned the first row.
enum class TSimNao : uint8_t { snNenhum, snSim, snNao };

}  // namespace

TEST(Conversao, StrToEnumeradoLastMatchWinsAndIgnoresCase) {
  bool ok = false;
  EXPECT_EQ(StrToLetra(ok, "1"), lC);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToLetra(ok, "2"), lB);
  EXPECT_TRUE(ok);

  EXPECT_EQ(StrToEnumerado(ok, "n", {"S", "N"}, {TSimNao::snSim, TSimNao::snNao}), TSimNao::snNao);
  EXPECT_TRUE(ok);
  // Accented letters fold too; accents themselves are significant.
  EXPECT_EQ(StrToEnumerado(ok, "não", {"SIM", "NÃO"}, {TSimNao::snSim, TSimNao::snNao}), TSimNao::snNao);
  EXPECT_TRUE(ok);
  // Without the accent there is no match, and snSim is the first row's value, not a recognised
  // code. Callers must look at ok before using the result.
  EXPECT_EQ(StrToEnumerado(ok, "nao", {"SIM", "NÃO"}, {TSimNao::snSim, TSimNao::snNao}), TSimNao::snSim);
  EXPECT_FALSE(ok);
  // Neither side is trimmed.
  StrToEnumerado(ok, " N", {"S", "N"}, {TSimNao::snSim, TSimNao::snNao});
  EXPECT_FALSE(ok);
}

TEST(Conversao, StrToEnumeradoMissGivesFirstRowValue) {
  bool ok = true;
  // The first row's value, not ordinal 0.
  EXPECT_EQ(StrToEnumerado(ok, "9", {"1", "2"}, {lC, lD}), lC);
  EXPECT_FALSE(ok);
  ok = true;
  // With no rows there is no first value to fall back on, so the result is ordinal 0, which is lA.
  EXPECT_EQ(StrToEnumerado(ok, "x", std::span<const std::string_view>{}, std::span<const TLetra>{}), lA);
  EXPECT_FALSE(ok);
  // The empty text is a legal code.
  EXPECT_EQ(StrToEnumerado(ok, "", {"1", "", "2"}, {lB, lC, lD}), lC);
  EXPECT_TRUE(ok);
}

TEST(Conversao, EnumeradoToStrLastMatchWinsMissIsEmpty) {
  EXPECT_EQ(LetraToStr(lA), "z");
  EXPECT_EQ(LetraToStr(lB), "y");
  EXPECT_EQ(LetraToStr(lD), "");
  // Lists of unequal length never read past the shorter one.
  EXPECT_EQ(EnumeradoToStr(lB, {"a"}, {lA, lB}), "");
}

TEST(Conversao, StaticTablesThroughSpans) {
  static constexpr std::array<std::string_view, 3> codes{"01", "02", "03"};
  static constexpr std::array<TLetra, 3> values{lB, lC, lD};
  bool ok = false;
  // The enumeration is named explicitly because template deduction does not see through the
  // conversion from std::array to a span.
  EXPECT_EQ(StrToEnumerado<TLetra>(ok, "03", codes, values), lD);
  EXPECT_TRUE(ok);
  EXPECT_EQ(EnumeradoToStr<TLetra>(lC, codes, values), "02");
}

TEST(Conversao, ArrayStyleToText) {
  EXPECT_EQ(TipoAmbienteToStr(taProducao), "1");
  EXPECT_EQ(TipoAmbienteToStr(taHomologacao), "2");
  EXPECT_EQ(CSTIBSCBSToStr(cstNenhum), "");
  EXPECT_EQ(CSTIBSCBSToStr(cst010), "010");
  EXPECT_EQ(CSTIBSCBSToStr(cst830), "830");
  EXPECT_EQ(cCredPresToStr(cp01), "01");
  EXPECT_EQ(cCredPresToStr(cp13), "13");
  EXPECT_EQ(tpEnteGovToStr(tcgMunicipios), "4");
  EXPECT_EQ(tpOperGovToStr(togRecebimentoPag), "2");
  EXPECT_EQ(tpOperGovToStr(togFornecimentoRecebimentoConcomitantes), "5");
  // Ordinal 200 lies beyond the string array; the result is empty text instead of a read past the
  // end.
  EXPECT_EQ(tpOperGovToStr(static_cast<TtpOperGov>(200)), "");
  // The official table of situation codes has 210; a code kept as read stands for none.
  EXPECT_EQ(CSTIBSCBSToStr(cst210), "210");
  // The second argument is the code as it was read. It is returned when the value is cstNenhum and
  // ignored when the value has its own code, as the next check shows with cst200.
  EXPECT_EQ(CSTIBSCBSToStr(cstNenhum, "001"), "001");
  EXPECT_EQ(CSTIBSCBSToStr(cst200, "001"), "200");
}

// The readers' form: never raises; a miss says so and gives ordinal 0.
TEST(Conversao, ArrayStyleWithOkFlagNeverRaises) {
  bool ok = false;
  EXPECT_EQ(StrToEnumeradoArray<TCSTIBSCBS>(ok, "210", TCSTIBSCBSArrayStrings), cst210);
  EXPECT_TRUE(ok);
  // Empty text is the code of togNenhum, so this is a match with ok true. The "001" case below
  // also gives ordinal 0 but with ok false, so the flag alone tells the two apart.
  EXPECT_EQ(StrToEnumeradoArray<TtpOperGov>(ok, "", TtpOperGovArrayStrings), togNenhum);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToEnumeradoArray<TCSTIBSCBS>(ok, "001", TCSTIBSCBSArrayStrings), cstNenhum);
  EXPECT_FALSE(ok);
  EXPECT_EQ(StrToEnumeradoArray<TtpEnteGov>(ok, " 1", TtpEnteGovArrayStrings), tcgNenhum);
  EXPECT_FALSE(ok);
}

// Walks the string arrays by index and casts the index to the enumeration, which holds only while
// array order and ordinals agree. A repeated code would also fail here, as two values cannot both
// come back from one text.
TEST(Conversao, ArrayStyleRoundTripsEveryValue) {
  for (size_t i = 0; i < TCSTIBSCBSArrayStrings.size(); ++i) {
    auto v = static_cast<TCSTIBSCBS>(i);
    EXPECT_EQ(StrToCSTIBSCBS(CSTIBSCBSToStr(v)), v);
  }
  for (size_t i = 0; i < TcCredPresArrayStrings.size(); ++i) {
    auto v = static_cast<TcCredPres>(i);
    EXPECT_EQ(StrTocCredPres(cCredPresToStr(v)), v);
  }
  for (size_t i = 0; i < TtpEnteGovArrayStrings.size(); ++i) {
    auto v = static_cast<TtpEnteGov>(i);
    EXPECT_EQ(StrTotpEnteGov(tpEnteGovToStr(v)), v);
  }
  for (size_t i = 0; i < TtpOperGovArrayStrings.size(); ++i) {
    auto v = static_cast<TtpOperGov>(i);
    EXPECT_EQ(StrTotpOperGov(tpOperGovToStr(v)), v);
  }
}

TEST(Conversao, ArrayStyleToValueIsExactAndRaises) {
  EXPECT_EQ(StrTotpEnteGov(""), tcgNenhum);
  EXPECT_EQ(StrTotpEnteGov("1"), tcgUniao);
  EXPECT_EQ(StrToCSTIBSCBS("010"), cst010);
  EXPECT_EQ(StrTocCredPres("01"), cp01);

  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // The messages quote the text exactly as given, so " 1" leaves two spaces after the colon. "10"
  // and "1" show that leading zeros are not supplied for "010" and "01".
  const Case cases[] = {
      {[] { StrTotpEnteGov(" 1"); }, "Valor string inválido para TtpEnteGov:  1"},
      {[] { StrTotpOperGov("6"); }, "Valor string inválido para TtpOperGov: 6"},
      {[] { StrToCSTIBSCBS("10"); }, "Valor string inválido para TCSTIBSCBS: 10"},
      {[] { StrTocCredPres("1"); }, "Valor string inválido para TcCredPres: 1"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      // Reached when the call returns normally; without it a conversion that stopped raising would
      // pass unnoticed.
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const EVexaException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(Conversao, FieldTypeOrdinalsAreFixed) {
  // Stored and exchanged by ordinal: the order must not drift.
  EXPECT_EQ(static_cast<int>(tcStr), 0);
  // An enumerator inserted before this one would make it 7 and fail the check.
  EXPECT_EQ(static_cast<int>(tcDe1), 6);
  EXPECT_EQ(static_cast<int>(tcDe10), 14);
  EXPECT_EQ(static_cast<int>(tcBool), 20);
  EXPECT_EQ(static_cast<int>(tcDatBol), 25);
  EXPECT_EQ(static_cast<int>(taSomenteParaNaoAssinada), 3);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
