// RPS writer of the Sudoeste family: the rate with two decimals and divided by 100
// (as a percentage with the municipality's Params key "NaoDividir100"), and the Id
// ("Rps_" + the RPS number's digits + the series) on the inner Rps.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_Sudoeste202 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
