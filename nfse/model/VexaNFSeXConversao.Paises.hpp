// Country codes: the Central Bank code that the documents hold (1058 is Brazil; the
// names call it the IBGE country code), the ISO 3166-1 alpha-2 code of the national
// layout and the ISO 3166-1 numeric code some layouts want. Part of the unit
// VexaNFSeXConversao.
#pragma once

#include <string>
#include <string_view>

namespace vexa {

// Every ISO 3166-1 country except the Aland Islands.
inline constexpr int kQtdePaises = 248;

// Three parallel columns; row i of each describes one country.
extern const char* const SiglaISO2Pais[kQtdePaises];  // alpha-2, upper case
extern const int CodigoISOPais[kQtdePaises];          // ISO numeric (Afghanistan is 4)
extern const int CodigoIBGEPais[kQtdePaises];         // Central Bank code

// Alpha-2 code of a Central Bank code; "ZZ" when there is none.
std::string CodIBGEPaisToSiglaISO2(int ACodigo);
// Central Bank code of an alpha-2 code, compared exactly (case counts, nothing
// trimmed); 0 when there is none.
int SiglaISO2ToCodIBGEPais(std::string_view ASigla);
// ISO numeric code of a Central Bank code; 0 when there is none.
int CodIBGEPaisToCodISO(int ACodigo);
// Central Bank code of an ISO numeric code; 0 when there is none.
int CodISOPaisToCodIBGE(int ACodigo);

}  // namespace vexa
