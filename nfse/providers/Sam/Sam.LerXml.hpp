// Reader of the Sam family: the WebFisco reader unchanged.
#pragma once

#include "WebFisco.LerXml.hpp"

namespace vexa {

class TNFSeR_Sam : public TNFSeR_WebFisco {
public:
  using TNFSeR_WebFisco::TNFSeR_WebFisco;
};

}  // namespace vexa
