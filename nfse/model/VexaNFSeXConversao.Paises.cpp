// Conversions between the three country code forms.
#include "VexaNFSeXConversao.Paises.hpp"

namespace vexa {

namespace {

// The reference to an array of exact length admits only full columns. The first match wins, and -1
// lets each caller choose its own fallback.
int LinhaDe(const int (&Coluna)[kQtdePaises], int Valor) {
  for (int i = 0; i < kQtdePaises; ++i)
    if (Coluna[i] == Valor) return i;
  return -1;
}

}  // namespace

std::string CodIBGEPaisToSiglaISO2(int ACodigo) {
  const int i = LinhaDe(CodigoIBGEPais, ACodigo);
  return i < 0 ? std::string("ZZ") : std::string(SiglaISO2Pais[i]);
}

int SiglaISO2ToCodIBGEPais(std::string_view ASigla) {
  // LinhaDe takes int columns, hence a separate loop; with a string_view on the left, == compares
  // characters, not pointers.
  for (int i = 0; i < kQtdePaises; ++i)
    if (ASigla == SiglaISO2Pais[i]) return CodigoIBGEPais[i];
  return 0;
}

int CodIBGEPaisToCodISO(int ACodigo) {
  const int i = LinhaDe(CodigoIBGEPais, ACodigo);
  return i < 0 ? 0 : CodigoISOPais[i];
}

int CodISOPaisToCodIBGE(int ACodigo) {
  const int i = LinhaDe(CodigoISOPais, ACodigo);
  return i < 0 ? 0 : CodigoIBGEPais[i];
}

}  // namespace vexa
