// Internal: the constant table of municipality code pairs (IBGE, TOM) behind
// CodIBGEToCodTOM and CodTOMToCodIBGE. The table itself is generated into
// VexaNFSeXConversao.TOMTabela.cpp by tools/gen_tom_table.py.
#pragma once

#include <cstdint>
#include <span>

namespace vexa::detail {

struct TParIBGETOM {
  int32_t CodIBGE;  // seven digits
  int16_t CodTOM;   // 0 .. 9997
};

// TOM codes run from 0 to kLimiteTOM - 1.
inline constexpr int kLimiteTOM = 9998;

// Every pair, sorted by IBGE code.
std::span<const TParIBGETOM> ParesIBGETOM();

// Index in ParesIBGETOM() of the pair holding CodTOM; -1 when there is none.
int PosicaoPorTOM(int CodTOM);

}  // namespace vexa::detail
