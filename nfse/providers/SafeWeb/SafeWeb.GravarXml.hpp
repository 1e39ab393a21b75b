// RPS writer of the SafeWeb family: emission and competence with date and time, the rate always
// written with two decimals, an Id on the inner Rps ("rps" + RPS number digits + series)
// and none on the declaration.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_SafeWeb200 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
  void DefinirIDRps() override;
  void DefinirIDDeclaracao() override;
};

}  // namespace vexa
