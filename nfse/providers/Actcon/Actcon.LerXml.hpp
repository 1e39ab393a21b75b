// NFS-e readers of the Actcon family: the ABRASF version 2 reader unchanged.
#pragma once

#include "ABRASFv2.LerXml.hpp"

namespace vexa {

class TNFSeR_Actcon201 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
};

class TNFSeR_Actcon202 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
};

}  // namespace vexa
