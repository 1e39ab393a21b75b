// RPS writer of the Lexsom family: the ABRASF version 1 writer with the item code in
// the "NN.NN" form without a leading zero (1.05), whatever the municipality's Params
// say (a writer setting of the family, Lexsom.Provider.cpp).
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_Lexsom : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
};

}  // namespace vexa
