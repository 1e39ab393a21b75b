// RPS writer of the Kalana family: the ABRASF version 1 writer; the item code as digits
// is the family's writer setting (Kalana.Provider.cpp).
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_Kalana : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
};

}  // namespace vexa
