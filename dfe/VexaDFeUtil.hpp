// Small routines of the fiscal-document framework: the random numeric document code,
// the IBGE municipality check digit and the state-code check.
#pragma once

#include <cstdint>
#include <string>

namespace vexa {

// A random code of ADigitos digits (7 or 8) that ValidarCodigoDFe accepts for document
// number AnDF. Other digit counts draw below 10^ADigitos - 1 with only the AnDF rule.
int64_t GerarCodigoDFe(int64_t AnDF, int ADigitos = 8);

// False when the code equals the document number or is one of the forbidden codes
// (repeated digits, ascending runs) of its digit count.
bool ValidarCodigoDFe(int64_t AcDF, int64_t AnDF, int ADigitos = 8);

// The 7-digit municipality code (first 6 characters + check digit), the code as it is for
// "9999999", or "Codigo Invalido". Non-digits where digits are read raise EConvertError.
std::string GerarDigitoMunicipio(const std::string& Municipio);

// True for the 27 IBGE state codes and 90, 91.
bool ValidarCodigoUF(int Codigo);

}  // namespace vexa
