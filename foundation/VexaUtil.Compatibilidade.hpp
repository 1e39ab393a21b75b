// The format profile of the library. Every number, date and time text the library
// writes or reads for people uses this one fixed Brazilian profile; nothing reads
// the machine's locale.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vexa {

struct TFormatSettings {
  std::string CurrencyString = "R$";
  uint8_t CurrencyFormat = 2;   // "R$ 1"
  uint8_t NegCurrFormat = 9;    // "-R$ 1"
  char ThousandSeparator = '.';
  char DecimalSeparator = ',';
  uint8_t CurrencyDecimals = 2;
  char DateSeparator = '/';
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
  char TimeSeparator = ':';
  std::string TimeAMString;
  std::string TimePMString;
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  uint16_t TwoDigitYearCenturyWindow = 50;
  char ListSeparator = ';';
  std::array<std::string, 12> ShortMonthNames{"jan", "fev", "mar", "abr", "mai", "jun",
                                              "jul", "ago", "set", "out", "nov", "dez"};
  std::array<std::string, 12> LongMonthNames{"janeiro", "fevereiro", "março",    "abril",
                                             "maio",    "junho",     "julho",    "agosto",
                                             "setembro", "outubro",  "novembro", "dezembro"};
  std::array<std::string, 7> ShortDayNames{"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
  std::array<std::string, 7> LongDayNames{"domingo",      "segunda-feira", "terça-feira",
                                          "quarta-feira", "quinta-feira",  "sexta-feira",
                                          "sábado"};
};

// A fresh copy of the library's format profile (pt-BR: decimal ',', thousands '.',
// dd/mm/yyyy, ':' between time parts).
TFormatSettings CreateFormatSettings();

// The process-wide profile the parsing and formatting helpers read. Fixed; never
// taken from the operating system.
const TFormatSettings& DefaultFormatSettings();

}  // namespace vexa
