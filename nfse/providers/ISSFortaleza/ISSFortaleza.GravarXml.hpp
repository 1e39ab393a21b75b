// RPS writer of the ISSFortaleza family: the ABRASF version 1 writer; every element under
// the prefix "ns4", the federal withholdings, the ISS and the rate written even when zero
// and the rate as a fraction (0.0500 for 5 %), whatever the municipality's Params say,
// are the family's writer settings (ISSFortaleza.Provider.cpp).
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_ISSFortaleza : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
};

}  // namespace vexa
