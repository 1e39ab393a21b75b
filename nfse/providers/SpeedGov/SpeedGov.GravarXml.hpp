// RPS writer of the SpeedGov family: the ABRASF version 1 writer with every element under
// the prefix "p1" (the family's writer setting, SpeedGov.Provider.cpp).
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_SpeedGov : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
};

}  // namespace vexa
