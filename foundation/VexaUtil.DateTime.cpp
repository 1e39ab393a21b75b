/*
 * Works on date-times held as a floating count of days from 30/12/1899, with the time as the
 * fraction. Decoding and arithmetic first turn a value into whole milliseconds, so date and time
 * parts agree after rounding; encoding checks its ranges and joins day and fraction again.
 * DateTimeFormatter writes text from a format mask and DateScanner reads it back, both led by a
 * format profile. Offset lookups consult the shared TimeZoneConf settings, then tables of
 * municipalities and states with summer time. The loose readers first tidy a text, then pass it to
 * StringToDateTime, which ends in TryStrToDateTime.
 */
#include "VexaUtil.DateTime.hpp"

#include "VexaUtil.Base.hpp"
#include "VexaUtil.Strings.hpp"

#include <array>
#include <cmath>
#include <ctime>
#include <memory>

namespace vexa {

namespace {

constexpr int64_t kMSecsPerDay = 86400000;
// Days from 1970-01-01 to 1899-12-30.
constexpr int64_t kUnixDateDelta = 25569;
// Serial days of 01/01/0001 and 31/12/9999.
constexpr int64_t kMinDay = -693593;
constexpr int64_t kMaxDay = 2958465;

// Rounds towards minus infinity where C++ division cuts towards zero: FloorDiv(-1, 86400000) is
// -1, not 0. This keeps the millisecond of the day non-negative for moments before 30/12/1899.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Serial day of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // The year is counted from March, so January and February belong to the year before and the leap
  // day falls at its end.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. For 01/01/1970 the year becomes 1969, era 4, yoe 369, doy
  // 306 and doe 135080; 584388 + 135080 - 719468 leaves 0, and the result is 25569.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + kUnixDateDelta;
}

// The inverse of DaysFromCivil, through the same eras and March-based years. mp is 0 for March and
// 11 for February, so mp of 10 or 11 maps to month 1 or 2 and the year goes up by one again.
void CivilFromDays(int64_t serial, int& y, int& m, int& d) {
  int64_t z = serial - kUnixDateDelta + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// A value as a linear count of milliseconds from 30/12/1899 00:00. Before that day the
// integral part is the (negative) day and the fraction still runs forward through it.
int64_t ToMs(TDateTime v) {
  // NaN and infinities count as day 0, because converting them to an integer is undefined.
  if (!std::isfinite(v)) v = 0;
  // Limiting the value to one day beyond the calendar on each side keeps the cast and the
  // multiplication by 86400000 within int64_t.
  v = std::fmax(static_cast<double>(kMinDay - 1), std::fmin(v, static_cast<double>(kMaxDay + 1)));
  const double day = std::trunc(v);
  const double frac = std::fabs(v - day);
  // A fraction that rounds up to a full 86400000 carries into the next day by itself, since the
  // sum is one linear count.
  return static_cast<int64_t>(day) * kMSecsPerDay + std::llround(frac * kMSecsPerDay);
}

// Undoes ToMs. Before day 0 the fraction is subtracted: -64800000 ms is day -1 plus 21600000 ms, a
// quarter of a day, and gives -1.25.
TDateTime FromMs(int64_t ms) {
  const int64_t day = FloorDiv(ms, kMSecsPerDay);
  const double time = static_cast<double>(ms - day * kMSecsPerDay) / kMSecsPerDay;
  return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

// Serial day and millisecond of the day.
void SplitMs(TDateTime v, int64_t& day, int64_t& msOfDay) {
  const int64_t ms = ToMs(v);
  day = FloorDiv(ms, kMSecsPerDay);
  msOfDay = ms - day * kMSecsPerDay;
}

// Combines a serial day and a time fraction the way the date-time type does.
TDateTime Combine(TDateTime date, TDateTime time) { return date >= 0 ? date + time : date - time; }

// The width counts digits only, with the sign in front of them: ZeroPad(-5, 2) is "-05". A longer
// number is never cut.
std::string ZeroPad(int64_t v, int width) {
  std::string s = std::to_string(v < 0 ? -v : v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
  if (v < 0) s.insert(0, 1, '-');
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whole text of ASCII digits (after trimming blanks), as a number.
bool ParseDigits(std::string_view s, int& v) {
  std::string t = Trim(s);
  // Nine digits at most keep r inside an int. v is left untouched on every failure.
  if (t.empty() || t.size() > 9) return false;
  int r = 0;
  for (char c : t) {
    if (!IsDigit(c)) return false;
    r = r * 10 + (c - '0');
  }
  v = r;
  return true;
}

int DigitsOrZero(std::string_view s) {
  int v = 0;
  return ParseDigits(s, v) ? v : 0;
}

int DigitsOrRaise(std::string_view s) {
  int v = 0;
  if (!ParseDigits(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return v;
}

int CurrentYear() { return YearOf(Now()); }

}  // namespace

// ---------------------------------------------------------------------------
// Calendar arithmetic

bool IsLeapYear(int Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

int DaysInAMonth(int Year, int Month) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Month < 1 || Month > 12) return 0;
  return Month == 2 && IsLeapYear(Year) ? 29 : kDays[static_cast<size_t>(Month - 1)];
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date) {
  // Date is written only when all parts are valid. The month is tested before the day, so
  // DaysInAMonth is asked about real months only.
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInAMonth(Year, Month)) return false;
  Date = static_cast<double>(DaysFromCivil(Year, Month, Day));
  return true;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time) {
  // A leap second (60) is refused, so callers that take seconds from the C library limit them to
  // 59 first.
  if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999) return false;
  Time = static_cast<double>(((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / kMSecsPerDay;
  return true;
}

bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec, TDateTime& Value) {
  // Both halves go into temporaries, so Value stays as it was when either one is refused.
  TDateTime d = 0, t = 0;
  if (!TryEncodeDate(Year, Month, Day, d) || !TryEncodeTime(Hour, Min, Sec, MSec, t)) return false;
  Value = Combine(d, t);
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime r = 0;
  if (!TryEncodeDate(Year, Month, Day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
  TDateTime r = 0;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, r)) throw EConvertError("Invalid argument to time encode");
  return r;
}

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec) {
  return Combine(EncodeDate(Year, Month, Day), EncodeTime(Hour, Min, Sec, MSec));
}

void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day) {
  int64_t day = 0, ms = 0;
  // The day comes from the rounded milliseconds, not from truncating Value: 1.999999999999 decodes
  // as day 2 at 00:00, matching what DecodeTime reports.
  SplitMs(Value, day, ms);
  CivilFromDays(day, Year, Month, Day);
}

void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec) {
  int64_t day = 0, ms = 0;
  SplitMs(Value, day, ms);
  MSec = static_cast<int>(ms % 1000);
  ms /= 1000;
  Sec = static_cast<int>(ms % 60);
  ms /= 60;
  Min = static_cast<int>(ms % 60);
  Hour = static_cast<int>(ms / 60);
}

void DecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour, int& Min, int& Sec, int& MSec) {
  DecodeDate(Value, Year, Month, Day);
  DecodeTime(Value, Hour, Min, Sec, MSec);
}

namespace {
struct Parts {
  int y, m, d, h, n, s, z;
};
Parts PartsOf(TDateTime v) {
  Parts p{};
  DecodeDateTime(v, p.y, p.m, p.d, p.h, p.n, p.s, p.z);
  return p;
}
}  // namespace

int YearOf(TDateTime Value) { return PartsOf(Value).y; }
int MonthOf(TDateTime Value) { return PartsOf(Value).m; }
int DayOf(TDateTime Value) { return PartsOf(Value).d; }
int HourOf(TDateTime Value) { return PartsOf(Value).h; }
int MinuteOf(TDateTime Value) { return PartsOf(Value).n; }
int SecondOf(TDateTime Value) { return PartsOf(Value).s; }
int MilliSecondOf(TDateTime Value) { return PartsOf(Value).z; }

// Returns 1 for Sunday to 7 for Saturday. The floored division leaves a remainder of 0 to 6 for
// negative days too: day 1 gives (1 + 6) % 7 + 1 = 1, and day -1 gives (6 + 6) % 7 + 1 = 6, a
// Friday.
int DayOfWeek(TDateTime Value) {
  int64_t day = 0, ms = 0;
  SplitMs(Value, day, ms);
  // 30/12/1899 was a Saturday.
  return static_cast<int>((FloorDiv(day, 7) * -7 + day + 6) % 7) + 1;
}

TDateTime DateOf(TDateTime Value) {
  int64_t day = 0, ms = 0;
  SplitMs(Value, day, ms);
  return static_cast<double>(day);
}

TDateTime TimeOf(TDateTime Value) {
  int64_t day = 0, ms = 0;
  SplitMs(Value, day, ms);
  // Never negative, even for a value before day 0: -1.25 yields 0.25.
  return static_cast<double>(ms) / kMSecsPerDay;
}

TDateTime IncMilliSecond(TDateTime Value, int64_t NumberOf) { return FromMs(ToMs(Value) + NumberOf); }
TDateTime IncSecond(TDateTime Value, int64_t NumberOf) { return FromMs(ToMs(Value) + NumberOf * 1000); }
TDateTime IncMinute(TDateTime Value, int64_t NumberOf) { return FromMs(ToMs(Value) + NumberOf * 60000); }
TDateTime IncHour(TDateTime Value, int64_t NumberOf) { return FromMs(ToMs(Value) + NumberOf * 3600000); }
TDateTime IncDay(TDateTime Value, int NumberOf) { return FromMs(ToMs(Value) + NumberOf * kMSecsPerDay); }

TDateTime IncMonth(TDateTime Value, int NumberOf) {
  int64_t day = 0, ms = 0;
  SplitMs(Value, day, ms);
  int y, m, d;
  CivilFromDays(day, y, m, d);
  // Months are counted as one running number, so steps over a year's end need no special case in
  // either direction.
  int64_t months = static_cast<int64_t>(y) * 12 + (m - 1) + NumberOf;
  int ny = static_cast<int>(FloorDiv(months, 12));
  int nm = static_cast<int>(months - static_cast<int64_t>(ny) * 12) + 1;
  // A day the target month lacks becomes its last day: 31/01/2023 plus one month is 28/02/2023.
  // Stepping back afterwards therefore need not restore the first date.
  int nd = std::min(d, DaysInAMonth(ny, nm));
  return FromMs(DaysFromCivil(ny, nm, nd) * kMSecsPerDay + ms);
}

TDateTime IncYear(TDateTime Value, int NumberOf) { return IncMonth(Value, NumberOf * 12); }

// The gap is taken between linear counts, as subtracting the raw values would go wrong before day
// 0, where the fraction runs against the sign. The order of the arguments does not matter.
int64_t MilliSecondsBetween(TDateTime ANow, TDateTime AThen) {
  int64_t d = ToMs(ANow) - ToMs(AThen);
  return d < 0 ? -d : d;
}
int64_t SecondsBetween(TDateTime ANow, TDateTime AThen) { return MilliSecondsBetween(ANow, AThen) / 1000; }
int64_t MinutesBetween(TDateTime ANow, TDateTime AThen) { return MilliSecondsBetween(ANow, AThen) / 60000; }
// Counts full spans of 24 hours, not changes of date: from 23:00 to 01:00 of the next day is 0.
int DaysBetween(TDateTime ANow, TDateTime AThen) {
  return static_cast<int>(MilliSecondsBetween(ANow, AThen) / kMSecsPerDay);
}

TDateTime Now() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  // localtime_r is not required to read the zone setting itself, so tzset comes first.
  tzset();
  struct tm lt {};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &lt);
  // Seconds are held at 59 because a leap second would make EncodeDateTime throw. Nanoseconds are
  // cut, not rounded, so the milliseconds stay at 999 or less.
  return EncodeDateTime(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min,
                        std::min(lt.tm_sec, 59), static_cast<int>(ts.tv_nsec / 1000000));
}

// Date and Time each read the clock anew. A caller that needs both parts of one moment should take
// Now once and split it.
TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }

int64_t DateTimeToUnix(TDateTime AValue, bool AInputIsUTC) {
  int64_t ms = ToMs(AValue) - kUnixDateDelta * kMSecsPerDay;
  // Half a second and more rounds up, through the floor so that it also holds before 1970.
  int64_t secs = FloorDiv(ms + 500, 1000);
  if (AInputIsUTC) return secs;
  // Local wall time: let the C library find the offset in force then.
  int y, m, d, h, n, s, z;
  DecodeDateTime(AValue, y, m, d, h, n, s, z);
  tzset();
  struct tm lt {};
  lt.tm_year = y - 1900;
  lt.tm_mon = m - 1;
  lt.tm_mday = d;
  lt.tm_hour = h;
  lt.tm_min = n;
  lt.tm_sec = s;
  // -1 makes mktime decide whether summer time applies at that local time; 0 or 1 would impose an
  // answer.
  lt.tm_isdst = -1;
  // The milliseconds round as in the UTC form: the two forms of one moment always differ
  // by the zone's offset alone.
  return static_cast<int64_t>(mktime(&lt)) + (z >= 500 ? 1 : 0);
}

TDateTime UnixToDateTime(int64_t AValue, bool AReturnUTC) {
  if (AReturnUTC) return FromMs((AValue + kUnixDateDelta * 86400) * 1000);
  tzset();
  time_t t = static_cast<time_t>(AValue);
  struct tm lt {};
  // When the C library cannot break the time down, or the year falls outside what
  // TryEncodeDateTime accepts, the UTC reading is returned instead of an error.
  if (!localtime_r(&t, &lt)) return FromMs((AValue + kUnixDateDelta * 86400) * 1000);
  TDateTime r = 0;
  if (!TryEncodeDateTime(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, std::min(lt.tm_sec, 59),
                         0, r))
    return FromMs((AValue + kUnixDateDelta * 86400) * 1000);
  return r;
}

// ---------------------------------------------------------------------------
// FormatDateTime

namespace {

// Only a to z change, whatever the locale, so the bytes of UTF-8 letters pass through intact.
char UpAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool StartsTextAt(std::string_view f, size_t at, std::string_view what) {
  // at must not exceed f.size(), as the subtraction is unsigned.
  if (f.size() - at < what.size()) return false;
  for (size_t k = 0; k < what.size(); ++k)
    if (UpAscii(f[at + k]) != UpAscii(what[k])) return false;
  return true;
}

// Decodes the value once and then writes one or more masks into out_. Nested masks share that
// buffer. The object keeps a reference to fs, so the profile must outlive it.
class DateTimeFormatter {
public:
  DateTimeFormatter(TDateTime v, const TFormatSettings& fs) : fs_(fs) {
    DecodeDateTime(v, y_, mo_, d_, h_, mi_, s_, ms_);
    dow_ = DayOfWeek(v);
  }

  void Append(std::string_view f, int level) {
    // The limit also ends a profile that names itself, such as a ShortDateFormat that contains
    // "ddddd".
    if (level >= 3) return;  // nested formats (c, t, ddddd) go at most this deep
    char lastToken = ' ';
    size_t i = 0;
    bool use12 = false;
    while (i < f.size()) {
      const char starter = f[i];
      char token = UpAscii(starter);
      if (token >= 'A' && token <= 'Z') {
        // An M whose last preceding letter token was H means minutes: in "dd/mm hh:mm" the first
        // mm is the month and the second the minutes. Separators and quoted text do not alter
        // lastToken.
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
      }
      ++i;
      size_t count = 1;
      // A run is the same letter in the same case, since it is compared with starter and not with
      // the upper-case token. Its length selects the form written.
      auto getCount = [&] {
        while (i < f.size() && f[i] == starter) {
          ++count;
          ++i;
        }
      };
      switch (token) {
        case 'Y':
          getCount();
          if (count <= 2)
            out_ += ZeroPad(y_ % 100, 2);
          else
            out_ += ZeroPad(y_, 4);
          break;
        case 'M':
          getCount();
          // For one or two letters the count doubles as the width: May is "5" for m and "05" for
          // mm.
          if (count <= 2)
            out_ += ZeroPad(mo_, static_cast<int>(count));
          else if (count == 3)
            out_ += fs_.ShortMonthNames[static_cast<size_t>(mo_ - 1)];
          else
            out_ += fs_.LongMonthNames[static_cast<size_t>(mo_ - 1)];
          break;
        case 'D':
          getCount();
          // One or two letters give the day number, three or four its weekday name, five the short
          // date mask and six or more the long one.
          switch (count) {
            case 1:
            case 2: out_ += ZeroPad(d_, static_cast<int>(count)); break;
            case 3: out_ += fs_.ShortDayNames[static_cast<size_t>(dow_ - 1)]; break;
            case 4: out_ += fs_.LongDayNames[static_cast<size_t>(dow_ - 1)]; break;
            case 5: Append(fs_.ShortDateFormat, level + 1); break;
            default: Append(fs_.LongDateFormat, level + 1); break;
          }
          break;
        case 'H': {
          getCount();
          // The marker stands after the hour, so the rest of the mask must be searched before the
          // hour is written. With a marker, 0 becomes 12 and 15 becomes 3, while 12 stays.
          use12 = Uses12HourClock(f, i);
          int h = h_;
          if (use12) {
            if (h == 0)
              h = 12;
            else if (h > 12)
              h -= 12;
          }
          out_ += ZeroPad(h, count > 2 ? 2 : static_cast<int>(count));
          break;
        }
        case 'N':
          getCount();
          out_ += ZeroPad(mi_, count > 2 ? 2 : static_cast<int>(count));
          break;
        case 'S':
          getCount();
          out_ += ZeroPad(s_, count > 2 ? 2 : static_cast<int>(count));
          break;
        case 'Z':
          getCount();
          // This is the count of milliseconds, not a decimal fraction: 7 ms is "7" for z and "007"
          // for zz or longer.
          out_ += ZeroPad(ms_, count <= 1 ? 1 : 3);
          break;
        case 'T':
          getCount();
          Append(count == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, level + 1);
          break;
        case 'C':
          getCount();
          Append(fs_.ShortDateFormat, level + 1);
          // At exactly midnight the time is left out, so a pure date prints without "00:00:00".
          if (h_ != 0 || mi_ != 0 || s_ != 0 || ms_ != 0) {
            out_ += ' ';
            Append(fs_.LongTimeFormat, level + 1);
          }
          break;
        case 'A': {
          // i already stands past the A, so the test goes back to it. "AAAA" has to be tried
          // before "AAA", which would match its first three letters.
          const size_t at = i - 1;
          if (StartsTextAt(f, at, "AM/PM")) {
            // The marker is copied from the mask and keeps its case: "am/pm" at 15:00 writes "pm".
            // The test uses the 24-hour h_, not the reduced hour.
            out_ += h_ >= 12 ? f.substr(at + 3, 2) : f.substr(at, 2);
            i = at + 5;
          } else if (StartsTextAt(f, at, "A/P")) {
            out_ += h_ >= 12 ? f.substr(at + 2, 1) : f.substr(at, 1);
            i = at + 3;
          } else if (StartsTextAt(f, at, "AMPM")) {
            // This form takes the profile's texts, which are empty by default, so it then writes
            // nothing yet still selects the 12-hour clock.
            out_ += h_ < 12 ? fs_.TimeAMString : fs_.TimePMString;
            i = at + 4;
          } else if (StartsTextAt(f, at, "AAAA")) {
            out_ += fs_.LongDayNames[static_cast<size_t>(dow_ - 1)];
            i = at + 4;
          } else if (StartsTextAt(f, at, "AAA")) {
            out_ += fs_.ShortDayNames[static_cast<size_t>(dow_ - 1)];
            i = at + 3;
          } else {
            out_ += starter;
          }
          break;
        }
        // An unquoted '/' or ':' stands for the profile's separator. A mask that must keep the
        // character itself has to quote it, as DateTimeTodh does with ':'.
        case '/':
          out_ += fs_.DateSeparator;
          break;
        case ':':
          out_ += fs_.TimeSeparator;
          break;
        case '\'':
        case '"': {
          size_t e = f.find(starter, i);
          // A quote that is never closed takes the rest of the mask as literal text.
          if (e == std::string_view::npos) e = f.size();
          out_.append(f.substr(i, e - i));
          i = e < f.size() ? e + 1 : e;
          break;
        }
        default:
          out_ += starter;
          break;
      }
    }
  }

  // Moves the text out, so it is to be called once, after the last Append.
  std::string Result() { return std::move(out_); }

private:
  // Looks ahead, up to the next hour letter, for an am/pm marker outside quotes.
  static bool Uses12HourClock(std::string_view f, size_t from) {
    char quote = 0;
    for (size_t k = from; k < f.size(); ++k) {
      const char c = f[k];
      if (quote) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == 'H' || c == 'h') {
        // A later hour is governed by its own marker, so the search ends here.
        return false;
      } else if (c == 'A' || c == 'a') {
        // The first A outside quotes settles the matter: a weekday mask such as "aaaa" ends the
        // search with false.
        return StartsTextAt(f, k, "AM/PM") || StartsTextAt(f, k, "A/P") || StartsTextAt(f, k, "AMPM");
      }
    }
    return false;
  }

  const TFormatSettings& fs_;
  int y_, mo_, d_, h_, mi_, s_, ms_, dow_;
  std::string out_;
};

}  // namespace

std::string FormatDateTime(std::string_view Format, TDateTime Value, const TFormatSettings& fs) {
  DateTimeFormatter f(Value, fs);
  // An empty mask means the general form "c": short date, then the time unless it is midnight.
  f.Append(Format.empty() ? std::string_view("c") : Format, 0);
  return f.Result();
}

std::string DateToStr(TDateTime Value, const TFormatSettings& fs) {
  return FormatDateTime(fs.ShortDateFormat, Value, fs);
}
std::string TimeToStr(TDateTime Value, const TFormatSettings& fs) {
  return FormatDateTime(fs.LongTimeFormat, Value, fs);
}
std::string DateTimeToStr(TDateTime Value, const TFormatSettings& fs) { return FormatDateTime("c", Value, fs); }

// ---------------------------------------------------------------------------
// Date-time reader

namespace {

enum class DateOrder { MDY, DMY, YMD };

// The first year, month or day letter decides: "dd/mm/yyyy" is DMY and "YYYY/MM/DD" is YMD. A mask
// with none of them counts as MDY.
DateOrder GetDateOrder(std::string_view fmt) {
  for (char c : fmt) {
    switch (UpAscii(c)) {
      case 'E':
      case 'Y': return DateOrder::YMD;
      case 'M': return DateOrder::MDY;
      case 'D': return DateOrder::DMY;
      default: break;
    }
  }
  return DateOrder::MDY;
}

// Reads a date or a time from s_ by moving pos forward. A failed scan may leave pos partway, so
// the caller rewinds it before another attempt; that is why pos is public. The text and the
// profile are only referenced and must outlive the scanner.
class DateScanner {
public:
  DateScanner(std::string_view s, const TFormatSettings& fs) : s_(s), fs_(fs) {}

  size_t pos = 0;

  bool AtEnd() {
    ScanBlanks();
    return pos >= s_.size();
  }

  // The first digit at or after the current place, or the end.
  size_t NextDigit() const {
    size_t p = pos;
    while (p < s_.size() && !IsDigit(s_[p])) ++p;
    return p;
  }

  bool ScanDate(TDateTime& date) {
    const DateOrder order = GetDateOrder(fs_.ShortDateFormat);
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    if (!(ScanNumber(n1, l1) && ScanChar(fs_.DateSeparator) && ScanNumber(n2, l2))) return false;
    int y = 0, m = 0, d = 0;
    if (ScanChar(fs_.DateSeparator)) {
      if (!ScanNumber(n3, l3)) return false;
      int yearLen = 0;
      switch (order) {
        case DateOrder::MDY: y = n3, yearLen = l3, m = n1, d = n2; break;
        case DateOrder::DMY: y = n3, yearLen = l3, m = n2, d = n1; break;
        case DateOrder::YMD: y = n1, yearLen = l1, m = n2, d = n3; break;
      }
      // The number of digits typed counts, not the value, so "0024" stays year 24. For "24" read
      // in 2025 with a window of 50, base is 1975, y becomes 1924, lies below base and moves to
      // 2024; "80" becomes 1980.
      if (yearLen <= 2) {
        const int window = fs_.TwoDigitYearCenturyWindow;
        const int base = CurrentYear() - window;
        y += base / 100 * 100;
        if (window > 0 && y < base) y += 100;
      }
    } else {
      // With only two numbers the year is the current one, and a year-first profile reads them as
      // month and day.
      y = CurrentYear();
      if (order == DateOrder::DMY)
        d = n1, m = n2;
      else
        m = n1, d = n2;
    }
    // The scan checks form only; impossible dates such as 31/02 are refused here.
    return TryEncodeDate(y, m, d, date);
  }

  // hh:nn[:ss[(,|.)fraction]] with an optional AM/PM marker before or after.
  bool ScanTime(TDateTime& time) {
    int baseHour = -1;
    // A marker before the time is tried first; if one is found, none is looked for behind it.
    if (ScanMarker(fs_.TimeAMString) || ScanMarker("AM"))
      baseHour = 0;
    else if (ScanMarker(fs_.TimePMString) || ScanMarker("PM"))
      baseHour = 12;
    int h = 0, n = 0, sec = 0, ms = 0, len = 0;
    if (!ScanNumber(h, len) || !ScanChar(fs_.TimeSeparator) || !ScanNumber(n, len)) return false;
    if (ScanChar(fs_.TimeSeparator)) {
      if (!ScanNumber(sec, len)) return false;
      // The mark counts only when a digit follows; otherwise it is left unread.
      if (pos < s_.size() && (s_[pos] == fs_.DecimalSeparator || s_[pos] == '.') && pos + 1 < s_.size() &&
          IsDigit(s_[pos + 1])) {
        ++pos;
        int digits = 0;
        while (pos < s_.size() && IsDigit(s_[pos])) {
          // Digits after the third are dropped without rounding: ".1239" is 123 ms. The loop below
          // fills short fractions, so ".5" becomes 500.
          if (digits < 3) ms = ms * 10 + (s_[pos] - '0');
          ++digits;
          ++pos;
        }
        for (; digits < 3; ++digits) ms *= 10;
      }
    }
    if (baseHour < 0) {
      if (ScanMarker(fs_.TimeAMString) || ScanMarker("AM"))
        baseHour = 0;
      else if (ScanMarker(fs_.TimePMString) || ScanMarker("PM"))
        baseHour = 12;
    }
    if (baseHour >= 0) {
      // With a marker the hour must be 1 to 12. 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes
      // 15.
      if (h == 0 || h > 12) return false;
      if (h == 12) h = 0;
      h += baseHour;
    }
    ScanBlanks();
    return TryEncodeTime(h, n, sec, ms, time);
  }

private:
  void ScanBlanks() {
    while (pos < s_.size() && s_[pos] == ' ') ++pos;
  }

  // Up to four digits (stops once the value reaches 1000).
  bool ScanNumber(int& number, int& count) {
    ScanBlanks();
    size_t p = pos;
    int n = 0;
    while (p < s_.size() && IsDigit(s_[p]) && n < 1000) {
      n = n * 10 + (s_[p] - '0');
      ++p;
    }
    if (p == pos) return false;
    // count includes leading zeros, which ScanDate needs to tell "05" from "0005".
    count = static_cast<int>(p - pos);
    pos = p;
    number = n;
    return true;
  }

  bool ScanChar(char c) {
    ScanBlanks();
    if (pos < s_.size() && s_[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }

  bool ScanMarker(std::string_view marker) {
    // An empty marker would match anywhere. As the default profile's AM text is empty, without
    // this test every time would be taken as AM.
    if (marker.empty()) return false;
    ScanBlanks();
    if (!StartsTextAt(s_, pos, marker)) return false;
    pos += marker.size();
    return true;
  }

  std::string_view s_;
  const TFormatSettings& fs_;
};

}  // namespace

bool TryStrToDateTime(std::string_view S, TDateTime& Value, const TFormatSettings& fs) {
  DateScanner sc(S, fs);
  TDateTime date = 0, time = 0;
  // A date is tried first; any digit after it must then begin a valid time, or the whole text is
  // refused. Value is written only on success.
  if (sc.ScanDate(date)) {
    const size_t afterDate = sc.pos;
    const size_t digit = sc.NextDigit();
    if (digit < S.size()) {
      // A 'T', a blank or an AM/PM marker may stand between the date and the time.
      if (!sc.ScanTime(time)) {
        // The first attempt starts right after the date so that a leading AM or PM is seen. For
        // "T10:20" it fails at the T, and the second starts at the digit.
        sc.pos = digit;
        if (!sc.ScanTime(time)) return false;
      }
    } else {
      sc.pos = afterDate;
    }
    Value = Combine(date, time);
    return true;
  }
  // The failed date scan has already moved on: in "10:30" it took the 10 before missing the
  // separator. A time alone must also reach the end of the text.
  sc.pos = 0;
  if (!sc.ScanTime(time) || !sc.AtEnd()) return false;
  Value = time;
  return true;
}

TDateTime StrToDateTime(std::string_view S, const TFormatSettings& fs) {
  TDateTime r = 0;
  if (!TryStrToDateTime(S, r, fs)) throw EConvertError("'" + std::string(S) + "' is not a valid date and time");
  return r;
}

// ---------------------------------------------------------------------------
// Time zones

TAjustarDataHoraParaUfFunc OnAjustarDataHoraParaUf;

namespace {
std::unique_ptr<TTimeZoneConf>& TimeZoneConfInstance() {
  static std::unique_ptr<TTimeZoneConf> instance;
  return instance;
}

const char* const kMsgTamanho = "Tamanho de TimeZone deve ser 6. Ex: -03:00";
const char* const kMsgPrimeiro = "Primeiro caractere deve ser \"+,-\". Ex: -03:00";
const char* const kMsgQuarto = "Quarto caractere deve ser \":\". Ex: -03:00";
const char* const kMsgHora = "Hora deve estar entre -11 a +14. Ex: -03:00";
const char* const kMsgMinuto = "Minuto deve estar entre 0 a 59. Ex: -03:00";

bool IsDigit32(char32_t c) { return c >= U'0' && c <= U'9'; }
}  // namespace

TTimeZoneConf& TimeZoneConf() {
  // One settings object serves the whole process. It is created at the first call, and callers get
  // a reference to it.
  auto& inst = TimeZoneConfInstance();
  if (!inst) inst = std::make_unique<TTimeZoneConf>();
  return *inst;
}

void TTimeZoneConf::Assign(const TTimeZoneConf* Source) {
  // The fields are copied directly, not through the setters, so mode and text arrive together
  // whatever mode this object was in.
  if (!Source || Source == this) return;
  FModoDeteccao = Source->FModoDeteccao;
  FTimeZoneStr = Source->FTimeZoneStr;
}

void TTimeZoneConf::SetModoDeteccao(TTimeZoneModoDeteccao AValue) {
  if (AValue == FModoDeteccao) return;
  FModoDeteccao = AValue;
  // Leaving manual mode drops the text, and entering it without one starts from the system's
  // current offset. Set the mode before the text, because SetTimeZoneStr discards the text in
  // other modes.
  if (FModoDeteccao != TTimeZoneModoDeteccao::tzManual)
    FTimeZoneStr.clear();
  else if (FTimeZoneStr.empty())
    FTimeZoneStr = GetUTCSistema();
}

void TTimeZoneConf::SetTimeZoneStr(const std::string& AValue) {
  if (AValue == FTimeZoneStr) return;
  if (FModoDeteccao != TTimeZoneModoDeteccao::tzManual) {
    FTimeZoneStr.clear();
    return;
  }
  if (Trim(AValue).empty()) {
    FTimeZoneStr = GetUTCSistema();
    return;
  }
  // Counted in code points, so the length and positions in the messages refer to characters, not
  // UTF-8 bytes.
  const std::u32string v = Utf8ToCodePoints(AValue);
  if (v.size() != 6) throw Exception(kMsgTamanho);
  if (v[0] != U'+' && v[0] != U'-') throw Exception(kMsgPrimeiro);
  if (v[3] != U':') throw Exception(kMsgQuarto);
  if (!IsDigit32(v[1]) || !IsDigit32(v[2])) throw Exception(kMsgHora);
  int hour = static_cast<int>((v[1] - U'0') * 10 + (v[2] - U'0'));
  if (v[0] == U'-') hour = -hour;
  // The range covers the hour alone and minutes are checked separately, so "+14:59" is accepted.
  if (hour < -11 || hour > 14) throw Exception(kMsgHora);
  if (!IsDigit32(v[4]) || !IsDigit32(v[5])) throw Exception(kMsgMinuto);
  const int minute = static_cast<int>((v[4] - U'0') * 10 + (v[5] - U'0'));
  if (minute > 59) throw Exception(kMsgMinuto);
  // Assigned after all checks, so a rejected text leaves the former one in place.
  FTimeZoneStr = AValue;
}

std::string GetUTCSistema() {
  tzset();
  const time_t now = time(nullptr);
  struct tm lt {};
  localtime_r(&now, &lt);
  long off = lt.tm_gmtoff;
  const char sign = off < 0 ? '-' : '+';
  // The sign is split off first, so hours and minutes both come from a positive number: -12600 s
  // is 210 minutes and gives "-03:30".
  if (off < 0) off = -off;
  off /= 60;
  return sign + ZeroPad(off / 60, 2) + ":" + ZeroPad(off % 60, 2);
}

std::string GetUTC(const std::string& UF, TDateTime DataHora) {
  const TTimeZoneConf& conf = TimeZoneConf();
  // The system mode ignores UF and DataHora, while the table mode depends on both.
  switch (conf.ModoDeteccao()) {
    case TTimeZoneModoDeteccao::tzSistema: return GetUTCSistema();
    case TTimeZoneModoDeteccao::tzQVD: return GetUTCUF(UF, DataHora);
    case TTimeZoneModoDeteccao::tzManual: return conf.TimeZoneStr();
  }
  return GetUTCSistema();
}

namespace {
bool InList(std::string_view list, const std::string& UF) {
  // The dots on both sides force a whole match, so "A" does not match ".AM.". The comparison is
  // case-sensitive and expects upper case.
  return list.find("." + UF + ".") != std::string_view::npos;
}

// Manual mode with a text: that text; else empty.
std::string FusoManual(const TTimeZoneConf& AConf) {
  return AConf.ModoDeteccao() == TTimeZoneModoDeteccao::tzManual ? AConf.TimeZoneStr() : std::string();
}

// The per-state table alone.
std::string FusoDoEstado(const std::string& UF, TDateTime DataHora) {
  // An empty state and the codes "90" and "91" are treated as DF, and so follow its summer time.
  const std::string uf = (UF.empty() || UF == "90" || UF == "91") ? std::string("DF") : UF;
  const bool verao = IsHorarioDeVerao(uf, DataHora);
  // Of this row only MT and MS are in the summer time list, so AM, RR and RO get "-04:00" all
  // year.
  if (InList(".AM.RR.RO.MT.MS.", uf)) return verao ? "-03:00" : "-04:00";
  if (InList(".AP.PA.MA.PI.TO.GO.CE.RN.PB.PE.AL.SE.BA.MG.ES.RJ.SP.PR.SC.RS.DF.", uf)) return verao ? "-02:00" : "-03:00";
  if (InList(".AC.", uf)) return "-05:00";
  // An unknown state falls back to this offset instead of raising an error.
  return "-03:00";
}

// Municipalities whose legal time is not their state's. Fernando de Noronha keeps the
// islands' time. Acre's time (-05:00) covers, besides Acre, the part of Amazonas west of
// the line from Tabatinga to Porto Acre (Decreto 2.784/1913, art. 2, as Lei 12.876/2013
// restored it; the time-zone database's America/Eirunepe, "Amazonas (west)"): the law
// names no municipality, so these are the municipalities of Amazonas whose seat lies
// west of that line (Tabatinga itself, on it, keeps Amazonas time).
struct TFusoProprio {
  int Codigo;
  const char* Fuso;
};
constexpr TFusoProprio kFusosProprios[] = {
    {1300201, "-05:00"},  // Atalaia do Norte (AM)
    {1300607, "-05:00"},  // Benjamin Constant (AM)
    {1301407, "-05:00"},  // Eirunepé (AM)
    {1301506, "-05:00"},  // Envira (AM)
    {1301654, "-05:00"},  // Guajará (AM)
    {1301803, "-05:00"},  // Ipixuna (AM)
    {2605459, "-02:00"},  // Fernando de Noronha (PE)
};
}  // namespace

std::string GetUTCUF(const std::string& UF, TDateTime DataHora) {
  std::string manual = FusoManual(TimeZoneConf());
  return manual.empty() ? FusoDoEstado(UF, DataHora) : manual;
}

std::string GetUTCMunicipio(const TTimeZoneConf& AConf, int CodigoMunicipio, const std::string& UF,
                            TDateTime DataHora) {
  // The order matters: a manual offset beats everything, then the municipality's own entry, then
  // its state. The mode comes from AConf, not from the shared settings.
  std::string manual = FusoManual(AConf);
  if (!manual.empty()) return manual;
  for (const TFusoProprio& f : kFusosProprios)
    if (f.Codigo == CodigoMunicipio) return f.Fuso;
  // The first two of the seven digits are the state's code: 3550308 / 100000 = 35. UF is used only
  // when the code has another length or no state is found for it.
  const std::string estado =
      CodigoMunicipio >= 1000000 && CodigoMunicipio <= 9999999 ? CodigoUFparaUF(CodigoMunicipio / 100000) : "";
  return FusoDoEstado(estado.empty() ? UF : estado, DataHora);
}

namespace {
// How far the machine's clock runs ahead of UTC at a local time, in seconds.
int64_t AdianteDoRelogio(TDateTime ALocal) { return DateTimeToUnix(ALocal, true) - DateTimeToUnix(ALocal, false); }
}  // namespace

// West of Greenwich the lead is negative, so subtracting it adds time: at -03:00 it is -10800 s
// and 12:00 becomes 15:00. Both readings inside AdianteDoRelogio round alike, so only the offset
// remains.
TDateTime LocalParaUTC(TDateTime ALocal) { return ALocal - static_cast<double>(AdianteDoRelogio(ALocal)) / 86400.0; }

// Unlike the form without argument, this gives the offset in force at ALocal, which summer time
// can make differ from today's.
std::string GetUTCSistema(TDateTime ALocal) {
  int64_t minutos = AdianteDoRelogio(ALocal) / 60;
  const char sinal = minutos < 0 ? '-' : '+';
  if (minutos < 0) minutos = -minutos;
  return sinal + ZeroPad(minutos / 60, 2) + ":" + ZeroPad(minutos % 60, 2);
}

TDateTime UTCParaFuso(TDateTime AUTC, std::string_view AFuso) {
  // StrIsTimeZone also accepts a lone "Z", so the length is tested before the digits are indexed.
  // "Z" and malformed texts return the time unchanged.
  if (!StrIsTimeZone(AFuso) || AFuso.size() != 6) return AUTC;
  const int minutos = ((AFuso[1] - '0') * 10 + (AFuso[2] - '0')) * 60 + (AFuso[4] - '0') * 10 + (AFuso[5] - '0');
  return AUTC + (AFuso[0] == '-' ? -minutos : minutos) / 1440.0;
}

bool IsHorarioDeVerao(const std::string& UF, TDateTime DataHora) {
  int ano, mes, dia;
  DecodeDate(DataHora, ano, mes, dia);
  // A season starts in October or November and ends in February of the next year.
  const int anoInicio = mes <= 9 ? ano - 1 : ano;
  // A season beginning in year 0 cannot be encoded; GetInicioDoHorarioDeVerao would throw.
  if (anoInicio < 1) return false;
  const TDateTime inicio = GetInicioDoHorarioDeVerao(anoInicio);
  const TDateTime fim = GetFimDoHorarioDeVerao(anoInicio + 1);
  // Both limits are midnights, so a season ends as its last Sunday begins. For SP on 15/12/2015
  // they are 18/10/2015 and 21/02/2016, which is inside. In December 2019 both limits are 0 and
  // the end test fails.
  return inicio <= DataHora && DataHora <= fim && InList(".MT.MS.GO.MG.ES.RJ.SP.PR.SC.RS.DF.", UF);
}

TDateTime GetInicioDoHorarioDeVerao(int Ano) {
  if (Ano <= 2017) return GetTerceiroDomingoDoMes(Ano, 10);
  if (Ano == 2018) return GetPrimeiroDomingoDoMes(Ano, 11);
  return 0;  // abolished from 2019 on: the start test always passes
}

TDateTime GetFimDoHorarioDeVerao(int Ano) {
  if (Ano >= 2020) return 0;  // no later date passes the end test
  // In 2012 the third Sunday was 19/02 and Carnival Tuesday 21/02; two days before that is the
  // same Sunday, so the end moves to 26/02.
  TDateTime fim = GetTerceiroDomingoDoMes(Ano, 2);
  // Never ends on Carnival Sunday: one week later then.
  if (fim == GetDataDoCarnaval(Ano) - 2) fim += 7;
  return fim;
}

TDateTime GetPrimeiroDomingoDoMes(int Ano, int Mes) {
  for (int dia = 1; dia <= 7; ++dia) {
    const TDateTime d = EncodeDate(Ano, Mes, dia);
    if (DayOfWeek(d) == 1) return d;
  }
  return 0;  // unreachable: seven consecutive days hold a Sunday
}

// The first Sunday is day 1 to 7, so this is day 15 to 21 and stays within the month.
TDateTime GetTerceiroDomingoDoMes(int Ano, int Mes) { return GetPrimeiroDomingoDoMes(Ano, Mes) + 14; }

TDateTime GetDataDaPascoa(int Ano) {
  // Gregorian rule with the constants of the years 1900 to 2099.
  const int a = Ano % 19, b = Ano % 4, c = Ano % 7;
  // For 2016, a = 2, b = 0 and c = 0, so d = 62 % 30 = 2 and e = 17 % 7 = 3. The sum 5 is not
  // above 9, which gives 5 + 22 = 27 March.
  const int d = (19 * a + 24) % 30;
  const int e = (2 * b + 4 * c + 6 * d + 5) % 7;
  if (d + e > 9) return EncodeDate(Ano, 4, d + e - 9);
  return EncodeDate(Ano, 3, d + e + 22);
}

// Counting 47 days back from a Sunday lands on a Tuesday: 27/03/2016 gives 09/02/2016.
TDateTime GetDataDoCarnaval(int Ano) { return GetDataDaPascoa(Ano) - 47; }

TDateTime AjustarDataHoraParaUf(TDateTime DataHora, const std::string& UF, std::string& TZD) {
  // A handler, when set, replaces the whole adjustment and has to fill TZD itself. Without one the
  // time is returned unchanged and only its offset text is looked up.
  if (OnAjustarDataHoraParaUf) return OnAjustarDataHoraParaUf(DataHora, UF, TZD);
  TZD = GetUTC(UF, DataHora);
  return DataHora;
}

TDateTime AjustarDataHoraParaUf(TDateTime DataHora, const std::string& UF) {
  std::string tzd;
  return AjustarDataHoraParaUf(DataHora, UF, tzd);
}

TDateTime AjustarDataHoraParaUf(TDateTime DataHora, int CodigoUF) {
  return AjustarDataHoraParaUf(DataHora, CodigoUFparaUF(CodigoUF));
}

// ---------------------------------------------------------------------------
// Fixed-format writers

std::string DateTimeTodh(TDateTime ADataHora) { return FormatDateTime("yyyy'-'mm'-'dd'T'hh':'nn':'ss", ADataHora); }

std::string FormatDateTimeBr(TDateTime ADate, std::string_view AFormat) {
  // The profile already uses '/' and ':' as separators.
  return FormatDateTime(AFormat, ADate, DefaultFormatSettings());
}

std::string FormatDateBr(TDateTime ADate, std::string_view AFormat) {
  // The time is removed first, so hour letters in AFormat print as zeros.
  return FormatDateTimeBr(DateOf(ADate), AFormat);
}

// Fourteen digits with the largest unit first, so texts sort by time. StoD reads this layout back;
// milliseconds are lost.
std::string DTtoS(TDateTime ADate) { return FormatDateTime("yyyymmddhhnnss", ADate); }

std::string DateTimeToIso8601(TDateTime ADate, std::string_view ATimeZone) {
  std::string r = FormatDateTime(SDateFormat, ADate);
  if (!ATimeZone.empty()) {
    // The zone text only takes the place of the Z. ADate is not shifted, so it must already be the
    // local time of that zone.
    r.pop_back();  // the final 'Z'
    r.append(ATimeZone);
  }
  return r;
}

// ---------------------------------------------------------------------------
// Readers

namespace {
// The profile StringToDateTime reads a text with: one per thread, the fields a format
// sets back to the profile's for each call. (A copy of the whole profile, texts of month
// and day names included, for each date read cost more than the reading itself.)
TFormatSettings& PerfilDaLeitura() {
  thread_local TFormatSettings fs = DefaultFormatSettings();
  const TFormatSettings& d = DefaultFormatSettings();
  // These are the fields StringToDateTime may change. If it comes to change another one, that
  // field must be reset here too, or one call's format would leak into the next on the same
  // thread.
  fs.ShortDateFormat = d.ShortDateFormat;
  fs.ShortTimeFormat = d.ShortTimeFormat;
  fs.DateSeparator = d.DateSeparator;
  return fs;
}
}  // namespace

TDateTime StringToDateTime(std::string_view AValue, std::string_view AFormat) {
  // An empty text and "0" mean no date and give 0, not an error.
  if (AValue.empty() || AValue == "0") return 0;

  TFormatSettings& fs = PerfilDaLeitura();
  if (!AFormat.empty()) {
    // The first blank splits the format into a date mask and a time mask. The date mask matters
    // for the order of day, month and year.
    const size_t blank = AFormat.find(' ');
    if (blank == std::string_view::npos) {
      fs.ShortDateFormat = Trim(AFormat);
    } else {
      fs.ShortDateFormat = Trim(AFormat.substr(0, blank));
      std::string timeFormat = Trim(AFormat.substr(blank + 1));
      if (!timeFormat.empty()) fs.ShortTimeFormat = std::move(timeFormat);
    }
    auto has = [&](char c) { return AFormat.find(c) != std::string_view::npos; };
    // The separator follows the format: "yyyy-mm-dd" switches the profile's '/' to '-'. The text
    // is brought to the same separator further down.
    if (fs.DateSeparator != '/' && has('/'))
      fs.DateSeparator = '/';
    else if (fs.DateSeparator != '-' && has('-'))
      fs.DateSeparator = '-';
    else if (fs.DateSeparator != '.' && has('.'))
      fs.DateSeparator = '.';
  }

  // A zone designator is dropped, never applied.
  std::string text(AValue);
  if (StrHasTimeZone(AValue)) {
    const std::string trimmed = Trim(AValue);
    if (!trimmed.empty() && UpAscii(trimmed.back()) == 'Z') {
      text = trimmed.substr(0, trimmed.size() - 1);
    } else {
      // A zone was found and it is not a Z, so the text has at least six characters and the substr
      // is valid.
      const std::string zone(AValue.substr(AValue.size() - 6));
      text = FastStringReplace(text, zone, "", rfReplaceAll);
    }
  }

  // Any of the three separators is accepted in the text, whatever the format uses: "2024-05-10"
  // becomes "2024/05/10" under a '/' profile. This must follow the removal of the zone, whose '-'
  // would be rewritten as well.
  for (char c : {'.', '-', '/'})
    if (c != fs.DateSeparator)
      for (char& ch : text)
        if (ch == c) ch = fs.DateSeparator;
  if (fs.TimeSeparator != ':')
    for (char& ch : text)
      if (ch == ':') ch = fs.TimeSeparator;

  TDateTime r = 0;
  if (!TryStrToDateTime(text, r, fs))
    throw EConvertError("'" + std::string(AValue) + "' is not a valid date and time");
  return r;
}

TDateTime StringToDateTimeDef(std::string_view AValue, TDateTime DefaultValue, std::string_view AFormat) {
  // Only an empty or unreadable text gives DefaultValue; "0" still gives 0.
  if (AValue.empty()) return DefaultValue;
  try {
    return StringToDateTime(AValue, AFormat);
  } catch (const EConvertError&) {
    return DefaultValue;
  }
}

TDateTime StoD(std::string_view AValue) {
  const std::string s = Trim(AValue);
  TDateTime r = 0;
  // Reads by position, as in "20240510143000". A part that is not digits counts as 0, which means
  // midnight for the time but makes the encoding fail for year, month or day, and then the result
  // is 0.
  if (!TryEncodeDateTime(DigitsOrZero(Copy(s, 1, 4)), DigitsOrZero(Copy(s, 5, 2)), DigitsOrZero(Copy(s, 7, 2)),
                         DigitsOrZero(Copy(s, 9, 2)), DigitsOrZero(Copy(s, 11, 2)), DigitsOrZero(Copy(s, 13, 2)), 0, r))
    return 0;
  return r;
}

TDateTime Iso8601ToDateTime(std::string_view AValue) {
  // The date parts must be digits or the call throws, while unreadable time parts count as 0.
  // Separators are skipped by position without being checked, and a zone is not applied.
  const int ano = DigitsOrRaise(Copy(AValue, 1, 4));
  const int mes = DigitsOrRaise(Copy(AValue, 6, 2));
  const int dia = DigitsOrRaise(Copy(AValue, 9, 2));
  const int hora = DigitsOrZero(Copy(AValue, 12, 2));
  const int min = DigitsOrZero(Copy(AValue, 15, 2));
  const int seg = DigitsOrZero(Copy(AValue, 18, 2));
  // The fraction after the seconds, as milliseconds (".5" is 500). The digits of a zone
  // designator ("-03:00") in the same places are not a fraction.
  const std::string sep = Copy(AValue, 20, 1);
  const std::string frac = (sep == "." || sep == ",") ? Copy(AValue, 21, 3) : std::string();
  int ms = 0, digits = 0;
  // Stops at the first non-digit: in ".5Z" only the 5 is taken, and the filling below makes it
  // 500.
  for (; digits < static_cast<int>(frac.size()) && IsDigit(frac[static_cast<size_t>(digits)]); ++digits)
    ms = ms * 10 + (frac[static_cast<size_t>(digits)] - '0');
  if (digits > 0)
    for (; digits < 3; ++digits) ms *= 10;
  return EncodeDateTime(ano, mes, dia, hora, min, seg, ms);
}

namespace {
// Both tables run from January to December, since ParseDataHora uses the same index in each and
// index + 1 as the month number.
const std::array<const char*, 12> kMeses{"JAN", "FEV", "MAR", "ABR", "MAI", "JUN",
                                         "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
const std::array<const char*, 12> kMonths{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
}  // namespace

std::string AjustarData(std::string_view DataStr) {
  std::string s(DataStr);
  const size_t slash = s.find('/');
  if (slash == std::string::npos) return s;
  const size_t place = slash + 1;  // 1-based

  // "YYYY/MM" and "MM/YYYY" are completed with the first day of the month. A text that
  // already has two separators ("5/12/21") is a complete date.
  if (LengthNativeString(s) == 7 && s.find('/', slash + 1) == std::string::npos) {
    // The slash stays in the same place either way: "2024/05" becomes "2024/05/01", and "05/2024"
    // becomes "01/05/2024". place therefore needs no new search.
    if (place == 5)
      s += "/01";
    else
      s = "01/" + s;
  }

  if (place == 5) {
    // Year first.
    const std::string anoTxt = Copy(s, 1, 4);
    const std::string resto = Copy(s, 6);
    const size_t sep = resto.find('/');
    const int ano = DigitsOrRaise(anoTxt);
    const int mes = DigitsOrRaise(resto.substr(0, sep));
    // A missing day counts as the first of the month.
    const int dia = sep == std::string::npos ? 1 : DigitsOrRaise(resto.substr(sep + 1));
    return ZeroPad(ano, 4) + "/" + ZeroPad(mes, 2) + "/" + ZeroPad(dia, 2);
  }

  // Day first: one or two digits of day, then month '/' year.
  const std::string diaTxt = place == 3 ? Copy(s, 1, 2) : Copy(s, 1, 1);
  const std::string resto = place == 3 ? Copy(s, 4) : Copy(s, 3);
  const size_t sep = resto.find('/');
  const int dia = DigitsOrRaise(diaTxt);
  const int mes = DigitsOrRaise(sep == std::string::npos ? resto : resto.substr(0, sep));
  // Day and month alone are not enough here: a year is required.
  if (sep == std::string::npos) throw EConvertError("'' is not a valid integer value");
  const std::string anoTxt = Trim(resto.substr(sep + 1));
  int ano = DigitsOrRaise(anoTxt);
  // Two-digit years are of this century; "0000" stays the "no date" year.
  if (ano < 100 && !(ano == 0 && anoTxt.size() == 4)) ano += 2000;
  // The parts come out padded: "5/12/21" becomes "05/12/2021". Only digits are checked here;
  // whether the date exists is left to the later encoding.
  return ZeroPad(dia, 2) + "/" + ZeroPad(mes, 2) + "/" + ZeroPad(ano, 4);
}

std::string ParseDataHora(std::string_view DataStr) {
  std::string s = Trim(UpperCase(DataStr));

  // The two differ only when letters are present, so purely numeric texts skip the month names.
  if (OnlyNumber(s) != OnlyAlphaNum(s)) {
    for (size_t i = 0; i < kMeses.size(); ++i) {
      const std::string num = ZeroPad(static_cast<int64_t>(i) + 1, 2);
      s = FastStringReplace(s, kMeses[i], num, rfReplaceAll);
      // Names spelled alike in both languages were already replaced by the line above.
      if (std::string_view(kMonths[i]) != kMeses[i]) s = FastStringReplace(s, kMonths[i], num, rfReplaceAll);
    }
  }
  // Has to come after the month names, or "DEZ" would lose its Z and no longer be recognised.
  s = FastStringReplace(s, "Z", "", rfReplaceAll);

  // The month names are numbers by now, so the T of "SET", "OUT" or "OCT" cannot be mistaken for
  // the one before the time.
  size_t cut = s.find('T');
  if (cut == std::string::npos) cut = s.find(' ');

  std::string data = Copy(cut == std::string::npos ? s : s.substr(0, cut), 1, 10);
  for (char& c : data)
    if (c == '-') c = '/';
  data = AjustarData(data);

  std::string hora;
  if (cut != std::string::npos) {
    const std::string resto = s.substr(cut + 1);
    // The fraction of a second is cut out and the zone put back: "10:20:30.123-03:00" becomes
    // "10:20:30-03:00".
    size_t zone = resto.find('-');
    if (zone == std::string::npos) zone = resto.find('+');
    if (zone == std::string::npos) zone = resto.find(' ');
    hora = resto.substr(0, zone);
    const size_t dot = hora.find('.');
    if (dot != std::string::npos) hora.resize(dot);
    if (zone != std::string::npos) hora += resto.substr(zone);
  }
  // Without a time the joining blank is trimmed away, which leaves the length tests in
  // EncodeDataHora exact.
  return Trim(data + " " + hora);
}

TDateTime EncodeDataHora(std::string_view DataStr, std::string_view AFormat) {
  std::string s = ParseDataHora(DataStr);
  if (s.empty()) return 0;
  const std::string_view fmt = AFormat.empty() ? std::string_view("YYYY/MM/DD") : AFormat;

  // Digits without separators come through ParseDataHora as they were and are split here: "202405"
  // becomes "2024/05/01" and "20240510" becomes "2024/05/10".
  switch (LengthNativeString(s)) {
    case 6:  // YYYYMM
      s = Copy(s, 1, 4) + "/" + Copy(s, 5, 2) + "/01";
      break;
    case 7:
      s = Pos("/", s) == 3 ? "01/" + s : s + "/01";
      break;
    case 8:  // YYYYMMDD
      s = Copy(s, 1, 4) + "/" + Copy(s, 5, 2) + "/" + Copy(s, 7, 2);
      break;
    default: break;
  }
  // Year 0000 stands for no date. It has to be caught here, since the encoder refuses year 0 and
  // StringToDateTime would throw.
  if (s.find("0000/") != std::string::npos || s.find("/0000") != std::string::npos) return 0;
  return StringToDateTime(s, fmt);
}

bool StrIsTimeZone(std::string_view DataStr) {
  if (DataStr.size() == 1) return DataStr[0] == 'Z' || DataStr[0] == 'z';
  if (DataStr.size() != 6) return false;
  // Checks the form only, not the range: "+99:99" passes. Blanks around the text are not
  // tolerated.
  return (DataStr[0] == '+' || DataStr[0] == '-') && DataStr[3] == ':' && IsDigit(DataStr[1]) && IsDigit(DataStr[2]) &&
         IsDigit(DataStr[4]) && IsDigit(DataStr[5]);
}

bool StrHasTimeZone(std::string_view DataStr) {
  // Without this test size() - 1 would wrap around and substr would throw.
  if (DataStr.empty()) return false;
  // UTF-8 continuation bytes are never letters, digits or signs, so bytes suffice here.
  return StrIsTimeZone(DataStr.substr(DataStr.size() - 1)) ||
         (DataStr.size() >= 6 && StrIsTimeZone(DataStr.substr(DataStr.size() - 6)));
}

}  // namespace vexa
