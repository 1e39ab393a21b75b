#include "VexaUtil.Math.hpp"

#include "VexaBase.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.Strings.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vexa {

namespace {
long double PowerOfTen(int n) {
  long double result = 1.0L, base = 10.0L;
  while (n > 0) {
    if (n & 1) result *= base;
    base *= base;
    n >>= 1;
  }
  return result;
}

int HexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

long double SimpleRoundToEX(long double AValue, int ADigit) {
  if (ADigit > 37) ADigit = 37;
  if (ADigit < -37) ADigit = -37;
  const long double pos = PowerOfTen(ADigit < 0 ? -ADigit : ADigit);
  // Dividing and multiplying by the exact positive power keeps whole results whole
  // (2000000000000 / 10^9 is 2000, where times 10^-9 may land just below it).
  long double q = ADigit < 0 ? AValue * pos : AValue / pos;
  q += AValue >= 0 ? 0.5L : -0.5L;
  q = truncl(q);
  return ADigit < 0 ? q / pos : q * pos;
}

int64_t TruncFix(long double X) { return static_cast<int64_t>(truncl(SimpleRoundToEX(X, -9))); }

int64_t ValorEscrito(double AValor, int ACasas) {
  if (!std::isfinite(AValor)) throw EConvertError("valor que não é um número finito");
  // The text the writers write, without its decimal point.
  std::string texto = FloatToString(AValor, '.', FloatMask(static_cast<int16_t>(ACasas), false));
  texto.erase(std::remove(texto.begin(), texto.end(), '.'), texto.end());
  int64_t r = 0;
  const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), r);
  if (erro != std::errc() || fim != texto.data() + texto.size())
    throw EConvertError("valor grande demais para " + std::to_string(ACasas) + " casas decimais: " + texto);
  return r;
}

int CompararValores(double A, double B, int ACasas) {
  // Units of the last decimal that 64 bits hold with room to spare.
  constexpr double kMaximo = 1e18;
  const double escala = static_cast<double>(PowerOfTen(ACasas < 0 ? 0 : ACasas));
  const auto cabe = [&](double v) { return std::isfinite(v) && std::fabs(v) * escala < kMaximo; };
  if (!cabe(A) || !cabe(B)) return A < B ? -1 : (B < A ? 1 : 0);
  const int64_t a = ValorEscrito(A, ACasas), b = ValorEscrito(B, ACasas);
  return a < b ? -1 : (b < a ? 1 : 0);
}

std::string HexToAscii(std::string_view HexStr) {
  std::string s = Trim(HexStr);
  std::string out;
  out.reserve(s.size() / 2);
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    int hi = HexVal(s[i]), lo = HexVal(s[i + 1]);
    if (hi < 0 || lo < 0) throw EConvertError("'" + s.substr(i, 2) + "' is not a valid hexadecimal value");
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

bool TryHexToAscii(std::string_view HexStr, std::string& Value) {
  try {
    Value = HexToAscii(HexStr);
    return true;
  } catch (const EConvertError&) {
    Value.clear();
    return false;
  }
}

std::string AsciiToHex(std::string_view ABinaryString) {
  static const char* kHex = "0123456789ABCDEF";
  std::string r;
  r.reserve(ABinaryString.size() * 2);
  for (char c : ABinaryString) {
    auto b = static_cast<unsigned char>(c);
    r.push_back(kHex[b >> 4]);
    r.push_back(kHex[b & 15]);
  }
  return r;
}

std::string StringToBinaryString(std::string_view AString) {
  std::string s = NativeStringToAnsi(AString);
  size_t p = s.find("\\x");
  while (p != std::string::npos) {
    if (p + 3 < s.size() && HexVal(s[p + 2]) >= 0 && HexVal(s[p + 3]) >= 0) {
      std::string esc = s.substr(p, 4);
      char byte = static_cast<char>(HexVal(s[p + 2]) * 16 + HexVal(s[p + 3]));
      s = FastStringReplace(s, esc, std::string(1, byte), rfReplaceAll);
      p = s.find("\\x", p + 1);
    } else {
      p = s.find("\\x", p + 4);
    }
  }
  return s;
}

}  // namespace vexa
