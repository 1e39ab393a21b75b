/*
 * Checks the date and time helpers of the vexa library by comparing their results with fixed
 * calendar values, texts and offsets. Dates are doubles counted in days from 30/12/1899, with the
 * time of day as the fraction, and the expected values are mostly built by the same encoder, which
 * the first test pins to plain numbers. Two kinds of process-wide state matter: the time zone, set
 * through ScopedTZ, and the zone configuration, put back by ScopedTimeZoneConf. Tests that touch
 * either one declare the guard first, so that the state is restored on every way out of the scope.
 * The later tests build on the earlier ones: calendar, then text, then daylight saving, then
 * offsets per state and municipality.
 */
#include "TestSupport.hpp"
#include "VexaBase.hpp"
#include "VexaUtil.DateTime.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

namespace {

using testsupport::ScopedTZ;

// Puts the process-wide time-zone configuration back after a test changes it.
class ScopedTimeZoneConf {
public:
  // Assign takes mode and text together. Copying through the setters would depend on their order,
  // since SetTimeZoneStr drops the text outside manual mode.
  ScopedTimeZoneConf() { saved_.Assign(TimeZoneConf()); }
  ~ScopedTimeZoneConf() { TimeZoneConf().Assign(saved_); }

private:
  TTimeZoneConf saved_;
};

// Shorthand for a moment given field by field; the time parts left out are zero, so DT(2021, 5, 3)
// is midnight.
TDateTime DT(int y, int m, int d, int h = 0, int n = 0, int s = 0, int z = 0) {
  return EncodeDateTime(y, m, d, h, n, s, z);
}

// Equal to the millisecond.
void ExpectSameMoment(TDateTime actual, TDateTime expected, const std::string& what) {
  // The two checks complement each other: the text shows a readable difference down to the
  // millisecond, and the number catches what formatting could round away.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", actual), FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", expected))
      << what;
  // One millisecond is about 1.157e-8 of a day, so a tolerance of 1e-8 (0.864 ms) still tells
  // neighbouring milliseconds apart.
  EXPECT_NEAR(actual, expected, 1e-8) << what;
}

}  // namespace

TEST(DateTime, CalendarEncodingAndDecoding) {
  // These numbers anchor the whole scale. From day 0, 1 January 1900 is day 2, 1 February is 33,
  // and 28 more days give 61 for 1 March, because 1900 has no 29 February.
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_DOUBLE_EQ(EncodeDate(1900, 3, 1), 61);
  EXPECT_DOUBLE_EQ(EncodeDate(2021, 5, 3), 44319);
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 29), -1);
  EXPECT_DOUBLE_EQ(EncodeTime(18, 0, 0, 0), 0.75);
  // Before 30/12/1899 the fraction still counts forward through the (negative) day.
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);

  // The cases cover both ends of the calendar (years 1 and 9999), a leap day at its last
  // millisecond and a negative day with a fraction, where the time must be taken from the
  // magnitude of the fraction.
  struct Case {
    int y, m, d, h, n, s, z;
  } cases[] = {{2021, 5, 3, 10, 20, 30, 123}, {2000, 2, 29, 23, 59, 59, 999}, {1899, 12, 29, 6, 0, 0, 0},
               {1, 1, 1, 0, 0, 0, 0},         {9999, 12, 31, 12, 0, 0, 1},    {2019, 2, 17, 0, 0, 0, 0}};
  for (const auto& c : cases) {
    int y, m, d, h, n, s, z;
    DecodeDateTime(EncodeDateTime(c.y, c.m, c.d, c.h, c.n, c.s, c.z), y, m, d, h, n, s, z);
    // Comparing whole vectors makes a failure print the seven fields at once, which shows a carry
    // from one field to the next.
    EXPECT_EQ(std::vector<int>({y, m, d, h, n, s, z}), std::vector<int>({c.y, c.m, c.d, c.h, c.n, c.s, c.z}))
        << c.y << "-" << c.m << "-" << c.d;
  }

  // Decoding rounds to the millisecond, carrying into the next day.
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", DT(2021, 5, 3) + (86400000 - 0.4) / 86400000.0),
            "04/05/2021 00:00:00.000");

  // The Try forms report a bad field by returning false where the plain ones throw. 1900 is
  // divisible by 100 but not by 400, so its 29 February is refused; year 0 and hour 24 lie just
  // outside the accepted ranges.
  TDateTime out = 0;
  EXPECT_FALSE(TryEncodeDate(2021, 2, 29, out));
  EXPECT_TRUE(TryEncodeDate(2020, 2, 29, out));
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, out));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, out));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, out));
  EXPECT_FALSE(TryEncodeTime(10, 60, 0, 0, out));
  // Written with try and catch instead of EXPECT_THROW because the message text is part of what is
  // checked.
  try {
    EncodeDate(2021, 13, 1);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Invalid argument to date encode");
  }
  EXPECT_THROW(EncodeTime(10, 0, 61, 0), EConvertError);

  // Days run from 1 for Sunday to 7 for Saturday. Day 0 is a Saturday, and 24/12/1899 is day -6,
  // so a plain remainder, which is zero or negative there, would not do.
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);  // Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2021, 5, 2)), 1);    // Sunday
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 24)), 1);
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  const TDateTime v = DT(2021, 5, 3, 10, 20, 30, 123);
  EXPECT_EQ(std::vector<int>({YearOf(v), MonthOf(v), DayOf(v), HourOf(v), MinuteOf(v), SecondOf(v), MilliSecondOf(v)}),
            std::vector<int>({2021, 5, 3, 10, 20, 30, 123}));
  // The day number 44319 and the fraction 0.75 are the two halves of 18:00 on that date.
  EXPECT_DOUBLE_EQ(DateOf(DT(2021, 5, 3, 18)), 44319);
  EXPECT_DOUBLE_EQ(TimeOf(DT(2021, 5, 3, 18)), 0.75);
}

TEST(DateTime, IncrementsAndSpans) {
  // The step defaults to one unit. 31 January plus a month has no 31 February to land on, so it
  // stops at the 29th, and the time of day is kept.
  ExpectSameMoment(IncMonth(DT(2020, 1, 31, 10, 30)), DT(2020, 2, 29, 10, 30), "month end clamps");
  ExpectSameMoment(IncMonth(DT(2021, 1, 15), -13), DT(2019, 12, 15), "back over a year");
  ExpectSameMoment(IncYear(DT(2020, 2, 29)), DT(2021, 2, 28), "leap day");
  ExpectSameMoment(IncSecond(DT(2021, 12, 31, 23, 59, 59)), DT(2022, 1, 1), "over midnight");
  ExpectSameMoment(IncMinute(DT(2021, 5, 3, 0, 10), -20), DT(2021, 5, 2, 23, 50), "back over midnight");
  // Crossing day 0 needs more than adding a fraction: 02:00 is stored as 0.0833, but 23:00 of the
  // day before is -1.9583, not -0.0417.
  ExpectSameMoment(IncHour(DT(1899, 12, 30, 2), -3), DT(1899, 12, 29, 23), "into negative days");
  ExpectSameMoment(IncDay(DT(2021, 2, 28, 8), 1), DT(2021, 3, 1, 8), "day");
  ExpectSameMoment(IncMilliSecond(DT(2021, 5, 3, 10, 20, 30, 999)), DT(2021, 5, 3, 10, 20, 31), "millisecond");
  // The span has no sign, so either order of the arguments gives 5.
  EXPECT_EQ(SecondsBetween(DT(2021, 5, 3, 10, 0, 5), DT(2021, 5, 3, 10, 0, 0)), 5);
  EXPECT_EQ(SecondsBetween(DT(2021, 5, 3, 10, 0, 0), DT(2021, 5, 3, 10, 0, 5)), 5);
  // Only complete units count: 59 min 59 s is 59 minutes, and below, one day and 23 hours is 1
  // day.
  EXPECT_EQ(MinutesBetween(DT(2021, 5, 3, 10, 59, 59), DT(2021, 5, 3, 10, 0, 0)), 59);
  EXPECT_EQ(DaysBetween(DT(2021, 5, 3, 12), DT(2021, 5, 1, 13)), 1);
}

TEST(DateTime, ClockAndUnixTimeFollowTheZone) {
  // In a POSIX zone string the number is what must be added to local time to reach UTC, so 3 here
  // means the offset -03:00.
  ScopedTZ tz("<-03>3");
  const TDateTime before = Now();
  const time_t t = time(nullptr);
  const TDateTime fromUnix = UnixToDateTime(t, false);
  // Five seconds allow for the time that passes between the two clock readings and for time()
  // dropping the fraction of the second.
  EXPECT_LE(std::fabs(fromUnix - before) * 86400.0, 5.0);
  // A whole day of tolerance, because midnight may pass between the two calls.
  EXPECT_NEAR(Date(), std::floor(Now()), 1.0);
  EXPECT_EQ(Date(), std::floor(Date()));
  EXPECT_LT(Time(), 1.0);

  // 2021-05-03 13:20:30 UTC is 10:20:30 at -03:00.
  const int64_t unix = 1620048030;
  ExpectSameMoment(UnixToDateTime(unix), DT(2021, 5, 3, 13, 20, 30), "UTC");
  ExpectSameMoment(UnixToDateTime(unix, false), DT(2021, 5, 3, 10, 20, 30), "local");
  EXPECT_EQ(DateTimeToUnix(DT(2021, 5, 3, 13, 20, 30)), unix);
  EXPECT_EQ(DateTimeToUnix(DT(2021, 5, 3, 10, 20, 30), false), unix);
  // Day 0 lies 25569 days before 1 January 1970, and 25569 * 86400 = 2209161600, so moments before
  // the epoch give negative seconds.
  EXPECT_EQ(DateTimeToUnix(0), -2209161600LL);
  // Milliseconds round alike in both forms: the local one is the UTC one plus the offset,
  // whatever the fraction of the second.
  for (int ms : {0, 1, 499, 500, 501, 999}) {
    SCOPED_TRACE(ms);
    const TDateTime local = DT(2021, 5, 3, 10, 20, 30, ms);
    // The same clock reading taken as UTC is an instant three hours earlier than when taken as
    // local time at -03:00, hence -10800 for every fraction.
    EXPECT_EQ(DateTimeToUnix(local, true) - DateTimeToUnix(local, false), -3 * 3600);
    // Half a second rounds up: 499 ms stays on the same second, 500 ms gives the next one.
    EXPECT_EQ(DateTimeToUnix(local, false), unix + (ms >= 500 ? 1 : 0));
  }
  // The machine's offset, now and at a given local time, in the form the documents take.
  EXPECT_EQ(GetUTCSistema(), "-03:00");
  EXPECT_EQ(GetUTCSistema(DT(2021, 5, 3, 10, 20, 30)), "-03:00");
  ExpectSameMoment(LocalParaUTC(DT(2021, 5, 3, 10, 20, 30)), DT(2021, 5, 3, 13, 20, 30), "local to UTC");
}

TEST(DateTime, FormatDateTimeLetters) {
  // Every field except the hour has one significant digit, so padded and unpadded letters give
  // different texts.
  const TDateTime v = DT(2021, 5, 3, 14, 5, 9, 7);  // a Monday
  // The letters ignore case, which leaves m ambiguous between month and minute, settled by what
  // came before it; n is the minute in any position. An am/pm or A/P mark also turns the hour to
  // the 12-hour clock, so 14 becomes 2, and the mark's own letter case carries over to the output.
  struct Case {
    const char* format;
    const char* expected;
  } cases[] = {
      {"dd/mm/yyyy hh:nn:ss", "03/05/2021 14:05:09"},
      {"DD/MM/YYYY HH:NN:SS", "03/05/2021 14:05:09"},
      {"d/m/yy h:n:s", "3/5/21 14:5:9"},
      {"yyyy-MM-dd", "2021-05-03"},
      {"hh:mm:ss", "14:05:09"},          // m after an hour is minutes
      {"hh 'x' mm", "14 x 05"},          // also past quoted text
      {"dd/mm hh", "03/05 14"},          // m after a day is the month
      {"zzz z", "007 7"},
      {"ddd dddd", "seg segunda-feira"},
      {"mmm mmmm", "mai maio"},
      {"ddddd", "03/05/2021"},
      {"dddddd", "segunda-feira, 3 de maio de 2021"},
      {"c", "03/05/2021 14:05:09"},
      {"t", "14:05"},
      {"tt", "14:05:09"},
      {"h:nn am/pm", "2:05 pm"},
      {"hh:nn A/P", "02:05 P"},
      {"'Today is' \"dddd\" dd", "Today is dddd 03"},
      {"yyyymmddhhnnss", "20210503140509"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, v), c.expected) << c.format;
  // At exact midnight the c format leaves the time out, whereas v above gets both parts. An empty
  // format gives the same text here.
  EXPECT_EQ(FormatDateTime("c", DT(2021, 5, 3)), "03/05/2021");
  EXPECT_EQ(FormatDateTime("", DT(2021, 5, 3)), "03/05/2021");
  // On the 12-hour clock the hour after midnight is 12, not 0.
  EXPECT_EQ(FormatDateTime("hh am/pm", DT(2021, 5, 3, 0, 30)), "12 am");
  EXPECT_EQ(DateTimeToStr(v), "03/05/2021 14:05:09");
  EXPECT_EQ(DateToStr(v), "03/05/2021");
  EXPECT_EQ(TimeToStr(v), "14:05:09");
}

TEST(DateTime, FixedFormatWriters) {
  const TDateTime v = DT(2021, 5, 3, 10, 20, 30);
  EXPECT_EQ(DateTimeTodh(v), "2021-05-03T10:20:30");
  // Milliseconds are cut, not rounded: 5.600 s stays 05. The year is padded to four digits.
  EXPECT_EQ(DateTimeTodh(DT(987, 1, 2, 3, 4, 5, 600)), "0987-01-02T03:04:05");
  EXPECT_EQ(FormatDateTimeBr(v), "03/05/2021 10:20:30");
  EXPECT_EQ(FormatDateTimeBr(v, "DD/MM/YYYY"), "03/05/2021");
  EXPECT_EQ(FormatDateBr(v), "03/05/2021");
  // The time is removed before formatting, so even a format that asks for hours prints 00:00 for
  // 10:20:30.
  EXPECT_EQ(FormatDateBr(v, "DD/MM/YYYY hh:nn"), "03/05/2021 00:00");
  EXPECT_EQ(DTtoS(v), "20210503102030");
  // The zone is only a suffix, Z by default. The hour stays 10 with either one, so the caller must
  // pass a value already expressed in that zone.
  EXPECT_EQ(DateTimeToIso8601(v), "2021-05-03T10:20:30.000Z");
  EXPECT_EQ(DateTimeToIso8601(v, "-03:00"), "2021-05-03T10:20:30.000-03:00");
  EXPECT_EQ(DateTimeToIso8601(DT(2021, 5, 3, 10, 20, 30, 45)), "2021-05-03T10:20:30.045Z");
}

TEST(DateTime, ZoneDesignators) {
  // The whole text must be the designator: a single Z in either case, or exactly six characters
  // with a sign, two digits, a colon and two digits. The trailing blank in the last refused case
  // is enough to fail.
  for (const char* yes : {"Z", "z", "-03:00", "+05:30", "+00:00"}) EXPECT_TRUE(StrIsTimeZone(yes)) << yes;
  for (const char* no : {"", "ZZ", "03:00", "-0300", "-03-00", "*03:00", "-0a:00", "-03:00 "})
    EXPECT_FALSE(StrIsTimeZone(no)) << no;
  // This one looks at the end of a longer text. The tail of 2021-05-03 has a dash and digits but
  // no colon form, so a bare date does not count as having a zone.
  for (const char* yes : {"2021-05-03T10:20:30Z", "10:20:30z", "2021-05-03T10:20:30-03:00", "10:20+05:30", "Z"})
    EXPECT_TRUE(StrHasTimeZone(yes)) << yes;
  for (const char* no : {"", "10:20:30", "2021-05-03", "2021-05-03T10:20:30-03:00 ", "-3:00"})
    EXPECT_FALSE(StrHasTimeZone(no)) << no;
}

TEST(DateTime, StringToDateTimeReadsInTheOrderOfTheFormat) {
  // Both zero and empty text mean day 0 here and raise nothing; StringToDateTimeDef below treats
  // the empty one differently.
  EXPECT_DOUBLE_EQ(StringToDateTime("0"), 0);
  EXPECT_DOUBLE_EQ(StringToDateTime(""), 0);
  // The format mainly fixes the order of day, month and year and the separator. A time present in
  // the text is read even when the format names none, a fraction may follow a point or a comma (,5
  // is 500 ms), and a two-digit 21 becomes 2021.
  struct Case {
    const char* text;
    const char* format;
    TDateTime expected;
  } cases[] = {
      {"03/05/2021", "", DT(2021, 5, 3)},  // the profile's own dd/mm/yyyy
      {"03/05/2021 10:20:30", "DD/MM/YYYY HH:NN:SS", DT(2021, 5, 3, 10, 20, 30)},
      {"03/05/2021 10:20", "DD/MM/YYYY HH:NN", DT(2021, 5, 3, 10, 20)},
      {"05/03/2021", "MM/DD/YYYY", DT(2021, 5, 3)},
      {"2021/05/03", "YYYY/MM/DD", DT(2021, 5, 3)},
      {"2021-05-03", "yyyy-MM-dd", DT(2021, 5, 3)},
      {"2021-05-03T10:20:30", "yyyy-MM-dd", DT(2021, 5, 3, 10, 20, 30)},
      {"2021-05-03 10:20:30", "yyyy/mm/dd", DT(2021, 5, 3, 10, 20, 30)},  // '-' read as the separator
      {"03-05-2021", "DD-MM-YYYY", DT(2021, 5, 3)},
      {"03.05.2021", "DD.MM.YYYY", DT(2021, 5, 3)},
      {"2021-05-03T10:20:30Z", "yyyy-mm-dd", DT(2021, 5, 3, 10, 20, 30)},
      {"2021-05-03T10:20:30-03:00", "yyyy-mm-dd", DT(2021, 5, 3, 10, 20, 30)},  // zone dropped
      {"2021-05-03T10:20:30.250", "yyyy-mm-dd", DT(2021, 5, 3, 10, 20, 30)},
      {"03/05/2021 10:20:30,5", "DD/MM/YYYY", DT(2021, 5, 3, 10, 20, 30, 500)},
      {"03/05/2021 02:20 PM", "DD/MM/YYYY", DT(2021, 5, 3, 14, 20)},
      {"10:20:30", "hh:mm:ss", EncodeTime(10, 20, 30)},  // no date: time of day on day 0
      {"03/05/21", "DD/MM/YY", DT(2021, 5, 3)},
  };
  for (const auto& c : cases) ExpectSameMoment(StringToDateTime(c.text, c.format), c.expected, c.text);
  // A format holds for its own call only: the profile's order again after any of them.
  for (const auto& c : cases) {
    // The result is dropped on purpose: the call is made only for what it might leave behind, such
    // as a changed date order, which the next line would reveal.
    StringToDateTime(c.text, c.format);
    ExpectSameMoment(StringToDateTime("03/05/2021 10:20"), DT(2021, 5, 3, 10, 20), c.text);
  }

  try {
    StringToDateTime("sem data", "DD/MM/YYYY");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'sem data' is not a valid date and time");
  }
  // Refused are a day that does not exist, an hour out of range, a year-first date under a
  // day-first format, blank text, a lone number, and extra text after a good time.
  for (const char* bad : {"31/02/2021", "03/05/2021 25:00", "2021-05-03", " ", "10", "10:20:30 xyz"})
    EXPECT_THROW(StringToDateTime(bad, "DD/MM/YYYY"), EConvertError) << bad;

  // Empty text takes the default, but "0" is a real value and yields 0 instead of 7.
  EXPECT_DOUBLE_EQ(StringToDateTimeDef("", 7), 7);
  EXPECT_DOUBLE_EQ(StringToDateTimeDef("sem data", 7, "DD/MM/YYYY"), 7);
  EXPECT_DOUBLE_EQ(StringToDateTimeDef("0", 7), 0);
  EXPECT_DOUBLE_EQ(StringToDateTimeDef("03/05/2021", 7, "DD/MM/YYYY"), 44319);

  TDateTime v = 0;
  EXPECT_TRUE(TryStrToDateTime("03/05/2021", v));
  EXPECT_DOUBLE_EQ(v, 44319);
  // Digits without separators are not split up here; StoD is the reader for that form.
  EXPECT_FALSE(TryStrToDateTime("20210503", v));
}

TEST(DateTime, CompactAndIsoReaders) {
  // Fields are taken by position, yyyymmddhhnnss, after trimming blanks.
  ExpectSameMoment(StoD("20210503101520"), DT(2021, 5, 3, 10, 15, 20), "fourteen digits");
  ExpectSameMoment(StoD(" 20210503 "), DT(2021, 5, 3), "date only");
  // The unreadable hour becomes 0, the minutes are still read as 15 and the missing seconds count
  // 0.
  ExpectSameMoment(StoD("20210503xx15"), DT(2021, 5, 3, 0, 15), "non-numeric hour counts 0");
  // Failure is reported as 0 rather than by an exception, so a caller cannot tell bad text from
  // day 0.
  for (const char* bad : {"2021050", "", "abcdefgh", "20211303", "20210503250000"})
    EXPECT_DOUBLE_EQ(StoD(bad), 0) << bad;

  // The zone is read past without shifting the time, so 10:20:30-03:00 stays 10:20:30. The
  // fraction is decimal: .5 is 500 ms, not 5.
  ExpectSameMoment(Iso8601ToDateTime("2021-05-03T10:20:30.123Z"), DT(2021, 5, 3, 10, 20, 30, 123), "ms");
  ExpectSameMoment(Iso8601ToDateTime("2021-05-03T10:20:30-03:00"), DT(2021, 5, 3, 10, 20, 30), "zone ignored");
  ExpectSameMoment(Iso8601ToDateTime("2021-05-03T10:20:30.5+01:00"), DT(2021, 5, 3, 10, 20, 30, 500), "fraction");
  ExpectSameMoment(Iso8601ToDateTime("2021-05-03"), DT(2021, 5, 3), "date only");
  ExpectSameMoment(Iso8601ToDateTime(DateTimeToIso8601(DT(2021, 5, 3, 1, 2, 3, 4))), DT(2021, 5, 3, 1, 2, 3, 4),
                   "round trip");
  // Unlike StoD, this reader throws, for empty text as well.
  for (const char* bad : {"", "2021-xx-03", "03/05/2021", "2021-02-30T10:00:00", "2021-05-03T24:00:00"})
    EXPECT_THROW(Iso8601ToDateTime(bad), EConvertError) << bad;
}

TEST(DateTime, NormalisingMunicipalDates) {
  // Works on text only: it pads day and month, widens a two-digit year and adds day 01 where only
  // month and year are given, on the side that keeps the order (2021/05 becomes 2021/05/01,
  // 05/2021 becomes 01/05/2021). No calendar check is made, so 00/00/0000 passes through.
  struct Case {
    const char* in;
    const char* out;
  } ajustar[] = {
      {"2021/5/3", "2021/05/03"}, {"2021/05", "2021/05/01"}, {"05/2021", "01/05/2021"},
      {"3/5/21", "03/05/2021"},   {"15/5/21", "15/05/2021"}, {"03/05/2021", "03/05/2021"},
      {"20210503", "20210503"},   {"00/00/0000", "00/00/0000"}, {"1/1/0", "01/01/2000"},
  };
  for (const auto& c : ajustar) EXPECT_EQ(AjustarData(c.in), c.out) << c.in;
  // Two parts are enough only when one is a full year, so 03/05 is refused; so are letters or an
  // empty part.
  for (const char* bad : {"xx/05/2021", "03/05", "2021/ab", "/05/2021"})
    EXPECT_THROW(AjustarData(bad), EConvertError) << bad;

  // Also text to text: date dashes become slashes, T becomes a blank, and month names in
  // Portuguese or English (FEV, SEP) become numbers. A numeric offset stays, including its minus
  // sign, while a fraction goes together with the Z after it.
  struct Case2 {
    const char* in;
    const char* out;
  } parse[] = {
      {"2021-05-03T10:20:30-03:00", "2021/05/03 10:20:30-03:00"},
      {"2021-05-03T10:20:30.123Z", "2021/05/03 10:20:30"},
      {" 15/jan/2021 ", "15/01/2021"},
      {"15-FEV-2021 08:00", "15/02/2021 08:00"},
      {"15/SEP/21", "15/09/2021"},
      {"2021-05-03 10:20:30 +05:30", "2021/05/03 10:20:30 +05:30"},
      {"202105", "202105"},
      {"", ""},
  };
  for (const auto& c : parse) EXPECT_EQ(ParseDataHora(c.in), c.out) << c.in;
}

TEST(DateTime, EncodeDataHoraAcceptsMunicipalForms) {
  // Combines the looser forms of the two tables above with a final conversion to a date. Six
  // digits are read as year and month with day 1, so 202105 is 1 May 2021, and eight digits work
  // with or without separators in the format.
  struct Case {
    const char* text;
    const char* format;
    TDateTime expected;
  } cases[] = {
      {"2021-05-03T10:20:30-03:00", "YYYY/MM/DD", DT(2021, 5, 3, 10, 20, 30)},  // zone dropped
      {"2021-05-03T10:20:30.123Z", "YYYY/MM/DD", DT(2021, 5, 3, 10, 20, 30)},
      {"2021-05-03T10:20:30", "", DT(2021, 5, 3, 10, 20, 30)},  // empty format: year first
      {"202105", "YYYY/MM/DD", DT(2021, 5, 1)},
      {"20210503", "YYYY/MM/DD", DT(2021, 5, 3)},
      {"20210503", "YYYYMMDD", DT(2021, 5, 3)},
      {"15/JAN/2021", "DD/MM/YYYY", DT(2021, 1, 15)},
      {"15/FEB/21", "DD/MM/YYYY", DT(2021, 2, 15)},
      {"15/02/2021 08:30:00", "DD/MM/YYYY HH:NN:SS", DT(2021, 2, 15, 8, 30)},
      {"15-02-2021", "DD-MM-YYYY", DT(2021, 2, 15)},
      {"2021-02-15", "yyyy-MM-dd", DT(2021, 2, 15)},
      {"02/15/2021", "MM/DD/YYYY", DT(2021, 2, 15)},
      {"05/2021", "DD/MM/YYYY", DT(2021, 5, 1)},
      {"2021/05", "YYYY/MM/DD", DT(2021, 5, 1)},
  };
  for (const auto& c : cases) ExpectSameMoment(EncodeDataHora(c.text, c.format), c.expected, c.text);

  // Blank text and zero dates stand for no date and give 0, even though 00/00/0000 is not a valid
  // calendar day; other unreadable text throws.
  for (const char* none : {"", "   ", "0000-00-00", "0000-00-00T00:00:00", "00/00/0000"})
    EXPECT_DOUBLE_EQ(EncodeDataHora(none, "DD/MM/YYYY"), 0) << none;
  EXPECT_DOUBLE_EQ(EncodeDataHora("0000-00-00"), 0);
  for (const char* bad : {"sem data", "2021-13-45", "xx/05/2021"})
    EXPECT_THROW(EncodeDataHora(bad, "YYYY/MM/DD"), EConvertError) << bad;
}

TEST(DateTime, EasterCarnivalAndSeasons) {
  // The years include Easters in both March and April, since the date is computed from the year
  // alone.
  struct Pascoa {
    int ano;
    TDateTime pascoa;
  } pascoas[] = {{2012, DT(2012, 4, 8)},  {2015, DT(2015, 4, 5)},  {2019, DT(2019, 4, 21)},
                 {2021, DT(2021, 4, 4)},  {2024, DT(2024, 3, 31)}, {2008, DT(2008, 3, 23)}};
  for (const auto& p : pascoas) EXPECT_DOUBLE_EQ(GetDataDaPascoa(p.ano), p.pascoa) << p.ano;
  // Carnival Tuesday is 47 days before Easter: 8 April 2012 less 47 days is 21 February.
  EXPECT_DOUBLE_EQ(GetDataDoCarnaval(2012), DT(2012, 2, 21));
  EXPECT_DOUBLE_EQ(GetPrimeiroDomingoDoMes(2018, 11), DT(2018, 11, 4));
  // February 2015 starts on a Sunday, so the search must accept the first day itself.
  EXPECT_DOUBLE_EQ(GetPrimeiroDomingoDoMes(2015, 2), DT(2015, 2, 1));
  EXPECT_DOUBLE_EQ(GetTerceiroDomingoDoMes(2017, 10), DT(2017, 10, 15));

  // The rule depends on the year: the third Sunday of October in 2017, the first of November in
  // 2018. From 2019 no season starts, and 0 says so.
  EXPECT_DOUBLE_EQ(GetInicioDoHorarioDeVerao(2017), DT(2017, 10, 15));
  EXPECT_DOUBLE_EQ(GetInicioDoHorarioDeVerao(2018), DT(2018, 11, 4));
  EXPECT_DOUBLE_EQ(GetInicioDoHorarioDeVerao(2019), 0);
  // The argument is the year in which the season ends, so 2019 still has an end although no season
  // starts in it.
  EXPECT_DOUBLE_EQ(GetFimDoHorarioDeVerao(2019), DT(2019, 2, 17));
  EXPECT_DOUBLE_EQ(GetFimDoHorarioDeVerao(2012), DT(2012, 2, 26));  // third Sunday is Carnival Sunday
  // Easter on 5 April puts Carnival on 17 February, so the third Sunday, the 15th, falls in
  // Carnival and the end moves a week to the 22nd.
  EXPECT_DOUBLE_EQ(GetFimDoHorarioDeVerao(2015), DT(2015, 2, 22));
  EXPECT_DOUBLE_EQ(GetFimDoHorarioDeVerao(2020), 0);
}

TEST(DateTime, UtcOffsetPerState) {
  // Both limits of a season count as inside it: midnight of 4/11/2018 is already -02:00 and
  // midnight of 17/2/2019 still is. Daylight saving adds an hour to the state's base, so MT goes
  // from -04:00 to -03:00, while AM, AC and BA keep theirs. Lookup is case sensitive: sp gets the
  // same -03:00 as the unknown XX.
  struct Case {
    const char* uf;
    TDateTime when;
    const char* expected;
  } cases[] = {
      {"SP", DT(2019, 1, 10, 12), "-02:00"},
      {"SP", DT(2019, 2, 17, 0), "-02:00"},  // the last instant of the last season
      {"SP", DT(2019, 2, 17, 12), "-03:00"},
      {"SP", DT(2018, 11, 4, 0), "-02:00"},
      {"SP", DT(2018, 11, 3, 23), "-03:00"},
      {"SP", DT(2017, 10, 15, 0), "-02:00"},
      {"SP", DT(2020, 1, 10), "-03:00"},
      {"SP", DT(2012, 2, 20, 12), "-02:00"},  // Carnival moved the end a week
      {"SP", DT(2012, 2, 26, 1), "-03:00"},
      {"SP", DT(2015, 2, 21, 12), "-02:00"},
      {"SP", DT(2015, 2, 22, 1), "-03:00"},
      {"MT", DT(2016, 12, 1), "-03:00"},
      {"AM", DT(2016, 12, 1), "-04:00"},
      {"AC", DT(2016, 12, 1), "-05:00"},
      {"BA", DT(2016, 12, 1), "-03:00"},
      {"90", DT(2016, 12, 1), "-02:00"},
      {"", DT(2016, 12, 1), "-02:00"},
      {"sp", DT(2016, 12, 1), "-03:00"},
      {"XX", DT(2016, 12, 1), "-03:00"},
      {"MS", DT(2016, 6, 1), "-04:00"},
      {"AC", DT(2021, 5, 3), "-05:00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetUTCUF(c.uf, c.when), c.expected) << c.uf << " " << FormatDateTimeBr(c.when);
  EXPECT_TRUE(IsHorarioDeVerao("RS", DT(2016, 12, 1)));
  EXPECT_FALSE(IsHorarioDeVerao("BA", DT(2016, 12, 1)));
  // A February date belongs to a season begun the year before, and year 0 cannot be encoded, so
  // the answer must be false without an exception.
  EXPECT_FALSE(IsHorarioDeVerao("SP", EncodeDate(1, 2, 1)));
}

// The legal time of a municipality: its state's, except where the municipality keeps
// another (Fernando de Noronha, the west of Amazonas on Acre time); an offset set by hand
// wins; the machine's zone never counts, whatever mode the configuration is in.
TEST(DateTime, MunicipalityLegalTime) {
  // The first two digits of a municipality code give the state: 3550308 starts with 35, which is
  // SP and overrides the AM passed as UF. With 9999901 there is no state 99, so UF decides.
  struct Caso {
    int Municipio;
    const char* UF;
    TDateTime Quando;
    const char* Esperado;
  } casos[] = {
      {2605459, "PE", DT(2026, 3, 10, 10), "-02:00"},  // Fernando de Noronha
      {2605459, "", DT(2018, 12, 1, 10), "-02:00"},    // no daylight saving there
      {2611606, "PE", DT(2026, 3, 10, 10), "-03:00"},  // Recife
      {1301407, "AM", DT(2026, 3, 10, 10), "-05:00"},  // Eirunepé
      {1300201, "AM", DT(2026, 3, 10, 10), "-05:00"},  // Atalaia do Norte
      {1300607, "AM", DT(2026, 3, 10, 10), "-05:00"},  // Benjamin Constant
      {1301506, "AM", DT(2026, 3, 10, 10), "-05:00"},  // Envira
      {1301803, "AM", DT(2026, 3, 10, 10), "-05:00"},  // Ipixuna
      {1302603, "AM", DT(2026, 3, 10, 10), "-04:00"},  // Manaus
      {1200401, "AC", DT(2026, 3, 10, 10), "-05:00"},  // Rio Branco
      {3550308, "", DT(2026, 3, 10, 10), "-03:00"},    // São Paulo, its state from the code
      {3550308, "AM", DT(2018, 12, 1, 10), "-02:00"},  // the code's state wins over UF
      {5103403, "MT", DT(2026, 3, 10, 10), "-04:00"},  // Cuiabá
      {0, "MT", DT(2026, 3, 10, 10), "-04:00"},        // no municipality: the state's
      {9999901, "AC", DT(2026, 3, 10, 10), "-05:00"},  // a code of no state: the state's
  };
  // A new configuration is in system mode, which makes this the case where the machine's zone
  // could most easily leak into the result.
  TTimeZoneConf sistema;
  TTimeZoneConf porEstado;
  porEstado.SetModoDeteccao(TTimeZoneModoDeteccao::tzQVD);
  TTimeZoneConf manual;
  // The mode has to be set before the text, because outside manual mode the text is discarded.
  manual.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  manual.SetTimeZoneStr("+01:00");
  // The zones lie on both sides of UTC, so a result that used the machine's offset would differ in
  // at least one pass.
  for (const char* zona : {"UTC0", "<+09>-9", "<-03>3"}) {
    ScopedTZ tz(zona);
    for (const auto& c : casos) {
      SCOPED_TRACE(std::string(zona) + " " + std::to_string(c.Municipio) + " " + FormatDateTimeBr(c.Quando));
      EXPECT_EQ(GetUTCMunicipio(sistema, c.Municipio, c.UF, c.Quando), c.Esperado);
      EXPECT_EQ(GetUTCMunicipio(porEstado, c.Municipio, c.UF, c.Quando), c.Esperado);
      EXPECT_EQ(GetUTCMunicipio(manual, c.Municipio, c.UF, c.Quando), "+01:00");
    }
  }
}

// The state table gives way to an offset set by hand in the process-wide configuration.
TEST(DateTime, StateOffsetHonoursTheManualSetting) {
  ScopedTimeZoneConf keep;
  TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzQVD);
  EXPECT_EQ(GetUTCUF("AM", DT(2026, 3, 10)), "-04:00");
  TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  TimeZoneConf().SetTimeZoneStr("-02:30");
  EXPECT_EQ(GetUTCUF("AM", DT(2026, 3, 10)), "-02:30");
  // On this date the table would give SP -02:00 for daylight saving, so -02:30 shows that the
  // manual value replaces the whole computation, not just the base.
  EXPECT_EQ(GetUTCUF("SP", DT(2019, 1, 10)), "-02:30");
}

// A clock's local time becomes the same instant on any offset, whatever the machine's zone.
TEST(DateTime, LocalTimeToAnotherOffset) {
  const TDateTime utc = DT(2026, 3, 10, 13, 0, 0);
  // Taken as UTC and outside the loop, so the instant is the same under each zone.
  const int64_t unix = DateTimeToUnix(utc, true);
  for (const char* zona : {"UTC0", "<+09>-9", "<-03>3", "<+0530>-5:30"}) {
    SCOPED_TRACE(zona);
    ScopedTZ tz(zona);
    // The clock reading changes with the zone, for example 22:00 at +09:00, and LocalParaUTC must
    // bring each one back to 13:00.
    const TDateTime local = UnixToDateTime(unix, false);
    ExpectSameMoment(LocalParaUTC(local), utc, "UTC");
    ExpectSameMoment(UTCParaFuso(LocalParaUTC(local), "-02:00"), DT(2026, 3, 10, 11, 0, 0), "-02:00");
    ExpectSameMoment(UTCParaFuso(LocalParaUTC(local), "+05:30"), DT(2026, 3, 10, 18, 30, 0), "+05:30");
  }
  // A text that is no offset leaves the instant as it is.
  ExpectSameMoment(UTCParaFuso(utc, "Z"), utc, "Z");
  ExpectSameMoment(UTCParaFuso(utc, ""), utc, "empty");
}

TEST(DateTime, SystemOffsetFollowsTheProcessZone) {
  {
    // Each zone has its own block, so one guard has restored the setting before the next applies
    // its own. The offset must be worked out again on each call; a cached value would fail the
    // second block.
    ScopedTZ tz("UTC0");
    EXPECT_EQ(GetUTCSistema(), "+00:00");
  }
  {
    ScopedTZ tz("<-03>3");
    EXPECT_EQ(GetUTCSistema(), "-03:00");
  }
  {
    ScopedTZ tz("<+0530>-5:30");
    EXPECT_EQ(GetUTCSistema(), "+05:30");
  }
}

TEST(DateTime, TimeZoneConfChecksManualOffsets) {
  // The system offset differs from the -03:00 used as manual text below, so the two sources cannot
  // be confused.
  ScopedTZ tz("<-04>4");
  TTimeZoneConf conf;
  EXPECT_EQ(conf.ModoDeteccao(), TTimeZoneModoDeteccao::tzSistema);
  EXPECT_EQ(conf.TimeZoneStr(), "");

  // Outside manual mode any text leaves it empty.
  conf.SetTimeZoneStr("-03:00");
  EXPECT_EQ(conf.TimeZoneStr(), "");
  conf.SetTimeZoneStr("lixo");
  EXPECT_EQ(conf.TimeZoneStr(), "");

  // Entering manual mode with no text takes the system offset.
  conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  EXPECT_EQ(conf.TimeZoneStr(), "-04:00");

  // The hour limits are uneven, -11 to +14, and both are accepted. -00:00 is kept as typed, not
  // turned into +00:00.
  for (const char* good : {"-03:00", "+14:00", "-11:00", "+05:30", "-00:00"}) {
    conf.SetTimeZoneStr(good);
    EXPECT_EQ(conf.TimeZoneStr(), good);
  }
  conf.SetTimeZoneStr("-03:00");

  // The checks run in order and the first failure names the message: 03:00 also lacks a sign, but
  // its length is reported. Non-digits share the message of the range check for their field.
  struct Bad {
    const char* value;
    const char* message;
  } bad[] = {
      {"03:00", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
      {"-03:000", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
      {"*03:00", "Primeiro caractere deve ser \"+,-\". Ex: -03:00"},
      {"-03-00", "Quarto caractere deve ser \":\". Ex: -03:00"},
      {"-12:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
      {"+15:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
      {"-0a:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
      {"-03:60", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
      {"-03:x0", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
  };
  for (const auto& b : bad) {
    // Handlers are tried in order, so the library's own type comes first; otherwise the Exception
    // handler could take it and hide that the wrong kind was raised.
    try {
      conf.SetTimeZoneStr(b.value);
      ADD_FAILURE() << "accepted " << b.value;
    } catch (const EVexaException&) {
      ADD_FAILURE() << "raised the library's own exception for " << b.value;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), b.message) << b.value;
    }
    // A refused text must leave the previous one in place, here the -03:00 set before the loop.
    EXPECT_EQ(conf.TimeZoneStr(), "-03:00") << "text kept after " << b.value;
  }

  // Blank text in manual mode: the system offset.
  conf.SetTimeZoneStr("  ");
  EXPECT_EQ(conf.TimeZoneStr(), "-04:00");

  // Leaving manual mode empties the text; the same mode again changes nothing.
  conf.SetTimeZoneStr("+01:00");
  conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  EXPECT_EQ(conf.TimeZoneStr(), "+01:00");
  conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzQVD);
  EXPECT_EQ(conf.TimeZoneStr(), "");

  // Assign copies as it is, without the checks.
  TTimeZoneConf other;
  // At this point conf is in another mode with empty text, so the copy has to carry both mode and
  // text to pass.
  other.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  other.SetTimeZoneStr("+02:00");
  conf.Assign(other);
  EXPECT_EQ(conf.ModoDeteccao(), TTimeZoneModoDeteccao::tzManual);
  EXPECT_EQ(conf.TimeZoneStr(), "+02:00");
  // A null source is ignored and leaves the target as it was.
  conf.Assign(nullptr);
  EXPECT_EQ(conf.TimeZoneStr(), "+02:00");
}

TEST(DateTime, GetUTCFollowsTheProcessWideConfiguration) {
  // +01:00 is an offset that none of the expected state results has, so it can only come from the
  // system.
  ScopedTZ tz("<+0100>-1");
  ScopedTimeZoneConf keep;
  // The accessor returns a reference to one shared object, so the changes made through conf below
  // are what GetUTC sees.
  TTimeZoneConf& conf = TimeZoneConf();
  EXPECT_EQ(&conf, &TimeZoneConf());

  conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzSistema);
  EXPECT_EQ(GetUTC("SP", DT(2019, 1, 10)), "+01:00");  // the date is not used
  conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzQVD);
  EXPECT_EQ(GetUTC("SP", DT(2019, 1, 10)), "-02:00");
  EXPECT_EQ(GetUTC("AC", DT(2019, 1, 10)), "-05:00");
  conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  conf.SetTimeZoneStr("-04:30");
  EXPECT_EQ(GetUTC("SP", DT(2019, 1, 10)), "-04:30");

  // Without a hook the date-time is kept and the zone is the state's.
  conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzQVD);
  std::string tzd;
  const TDateTime v = DT(2019, 1, 10, 12);
  // On 10/1/2019 MS is in daylight saving, one hour above its -04:00 base, which gives -03:00
  // while the time itself stays at 12:00.
  EXPECT_DOUBLE_EQ(AjustarDataHoraParaUf(v, "MS", tzd), v);
  EXPECT_EQ(tzd, "-03:00");
  EXPECT_DOUBLE_EQ(AjustarDataHoraParaUf(v, 35), v);
  EXPECT_DOUBLE_EQ(AjustarDataHoraParaUf(v, "SP"), v);

  // A hook takes over; the state code becomes its abbreviation.
  std::string seenUf;
  // The hook receives the state's abbreviation and returns the new time, and the zone it writes
  // reaches the caller's tzd. Adding three hours to 12:00 gives the 15:00 expected below.
  OnAjustarDataHoraParaUf = [&](TDateTime d, const std::string& uf, std::string& zone) {
    seenUf = uf;
    zone = "+00:00";
    return IncHour(d, 3);
  };
  ExpectSameMoment(AjustarDataHoraParaUf(v, 35), DT(2019, 1, 10, 15), "hook result");
  EXPECT_EQ(seenUf, "SP");
  ExpectSameMoment(AjustarDataHoraParaUf(v, "RJ", tzd), DT(2019, 1, 10, 15), "hook result");
  EXPECT_EQ(seenUf, "RJ");
  EXPECT_EQ(tzd, "+00:00");
  // The hook is global and holds a reference to the local seenUf, so it must be emptied before
  // this test returns.
  OnAjustarDataHoraParaUf = nullptr;
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
