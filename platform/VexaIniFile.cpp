/*
 * Holds INI settings in memory and converts their values to and from text. File bytes are decoded
 * to UTF-8, split into lines and parsed into ordered sections of ordered lines, with an index from
 * folded section name to position. Typed reads fetch the text through ReadString and parse it,
 * giving the caller's default when the text does not fit; typed writes format the value and go
 * through WriteString. Changes stay in memory until UpdateFile or SaveToFile is called, since the
 * destructor writes nothing. Comment lines and lines before the first section are not kept, so
 * saving drops them.
 */
#include "VexaIniFile.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace vexa {

namespace {

// Space and all control characters count as blank. The cast matters where char is signed: a UTF-8
// byte such as 0xC3 would be negative there and pass for a blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The result is a view into the caller's text, so it lasts no longer than that text. Text made
// only of blanks gives an empty view.
std::string_view TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string_view TrimRightView(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return s.substr(0, e);
}

std::string_view TrimLeftView(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return s.substr(b);
}

// Case folding of names: ASCII letters and the Latin-1 capitals (U+00C0..U+00DE but
// U+00D7) in their UTF-8 form; every other byte unchanged.
std::string Fold(std::string_view s) {
  // Folding never changes the length in bytes, which lets SameName compare sizes first and fold
  // only when they agree.
  std::string r(s);
  for (size_t i = 0; i < r.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(r[i]);
    if (c >= 'A' && c <= 'Z') {
      r[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < r.size()) {
      unsigned char n = static_cast<unsigned char>(r[i + 1]);
      // The capital and its small letter share the lead byte 0xC3 and differ by 0x20 in the
      // second: C3 89 becomes C3 A9. 0x97 is the multiplication sign, which has no small form.
      if (n >= 0x80 && n <= 0x9E && n != 0x97) r[i + 1] = static_cast<char>(n + 0x20);
      // Steps over the second byte, already handled as part of this pair.
      ++i;
    }
  }
  return r;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && Fold(a) == Fold(b);
}

// ---- Encodings of files

const char32_t kWin1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Picks the shortest form for the code point: 0x20AC is in the three-byte range and gives E2 82
// AC. Surrogates and values above 0x10FFFF are not checked here, so callers must pass neither.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Strict check that decides between UTF-8 and Windows-1252 in DecodeFileBytes. Looser rules would
// let more Windows-1252 text pass for UTF-8. Empty and pure US-ASCII text are valid.
bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    char32_t cp;
    if (c < 0x80) { ++i; continue; }
    // n is the number of continuation bytes and cp starts with the payload bits of the lead byte.
    // C0 and C1 are left out because they could only begin overlong forms.
    if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
    else return false;
    // A sequence cut short by the end of the text is invalid; this also keeps the reads at i + k
    // within bounds.
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 would give 0), values past 0x10FFFF, and surrogates, which
    // UTF-8 may not carry.
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

std::string Win1252ToUtf8(std::string_view s) {
  std::string out;
  // A guess at the growth from accented letters; the string still grows by itself if more is
  // needed.
  out.reserve(s.size() + s.size() / 8);
  size_t i = 0;
  while (i < s.size()) {
    // US-ASCII is the same in both: each run of it is copied at once (a whole catalogue
    // or settings file is decoded this way, nearly all of it US-ASCII).
    size_t fim = i;
    while (fim < s.size() && static_cast<unsigned char>(s[fim]) < 0x80) ++fim;
    out.append(s.data() + i, fim - i);
    if (fim == s.size()) break;
    const unsigned char c = static_cast<unsigned char>(s[fim]);
    // From 0xA0 up, Windows-1252 equals Latin-1, so the byte is the code point. Below that the
    // table decides: 0x80 gives 0x20AC. Its unassigned bytes map to the control code of the same
    // value, so no byte is refused.
    AppendUtf8(out, c < 0xA0 ? kWin1252High[c - 0x80] : char32_t{c});
    i = fim + 1;
  }
  return out;
}

// Expects the text after its byte order mark. Damaged input never fails: an unpaired surrogate
// becomes U+FFFD and an odd last byte is ignored.
std::string Utf16ToUtf8(std::string_view s, bool bigEndian) {
  std::string out;
  auto unit = [&](size_t i) -> char32_t {
    unsigned char a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
    return bigEndian ? (char32_t(a) << 8 | b) : (char32_t(b) << 8 | a);
  };
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < s.size()) {
      char32_t l = unit(i + 2);
      if (l >= 0xDC00 && l <= 0xDFFF) {
        // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00));
        // Skips the low surrogate; the loop's own step skips the high one.
        i += 2;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
    AppendUtf8(out, u);
  }
  return out;
}

// A byte order mark decides first and is removed. Without one, valid UTF-8 is taken as it is and
// anything else is read as Windows-1252, which accepts every byte, so this test has to come last.
// Text behind a UTF-8 mark is not validated.
std::string DecodeFileBytes(std::string_view b) {
  if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") return std::string(b.substr(3));
  if (b.size() >= 2 && b.substr(0, 2) == "\xFF\xFE") return Utf16ToUtf8(b.substr(2), false);
  if (b.size() >= 2 && b.substr(0, 2) == "\xFE\xFF") return Utf16ToUtf8(b.substr(2), true);
  if (ValidUtf8(b)) return std::string(b);
  return Win1252ToUtf8(b);
}

// ---- Numbers

bool ParseInt64(std::string_view s, int64_t& v) {
  // Accepts an optional sign, then decimal digits or hexadecimal after "$" or "0x": "-$10" gives
  // -16. Anything left over, or a prefix without digits, fails and leaves v untouched.
  s = TrimView(s);
  if (s.empty()) return false;
  bool neg = false;
  size_t i = 0;
  if (s[0] == '-' || s[0] == '+') { neg = s[0] == '-'; ++i; }
  int base = 10;
  if (i < s.size() && s[i] == '$') { base = 16; ++i; }
  else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) { base = 16; i += 2; }
  if (i >= s.size()) return false;
  uint64_t acc = 0;
  // The negative side reaches one further than the positive, so the lowest int64_t can be read
  // back.
  const uint64_t limit = neg ? uint64_t(std::numeric_limits<int64_t>::max()) + 1 : uint64_t(std::numeric_limits<int64_t>::max());
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    // Tests before multiplying, so acc cannot overflow. With acc = 922337203685477580 a next digit
    // 7 just fits the positive limit, while 8 makes (limit - 8) / 10 smaller than acc and is
    // refused.
    if (acc > (limit - d) / base) return false;
    acc = acc * base + d;
  }
  // Negates in unsigned arithmetic, because the magnitude of the lowest value does not fit a
  // positive int64_t.
  v = neg ? static_cast<int64_t>(0 - acc) : static_cast<int64_t>(acc);
  return true;
}

// ---- Dates: days since 30/12/1899

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day comes last. The result is in days from 1/1/1970, and 30/12/1899 gives -25569.
  y -= m <= 2;
  // An era is 400 years, or 146097 days, after which the Gregorian calendar repeats. The
  // adjustment for negative years makes the division round down rather than toward zero.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil, with the same March-based years; z counts from 1/1/1970, so callers
// add kEpoch to a TDateTime day first.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp is the month counted from March = 0, so 10 and 11 are January and February of the following
  // calendar year, hence the added year below.
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

const int64_t kEpoch = DaysFromCivil(1899, 12, 30);

// m must be 1 to 12, as it indexes the table; EncodeDate checks that before calling.
int DaysInMonth(int y, int m) {
  static const int k[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : k[m - 1];
}

// Leaves out untouched for a date that does not exist, such as 29/02/2023. Years run from 1 to
// 9999, which fits the four digits written by Four.
bool EncodeDate(int y, int m, int d, TDateTime& out) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
  out = static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) - kEpoch);
  return true;
}

struct DateParts {
  int y, m, d, h, n, s;
};

// The integer part is the day and the size of the fraction is the time, also before the epoch:
// -1.25 is 29/12/1899 at 06:00, not 18:00 of the day before. Milliseconds are rounded, then
// dropped from the parts.
DateParts Decode(TDateTime v) {
  double whole = std::trunc(v);
  int64_t ms = std::llround(std::fabs(v - whole) * 86400000.0);
  // Rounding can fill a whole day: 1.999999999 gives 86400000 ms, which becomes midnight of day 2
  // instead of an hour of 24.
  if (ms >= 86400000) { ms -= 86400000; whole += v < 0 ? -1 : 1; }
  DateParts p{};
  CivilFromDays(static_cast<int64_t>(whole) + kEpoch, p.y, p.m, p.d);
  int64_t secs = ms / 1000;
  p.h = static_cast<int>(secs / 3600);
  p.n = static_cast<int>(secs / 60 % 60);
  p.s = static_cast<int>(secs % 60);
  return p;
}

std::string Two(int v) {
  std::string r = std::to_string(v);
  return r.size() < 2 ? "0" + r : r;
}

std::string Four(int v) {
  std::string r = std::to_string(v);
  while (r.size() < 4) r = "0" + r;
  return r;
}

// Reads up to `maxDigits` digits at s[i]; false when none.
bool ReadNumber(std::string_view s, size_t& i, int& v, size_t maxDigits) {
  // The limit on digits also keeps v from overflowing. Reading stops at the limit without an
  // error, so the caller must check what follows.
  size_t start = i;
  v = 0;
  while (i < s.size() && i - start < maxDigits && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
  return i > start;
}

int CurrentYear() {
  // The year is taken in UTC, and gmtime_r fills a local structure instead of the one shared by
  // gmtime.
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm.tm_year + 1900;
}

// dd/mm/yy[yy] at s[i]; advances i.
bool ScanDate(std::string_view s, size_t& i, TDateTime& out) {
  int d, m, y;
  size_t start;
  if (!ReadNumber(s, i, d, 2) || i >= s.size() || s[i] != '/') return false;
  ++i;
  if (!ReadNumber(s, i, m, 2) || i >= s.size() || s[i] != '/') return false;
  ++i;
  start = i;
  if (!ReadNumber(s, i, y, 4)) return false;
  // Counts the digits typed, not the value, so "0024" is the year 24 while "24" is placed in the
  // window.
  if (i - start <= 2) {
    // Two-digit years fall in the 100 years that end 50 years after this one.
    const int window = 50;
    int century = CurrentYear() - window;
    // In 2025 century is 1975, so 1900 is added first: 75 gives 1975 and stays, while 74 gives
    // 1974, falls below 1975 and moves to 2074.
    y += century / 100 * 100;
    if (y < century) y += 100;
  }
  return EncodeDate(y, m, d, out);
}

// hh:nn[:ss[.zzz]] at s[i]; advances i.
bool ScanTime(std::string_view s, size_t& i, TDateTime& out) {
  int h, n, sec = 0, ms = 0;
  if (!ReadNumber(s, i, h, 2) || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!ReadNumber(s, i, n, 2)) return false;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!ReadNumber(s, i, sec, 2)) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      size_t st = i;
      if (!ReadNumber(s, i, ms, 3)) return false;
      // Scales a short fraction to milliseconds: ".5" reads 5 and becomes 500, ".05" becomes 50.
      for (size_t k = i - st; k < 3; ++k) ms *= 10;
    }
  }
  if (h > 23 || n > 59 || sec > 59) return false;
  // The result is a fraction of a day, from 0 to just under 1: 06:00 gives 0.25.
  out = (h * 3600000.0 + n * 60000.0 + sec * 1000.0 + ms) / 86400000.0;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------

struct TMemIniFile::Data {
  // One line of a section, kept in file order. Lines without '=' are preserved for writing back,
  // but key lookups pass over them.
  struct Line {
    std::string name;   // key name, or the whole line when it has no '='
    std::string value;
    bool hasValue = true;
  };
  struct Section {
    std::string name;
    std::vector<Line> lines;
  };
  std::vector<Section> sections;
  // Must follow every change to the order or number of sections. It holds positions rather than
  // pointers, since the vector may move its elements when it grows.
  std::unordered_map<std::string, size_t> index;  // folded name -> position

  void Reindex() {
    // Needed after a removal, which shifts the position of the later sections.
    index.clear();
    for (size_t i = 0; i < sections.size(); ++i) index.emplace(Fold(sections[i].name), i);
  }
  const Section* Find(std::string_view name) const {
    auto it = index.find(Fold(name));
    return it == index.end() ? nullptr : &sections[it->second];
  }
  Section* Find(std::string_view name) {
    auto it = index.find(Fold(name));
    return it == index.end() ? nullptr : &sections[it->second];
  }
  // The caller must have checked that the name is absent: emplace would keep the older entry and
  // the new section could not be found. The returned reference holds only until sections next
  // changes.
  Section& Add(std::string_view name) {
    sections.push_back(Section{std::string(name), {}});
    index.emplace(Fold(name), sections.size() - 1);
    return sections.back();
  }
  // A linear search in which the first of several equal keys wins. The pointer lasts until the
  // section's lines change.
  static const Line* FindKey(const Section& s, std::string_view ident) {
    for (const Line& l : s.lines)
      if (l.hasValue && SameName(l.name, ident)) return &l;
    return nullptr;
  }
};

TMemIniFile::TMemIniFile() : d_(std::make_unique<Data>()) {}

TMemIniFile::TMemIniFile(const std::string& FileName) : fileName_(FileName), d_(std::make_unique<Data>()) {
  // A file that cannot be opened gives an empty object that still remembers the name, so
  // UpdateFile can create it. LoadFromFile alone would throw here.
  std::ifstream probe(FileName, std::ios::binary);
  if (probe) {
    probe.close();
    LoadFromFile(FileName);
  }
}

TMemIniFile::~TMemIniFile() = default;
// Copies the sections themselves, so the two objects can then be changed independently.
TMemIniFile::TMemIniFile(const TMemIniFile& o) : fileName_(o.fileName_), d_(std::make_unique<Data>(*o.d_)) {}
TMemIniFile& TMemIniFile::operator=(const TMemIniFile& o) {
  if (this != &o) {
    fileName_ = o.fileName_;
    d_ = std::make_unique<Data>(*o.d_);
  }
  return *this;
}
TMemIniFile::TMemIniFile(TMemIniFile&& o) noexcept : fileName_(std::move(o.fileName_)), d_(std::move(o.d_)) {
  // The source gets a new empty Data because the methods dereference d_ without testing it.
  o.d_ = std::make_unique<Data>();
}
TMemIniFile& TMemIniFile::operator=(TMemIniFile&& o) noexcept {
  if (this != &o) {
    fileName_ = std::move(o.fileName_);
    // Swapping leaves both objects with a Data; the source receives this object's old one, which
    // is then emptied.
    d_.swap(o.d_);
    o.d_->sections.clear();
    o.d_->index.clear();
  }
  return *this;
}

// Without Reload the contents stay and only the target of UpdateFile changes. With it, they are
// replaced by the file's, or emptied when the file cannot be opened.
void TMemIniFile::Rename(const std::string& FileName, bool Reload) {
  fileName_ = FileName;
  if (Reload) {
    std::ifstream probe(FileName, std::ios::binary);
    if (probe) {
      probe.close();
      LoadFromFile(FileName);
    } else {
      Clear();
    }
  }
}

void TMemIniFile::Clear() {
  d_->sections.clear();
  d_->index.clear();
}

void TMemIniFile::SetStrings(const std::vector<std::string>& Lines) {
  // Parses into a separate Data and moves it in at the end, so an exception on the way leaves the
  // present contents whole.
  Data fresh;
  Data::Section* current = nullptr;
  for (const std::string& raw : Lines) {
    std::string_view s = TrimView(raw);
    // Only a ';' that begins the line makes a comment; one inside a value stays part of it.
    if (s.empty() || s[0] == ';') continue;
    if (s.front() == '[' && s.back() == ']' && s.size() >= 2) {
      std::string_view name = TrimView(s.substr(1, s.size() - 2));
      // A repeated section opens nothing: its keys are dropped.
      current = fresh.Find(name) ? nullptr : &fresh.Add(name);
      continue;
    }
    // Drops lines before the first section and those under a repeated one.
    if (!current) continue;
    // Splits at the first '=', so a value may contain more of them: "a = b=c" gives the name "a"
    // and the value "b=c".
    size_t eq = s.find('=');
    Data::Line line;
    if (eq == std::string_view::npos) {
      line.name = std::string(s);
      line.hasValue = false;
    } else {
      line.name = std::string(TrimRightView(s.substr(0, eq)));
      line.value = std::string(TrimLeftView(s.substr(eq + 1)));
    }
    current->lines.push_back(std::move(line));
  }
  *d_ = std::move(fresh);
}

void TMemIniFile::SetText(std::string_view Text) {
  std::vector<std::string> lines;
  size_t i = 0, start = 0;
  while (i < Text.size()) {
    char c = Text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(Text.substr(start, i - start));
      // CR LF counts as one break, while a lone CR or LF also ends a line, so files from different
      // systems can be mixed.
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  // Keeps a last line that has no break; a final break adds no empty line.
  if (start < Text.size()) lines.emplace_back(Text.substr(start));
  SetStrings(lines);
}

std::vector<std::string> TMemIniFile::GetStrings() const {
  std::vector<std::string> out;
  for (const auto& sec : d_->sections) {
    out.push_back("[" + sec.name + "]");
    for (const auto& l : sec.lines) out.push_back(l.hasValue ? l.name + "=" + l.value : l.name);
    // The blank line after each section is for readers only; SetStrings skips it when the text is
    // read back.
    out.emplace_back();
  }
  return out;
}

std::string TMemIniFile::GetText(std::string_view LineBreak) const {
  std::string out;
  for (const std::string& l : GetStrings()) {
    out += l;
    out += LineBreak;
  }
  return out;
}

// Replaces the contents only once the whole file has been read; a failure to open or read throws
// and leaves them as they were.
void TMemIniFile::LoadFromFile(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open file \"" + FileName + "\"");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("Cannot read file \"" + FileName + "\"");
  SetText(DecodeFileBytes(bytes));
}

void TMemIniFile::SaveToFile(const std::string& FileName) const {
  // Settings may hold (scrambled) credentials: a new file is private to the user.
  int fd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("Cannot create file \"" + FileName + "\": " + std::strerror(errno));
  const std::string text = GetText();
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // Interrupted by a signal before anything was written: the same part is tried again. A short
    // write is handled by advancing done.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first because close may overwrite errno.
      int err = errno;
      ::close(fd);
      throw std::runtime_error("Cannot write file \"" + FileName + "\": " + std::strerror(err));
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a write error only at close, so its result counts as part of the
  // save.
  if (::close(fd) != 0) throw std::runtime_error("Cannot write file \"" + FileName + "\": " + std::strerror(errno));
}

// Does nothing for an object without a file name.
void TMemIniFile::UpdateFile() const {
  if (!fileName_.empty()) SaveToFile(fileName_);
}

bool TMemIniFile::SectionExists(std::string_view Section) const { return d_->Find(Section) != nullptr; }

bool TMemIniFile::ValueExists(std::string_view Section, std::string_view Ident) const {
  const auto* s = d_->Find(Section);
  return s && Data::FindKey(*s, Ident);
}

std::vector<std::string> TMemIniFile::ReadSections() const {
  std::vector<std::string> out;
  out.reserve(d_->sections.size());
  for (const auto& s : d_->sections) out.push_back(s.name);
  return out;
}

std::vector<std::string> TMemIniFile::ReadSection(std::string_view Section) const {
  std::vector<std::string> out;
  if (const auto* s = d_->Find(Section))
    for (const auto& l : s->lines)
      if (l.hasValue && !l.name.empty()) out.push_back(l.name);
  return out;
}

std::vector<std::string> TMemIniFile::ReadSectionValues(std::string_view Section) const {
  std::vector<std::string> out;
  if (const auto* s = d_->Find(Section))
    for (const auto& l : s->lines) out.push_back(l.hasValue ? l.name + "=" + l.value : l.name);
  return out;
}

void TMemIniFile::EraseSection(std::string_view Section) {
  auto it = d_->index.find(Fold(Section));
  if (it == d_->index.end()) return;
  d_->sections.erase(d_->sections.begin() + static_cast<std::ptrdiff_t>(it->second));
  // The sections behind the erased one have moved down by one, so their stored positions must be
  // rebuilt.
  d_->Reindex();
}

void TMemIniFile::DeleteKey(std::string_view Section, std::string_view Ident) {
  if (auto* s = d_->Find(Section))
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
      if (it->hasValue && SameName(it->name, Ident)) {
        // Removes the first match only and returns at once, since erase invalidates the iterator.
        // A later duplicate, hidden until now, then becomes the one that is read.
        s->lines.erase(it);
        return;
      }
}

// Default stands in only for a missing section or key; a key present with nothing after '=' gives
// an empty string.
std::string TMemIniFile::ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) const {
  if (const auto* s = d_->Find(Section))
    if (const auto* l = Data::FindKey(*s, Ident)) return l->value;
  return std::string(Default);
}

// Changes the first matching key in place, keeping its position and spelling, or appends a new
// one, creating the section if needed. The value is stored as given, but blanks at its ends do not
// survive a save and reload, because SetStrings trims them.
void TMemIniFile::WriteString(std::string_view Section, std::string_view Ident, std::string_view Value) {
  Data::Section* s = d_->Find(Section);
  if (!s) s = &d_->Add(Section);
  for (auto& l : s->lines)
    if (l.hasValue && SameName(l.name, Ident)) {
      l.value = std::string(Value);
      return;
    }
  s->lines.push_back(Data::Line{std::string(Ident), std::string(Value), true});
}

int TMemIniFile::ReadInteger(std::string_view Section, std::string_view Ident, int Default) const {
  int64_t v;
  // A missing key reads as empty text, which ParseInt64 refuses, so missing and malformed values
  // both end in Default.
  if (!ParseInt64(ReadString(Section, Ident, ""), v)) return Default;
  // A number too large for int gives Default rather than being cut down to its low bits.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return Default;
  return static_cast<int>(v);
}

void TMemIniFile::WriteInteger(std::string_view Section, std::string_view Ident, int Value) {
  WriteString(Section, Ident, std::to_string(Value));
}

int64_t TMemIniFile::ReadInt64(std::string_view Section, std::string_view Ident, int64_t Default) const {
  int64_t v;
  return ParseInt64(ReadString(Section, Ident, ""), v) ? v : Default;
}

void TMemIniFile::WriteInt64(std::string_view Section, std::string_view Ident, int64_t Value) {
  WriteString(Section, Ident, std::to_string(Value));
}

bool TMemIniFile::ReadBool(std::string_view Section, std::string_view Ident, bool Default) const {
  // Any number other than 0 is true. Words such as "true" are not numbers and give Default.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TMemIniFile::WriteBool(std::string_view Section, std::string_view Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

double TMemIniFile::ReadFloat(std::string_view Section, std::string_view Ident, double Default) const {
  double v;
  return IniTextToFloat(ReadString(Section, Ident, ""), v) ? v : Default;
}

void TMemIniFile::WriteFloat(std::string_view Section, std::string_view Ident, double Value) {
  WriteString(Section, Ident, FloatToIniText(Value));
}

TDateTime TMemIniFile::ReadDate(std::string_view Section, std::string_view Ident, TDateTime Default) const {
  TDateTime v;
  return IniTextToDate(ReadString(Section, Ident, ""), v) ? v : Default;
}

TDateTime TMemIniFile::ReadDateTime(std::string_view Section, std::string_view Ident, TDateTime Default) const {
  TDateTime v;
  return IniTextToDateTime(ReadString(Section, Ident, ""), v) ? v : Default;
}

TDateTime TMemIniFile::ReadTime(std::string_view Section, std::string_view Ident, TDateTime Default) const {
  TDateTime v;
  return IniTextToTime(ReadString(Section, Ident, ""), v) ? v : Default;
}

void TMemIniFile::WriteDate(std::string_view Section, std::string_view Ident, TDateTime Value) {
  WriteString(Section, Ident, DateToIniText(Value));
}

void TMemIniFile::WriteDateTime(std::string_view Section, std::string_view Ident, TDateTime Value) {
  WriteString(Section, Ident, DateTimeToIniText(Value));
}

void TMemIniFile::WriteTime(std::string_view Section, std::string_view Ident, TDateTime Value) {
  WriteString(Section, Ident, TimeToIniText(Value));
}

// ---------------------------------------------------------------------------
// Conversions

std::string TMemIniFile::FloatToIniText(double Value) {
  // These names and the infinities are written for readers; IniTextToFloat does not accept them,
  // so ReadFloat answers with its default.
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  // Also catches negative zero, which would otherwise be written as "-0".
  if (Value == 0) return "0";
  char buf[64];
  // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 is written "0,3"; the last bits
  // of a double may therefore not survive a round trip. to_chars ignores the locale, so the
  // separator here is always '.'.
  auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::general, 15);
  std::string s(buf, res.ptr);
  std::string out;
  size_t e = s.find('e');
  std::string mant = e == std::string::npos ? s : s.substr(0, e);
  for (char& c : mant)
    if (c == '.') c = ',';
  out = mant;
  if (e != std::string::npos) {
    // "1e+20" -> "1E20", "1e-05" -> "1E-5"
    std::string ex = s.substr(e + 1);
    bool neg = !ex.empty() && ex[0] == '-';
    if (!ex.empty() && (ex[0] == '-' || ex[0] == '+')) ex.erase(0, 1);
    while (ex.size() > 1 && ex[0] == '0') ex.erase(0, 1);
    out += "E";
    if (neg) out += "-";
    out += ex;
  }
  return out;
}

// Rebuilds the number in c with '.' as separator while checking its form. Only a comma is accepted
// as decimal separator, so "1.5" fails and "1,5E-7" becomes "1.5e-7". Value is untouched on
// failure.
bool TMemIniFile::IniTextToFloat(std::string_view Text, double& Value) {
  std::string_view s = TrimView(Text);
  if (s.empty()) return false;
  std::string c;
  size_t i = 0;
  if (s[i] == '-' || s[i] == '+') c += s[i++];
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') { c += s[i++]; ++digits; }
  if (i < s.size() && s[i] == ',') {
    c += '.';
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') { c += s[i++]; ++digits; }
  }
  // Digits may stand on either side of the comma, as in ",5" or "5,", but at least one is
  // required.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    c += 'e';
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) c += s[i++];
    size_t ed = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') { c += s[i++]; ++ed; }
    if (ed == 0) return false;
  }
  if (i != s.size()) return false;
  const char* b = c.data();
  // from_chars accepts a leading minus but no plus.
  if (*b == '+') ++b;
  double v;
  auto res = std::from_chars(b, c.data() + c.size(), v);
  // Numbers outside the range of a double are refused here too.
  if (res.ec != std::errc() || res.ptr != c.data() + c.size()) return false;
  Value = v;
  return true;
}

std::string TMemIniFile::DateToIniText(TDateTime Value) {
  DateParts p = Decode(Value);
  return Two(p.d) + "/" + Two(p.m) + "/" + Four(p.y);
}

std::string TMemIniFile::TimeToIniText(TDateTime Value) {
  DateParts p = Decode(Value);
  return Two(p.h) + ":" + Two(p.n) + ":" + Two(p.s);
}

std::string TMemIniFile::DateTimeToIniText(TDateTime Value) {
  DateParts p = Decode(Value);
  std::string r = Two(p.d) + "/" + Two(p.m) + "/" + Four(p.y);
  // Midnight is written as the date alone, which IniTextToDateTime reads back as time 0: 45292.75
  // gives "01/01/2024 18:00:00" and 45292 gives "01/01/2024".
  if (p.h || p.n || p.s) r += " " + Two(p.h) + ":" + Two(p.n) + ":" + Two(p.s);
  return r;
}

bool TMemIniFile::IniTextToDate(std::string_view Text, TDateTime& Value) {
  std::string_view s = TrimView(Text);
  size_t i = 0;
  TDateTime d;
  // The whole text must be used up, so a date followed by a time is refused here.
  if (!ScanDate(s, i, d) || i != s.size()) return false;
  Value = d;
  return true;
}

bool TMemIniFile::IniTextToTime(std::string_view Text, TDateTime& Value) {
  std::string_view s = TrimView(Text);
  size_t i = 0;
  TDateTime t;
  if (!ScanTime(s, i, t) || i != s.size()) return false;
  Value = t;
  return true;
}

bool TMemIniFile::IniTextToDateTime(std::string_view Text, TDateTime& Value) {
  std::string_view s = TrimView(Text);
  size_t i = 0;
  TDateTime d, t = 0;
  if (ScanDate(s, i, d)) {
    if (i < s.size()) {
      while (i < s.size() && s[i] == ' ') ++i;
      if (!ScanTime(s, i, t) || i != s.size()) return false;
    }
    // Before the epoch the time is subtracted, matching Decode: "29/12/1899 06:00" is -1 - 0.25 =
    // -1.25.
    Value = d < 0 ? d - t : d + t;
    return true;
  }
  // ScanDate may have advanced i before failing: on "12:30" it stops at the colon. The text is
  // then tried from its start as a time alone.
  i = 0;
  if (ScanTime(s, i, t) && i == s.size()) {
    Value = t;
    return true;
  }
  return false;
}

// Text file bytes to UTF-8 by the rules of LoadFromFile.
std::string DecodeTextFileBytes(std::string_view Bytes) { return DecodeFileBytes(Bytes); }

// Gives the position of the first ';' that follows a space or tab, or npos. In "a;b ;c" that is 4,
// as the ';' at 1 touches the text before it. A ';' at the very start does not count, and the
// blank before the match is left for the caller.
size_t InicioDeComentarioNoValor(std::string_view Value) {
  for (size_t p = Value.find(';'); p != std::string_view::npos; p = Value.find(';', p + 1))
    if (p > 0 && (Value[p - 1] == ' ' || Value[p - 1] == '\t')) return p;
  return std::string_view::npos;
}

}  // namespace vexa
