/*
 * Converts between text and floating point numbers, formats numbers by masks, and maps Brazilian
 * state abbreviations to codes. Parsing brings the text to one decimal mark, checks its grammar by
 * hand and leaves the value to std::from_chars. Formatting splits a mask into sections, parses the
 * chosen one into a ParsedMask and fills it with digits. Rounding is done on decimal digits taken
 * from a 15-digit print of the value, not on the binary value, so results follow what a person
 * reads.
 */
#include "VexaUtil.Base.hpp"

#include "VexaBase.hpp"
#include "VexaUtil.Strings.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vexa {

bool EstaVazio(std::string_view AValue) { return AValue.empty(); }
bool NaoEstaVazio(std::string_view AValue) { return !AValue.empty(); }
bool EstaZerado(double AValue) { return AValue == 0.0; }
bool EstaZerado(int64_t AValue) { return AValue == 0; }

// Positions are 1-based and 0 means not found: looking for "b" in "abcb" from Offset 3 searches
// from index 2, finds index 3 and returns 4.
int PosExA(std::string_view SubStr, std::string_view S, int Offset) {
  if (SubStr.empty() || Offset < 1 || static_cast<size_t>(Offset - 1) > S.size()) return 0;
  size_t f = S.find(SubStr, static_cast<size_t>(Offset - 1));
  return f == std::string_view::npos ? 0 : static_cast<int>(f) + 1;
}

std::string IntToStrZero(int64_t NumInteiro, int Tamanho) { return Poem_Zeros(NumInteiro, Tamanho); }

// ---------------------------------------------------------------------------
// Parsing

namespace {

// Parses [+-]digits[<dec>digits][(e|E)[+-]digits] with `dec` as the decimal mark.
bool ParseDecimalText(std::string_view s, char dec, double& out) {
  // The text is rebuilt in t with '.' as its mark and without its sign, because std::from_chars
  // ignores the locale and rejects a leading '+'. The output is assigned only on success, so a
  // failed parse leaves the caller's value as it was.
  std::string t;
  t.reserve(s.size());
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    t.push_back(s[i++]);
    ++digits;
  }
  if (i < s.size() && s[i] == dec) {
    t.push_back('.');
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      t.push_back(s[i++]);
      ++digits;
    }
  }
  // Digits on either side of the mark are enough, so "5." and ".5" pass, while a lone mark or sign
  // does not.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    t.push_back('e');
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) t.push_back(s[i++]);
    size_t ed = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      t.push_back(s[i++]);
      ++ed;
    }
    if (ed == 0) return false;
  }
  if (i != s.size()) return false;
  double v = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  // A value out of range for a double, such as 1e999, is refused here.
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return false;
  out = neg ? -v : v;
  return true;
}

[[noreturn]] void ThrowNotFloat(std::string_view s) {
  throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
}

}  // namespace

// Both '.' and ',' become the configured mark, then all but the last are removed as thousands
// marks. "1.234,56" gives 1234.56, but a single mark is read as the decimal one, so "1.234" gives
// 1.234.
bool TentarStringToFloat(std::string_view NumString, double& Valor) {
  const char dec = DefaultFormatSettings().DecimalSeparator;
  std::string s = Trim(NumString);
  for (char& c : s)
    if (c == '.' || c == ',') c = dec;
  size_t count = static_cast<size_t>(std::count(s.begin(), s.end(), dec));
  while (count > 1) {
    s.erase(s.find(dec), 1);
    --count;
  }
  return ParseDecimalText(s, dec, Valor);
}

double StringToFloat(std::string_view NumString) {
  double v;
  if (!TentarStringToFloat(NumString, v)) ThrowNotFloat(NumString);
  return v;
}

double StringToFloatDef(std::string_view NumString, double DefaultValue) {
  double v;
  return !NumString.empty() && TentarStringToFloat(NumString, v) ? v : DefaultValue;
}

// Reads digits whose last DecimalDigits places are decimals: "12345" with 2 becomes 123.45.
// Shorter text is padded first, so that the insert position cannot fall below zero: "5" with 2
// gives 0.05. Blanks are not trimmed here, and they make the call throw.
double StringDecimalToFloat(std::string_view AValue, int16_t DecimalDigits) {
  const char dec = DefaultFormatSettings().DecimalSeparator;
  std::string s(AValue);
  if (DecimalDigits > 0) {
    if (static_cast<int>(s.size()) < DecimalDigits) s = PadLeft(s, DecimalDigits, U'0');
    s.insert(s.size() - static_cast<size_t>(DecimalDigits), 1, dec);
  }
  double v;
  if (!ParseDecimalText(s, dec, v)) ThrowNotFloat(AValue);
  return v;
}

// ---------------------------------------------------------------------------
// Formatting

namespace {

// The 15 significant decimal digits of |v| and its decimal exponent (v = d.ddd × 10^exp).
void SignificantDigits(long double v, std::string& digits, int& exp10) {
  char buf[64];
  // One digit before the mark and 14 after it make 15: 1234.5 prints as 1.23450000000000e+03,
  // giving digits "123450000000000" and exponent 3. The loop keeps digits only, so the locale's
  // decimal mark does not matter.
  std::snprintf(buf, sizeof buf, "%.14Le", fabsl(v));
  digits.clear();
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  exp10 = (*p == 'e') ? std::atoi(p + 1) : 0;
}

// |v| rounded half away from zero to `decimals` places, as integer and fraction digits.
void RoundToDecimals(long double v, int decimals, std::string& intPart, std::string& frac) {
  std::string digits;
  int exp10;
  SignificantDigits(v, digits, exp10);
  int intDigits = exp10 + 1;
  std::string full;
  int point;
  // For values below 1, zeros are put in front so that there is one integer digit. For 0.05 the
  // exponent is -2, so two zeros precede the 5 and point is 1; one decimal then rounds to 0.1.
  if (intDigits <= 0) {
    full.assign(static_cast<size_t>(1 - intDigits), '0');
    full += digits;
    point = 1;
  } else {
    full = digits;
    point = intDigits;
  }
  // One digit beyond the last kept place must exist, because it alone decides the rounding. 2.675
  // to two places sees a 5 and gives 2.68, although the nearest double lies slightly below 2.675.
  size_t need = static_cast<size_t>(point + decimals + 1);
  if (full.size() < need) full.append(need - full.size(), '0');
  bool up = full[static_cast<size_t>(point + decimals)] >= '5';
  full.resize(static_cast<size_t>(point + decimals));
  if (up) {
    int i = static_cast<int>(full.size()) - 1;
    while (i >= 0) {
      if (full[static_cast<size_t>(i)] == '9') {
        full[static_cast<size_t>(i)] = '0';
        --i;
      } else {
        ++full[static_cast<size_t>(i)];
        break;
      }
    }
    // The carry ran through every digit, so the integer part grows by one: 9.99 to one place goes
    // from "99" to "00" and then "100", read as 10.0.
    if (i < 0) {
      full.insert(full.begin(), '1');
      ++point;
    }
  }
  intPart = full.substr(0, static_cast<size_t>(point));
  frac = full.substr(static_cast<size_t>(point));
  // A zero integer part comes back empty. FormatSection relies on this to detect zero and to let
  // the mask decide how many leading zeros appear.
  size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? std::string() : intPart.substr(nz);
}

std::string GroupThousands(const std::string& intPart, char sep) {
  if (sep == '\0' || intPart.size() <= 3) return intPart;
  std::string r;
  size_t first = intPart.size() % 3;
  // A full first group avoids a leading separator: "123456" starts with "123", while "1234567"
  // starts with "1".
  if (first == 0) first = 3;
  r.append(intPart, 0, first);
  for (size_t i = first; i < intPart.size(); i += 3) {
    r.push_back(sep);
    r.append(intPart, i, 3);
  }
  return r;
}

std::vector<std::string> SplitSections(std::string_view mask) {
  // Starts with one section, so secs[0] exists for any mask. A semicolon inside quotes does not
  // split, and the quotes are kept because ParseSection interprets them later.
  std::vector<std::string> secs(1);
  char quote = 0;
  for (char c : mask) {
    if (quote) {
      if (c == quote) quote = 0;
      secs.back().push_back(c);
    } else if (c == '"' || c == '\'') {
      quote = c;
      secs.back().push_back(c);
    } else if (c == ';') {
      secs.emplace_back();
    } else {
      secs.back().push_back(c);
    }
  }
  return secs;
}

// What one mask section asks for. The minimums count digits shown even when zero, and decMax is
// the place to round to. ",0.00##" gives thousands, intMin 1, decMin 2 and decMax 4.
struct ParsedMask {
  std::string prefix, suffix;
  bool any = false;
  bool thousands = false;
  bool hasPoint = false;
  int intMin = 0;
  int intPlaces = 0;
  int decMin = 0;
  int decMax = 0;
  bool sci = false;
  bool sciPlus = false;
  char sciChar = 'E';
  int expMin = 0;
};

ParsedMask ParseSection(std::string_view sec) {
  ParsedMask m;
  // Literals go to the prefix until the first placeholder and to the suffix from then on. A
  // literal between digits therefore ends up after the number: "0-0" shows 12 as "12-".
  std::string* lit = &m.prefix;
  int decIndex = 0;
  for (size_t i = 0; i < sec.size(); ++i) {
    char c = sec[i];
    if (c == '"' || c == '\'') {
      size_t j = sec.find(c, i + 1);
      // An unclosed quote takes the rest of the section as literal text.
      if (j == std::string_view::npos) j = sec.size();
      lit->append(sec.substr(i + 1, j - i - 1));
      i = j;
      continue;
    }
    // An E counts as an exponent only after a placeholder and before a sign; otherwise it is
    // literal text.
    if ((c == 'E' || c == 'e') && m.any && !m.sci && i + 1 < sec.size() && (sec[i + 1] == '+' || sec[i + 1] == '-')) {
      m.sci = true;
      m.sciChar = c;
      m.sciPlus = sec[i + 1] == '+';
      i += 2;
      while (i < sec.size() && sec[i] == '0') {
        ++m.expMin;
        ++i;
      }
      // Steps back because the for loop advances again; without it the character after the
      // exponent zeros would be lost.
      --i;
      lit = &m.suffix;
      continue;
    }
    if (!m.sci && (c == '0' || c == '#' || c == '.' || c == ',')) {
      m.any = true;
      lit = &m.suffix;
      if (c == '.') {
        m.hasPoint = true;
      } else if (c == ',') {
        if (!m.hasPoint) m.thousands = true;
      } else if (!m.hasPoint) {
        ++m.intPlaces;
        if (c == '0') ++m.intMin;
      } else {
        ++decIndex;
        // The last '0' sets the minimum, so in "0.0#0" all three decimals are kept.
        if (c == '0') m.decMin = decIndex;
        m.decMax = decIndex;
      }
      continue;
    }
    lit->push_back(c);
  }
  return m;
}

std::string FormatSection(const ParsedMask& m, long double v, bool withSign, const TFormatSettings& fs) {
  // A section without placeholders shows its literals alone and leaves out the number.
  if (!m.any) return m.prefix + m.suffix;
  std::string intPart, frac, expText;
  if (m.sci) {
    std::string digits;
    int exp10 = 0;
    if (v != 0) SignificantDigits(v, digits, exp10);
    int places = m.intPlaces > 0 ? m.intPlaces : 1;
    // The exponent is chosen to leave as many integer digits as the mask has places: 12345 with
    // "00.0E+0" has exponent 4, so e is 3 and the mantissa 12.345, shown as 12.3E+3.
    int e = v != 0 ? exp10 - (places - 1) : 0;
    long double mant = fabsl(v) / powl(10.0L, static_cast<long double>(e));
    RoundToDecimals(mant, m.decMax, intPart, frac);
    // For example, 9.99 with "0.0E+0" rounds to 10.0, so e becomes 1 and 0.999 is rounded again to
    // 1.0, giving 1.0E+1.
    if (static_cast<int>(intPart.size()) > places) {  // rounding carried into a new digit
      ++e;
      mant = fabsl(v) / powl(10.0L, static_cast<long double>(e));
      RoundToDecimals(mant, m.decMax, intPart, frac);
    }
    std::string ed = std::to_string(e < 0 ? -e : e);
    if (static_cast<int>(ed.size()) < m.expMin) ed.insert(0, static_cast<size_t>(m.expMin) - ed.size(), '0');
    expText.push_back(m.sciChar);
    if (e < 0) expText.push_back('-');
    else if (m.sciPlus) expText.push_back('+');
    expText += ed;
  } else {
    RoundToDecimals(v, m.decMax, intPart, frac);
  }
  while (static_cast<int>(frac.size()) > m.decMin && !frac.empty() && frac.back() == '0') frac.pop_back();
  // Must be tested before the zero padding below, which would make intPart non-empty. It drops the
  // sign of a value that rounds to nothing: -0.001 with "0.00" shows "0.00".
  bool isZero = intPart.empty() && frac.find_first_not_of('0') == std::string::npos;
  // Padding comes before grouping so that the added zeros are grouped too.
  if (static_cast<int>(intPart.size()) < m.intMin) intPart.insert(0, static_cast<size_t>(m.intMin) - intPart.size(), '0');
  if (m.thousands) intPart = GroupThousands(intPart, fs.ThousandSeparator);
  std::string r;
  if (withSign && v < 0 && !isZero) r.push_back('-');
  r += m.prefix;
  r += intPart;
  if (!frac.empty()) {
    r.push_back(fs.DecimalSeparator);
    r += frac;
  }
  r += expText;
  r += m.suffix;
  return r;
}

}  // namespace

std::string FloatToStrGeneral(long double Value, char DecimalSeparator) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  if (Value == 0) return "0";
  std::string digits;
  int exp10;
  SignificantDigits(Value, digits, exp10);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string r = Value < 0 ? "-" : "";
  // Very large and very small values take the exponent form: 1e15 gives "1E15" and 0.000001 gives
  // "1E-6".
  if (exp10 >= 15 || fabsl(Value) < 0.00001L) {
    r.push_back(digits[0]);
    if (digits.size() > 1) {
      r.push_back(DecimalSeparator);
      r.append(digits, 1, std::string::npos);
    }
    r.push_back('E');
    if (exp10 < 0) r.push_back('-');
    r += std::to_string(exp10 < 0 ? -exp10 : exp10);
    return r;
  }
  int intDigits = exp10 + 1;
  if (intDigits <= 0) {
    r += "0";
    r.push_back(DecimalSeparator);
    // Restores the zeros between the mark and the first digit: 0.00025 has exponent -4, so
    // intDigits is -3 and three zeros precede "25".
    r.append(static_cast<size_t>(-intDigits), '0');
    r += digits;
  } else {
    if (static_cast<int>(digits.size()) <= intDigits) {
      r += digits;
      r.append(static_cast<size_t>(intDigits) - digits.size(), '0');
    } else {
      r.append(digits, 0, static_cast<size_t>(intDigits));
      r.push_back(DecimalSeparator);
      r.append(digits, static_cast<size_t>(intDigits), std::string::npos);
    }
  }
  return r;
}

std::string FormatFloat(std::string_view Mask, long double Value, const TFormatSettings& fs) {
  if (Mask.empty()) return FloatToStrGeneral(Value, fs.DecimalSeparator);
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  std::vector<std::string> secs = SplitSections(Mask);
  // The negative section receives the magnitude and no automatic sign, so the mask must show it:
  // -5 with "0.00;(0.00)" gives "(5.00)". An empty second section falls back to the first, with a
  // minus.
  if (Value < 0 && secs.size() >= 2 && !secs[1].empty())
    return FormatSection(ParseSection(secs[1]), -Value, false, fs);
  ParsedMask m0 = ParseSection(secs[0]);
  if (secs.size() >= 3 && !secs[2].empty()) {
    std::string ip, fr;
    // Zero is judged after rounding to the first section's decimals, so 0.001 under a first
    // section "0.00" uses the third section.
    RoundToDecimals(Value, m0.decMax, ip, fr);
    if (ip.empty() && fr.find_first_not_of('0') == std::string::npos)
      return FormatSection(ParseSection(secs[2]), 0, false, fs);
  }
  return FormatSection(m0, Value, true, fs);
}

std::string FloatMask(int16_t DecimalDigits, bool UseThousandSeparator) {
  if (DecimalDigits <= 0) return "0";
  std::string r = UseThousandSeparator ? "," : "";
  r += "0.";
  r.append(static_cast<size_t>(DecimalDigits), '0');
  return r;
}

std::string FloatToString(double AValue, char SeparadorDecimal, std::string_view AFormat) {
  if (AFormat.empty()) return FloatToStrGeneral(AValue, SeparadorDecimal);
  TFormatSettings fs = CreateFormatSettings();
  fs.DecimalSeparator = SeparadorDecimal;
  fs.ThousandSeparator = '\0';  // never grouped
  return FormatFloat(AFormat, AValue, fs);
}

std::string FormatFloatBr(long double AValue, std::string_view AFormat) {
  TFormatSettings fs = CreateFormatSettings();
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  // With the default mask, 1234.5 becomes "1.234,50".
  return FormatFloat(AFormat.empty() ? std::string_view(",0.00") : AFormat, AValue, fs);
}

// ---------------------------------------------------------------------------
// States

namespace {
struct UfRow {
  const char* uf;
  int code;
};
constexpr std::array<UfRow, 27> kUfs = {{{"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23},
                                         {"DF", 53}, {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50},
                                         {"MG", 31}, {"PA", 15}, {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22},
                                         {"RJ", 33}, {"RN", 24}, {"RS", 43}, {"RO", 11}, {"RR", 14}, {"SC", 42},
                                         {"SP", 35}, {"SE", 28}, {"TO", 17}}};
}  // namespace

std::string CodigoUFparaUF(int codigo) {
  // These two codes also give DF, yet UFparaCodigoUF returns 53 for it, so they do not survive a
  // round trip.
  if (codigo == 90 || codigo == 91) return "DF";
  for (const auto& r : kUfs)
    if (r.code == codigo) return r.uf;
  return {};
}

// The match is exact, so lower case or surrounding blanks give 0, as does an unknown state.
int UFparaCodigoUF(std::string_view UF) {
  for (const auto& r : kUfs)
    if (UF == r.uf) return r.code;
  return 0;
}

}  // namespace vexa
