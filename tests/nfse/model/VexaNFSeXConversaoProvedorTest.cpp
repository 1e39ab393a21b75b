/*
 * Checks how provider names and layout version codes convert to their enumerations and back. The
 * provider lookup signals a miss by returning proNenhum, while the version lookup has a separate
 * ok flag, because its miss value ve100 is also a real version. The round-trip loops cast
 * consecutive integers to the enumerations, so the members must be numbered without gaps.
 */
#include "VexaNFSeXConversao.Provedor.hpp"

#include <gtest/gtest.h>

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

TEST(StrToProvedor, MatchesTheNameWithoutLetterCaseAndUntrimmed) {
  struct Case {
    const char* text;
    TnfseProvedor expected;
  } cases[] = {
      {"Betha", proBetha},          {"BETHA", proBetha},
      {"betha", proBetha},          {"Primax", proPriMax},
      {"fintelISS", profintelISS},  {"FINTELISS", profintelISS},
      {"PadraoNacional", proPadraoNacional},
      {"XTRTecnologia", proXTRTecnologia},
      {"", proNenhum},              {"Nenhum", proNenhum},
      {"Betja", proNenhum},         {" Betha", proNenhum},
      {"Betha ", proNenhum},        {"proBetha", proNenhum},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToProvedor(c.text), c.expected) << '"' << c.text << '"';
}

TEST(StrToProvedor, EveryValueRoundTripsThroughItsTextForm) {
  // A provider added at the end makes this line fail until the expected last member is changed.
  EXPECT_EQ(static_cast<int>(proXTRTecnologia), TnfseProvedorCount - 1);
  EXPECT_EQ(static_cast<int>(proBetha), 13);
  EXPECT_EQ(ProvedorToStr(proNenhum), "Nenhum");
  EXPECT_EQ(ProvedorToStr(proISSSaoPaulo), "ISSSaoPaulo");
  // A round trip of "Nenhum" would look the same as a miss, so its text is checked on its own
  // above.
  for (int i = 1; i < TnfseProvedorCount; ++i) {
    auto p = static_cast<TnfseProvedor>(i);
    EXPECT_EQ(StrToProvedor(ProvedorToStr(p)), p) << i;
  }
  // A value outside the enumeration gives empty text.
  EXPECT_EQ(ProvedorToStr(static_cast<TnfseProvedor>(200)), "");
}

TEST(VersaoNFSe, CodesAndMisses) {
  struct Case {
    const char* text;
    TVersaoNFSe expected;
    bool ok;
  } cases[] = {
      {"1.00", ve100, true}, {"1.01", ve101, true}, {"1.03", ve103, true}, {"2.00", ve200, true},
      {"2.02", ve202, true}, {"2.04", ve204, true}, {"2.2", ve100, false},  {"", ve100, false},
      {"2.02 ", ve100, false}, {" 2.02", ve100, false}, {"2,02", ve100, false},
  };
  for (const Case& c : cases) {
    // Starting from the opposite of the expected flag proves that the call writes ok on a hit as
    // well as on a miss.
    bool ok = !c.ok;
    EXPECT_EQ(StrToVersaoNFSe(ok, c.text), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
  }
  EXPECT_EQ(VersaoNFSeToStr(ve204), "2.04");
  EXPECT_EQ(VersaoNFSeToStr(ve100), "1.00");
  for (int i = 0; i <= static_cast<int>(ve204); ++i) {
    bool ok = false;
    auto v = static_cast<TVersaoNFSe>(i);
    EXPECT_EQ(StrToVersaoNFSe(ok, VersaoNFSeToStr(v)), v);
    EXPECT_TRUE(ok);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
