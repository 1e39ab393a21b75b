#include "PadraoNacional.Incidencia.hpp"

#include <algorithm>
#include <string>

namespace vexa {

namespace {

bool Digito(char c) { return c >= '0' && c <= '9'; }

// The subitem a code names, as the table spells it ("07.02"): the first four digits of a
// national service code or of a subitem without the point; empty when it names none.
std::string SubitemDoCodigo(std::string_view ACodigo) {
  std::string digitos;
  for (char c : ACodigo) {
    if (Digito(c))
      digitos += c;
    else if (c != '.')
      return {};
  }
  if (digitos.size() != 4 && digitos.size() != 6) return {};
  return digitos.substr(0, 2) + "." + digitos.substr(2, 2);
}

}  // namespace

TIncidenciaSubitem IncidenciaDoServico(std::string_view ACodigo) {
  static constexpr TIncidenciaSubitem kRegraGeral{
      "", TLocalIncidencia::EstabelecimentoPrestador, "LC 116/2003 art. 3, caput",
      "local do estabelecimento prestador ou, na falta dele, do domicílio do prestador"};
  const std::string subitem = SubitemDoCodigo(ACodigo);
  if (subitem.empty()) return kRegraGeral;
  const auto tabela = IncidenciasLC116();
  const auto it = std::lower_bound(tabela.begin(), tabela.end(), subitem,
                                   [](const TIncidenciaSubitem& r, const std::string& s) { return r.Subitem < s; });
  return it != tabela.end() && it->Subitem == subitem ? *it : kRegraGeral;
}

}  // namespace vexa
