// NFS-e reader of the MetropolisWeb family: the ABRASF version 1 reader unchanged.
#pragma once

#include "ABRASFv1.LerXml.hpp"

namespace vexa {

class TNFSeR_MetropolisWeb : public TNFSeR_ABRASFv1 {
public:
  using TNFSeR_ABRASFv1::TNFSeR_ABRASFv1;
};

}  // namespace vexa
