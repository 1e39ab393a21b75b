// Country code tables: Central Bank code, ISO alpha-2 and ISO numeric.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "VexaNFSeXConversao.hpp"

using namespace vexa;

// Goes through the four conversions in both directions, with the Central Bank code as the hub. The
// functions with CodIBGE in their names take and return that code here: 1058 gives "BR" and 76,
// and each of those leads back to 1058.
TEST(Paises, KnownRows) {
  struct Linha {
    const char* sigla;
    int iso;
    int bacen;
  } linhas[] = {
      {"AF", 4, 132},   {"BR", 76, 1058},  {"AR", 32, 639},   {"PT", 620, 6076}, {"US", 840, 2496},
      {"CW", 531, 200}, {"BQ", 535, 990},  {"TW", 158, 1619}, {"PS", 275, 5780}, {"SD", 729, 7595},
      {"SS", 728, 7600}, {"ZM", 894, 8907}, {"GB", 826, 6289}, {"KW", 414, 1988}, {"GG", 831, 3212},
      {"JE", 832, 3930},
  };
  for (const auto& l : linhas) {
    EXPECT_EQ(CodIBGEPaisToSiglaISO2(l.bacen), l.sigla);
    EXPECT_EQ(SiglaISO2ToCodIBGEPais(l.sigla), l.bacen);
    EXPECT_EQ(CodIBGEPaisToCodISO(l.bacen), l.iso);
    EXPECT_EQ(CodISOPaisToCodIBGE(l.iso), l.bacen);
  }
  EXPECT_STREQ(SiglaISO2Pais[0], "AF");
  // Reading the last row through kQtdePaises ties the constant to the table's real end.
  EXPECT_STREQ(SiglaISO2Pais[kQtdePaises - 1], "ZM");
}

TEST(Paises, Misses) {
  // An unknown code gives "ZZ", yet "ZZ" itself converts to 0, so the miss value does not travel
  // back. Letter case and spaces count, hence "br" and "BR " miss.
  for (int c : {0, -1, 9999, 153}) EXPECT_EQ(CodIBGEPaisToSiglaISO2(c), "ZZ") << c;
  for (const char* s : {"br", "BR ", "AX", "ZZ", "", "B"}) EXPECT_EQ(SiglaISO2ToCodIBGEPais(s), 0) << s;
  EXPECT_EQ(CodIBGEPaisToCodISO(9999), 0);
  EXPECT_EQ(CodISOPaisToCodIBGE(248), 0);  // Aland Islands are not in the table
  EXPECT_EQ(CodISOPaisToCodIBGE(0), 0);
}

TEST(Paises, EveryRowRoundTripsAndNoValueRepeats) {
  std::set<std::string> siglas;
  std::set<int> isos, bacens;
  for (int i = 0; i < kQtdePaises; ++i) {
    const std::string sigla = SiglaISO2Pais[i];
    // The three arrays are parallel: index i must name the same country in each of them.
    const int iso = CodigoISOPais[i], bacen = CodigoIBGEPais[i];
    ASSERT_EQ(sigla.size(), 2u);
    // A repeated value would leave one of its rows unreachable in the reverse lookup.
    EXPECT_TRUE(siglas.insert(sigla).second) << sigla;
    EXPECT_TRUE(isos.insert(iso).second) << iso;
    EXPECT_TRUE(bacens.insert(bacen).second) << bacen;
    EXPECT_EQ(CodIBGEPaisToSiglaISO2(bacen), sigla);
    EXPECT_EQ(SiglaISO2ToCodIBGEPais(sigla), bacen);
    EXPECT_EQ(CodIBGEPaisToCodISO(bacen), iso);
    EXPECT_EQ(CodISOPaisToCodIBGE(iso), bacen);
    // Zero is the result of a failed lookup, so no row may hold it as a code.
    EXPECT_GT(iso, 0);
    EXPECT_GT(bacen, 0);
  }
  EXPECT_EQ(siglas.size(), 248u);
}

#include <filesystem>

#include "TestSupport.hpp"

namespace {
namespace QUORVANE_UNIDADE {

TEST(Paises, CommittedTableMatchesGenerator) {
  QV_REQUIRE_SHARED("data/paises-bacen.csv");
  const std::string iso = "/usr/share/iso-codes/json/iso_3166-1.json";
  if (!std::filesystem::exists(iso)) GTEST_SKIP() << "iso-codes not installed: " << iso;
  testsupport::TempDir tmp;
  const auto gerado = tmp / "tabela.cpp";
  std::string saida;
  const std::string cmd =
      testsupport::PythonShell() + " '" + (testsupport::SourceDir() / "tools/gen_paises_table.py").string() + "' '" +
      (testsupport::SharedDir() / "data/paises-bacen.csv").string() + "' '" + iso + "' '" + gerado.string() + "'";
  ASSERT_EQ(testsupport::RunCommand(cmd, &saida), 0) << saida;
  // The whole text is compared, so a hand edit of the committed table fails here; change the
  // generator or its input and generate again.
  EXPECT_EQ(testsupport::ReadFile(gerado),
            testsupport::ReadFile(testsupport::SourceDir() / "nfse/model/VexaNFSeXConversao.PaisesTabela.cpp"));
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
