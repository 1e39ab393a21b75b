/*
 * Holds the code texts of the array-style enumerations and the named conversions over them. Both
 * directions use the same array, indexed by the enumeration's ordinal, so its rows must keep the
 * order of the values in the header. IndiceEnumerado instead serves the table-style templates,
 * with a scan that ignores letter case.
 */
#include "VexaDFe.Conversao.hpp"

#include "VexaBase.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

int IndiceEnumerado(std::string_view s, std::span<const std::string_view> AString) {
  // Every row is examined: when several rows match, the last one wins.
  int result = -1;
  for (size_t i = 0; i < AString.size(); ++i)
    if (SameText(AString[i], s)) result = static_cast<int>(i);
  return result;
}

const std::array<std::string_view, 2> TVexaTipoAmbienteArrayStrings = {"1", "2"};
// Row 0 is empty for tcgNenhum, so an empty text converts to that value instead of raising.
const std::array<std::string_view, 5> TtpEnteGovArrayStrings = {"", "1", "2", "3", "4"};
const std::array<std::string_view, 6> TtpOperGovArrayStrings = {"", "1", "2", "3", "4", "5"};
// 210 stands last because cst210 has ordinal 19; sorting the rows would shift every code after
// 200.
const std::array<std::string_view, 20> TCSTIBSCBSArrayStrings = {
    "",    "000", "010", "011", "200", "220", "221", "222", "400", "410",
    "510", "515", "550", "620", "800", "810", "811", "820", "830", "210"};
const std::array<std::string_view, 14> TcCredPresArrayStrings = {"",   "01", "02", "03", "04", "05", "06",
                                                                 "07", "08", "09", "10", "11", "12", "13"};

// The header's templates raise through this function, so the header needs no declaration of
// EVexaException.
void RaiseValorStringInvalido(std::string_view AEnumName, std::string_view s) {
  throw EVexaException("Valor string inválido para " + std::string(AEnumName) + ": " + std::string(s));
}

std::string TipoAmbienteToStr(TVexaTipoAmbiente t) { return EnumeradoArrayToStr(t, TVexaTipoAmbienteArrayStrings); }

std::string tpEnteGovToStr(TtpEnteGov t) { return EnumeradoArrayToStr(t, TtpEnteGovArrayStrings); }
TtpEnteGov StrTotpEnteGov(std::string_view s) {
  return StrToEnumeradoArray<TtpEnteGov>(s, TtpEnteGovArrayStrings, "TtpEnteGov");
}

std::string tpOperGovToStr(TtpOperGov t) { return EnumeradoArrayToStr(t, TtpOperGovArrayStrings); }
TtpOperGov StrTotpOperGov(std::string_view s) {
  return StrToEnumeradoArray<TtpOperGov>(s, TtpOperGovArrayStrings, "TtpOperGov");
}

std::string CSTIBSCBSToStr(TCSTIBSCBS t) { return EnumeradoArrayToStr(t, TCSTIBSCBSArrayStrings); }
// With cstNenhum and an AOutro of 999 the result is 999; with cst200 AOutro is ignored and the
// result is 200.
std::string CSTIBSCBSToStr(TCSTIBSCBS t, std::string_view AOutro) {
  return t == cstNenhum ? std::string(AOutro) : CSTIBSCBSToStr(t);
}
TCSTIBSCBS StrToCSTIBSCBS(std::string_view s) {
  return StrToEnumeradoArray<TCSTIBSCBS>(s, TCSTIBSCBSArrayStrings, "TCSTIBSCBS");
}

std::string cCredPresToStr(TcCredPres t) { return EnumeradoArrayToStr(t, TcCredPresArrayStrings); }
TcCredPres StrTocCredPres(std::string_view s) {
  return StrToEnumeradoArray<TcCredPres>(s, TcCredPresArrayStrings, "TcCredPres");
}

}  // namespace vexa
