// NFS-e reader of the Fiorilli family: the ABRASF version 2 reader, which takes the
// provider's line-break text "\s\n" from its configuration.
#pragma once

#include "ABRASFv2.LerXml.hpp"

namespace vexa {

class TNFSeR_Fiorilli200 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
};

}  // namespace vexa
