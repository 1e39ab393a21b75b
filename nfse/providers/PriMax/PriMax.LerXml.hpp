// Reader of the PriMax family: the WebFisco reader unchanged.
#pragma once

#include "WebFisco.LerXml.hpp"

namespace vexa {

class TNFSeR_PriMax : public TNFSeR_WebFisco {
public:
  using TNFSeR_WebFisco::TNFSeR_WebFisco;
};

}  // namespace vexa
