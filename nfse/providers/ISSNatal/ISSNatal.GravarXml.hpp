// RPS writer of the ISSNatal family: the ABRASF version 1 writer with BaseCalculo always
// written and the rate as a fraction, whatever the municipality's Params say (the
// family's writer settings, ISSNatal.Provider.cpp).
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_ISSNatal : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
};

}  // namespace vexa
