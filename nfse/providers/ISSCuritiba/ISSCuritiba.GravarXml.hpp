// RPS writer of the ISSCuritiba family: the ABRASF version 1 writer; the rate as a
// fraction (0.0500 for 5 %) and the item code as digits (0107), whatever the
// municipality's Params say, are the family's writer settings (ISSCuritiba.Provider.cpp).
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_ISSCuritiba : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
};

}  // namespace vexa
