// The older fiscal-document conversions: the state abbreviation to its IBGE code, and
// the codes of the environment, the emission kind and the descriptive names of the
// fiscal event kinds. Table style, over StrToEnumerado / EnumeradoToStr.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "VexaDFe.Conversao.hpp"

namespace vexa {

// The 27 states, abbreviation and IBGE code at the same index.
extern const std::array<std::string_view, 27> DFeUF;
extern const std::array<int32_t, 27> DFeUFCodigo;

// IBGE state code of an abbreviation (exact, case-sensitive, untrimmed); -1 when absent.
int32_t UFtoCUF(std::string_view UF);

std::string TpEmisToStr(TVexaTipoEmissao t);  // "1" .. "9"
std::string TpAmbToStr(TVexaTipoAmbiente t);  // "1" / "2"
// "1" / "2" (case-insensitive); any other text gives ok false and taProducao.
TVexaTipoAmbiente StrToTpAmb(bool& ok, std::string_view s);
// The event kind's name without its "te" prefix (a few differ); empty for the kinds
// that have no name.
std::string TpEventoToDescStr(TVexaTipoEvento t);

}  // namespace vexa
