// Rounding and conversions between bytes and hexadecimal text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa {

// Rounds to a multiple of 10^ADigit (-37..37), halves away from zero.
long double SimpleRoundToEX(long double AValue, int ADigit = -2);
// Integer part of X after rounding it to 9 decimals.
int64_t TruncFix(long double X);
// AValor as a document writes it with ACasas decimals (FloatToString with
// FloatMask(ACasas): halves away from zero), in units of its last decimal: with two
// decimals 0.1 + 0.2 and 0.3 are both 30, 100.004 is 10000. A value that is not finite
// or does not fit 64 bits so raises EConvertError.
int64_t ValorEscrito(double AValor, int ACasas = 2);
// Two amounts compared as a document writes them with ACasas decimals: -1, 0 or 1 as A
// is below, equal to or above B. What float noise puts below the last decimal never
// counts (0.1 + 0.2 equals 0.3). Values that ValorEscrito cannot take (not finite, or
// too large for that many decimals) are compared as they are.
int CompararValores(double A, double B, int ACasas = 2);
// Hexadecimal text to bytes; an odd last character is ignored. Throws EConvertError.
std::string HexToAscii(std::string_view HexStr);
bool TryHexToAscii(std::string_view HexStr, std::string& Value);
// Each byte as two upper-case hexadecimal digits.
std::string AsciiToHex(std::string_view ABinaryString);
// The text in Windows-1252 with every "\xHH" escape replaced by its byte.
std::string StringToBinaryString(std::string_view AString);

}  // namespace vexa
