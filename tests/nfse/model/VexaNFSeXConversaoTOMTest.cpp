#include "VexaNFSeXConversao.TOM.hpp"
#include "VexaUtil.Strings.hpp"

#include <gtest/gtest.h>

#include "TestSupport.hpp"

#include <map>
#include <set>

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

namespace {

struct Estado {
  int codigo;
  int primeiro;
  const char* tomPrimeiro;
  int ultimo;
  const char* tomUltimo;
  int pares;
};

// Per state: first and last listed IBGE code with their TOM codes, and the count.
const Estado kEstados[] = {
    {11, 1100015, "0033", 1101807, "0979", 52},   {12, 1200013, "0643", 1200807, "0649", 22},
    {13, 1300029, "0289", 1304401, "0287", 62},   {14, 1400027, "0026", 1400704, "0038", 15},
    {15, 1500107, "0401", 1508407, "0571", 144},  {16, 1600055, "0665", 1600808, "0070", 16},
    {17, 1700251, "0337", 1722107, "9643", 139},  {21, 2100055, "0961", 2114007, "1287", 217},
    {22, 2200053, "0266", 2211704, "0410", 224},  {23, 2300101, "1301", 2314102, "1583", 184},
    {24, 2400109, "1601", 2415008, "1899", 167},  {25, 2500106, "1901", 2517407, "0542", 223},
    {26, 2600054, "2631", 2616506, "2293", 185},  {27, 2700102, "2701", 2709400, "2887", 102},
    {28, 2800100, "3101", 2807600, "3251", 75},   {29, 2900108, "3301", 2933604, "3971", 417},
    {31, 3100104, "4001", 3172202, "5421", 853},  {32, 3200102, "5601", 3205309, "5705", 78},
    {33, 3300100, "5801", 3306305, "5925", 92},   {35, 3500105, "6101", 3557303, "2959", 645},
    {41, 4100103, "7401", 4128807, "7949", 399},  {42, 4200051, "9939", 4220000, "1192", 295},
    {43, 4300034, "1118", 4323804, "5785", 497},  {50, 5000203, "9003", 5008404, "9187", 79},
    {51, 5100102, "9001", 5108956, "0119", 142},  {52, 5200050, "1050", 5222302, "1068", 246},
    {53, 5300108, "9701", 5300108, "9701", 1},
};

}  // namespace

// Walks every TOM code through the public API: each one with a municipality must come
// back from its IBGE code as the same four digits, and together they must reproduce
// the per-state counts and first/last pairs.
TEST(CodigosTOM, EveryPairRoundTripsAndStatesMatch) {
  struct Faixa {
    int primeiro = INT32_MAX, ultimo = 0, pares = 0;
  };
  std::map<int, Faixa> porEstado;
  std::set<std::string> ibges;
  int total = 0;
  for (int tom = 0; tom <= 9999; ++tom) {
    const std::string texto = Poem_Zeros(static_cast<int64_t>(tom), 4);
    const std::string ibge = CodTOMToCodIBGE(texto);
    if (ibge == "-1") continue;
    ASSERT_EQ(ibge.size(), 7u) << texto;
    ASSERT_LE(tom, 9997);
    EXPECT_TRUE(ibges.insert(ibge).second) << "IBGE code reached twice: " << ibge;
    const int codigo = std::stoi(ibge);
    EXPECT_EQ(CodIBGEToCodTOM(codigo), texto) << ibge;
    EXPECT_EQ(CodTOMToCodIBGE(std::to_string(tom)), ibge) << "without leading zeros: " << tom;
    Faixa& f = porEstado[codigo / 100000];
    f.primeiro = std::min(f.primeiro, codigo);
    f.ultimo = std::max(f.ultimo, codigo);
    ++f.pares;
    ++total;
  }
  EXPECT_EQ(total, 5571);
  ASSERT_EQ(porEstado.size(), std::size(kEstados));
  for (const Estado& e : kEstados) {
    SCOPED_TRACE(e.codigo);
    const Faixa& f = porEstado[e.codigo];
    EXPECT_EQ(f.pares, e.pares);
    EXPECT_EQ(f.primeiro, e.primeiro);
    EXPECT_EQ(f.ultimo, e.ultimo);
    EXPECT_EQ(CodIBGEToCodTOM(e.primeiro), e.tomPrimeiro);
    EXPECT_EQ(CodIBGEToCodTOM(e.ultimo), e.tomUltimo);
  }
}

TEST(CodigosTOM, IbgeToTom) {
  struct Caso {
    int32_t ibge;
    const char* tom;
  } casos[] = {
      {1100015, "0033"}, {5222302, "1068"}, {5300108, "9701"}, {5101837, "0000"}, {5000252, "0141"},
      {2201919, "2287"}, {5203962, "0061"},  // last digit off the IBGE check rule, listed as is
      {0, ""},           {1, "1"},          {33, "33"},        {9999, "9999"},    {10000, ""},
      {1100014, ""},     {1100016, ""},     {1101808, ""},     {3400000, ""},     {5222303, ""},
      {5300107, ""},     {5300109, ""},     {9999999, ""},     {-1, ""},          {-5300108, ""},
      {INT32_MAX, ""},   {INT32_MIN, ""},
  };
  for (const auto& c : casos) EXPECT_EQ(CodIBGEToCodTOM(c.ibge), c.tom) << c.ibge;
  // Codes whose last digit does not follow the IBGE check rule are listed as they stand.
  for (int32_t ibge : {2201919, 2201988, 2202251, 2611533, 3117836, 3152131, 4305871, 5203939, 5203962})
    EXPECT_EQ(CodIBGEToCodTOM(ibge).size(), 4u) << ibge;
}

TEST(CodigosTOM, TomToIbge) {
  struct Caso {
    const char* tom;
    const char* ibge;
  } casos[] = {
      {"9701", "5300108"}, {"0141", "5000252"}, {"141", "5000252"}, {"0033", "1100015"},
      {"33", "1100015"},   {"+33", "1100015"},  {"$21", "1100015"}, {"0x21", "1100015"},
      {"0X21", "1100015"}, {"x21", "1100015"},  {"  33", "1100015"}, {"0001", "1100106"},
      {"0002", "1100379"}, {"9995", "5218789"}, {"9997", "5003157"}, {"0", "5101837"},
      {"0000", "5101837"}, {"-0", "5101837"},   {"0319", "-1"},      {"9996", "-1"},
      {"9998", "-1"},      {"10000", "-1"},     {"-1", "-1"},        {"-5", "-1"},
      {"-33", "-1"},        {"0031", "5204557"}, {"6101", "3500105"}, {"7401", "4100103"},
      {"8001", "4200101"},  {"9939", "4200051"}, {"1118", "4300034"},
      // No municipality for a text without a number (TOM 0 is a real one).
      {"", "-1"}, {"abc", "-1"}, {"3 3", "-1"}, {"-", "-1"}, {"33 ", "-1"}, {" ", "-1"},
      {"$", "-1"}, {"0x", "-1"},
      // The whole value counts, not its low 32 bits.
      {"4294967329", "-1"},            // 2^32 + 33
      {"4294967296", "-1"},            // 2^32
      {"9223372036854775808", "-1"},   // beyond 64 bits
      {"-9223372036854775808", "-1"},
  };
  for (const auto& c : casos) EXPECT_EQ(CodTOMToCodIBGE(c.tom), c.ibge) << '"' << c.tom << '"';
}

// The committed table is what the generator makes of the public data file.
TEST(CodigosTOM, CommittedTableMatchesGenerator) {
  QV_REQUIRE_SHARED("data/municipios.csv");
  testsupport::TempDir tmp;
  const auto gerado = tmp / "tabela.cpp";
  std::string saida;
  const std::string cmd = testsupport::PythonShell() + " '" +
                          (testsupport::SourceDir() / "tools/gen_tom_table.py").string() + "' '" +
                          (testsupport::SharedDir() / "data/municipios.csv").string() + "' '" + gerado.string() + "'";
  ASSERT_EQ(testsupport::RunCommand(cmd, &saida), 0) << saida;
  EXPECT_EQ(testsupport::ReadFile(gerado),
            testsupport::ReadFile(testsupport::SourceDir() / "nfse/model/VexaNFSeXConversao.TOMTabela.cpp"));
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
