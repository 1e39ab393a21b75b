// Municipality codes: IBGE (seven digits) to TOM (the federal revenue's four-digit
// table of bodies and municipalities) and back. Part of the unit VexaNFSeXConversao.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa {

// The four-digit TOM code (leading zeros kept) of a municipality's IBGE code. A code
// without a municipality gives an empty text, except 1 .. 9999, which comes back as
// its own decimal text (so a TOM code passed in by mistake survives).
std::string CodIBGEToCodTOM(int32_t ACodigo);

// The IBGE code, as decimal text, of a TOM code given as text ("0033", "33", "+33",
// "$21", "0x21"); "-1" when the text is empty or not a number, or the value is
// outside 0 .. 9997 or has no municipality. TOM "0000" belongs to 5101837.
std::string CodTOMToCodIBGE(std::string_view ACodigo);

}  // namespace vexa
