// RPS writer of the Virtual family: the federal taxes, ISS, rate, discounts and the
// intermediary's and country fields always written, and the declaration's Id made of
// two double-quote characters for every RPS.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_Virtual202 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
  void DefinirIDRps() override;
  void DefinirIDDeclaracao() override;
};

}  // namespace vexa
