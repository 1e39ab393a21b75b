// NFS-e readers of the Pronim family: the ABRASF readers of both versions unchanged
// (version 1, and 2.02 also for 2.03).
#pragma once

#include "ABRASFv1.LerXml.hpp"
#include "ABRASFv2.LerXml.hpp"

namespace vexa {

class TNFSeR_Pronim : public TNFSeR_ABRASFv1 {
public:
  using TNFSeR_ABRASFv1::TNFSeR_ABRASFv1;
};

class TNFSeR_Pronim202 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
};

}  // namespace vexa
