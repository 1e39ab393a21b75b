// RPS writer of the CIGA family: the ABRASF version 1 writer; no country code of the
// taker is the family's writer setting (CIGA.Provider.cpp).
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_CIGA : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
};

}  // namespace vexa
