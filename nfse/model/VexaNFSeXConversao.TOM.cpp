#include "VexaNFSeXConversao.TOM.hpp"

#include <algorithm>

#include "VexaNFSeXConversao.TOMTabela.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

std::string CodIBGEToCodTOM(int32_t ACodigo) {
  const auto pares = detail::ParesIBGETOM();
  auto it = std::lower_bound(pares.begin(), pares.end(), ACodigo,
                             [](const detail::TParIBGETOM& p, int32_t c) { return p.CodIBGE < c; });
  if (it != pares.end() && it->CodIBGE == ACodigo) return Poem_Zeros(static_cast<int64_t>(it->CodTOM), 4);
  if (ACodigo >= 1 && ACodigo <= 9999) return std::to_string(ACodigo);
  return {};
}

std::string CodTOMToCodIBGE(std::string_view ACodigo) {
  // Empty or unreadable text must not turn into a real municipality (TOM 0 is
  // listed), and the whole value is tested, not its low 32 bits.
  int64_t valor;
  if (!TryStrToInt64(ACodigo, valor) || valor < 0 || valor >= detail::kLimiteTOM) return "-1";
  const int pos = detail::PosicaoPorTOM(static_cast<int>(valor));
  if (pos < 0) return "-1";
  return std::to_string(detail::ParesIBGETOM()[static_cast<size_t>(pos)].CodIBGE);
}

}  // namespace vexa
