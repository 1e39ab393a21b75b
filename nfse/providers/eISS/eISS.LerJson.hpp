// Reader of the eISS family: the shared JSON invoice form of the REST families
// (TNFSeRJson), the line-break text found respecting case, and the kind found copied
// into the invoice's tpXML.
#pragma once

#include "VexaNFSeXLerJson.hpp"

namespace vexa {

class TNFSeR_eISS : public TNFSeRJson {
public:
  explicit TNFSeR_eISS(IVexaNFSeXProviderPtr AOwner);
};

}  // namespace vexa
