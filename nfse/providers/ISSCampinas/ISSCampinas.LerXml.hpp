// NFS-e readers of the ISSCampinas family.
//
// ABRASF 2.03 (TNFSeR_ISSCampinas203): the ABRASF version 2 reader unchanged.
#pragma once

#include "ABRASFv2.LerXml.hpp"

namespace vexa {

class TNFSeR_ISSCampinas203 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
};

}  // namespace vexa
