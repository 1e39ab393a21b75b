// Where the ISSQN of a service is due, the municipality of incidence, by the rule of the
// Lei Complementar 116/2003, art. 3, for its subitem of the service list: at the
// provider's establishment, unless the law sends the subitem elsewhere. The national
// service states the municipality of incidence of an NFS-e itself by this rule; an issuer
// needs it to know whether the rate of the ISSQN goes in the DPS (it goes only where the
// municipality of incidence has no register on the national system, or from a provider in
// the Simples Nacional).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vexa {

enum class TLocalIncidencia : std::uint8_t {
  EstabelecimentoPrestador,  // the provider's establishment: the general rule
  LocalDaPrestacao,          // the municipality where the service is provided
  EstabelecimentoTomador,    // the taker's establishment (or domicile)
  ProporcionalExtensao,      // each municipality along an extension, in proportion to it
};

struct TIncidenciaSubitem {
  std::string_view Subitem;    // "07.02"; empty for the general rule
  TLocalIncidencia Local;
  std::string_view BaseLegal;  // "LC 116/2003 art. 3 III"
  std::string_view Nota;       // what the law says of the place ("local da execução da obra")
};

// The subitems whose rule the law states, sorted by subitem (a generated table): those it
// sends away from the provider's establishment, and those whose special rule no longer
// holds, which follow the general rule.
std::span<const TIncidenciaSubitem> IncidenciasLC116();

// The rule of the subitem of a national service code (cTribNac "070201": subitem 07.02)
// or of a subitem ("0702", "07.02"): its row of the table, else the general rule (the
// provider's establishment, "LC 116/2003 art. 3, caput"), also for a text that names no
// subitem.
TIncidenciaSubitem IncidenciaDoServico(std::string_view ACodigo);

}  // namespace vexa
