/*
 * Checks helpers that compute the check digit of a municipality code, recognise UF codes, and
 * generate and validate numeric document codes, and then the exception classes. Fixed inputs are
 * compared with known results, while the generator is run many times and its output passed back
 * through the validator.
 */
#include <gtest/gtest.h>

#include "VexaDFeException.hpp"
#include "VexaDFeUtil.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

TEST(DFeUtil, GerarDigitoMunicipio) {
  struct Caso {
    const char* entrada;
    const char* esperado;
  } casos[] = {
      {"355030", "3550308"}, {"3550301", "3550308"}, {"3550309", "3550308"}, {"220191", "2201919"},
      {"2201910", "2201919"}, {"9999999", "9999999"}, {"990000", "Codigo Invalido"},
      {"350000", "Codigo Invalido"}, {"", "Codigo Invalido"}, {"35503", "Codigo Invalido"},
      {"330455", "3304557"},  // Rio de Janeiro
      {"530010", "5300108"},  // Brasília
  };
  // Six digits receive a check digit; with seven, the last is recomputed, so 3550301 and 3550309
  // both give 3550308.
  for (const auto& c : casos) EXPECT_EQ(GerarDigitoMunicipio(c.entrada), c.esperado) << c.entrada;
  EXPECT_THROW(GerarDigitoMunicipio("35A030"), EConvertError);
}

TEST(DFeUtil, ValidarCodigoUF) {
  for (int uf : {11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 35, 41, 42, 43, 50, 51,
                 52, 53, 90, 91})
    EXPECT_TRUE(ValidarCodigoUF(uf)) << uf;
  for (int uf : {0, 1, 2, 10, 18, 34, 36, 99, 911}) EXPECT_FALSE(ValidarCodigoUF(uf)) << uf;
}

TEST(DFeUtil, CodigoDFe) {
  EXPECT_FALSE(ValidarCodigoDFe(1234567, 1, 7));
  // The forbidden values depend on the width: 2345678 is refused with 7 digits but accepted with
  // 8.
  EXPECT_TRUE(ValidarCodigoDFe(2345678, 1, 7) == false && ValidarCodigoDFe(2345679, 1, 7));
  EXPECT_TRUE(ValidarCodigoDFe(2345678, 1, 8));
  // A code equal to the second argument is refused.
  EXPECT_FALSE(ValidarCodigoDFe(42, 42, 8));
  // Codes compare as integers: 01234567 is forbidden with 8 digits.
  EXPECT_FALSE(ValidarCodigoDFe(1234567, 1, 8));
  EXPECT_FALSE(ValidarCodigoDFe(0, 5, 8));
  // Repeated because the generated code can differ between calls; each must stay below 99999999
  // and differ from the number passed in.
  for (int i = 0; i < 2000; ++i) {
    const int64_t c = GerarCodigoDFe(99999998, 8);
    ASSERT_TRUE(c >= 0 && c < 99999999) << c;
    ASSERT_TRUE(ValidarCodigoDFe(c, 99999998, 8)) << c;
  }
}

TEST(DFeException, BothFormsCarryTheMessage) {
  EVexaDFeException a("Falha: ação");
  EVexaDFeException b = EVexaDFeException::CreateDef("Falha: ação");
  EXPECT_STREQ(a.what(), b.what());
  EVexaDFeExceptionNoPrivateKey k("sem chave");
  const EVexaException& base = k;
  EXPECT_STREQ(base.what(), "sem chave");
  EXPECT_TRUE(dynamic_cast<const EVexaDFeException*>(&base) != nullptr);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
