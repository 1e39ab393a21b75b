// RPS writer of the SiapNet family: the ABRASF version 2 writer unchanged.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_SiapNet200 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
};

}  // namespace vexa
