// RPS writer of the ISSSJP family: the ABRASF version 1 writer; every element under the
// prefix "tipos" and the rate as a fraction (0.0500 for 5 %), whatever the municipality's
// Params say, are the family's writer settings (ISSSJP.Provider.cpp).
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_ISSSJP : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
};

}  // namespace vexa
