#include "VexaUtil.Strings.hpp"

#include "VexaBase.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstring>

namespace vexa {

// ---------------------------------------------------------------------------
// UTF-8 primitives

namespace {

// The position of the first byte at or after pos that is not ASCII; s.size() when none.
// Eight bytes at a time: answers and documents are mostly ASCII.
size_t FimAscii(std::string_view s, size_t pos) {
  constexpr uint64_t kAltos = 0x8080808080808080ull;
  while (pos + 8 <= s.size()) {
    uint64_t bloco;
    std::memcpy(&bloco, s.data() + pos, 8);
    if (bloco & kAltos) break;
    pos += 8;
  }
  while (pos < s.size() && static_cast<unsigned char>(s[pos]) < 0x80) ++pos;
  return pos;
}

}  // namespace

char32_t Utf8Next(std::string_view s, size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int extra;
  char32_t cp;
  char32_t minimum;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
    minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
    minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
    minimum = 0x10000;
  } else {
    ++pos;
    return 0xFFFD;
  }
  if (pos + static_cast<size_t>(extra) >= s.size()) {  // sequence cut short
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + static_cast<size_t>(i)]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += static_cast<size_t>(extra) + 1;
  return cp;
}

void Utf8Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp <= 0x10FFFF) {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    Utf8Append(out, 0xFFFD);
  }
}

std::string Utf8Encode(char32_t cp) {
  std::string s;
  Utf8Append(s, cp);
  return s;
}

std::u32string Utf8ToCodePoints(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) out.push_back(Utf8Next(s, pos));
  return out;
}

std::string CodePointsToUtf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) Utf8Append(out, c);
  return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](size_t i) -> char32_t {
    auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (char32_t(b0) << 8 | b1) : (char32_t(b1) << 8 | b0);
  };
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
      char32_t lo = unit(i + 2);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    Utf8Append(out, c);
  }
  return out;
}

bool IsValidUtf8(std::string_view s) {
  size_t pos = 0;
  while ((pos = FimAscii(s, pos)) < s.size()) {
    size_t before = pos;
    char32_t c = Utf8Next(s, pos);
    if (c == 0xFFFD) {
      // A genuine U+FFFD is three bytes EF BF BD.
      if (pos - before != 3) return false;
    }
  }
  return true;
}

size_t Utf8ByteOffset(std::string_view s, size_t cpIndex) {
  size_t pos = 0;
  while (cpIndex > 0 && pos < s.size()) {
    Utf8Next(s, pos);
    --cpIndex;
  }
  return pos;
}

size_t Utf8CharIndex(std::string_view s, size_t byteOffset) {
  size_t pos = 0, n = 0;
  byteOffset = std::min(byteOffset, s.size());
  while (pos < byteOffset) {
    Utf8Next(s, pos);
    ++n;
  }
  return n;
}

// ---------------------------------------------------------------------------
// Run-time library counterparts

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return std::string(s.substr(b, e - b));
}

std::string TrimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && static_cast<unsigned char>(s[b]) <= 32) ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return std::string(s.substr(0, e));
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

// Case pairs kept to mappings that do not change the UTF-8 length, so positions found
// in a case-mapped text apply to the original.
char32_t UpCaseChar(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c < 0xE0) return c;
  if (c <= 0xFE) return c == 0xF7 ? c : c - 0x20;
  if (c == 0xFF) return 0x178;
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? c - 1 : c;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
  return c;
}

char32_t LowCaseChar(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;
  if (c == 0x178) return 0xFF;
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? c : c + 1;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
  return c;
}

namespace {
template <class F>
std::string MapChars(std::string_view s, F f) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    size_t start = pos;
    char32_t c = Utf8Next(s, pos);
    if (c == 0xFFFD && pos - start != 3) {
      out.append(s.substr(start, pos - start));  // keep malformed bytes as they are
      continue;
    }
    Utf8Append(out, f(c));
  }
  return out;
}
}  // namespace

std::string AnsiUpperCase(std::string_view s) { return MapChars(s, UpCaseChar); }
std::string AnsiLowerCase(std::string_view s) { return MapChars(s, LowCaseChar); }

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return AnsiUpperCase(a) == AnsiUpperCase(b);
}

int CompareText(std::string_view a, std::string_view b) {
  std::string ua = AnsiUpperCase(a), ub = AnsiUpperCase(b);
  int c = ua.compare(ub);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}
bool EndsText(std::string_view suffix, std::string_view s) {
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}
bool StartsStr(std::string_view prefix, std::string_view s) { return s.substr(0, prefix.size()) == prefix; }
bool EndsStr(std::string_view suffix, std::string_view s) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
bool ContainsText(std::string_view s, std::string_view sub) {
  return AnsiUpperCase(s).find(AnsiUpperCase(sub)) != std::string::npos;
}

std::string Copy(std::string_view s, int64_t index, int64_t count) {
  if (index < 1) index = 1;
  if (count <= 0) return {};
  size_t b = Utf8ByteOffset(s, static_cast<size_t>(index - 1));
  if (b >= s.size()) return {};
  std::string_view rest = s.substr(b);
  size_t e = Utf8ByteOffset(rest, static_cast<size_t>(std::min<int64_t>(count, INT32_MAX)));
  return std::string(rest.substr(0, e));
}

int Pos(std::string_view sub, std::string_view s, int offset) {
  if (sub.empty() || offset < 1) return 0;
  size_t b = Utf8ByteOffset(s, static_cast<size_t>(offset - 1));
  if (b > s.size()) return 0;
  size_t f = s.find(sub, b);
  if (f == std::string_view::npos) return 0;
  return static_cast<int>(Utf8CharIndex(s, f)) + 1;
}

std::string DupeString(std::string_view s, int count) {
  std::string r;
  for (int i = 0; i < count; ++i) r.append(s);
  return r;
}

std::string ReverseString(std::string_view s) {
  std::u32string cps = Utf8ToCodePoints(s);
  std::reverse(cps.begin(), cps.end());
  return CodePointsToUtf8(cps);
}

std::string IntToStr(int64_t v) { return std::to_string(v); }

bool TryStrToInt64(std::string_view s, int64_t& v) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  } else if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) {
    base = 16;
    ++i;
  }
  if (i >= s.size()) return false;
  unsigned long long acc = 0;
  const unsigned long long limit = neg ? 9223372036854775808ULL : 9223372036854775807ULL;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    if (acc > (limit - static_cast<unsigned long long>(d)) / static_cast<unsigned long long>(base)) return false;
    acc = acc * static_cast<unsigned long long>(base) + static_cast<unsigned long long>(d);
  }
  if (neg) v = acc == 9223372036854775808ULL ? INT64_MIN : -static_cast<int64_t>(acc);
  else v = static_cast<int64_t>(acc);
  return true;
}

bool TryStrToInt(std::string_view s, int& v) {
  int64_t w;
  if (!TryStrToInt64(s, w) || w < INT32_MIN || w > INT32_MAX) return false;
  v = static_cast<int>(w);
  return true;
}

int64_t StrToInt64Def(std::string_view s, int64_t def) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : def;
}

int StrToIntDef(std::string_view s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64(std::string_view s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return v;
}

int StrToInt(std::string_view s) {
  int v;
  if (!TryStrToInt(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return v;
}

std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags) {
  return FastStringReplace(s, oldPattern, newPattern, flags);
}

// ---------------------------------------------------------------------------
// Encodings

namespace {
// Windows-1252 0x80..0x9F; the five bytes the code page leaves undefined map to the
// C1 control of the same value, as the platform does.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Plain letters for U+0100..U+017F ('?' where there is none).
constexpr std::string_view kLatinExtA =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKkkLlLlLlLlLlNnNnNnnNnOoOoOo??RrRrRrSsSsSsSsTtTtTtUuUuUuU"
    "uUuUuWwYy?ZzZz??s";
static_assert(kLatinExtA.size() == 128);

int BestFit(char32_t c) {
  if (c >= 0x100 && c <= 0x17F) {
    char r = kLatinExtA[c - 0x100];
    return r == '?' ? -1 : static_cast<unsigned char>(r);
  }
  switch (c) {
    case 0x2010: case 0x2011: case 0x2012: case 0x2015: case 0x2212: return '-';
    case 0x2032: case 0x02B9: case 0x02BC: return '\'';
    case 0x2033: case 0x02BA: return '"';
    case 0x2044: case 0x2215: return '/';
    case 0x2000: case 0x2001: case 0x2002: case 0x2003: case 0x2004: case 0x2005: case 0x2006:
    case 0x2007: case 0x2008: case 0x2009: case 0x200A: case 0x202F: case 0x205F: case 0x3000:
      return ' ';
    default: return -1;
  }
}
}  // namespace

int CharToWin1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (size_t i = 0; i < kCp1252High.size(); ++i)
    if (kCp1252High[i] == c) return static_cast<int>(0x80 + i);
  return -1;
}

char32_t Win1252ToChar(uint8_t b) {
  if (b >= 0x80 && b <= 0x9F) return kCp1252High[b - 0x80];
  return b;
}

std::string VexaStr(std::string_view AString) { return std::string(AString); }

std::string NativeStringToUTF8(std::string_view AString) { return std::string(AString); }

std::string UTF8ToNativeString(std::string_view AUTF8String) {
  std::string out;
  out.reserve(AUTF8String.size());
  size_t pos = 0;
  while (pos < AUTF8String.size()) Utf8Append(out, Utf8Next(AUTF8String, pos));
  if (out.empty() && !AUTF8String.empty()) return AnsiToNativeString(AUTF8String);
  return out;
}

std::string NativeStringToAnsi(std::string_view AString) {
  std::string out;
  out.reserve(AString.size());
  size_t pos = 0;
  while (pos < AString.size()) {
    const size_t ascii = FimAscii(AString, pos);
    out.append(AString, pos, ascii - pos);
    pos = ascii;
    if (pos >= AString.size()) break;
    char32_t c = Utf8Next(AString, pos);
    int b = CharToWin1252(c);
    if (b < 0) b = BestFit(c);
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}

std::string AnsiToNativeString(std::string_view AAnsiString) {
  std::string out;
  out.reserve(AAnsiString.size() + AAnsiString.size() / 4);
  size_t pos = 0;
  while (pos < AAnsiString.size()) {
    const size_t ascii = FimAscii(AAnsiString, pos);
    out.append(AAnsiString, pos, ascii - pos);
    if (ascii >= AAnsiString.size()) break;
    Utf8Append(out, Win1252ToChar(static_cast<uint8_t>(AAnsiString[ascii])));
    pos = ascii + 1;
  }
  return out;
}

void AppendNativeViaAnsi(std::string& AOut, std::string_view AString) {
  // NativeStringToAnsi's steps, each byte it would give taken at once as AnsiToNativeString
  // takes it: ASCII as it is, any other through the code page.
  size_t pos = 0;
  while (pos < AString.size()) {
    const size_t ascii = FimAscii(AString, pos);
    AOut.append(AString, pos, ascii - pos);
    pos = ascii;
    if (pos >= AString.size()) break;
    const char32_t c = Utf8Next(AString, pos);
    int b = CharToWin1252(c);
    if (b < 0) b = BestFit(c);
    if (b < 0) b = '?';
    if (b < 0x80)
      AOut.push_back(static_cast<char>(b));
    else
      Utf8Append(AOut, Win1252ToChar(static_cast<uint8_t>(b)));
  }
}

bool InalteradoViaAnsi(std::string_view AString) {
  size_t pos = 0;
  while ((pos = FimAscii(AString, pos)) < AString.size()) {
    // A byte that is not UTF-8 reads as U+FFFD, which Windows-1252 does not hold.
    const char32_t c = Utf8Next(AString, pos);
    const int b = CharToWin1252(c);
    if (b < 0x80 || Win1252ToChar(static_cast<uint8_t>(b)) != c) return false;
  }
  return true;
}

std::string DecodeToString(std::string_view ABinaryString, bool StrIsUTF8) {
  return StrIsUTF8 ? UTF8ToNativeString(ABinaryString) : AnsiToNativeString(ABinaryString);
}

char AnsiChr(uint8_t b) { return static_cast<char>(b); }

// ---------------------------------------------------------------------------
// Length, slices and padding

int LengthNativeString(std::string_view s) { return static_cast<int>(Utf8CharIndex(s, s.size())); }

std::string LeftStrNativeString(std::string_view s, int len) {
  if (len <= 0) return {};
  return std::string(s.substr(0, Utf8ByteOffset(s, static_cast<size_t>(len))));
}

std::string RightStrNativeString(std::string_view s, int len) {
  if (len <= 0) return {};
  int n = LengthNativeString(s);
  if (len >= n) return std::string(s);
  return std::string(s.substr(Utf8ByteOffset(s, static_cast<size_t>(n - len))));
}

std::string Space(int Tamanho) { return Tamanho > 0 ? std::string(static_cast<size_t>(Tamanho), ' ') : std::string(); }

std::string PadRight(std::string_view AString, int nLen, char32_t Caracter) {
  if (nLen <= 0) return {};
  int n = LengthNativeString(AString);
  if (n >= nLen) return LeftStrNativeString(AString, nLen);
  std::string r(AString);
  for (int i = n; i < nLen; ++i) Utf8Append(r, Caracter);
  return r;
}

std::string PadLeft(std::string_view AString, int nLen, char32_t Caracter) {
  if (nLen <= 0) return {};
  int n = LengthNativeString(AString);
  if (n >= nLen) return LeftStrNativeString(AString, nLen);
  std::string r;
  for (int i = n; i < nLen; ++i) Utf8Append(r, Caracter);
  r.append(AString);
  return r;
}

std::string PadCenter(std::string_view AString, int nLen, char32_t Caracter) {
  if (nLen <= 0) return {};
  int n = LengthNativeString(AString);
  if (n >= nLen) return LeftStrNativeString(AString, nLen);
  int left = (nLen - n) / 2;
  std::string r;
  for (int i = 0; i < left; ++i) Utf8Append(r, Caracter);
  r.append(AString);
  return PadRight(r, nLen, Caracter);
}

std::string Poem_Zeros(std::string_view Texto, int Tamanho) { return PadLeft(Trim(Texto), Tamanho, U'0'); }

std::string Poem_Zeros(int64_t NumInteiro, int Tamanho) { return PadLeft(std::to_string(NumInteiro), Tamanho, U'0'); }

std::string RemoveZerosEsquerda(std::string_view ANumStr) {
  size_t i = 0;
  while (i + 1 < ANumStr.size() && ANumStr[i] == '0') ++i;
  return std::string(ANumStr.substr(i));
}

std::string PadSpace(std::string_view AString, int nLen, char32_t Separador, char32_t Caracter, bool RemoverEspacos) {
  std::u32string s = Utf8ToCodePoints(AString);
  if (nLen < 0) nLen = 0;
  if (s.size() > static_cast<size_t>(nLen)) s.resize(static_cast<size_t>(nLen));
  if (Separador == Caracter) {
    for (char32_t& c : s)
      if (c == Separador) c = 0xFF;
    Separador = 0xFF;
  }
  int sep = static_cast<int>(std::count(s.begin(), s.end(), Separador));
  if (sep == 0) return PadRight(CodePointsToUtf8(s), nLen, Caracter);
  if (RemoverEspacos) s = Utf8ToCodePoints(Trim(CodePointsToUtf8(s)));
  int L = static_cast<int>(s.size());
  int F = nLen - (L - sep);
  int q = F / sep;
  int r = F - q * sep;
  int counter = sep;
  size_t searchFrom = 0;
  while (true) {
    size_t p = s.find(Separador, searchFrom);
    if (p == std::u32string::npos) break;
    int fill = q + (counter <= r ? 1 : 0);
    if (fill < 0) fill = 0;
    s.replace(p, 1, std::u32string(static_cast<size_t>(fill), Caracter));
    --counter;
    searchFrom = 0;  // the search starts again at the beginning after each replacement
  }
  return CodePointsToUtf8(s);
}

// ---------------------------------------------------------------------------
// Searching

int PosAt(std::string_view SubStr, std::string_view S, unsigned Ocorrencia) {
  if (SubStr.empty()) return 0;
  if (Ocorrencia == 0) Ocorrencia = 1;
  size_t from = 0;
  size_t found = std::string_view::npos;
  for (unsigned i = 0; i < Ocorrencia; ++i) {
    found = S.find(SubStr, from);
    if (found == std::string_view::npos) return 0;
    from = found + 1;
  }
  return static_cast<int>(Utf8CharIndex(S, found)) + 1;
}

int PosLast(std::string_view SubStr, std::string_view S) {
  if (SubStr.empty()) return 0;
  size_t f = S.rfind(SubStr);
  if (f == std::string_view::npos) return 0;
  return static_cast<int>(Utf8CharIndex(S, f)) + 1;
}

int CountStr(std::string_view AString, std::string_view SubStr) {
  if (SubStr.empty()) return 0;
  int n = 0;
  size_t from = 0;
  while (true) {
    size_t f = AString.find(SubStr, from);
    if (f == std::string_view::npos) break;
    ++n;
    from = f + 1;
  }
  return n;
}

std::string RetornarConteudoEntre(std::string_view Frase, std::string_view Inicio, std::string_view Fim,
                                  bool IncluiInicioFim) {
  size_t i = Frase.find(Inicio);
  if (Inicio.empty() || i == std::string_view::npos) return {};
  if (!IncluiInicioFim) {
    std::string_view rest = Frase.substr(i + Inicio.size());
    size_t f = Fim.empty() ? std::string_view::npos : rest.find(Fim);
    if (f == std::string_view::npos) return {};
    return std::string(rest.substr(0, f));
  }
  std::string_view rest = Frase.substr(i);
  size_t f = Fim.empty() ? std::string_view::npos : rest.find(Fim);
  if (f == std::string_view::npos) return {};
  return std::string(rest.substr(0, f + Fim.size()));
}

char FindDelimiterInText(std::string_view AText, std::string_view ADelimiters) {
  if (ADelimiters.empty()) ADelimiters = ";,|";
  for (char d : ADelimiters)
    if (AText.find(d) != std::string_view::npos) return d;
  return ' ';
}

bool SubStrEmSubStr(std::string_view SubStr1, std::string_view SubStr2) {
  std::string hay = "|" + std::string(SubStr1);
  size_t start = 0;
  while (start <= SubStr2.size()) {
    size_t bar = SubStr2.find('|', start);
    std::string_view elem = SubStr2.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    if (!elem.empty() && hay.find("|" + std::string(elem)) != std::string::npos) return true;
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Character classes

bool CharIsAlpha(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool CharIsNum(char32_t c) { return c >= '0' && c <= '9'; }
bool CharIsAlphaNum(char32_t c) { return CharIsAlpha(c) || CharIsNum(c); }
bool CharIsHexa(char32_t c) { return CharIsNum(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool CharIsBase64(char32_t c) { return c == '+' || c == '/' || CharIsAlphaNum(c); }

namespace {
template <class P>
bool AllChars(std::string_view s, P p) {
  size_t pos = 0;
  while (pos < s.size())
    if (!p(Utf8Next(s, pos))) return false;
  return true;
}
}  // namespace

bool StrIsAlpha(std::string_view s) { return AllChars(s, CharIsAlpha); }
bool StrIsNumber(std::string_view s) { return !s.empty() && AllChars(s, CharIsNum); }
bool StrIsAlphaNum(std::string_view s) { return AllChars(s, CharIsAlphaNum); }
bool StrIsHexa(std::string_view s) { return AllChars(s, CharIsHexa); }

bool StrIsBase64(std::string_view s) {
  if (s.empty() || s.size() % 4 != 0) return false;
  size_t end = s.size();
  int stripped = 0;
  while (end > 0 && s[end - 1] == '=') {
    --end;
    if (++stripped > 2) return false;
  }
  return AllChars(s.substr(0, end), CharIsBase64);
}

std::string DecodeBase64(std::string_view Value) {
  std::string grupos;
  grupos.reserve(Value.size() + 2);
  for (char c : Value)
    if (c != '=' && CharIsBase64(static_cast<unsigned char>(c))) grupos += c;
  if (grupos.size() % 4 == 1) grupos.pop_back();
  const size_t faltam = (4 - grupos.size() % 4) % 4;
  grupos.append(faltam, '=');
  if (grupos.empty()) return {};
  std::string r(grupos.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(r.data()),
                                reinterpret_cast<const unsigned char*>(grupos.data()), static_cast<int>(grupos.size()));
  // Every character is of the alphabet, so the block decodes; the padding counts as zero bytes.
  r.resize(n < 0 ? 0 : static_cast<size_t>(n) - faltam);
  return r;
}

// ---------------------------------------------------------------------------
// Filters

std::string OnlyNumber(std::string_view AValue) {
  std::string r;
  for (char c : AValue)
    if (c >= '0' && c <= '9') r.push_back(c);
  return r;
}

std::string OnlyAlpha(std::string_view AValue) {
  std::string r;
  for (char c : AValue)
    if (CharIsAlpha(static_cast<unsigned char>(c))) r.push_back(c);
  return r;
}

std::string OnlyAlphaNum(std::string_view AValue) {
  std::string r;
  for (char c : AValue)
    if (CharIsAlphaNum(static_cast<unsigned char>(c))) r.push_back(c);
  return r;
}

std::string TiraPontos(std::string_view Str) {
  std::string r;
  for (char c : Str)
    if (std::strchr(" (),-./", c) == nullptr || c == '\0') r.push_back(c);
  return r;
}

char TiraAcento(char AChar) {
  static constexpr std::string_view kMap =
      // C0..DF
      "AAAAAAACEEEEIIIIDNOOOOOx0UUUUYbB"
      // E0..FF
      "aaaaaaaceeeeiiiionooooo/0uuuuyby";
  static_assert(kMap.size() == 64);
  auto b = static_cast<unsigned char>(AChar);
  if (b >= 0xC0) return kMap[b - 0xC0];
  return AChar;
}

std::string TiraAcentos(std::string_view AString) {
  std::string ansi = NativeStringToAnsi(AString);
  for (char& ch : ansi) {
    ch = TiraAcento(ch);
    auto b = static_cast<unsigned char>(ch);
    if (!(b == 8 || b == 10 || b == 13 || (b >= 32 && b <= 126))) ch = ' ';
  }
  return VexaStr(ansi);  // only ASCII is left, which is valid UTF-8 as it stands
}

std::string ChangeLineBreak(std::string_view AText, std::string_view NewLineBreak) {
  if (Trim(AText).empty()) return std::string(AText);
  std::string s;
  s.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    char c = AText[i];
    if (c == '\r') {
      s.push_back('\n');
      if (i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
    } else {
      s.push_back(c);
    }
  }
  if (NewLineBreak == "\n") return s;
  return FastStringReplace(s, "\n", NewLineBreak, rfReplaceAll);
}

std::string IfEmptyThen(std::string_view AValue, std::string_view DefaultValue, bool DoTrim) {
  std::string v = DoTrim ? Trim(AValue) : std::string(AValue);
  return v.empty() ? std::string(DefaultValue) : std::string(AValue);
}

// ---------------------------------------------------------------------------
// Splitting and replacing

int AddDelimitedTextToList(std::string_view AText, char ADelimiter, std::vector<std::string>& AStringList,
                           char AQuoteChar) {
  if (AText.empty()) return 0;
  int added = 0;
  size_t i = 0;
  const size_t n = AText.size();
  while (true) {
    std::string piece;
    if (AQuoteChar != '\0' && i < n && AText[i] == AQuoteChar) {
      ++i;
      while (i < n) {
        if (AText[i] == AQuoteChar) {
          if (i + 1 < n && AText[i + 1] == AQuoteChar) {
            piece.push_back(AQuoteChar);
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        piece.push_back(AText[i++]);
      }
    }
    while (i < n && AText[i] != ADelimiter) piece.push_back(AText[i++]);
    AStringList.push_back(std::move(piece));
    ++added;
    if (i >= n) break;
    ++i;  // past the delimiter
    if (i == n) {
      AStringList.emplace_back();
      ++added;
      break;
    }
  }
  return added;
}

TSplitResult Split(char ADelimiter, std::string_view AString) {
  TSplitResult r;
  AddDelimitedTextToList(AString, ADelimiter, r, '"');
  return r;
}

std::string FastStringReplace(std::string_view AString, std::string_view OldPattern, std::string_view NewPattern,
                              TReplaceFlags Flags) {
  if (AString.empty()) return {};
  if (OldPattern.empty()) return std::string(AString);

  std::string upperText, upperPat;
  std::string_view text = AString;
  std::string_view pat = OldPattern;
  if (Flags & rfIgnoreCase) {
    upperPat = AnsiUpperCase(OldPattern);
    if (upperPat != AnsiLowerCase(OldPattern)) {
      upperText = AnsiUpperCase(AString);
      text = upperText;
      pat = upperPat;
    }
  }

  // No match, the usual case (a date's month names, say): the text as it is, with nothing
  // allocated for the matches.
  size_t from = text.find(pat);
  if (from == std::string_view::npos) return std::string(AString);
  std::vector<size_t> matches;
  matches.reserve(32);
  while (from <= text.size()) {
    size_t f = text.find(pat, from);
    if (f == std::string_view::npos) break;
    matches.push_back(f);
    from = f + pat.size();
    if (!(Flags & rfReplaceAll)) break;
  }
  if (matches.empty()) return std::string(AString);

  if (OldPattern.size() == NewPattern.size()) {
    std::string r(AString);
    for (size_t m : matches) r.replace(m, NewPattern.size(), NewPattern);
    return r;
  }
  std::string r;
  r.reserve(AString.size() + matches.size() * NewPattern.size());
  size_t last = 0;
  for (size_t m : matches) {
    r.append(AString.substr(last, m - last));
    r.append(NewPattern);
    last = m + OldPattern.size();
  }
  r.append(AString.substr(last));
  return r;
}

std::vector<std::string> SplitLines(std::string_view AText) {
  std::vector<std::string> r;
  size_t ini = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '\r' && AText[i] != '\n') continue;
    r.emplace_back(AText.substr(ini, i - ini));
    if (AText[i] == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
    ini = i + 1;
  }
  if (ini < AText.size()) r.emplace_back(AText.substr(ini));
  return r;
}

}  // namespace vexa
