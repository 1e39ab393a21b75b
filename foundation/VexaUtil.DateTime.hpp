// Dates, times and time zones.
//
// Date-time values are TDateTime: days since 30/12/1899 as a double, the time of day as
// the fraction; 0 means "no date". Every text written or read here uses the library's
// fixed pt-BR profile (DefaultFormatSettings), never the machine's locale.
//
// Format patterns (FormatDateTime and the readers' formats) take these letters, upper or
// lower case alike: d day (dd two digits, ddd/dddd day names, ddddd/dddddd the short and
// long date formats), m month (mm, mmm/mmmm month names; minutes when it follows an
// hour), yy/yyyy year, h/hh hour, n/nn minutes, s/ss seconds, z/zzz milliseconds, c the
// short date plus the long time, t/tt the short/long time, am/pm, a/p and ampm markers
// (they switch h to a 12-hour clock); '/' and ':' stand for the date and time
// separators; text in single or double quotes is copied as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "VexaBase.hpp"
#include "VexaUtil.Compatibilidade.hpp"

namespace vexa {

// ---------------------------------------------------------------------------
// Calendar arithmetic (years 1 to 9999). The encoders raise EConvertError for an
// invalid date ("Invalid argument to date encode") or time ("Invalid argument to time
// encode"); the Try forms return false instead.

bool IsLeapYear(int Year);
int DaysInAMonth(int Year, int Month);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date);
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time);
bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec, TDateTime& Value);
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec = 0);
TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec = 0);
// The parts of a value, rounded to the nearest millisecond.
void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day);
void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec);
void DecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour, int& Min, int& Sec, int& MSec);

int YearOf(TDateTime Value);
int MonthOf(TDateTime Value);
int DayOf(TDateTime Value);
int HourOf(TDateTime Value);
int MinuteOf(TDateTime Value);
int SecondOf(TDateTime Value);
int MilliSecondOf(TDateTime Value);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime Value);
TDateTime DateOf(TDateTime Value);  // time of day dropped
TDateTime TimeOf(TDateTime Value);  // date dropped

// Shifts by whole units. IncMonth keeps the day, or the month's last day when shorter.
TDateTime IncMilliSecond(TDateTime Value, int64_t NumberOf = 1);
TDateTime IncSecond(TDateTime Value, int64_t NumberOf = 1);
TDateTime IncMinute(TDateTime Value, int64_t NumberOf = 1);
TDateTime IncHour(TDateTime Value, int64_t NumberOf = 1);
TDateTime IncDay(TDateTime Value, int NumberOf = 1);
TDateTime IncMonth(TDateTime Value, int NumberOf = 1);
TDateTime IncYear(TDateTime Value, int NumberOf = 1);

// Whole units between two values, never negative.
int64_t MilliSecondsBetween(TDateTime ANow, TDateTime AThen);
int64_t SecondsBetween(TDateTime ANow, TDateTime AThen);
int64_t MinutesBetween(TDateTime ANow, TDateTime AThen);
int DaysBetween(TDateTime ANow, TDateTime AThen);

// The machine's clock, in local time.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Seconds since 1970-01-01 00:00 UTC. With AInputIsUTC / AReturnUTC false the date-time
// is local time of the machine's zone.
int64_t DateTimeToUnix(TDateTime AValue, bool AInputIsUTC = true);
TDateTime UnixToDateTime(int64_t AValue, bool AReturnUTC = true);

// ---------------------------------------------------------------------------
// Formatting and reading with a format profile (see the letters above).

std::string FormatDateTime(std::string_view Format, TDateTime Value,
                           const TFormatSettings& fs = DefaultFormatSettings());
std::string DateToStr(TDateTime Value, const TFormatSettings& fs = DefaultFormatSettings());
std::string TimeToStr(TDateTime Value, const TFormatSettings& fs = DefaultFormatSettings());
std::string DateTimeToStr(TDateTime Value, const TFormatSettings& fs = DefaultFormatSettings());

// Reads a date (numbers in the order of fs.ShortDateFormat, separated by
// fs.DateSeparator; a two-digit year falls in the window fs.TwoDigitYearCenturyWindow, a
// missing year is the current one), then, after any non-digit characters (a 'T' or a
// blank), a time "hh:nn[:ss[,zzz]]" with an optional AM/PM marker. A text that does not
// begin with a date is read as a time of day on day 0.
bool TryStrToDateTime(std::string_view S, TDateTime& Value, const TFormatSettings& fs = DefaultFormatSettings());
// As TryStrToDateTime; raises EConvertError "'<text>' is not a valid date and time".
TDateTime StrToDateTime(std::string_view S, const TFormatSettings& fs = DefaultFormatSettings());

// ---------------------------------------------------------------------------
// Brazilian time zones

// How GetUTC finds the offset: the machine's current offset, the per-state rule
// (GetUTCUF) or the text set by hand.
enum class TTimeZoneModoDeteccao { tzSistema, tzQVD, tzManual };

class TTimeZoneConf {
public:
  TTimeZoneConf() = default;
  virtual ~TTimeZoneConf() = default;

  // Copies both fields as they are (no checks); a null source is ignored.
  virtual void Assign(const TTimeZoneConf* Source);
  void Assign(const TTimeZoneConf& Source) { Assign(&Source); }

  TTimeZoneModoDeteccao ModoDeteccao() const { return FModoDeteccao; }
  const std::string& TimeZoneStr() const { return FTimeZoneStr; }

  // Leaving manual mode empties the text; entering it with no text takes the machine's
  // current offset.
  void SetModoDeteccao(TTimeZoneModoDeteccao AValue);
  // Only kept in manual mode: "+hh:mm"/"-hh:mm" with hours -11..+14 and minutes 0..59
  // (blank text: the machine's current offset). A bad value raises vexa::Exception and
  // leaves the stored text as it was.
  void SetTimeZoneStr(const std::string& AValue);

private:
  TTimeZoneModoDeteccao FModoDeteccao = TTimeZoneModoDeteccao::tzSistema;
  std::string FTimeZoneStr;
};

// The process-wide configuration used by GetUTC, created on first use.
TTimeZoneConf& TimeZoneConf();

// Hook that may take over AjustarDataHoraParaUf: receives the date-time and the state
// abbreviation, returns the adjusted date-time and sets the zone text. Empty by default.
using TAjustarDataHoraParaUfFunc = std::function<TDateTime(TDateTime DataHora, const std::string& UF, std::string& TZD)>;
extern TAjustarDataHoraParaUfFunc OnAjustarDataHoraParaUf;

// Offset text ("-03:00") for a state at a moment, by the mode of TimeZoneConf().
std::string GetUTC(const std::string& UF, TDateTime DataHora);
// The per-state table with the daylight-saving rule (last season: 04/11/2018 to
// 17/02/2019). "90", "91" and "" count as DF; unknown states give "-03:00". An offset
// set by hand (TimeZoneConf() in tzManual with a text) wins over the table.
std::string GetUTCUF(const std::string& UF, TDateTime DataHora);
// The legal offset of a municipality (IBGE code) at a moment: the offset set by hand in
// AConf when it is in tzManual with a text; else the municipality's own legal time where
// it differs from its state's (Fernando de Noronha, 2605459: "-02:00"; the west of
// Amazonas on Acre time, as the time-zone database lists it: Atalaia do Norte,
// Benjamin Constant, Eirunepé, Envira and Ipixuna: "-05:00"); else its state's table
// (GetUTCUF's), the state being the one the code's first two digits name, or UF when
// the code names none. Never the machine's zone.
std::string GetUTCMunicipio(const TTimeZoneConf& AConf, int CodigoMunicipio, const std::string& UF,
                            TDateTime DataHora);
// The machine's local date-time (a clock's Now) as the instant in UTC, by the machine's
// zone in force at that time.
TDateTime LocalParaUTC(TDateTime ALocal);
// The instant AUTC on the clock of the offset AFuso ("-03:00", "+05:30"); AUTC itself
// for a text that is no offset.
TDateTime UTCParaFuso(TDateTime AUTC, std::string_view AFuso);
// The machine's offset right now ("+00:00" for UTC, '-' west of Greenwich).
std::string GetUTCSistema();
// The machine's offset in force at its local date-time ALocal (a clock's Now).
std::string GetUTCSistema(TDateTime ALocal);
bool IsHorarioDeVerao(const std::string& UF, TDateTime DataHora);
// First and last day of the daylight-saving season starting / ending in a year; 0 for
// the years after the rule was abolished.
TDateTime GetInicioDoHorarioDeVerao(int Ano);
TDateTime GetFimDoHorarioDeVerao(int Ano);
TDateTime GetPrimeiroDomingoDoMes(int Ano, int Mes);
TDateTime GetTerceiroDomingoDoMes(int Ano, int Mes);
TDateTime GetDataDaPascoa(int Ano);
TDateTime GetDataDoCarnaval(int Ano);  // Carnival Tuesday: Easter minus 47 days

// With no hook installed, returns DataHora unchanged and sets TZD to GetUTC(UF, DataHora).
TDateTime AjustarDataHoraParaUf(TDateTime DataHora, const std::string& UF, std::string& TZD);
TDateTime AjustarDataHoraParaUf(TDateTime DataHora, const std::string& UF);
TDateTime AjustarDataHoraParaUf(TDateTime DataHora, int CodigoUF);

// ---------------------------------------------------------------------------
// Fixed-format writers

// Pattern of DateTimeToIso8601.
inline constexpr std::string_view SDateFormat = "yyyy'-'mm'-'dd'T'hh':'nn':'ss'.'zzz'Z'";

// "yyyy-mm-ddThh:nn:ss": no zone, no fraction.
std::string DateTimeTodh(TDateTime ADataHora);
// The value in the pt-BR profile ('/' and ':' as separators).
std::string FormatDateTimeBr(TDateTime ADate, std::string_view AFormat = "DD/MM/YYYY hh:nn:ss");
// FormatDateTimeBr of the date part only.
std::string FormatDateBr(TDateTime ADate, std::string_view AFormat = "DD/MM/YYYY");
// "yyyymmddhhnnss".
std::string DTtoS(TDateTime ADate);
// "2021-05-03T10:20:30.000Z", or with ATimeZone in place of the 'Z'
// ("2021-05-03T10:20:30.000-03:00"). The value is not converted to UTC.
std::string DateTimeToIso8601(TDateTime ADate, std::string_view ATimeZone = "");

// ---------------------------------------------------------------------------
// Readers

// Reads AValue with the date order and separator of AFormat (e.g. "DD/MM/YYYY",
// "yyyy-MM-dd hh:nn:ss"); a trailing zone designator is dropped, never applied. "0" and
// the empty text give 0; unreadable text raises EConvertError.
TDateTime StringToDateTime(std::string_view AValue, std::string_view AFormat = "");
// DefaultValue for an empty or unreadable text.
TDateTime StringToDateTimeDef(std::string_view AValue, TDateTime DefaultValue, std::string_view AFormat = "");
// "yyyymmddhhnnss"; missing or non-numeric parts count 0; an invalid date gives 0.
TDateTime StoD(std::string_view AValue);
// "yyyy-mm-ddThh:nn:ss[.zzz][zone]" by position; the zone is ignored. Raises
// EConvertError when the date is not numeric or the date or time is invalid.
TDateTime Iso8601ToDateTime(std::string_view AValue);
// Tolerant reader for dates of municipal answers: month names (JAN/FEV/FEB...), compact
// "YYYYMM"/"YYYYMMDD", day-first and year-first dates, 'T' or blank before the time,
// fractions and zone designators (dropped). AFormat must match the order the text is
// in ("DD/MM/YYYY" for day-first, "YYYY/MM/DD" for year-first). Empty text and year
// 0000 give 0; unreadable text raises EConvertError.
TDateTime EncodeDataHora(std::string_view DataStr, std::string_view AFormat = "YYYY/MM/DD");
// Normalises a date-time text for EncodeDataHora: "DD/MM/YYYY[ time[zone]]" or
// "YYYY/MM/DD[ time[zone]]".
std::string ParseDataHora(std::string_view DataStr);
// Completes and pads a date text: "YYYY/MM[/DD]" -> "YYYY/MM/DD", "[D]D/MM/[YY]YY" or
// "MM/YYYY" -> "DD/MM/YYYY". A text without '/' comes back unchanged.
std::string AjustarData(std::string_view DataStr);
// "Z"/"z" or "+hh:mm"/"-hh:mm".
bool StrIsTimeZone(std::string_view DataStr);
// The text ends with a zone designator.
bool StrHasTimeZone(std::string_view DataStr);

}  // namespace vexa
