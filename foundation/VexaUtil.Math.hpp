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
// Hexadecimal text to bytes; an odd last character is ignored. Throws EConvertError.
std::string HexToAscii(std::string_view HexStr);
bool TryHexToAscii(std::string_view HexStr, std::string& Value);
// Each byte as two upper-case hexadecimal digits.
std::string AsciiToHex(std::string_view ABinaryString);
// The text in Windows-1252 with every "\xHH" escape replaced by its byte.
std::string StringToBinaryString(std::string_view AString);

}  // namespace vexa
