// RPS writer of the Sam family: the WebFisco writer unchanged.
#pragma once

#include "WebFisco.GravarXml.hpp"

namespace vexa {

class TNFSeW_Sam : public TNFSeW_WebFisco {
public:
  using TNFSeW_WebFisco::TNFSeW_WebFisco;
};

}  // namespace vexa
