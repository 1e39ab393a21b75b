// RPS writer of the ISSJoinville family: the item code formatted without its leading
// zero, the rate with two decimals, no country codes, the taker as "TomadorServico" and
// the Id ("Rps_" + the RPS number's digits + the series) on the inner Rps.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_ISSJoinville204 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
