// NFS-e readers of the WebISS family: the ABRASF readers of both versions unchanged.
#pragma once

#include "ABRASFv1.LerXml.hpp"
#include "ABRASFv2.LerXml.hpp"

namespace vexa {

class TNFSeR_WebISS : public TNFSeR_ABRASFv1 {
public:
  using TNFSeR_ABRASFv1::TNFSeR_ABRASFv1;
};

class TNFSeR_WebISS202 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
};

}  // namespace vexa
