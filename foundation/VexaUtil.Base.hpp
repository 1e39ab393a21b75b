// Emptiness tests, number parsing and formatting, zero-filled integers and the
// state (UF) table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "VexaUtil.Compatibilidade.hpp"

namespace vexa {

bool EstaVazio(std::string_view AValue);
bool NaoEstaVazio(std::string_view AValue);
bool EstaZerado(double AValue);
bool EstaZerado(int64_t AValue);
inline bool EstaZerado(int AValue) { return EstaZerado(static_cast<int64_t>(AValue)); }
// 1-based byte position of SubStr in S at or after Offset; 0 when absent.
int PosExA(std::string_view SubStr, std::string_view S, int Offset = 1);
std::string IntToStrZero(int64_t NumInteiro, int Tamanho);

// Reads a number with either '.' or ',' as decimal mark (only the last mark is decimal).
// Throws EConvertError on text that is not a number.
double StringToFloat(std::string_view NumString);
double StringToFloatDef(std::string_view NumString, double DefaultValue);
// The same reading without an exception: false (Valor left as it was) on text that is
// not a number.
bool TentarStringToFloat(std::string_view NumString, double& Valor);
// A digit text whose last DecimalDigits characters are the fraction.
double StringDecimalToFloat(std::string_view AValue, int16_t DecimalDigits);

// "0" for no decimals; else [","]"0." followed by DecimalDigits zeros.
std::string FloatMask(int16_t DecimalDigits = 2, bool UseThousandSeparator = true);
// Formats with AFormat (or the general format when empty) and SeparadorDecimal as the
// decimal mark, never with thousands separators.
std::string FloatToString(double AValue, char SeparadorDecimal = '.', std::string_view AFormat = "");
// Brazilian print form: ',0.00' by default, decimal comma and thousands dot.
std::string FormatFloatBr(long double AValue, std::string_view AFormat = "");

// Mask formatting of the run-time library: '0' digit, '#' optional digit, '.' decimal
// place, ',' thousands grouping, "E+00" exponent, quoted literals, up to three
// sections (positive;negative;zero). Halves are rounded away from zero on the value's
// 15 significant decimal digits.
std::string FormatFloat(std::string_view Mask, long double Value, const TFormatSettings& fs = DefaultFormatSettings());
// The general format: at most 15 significant digits, no trailing zeros.
std::string FloatToStrGeneral(long double Value, char DecimalSeparator = ',');

std::string CodigoUFparaUF(int codigo);
int UFparaCodigoUF(std::string_view UF);

}  // namespace vexa
