// NFS-e readers of the DBSeller family: the ABRASF readers of both versions unchanged.
#pragma once

#include "ABRASFv1.LerXml.hpp"
#include "ABRASFv2.LerXml.hpp"

namespace vexa {

class TNFSeR_DBSeller : public TNFSeR_ABRASFv1 {
public:
  using TNFSeR_ABRASFv1::TNFSeR_ABRASFv1;
};

class TNFSeR_DBSeller204 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
};

}  // namespace vexa
