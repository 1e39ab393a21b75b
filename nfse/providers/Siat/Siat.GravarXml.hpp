// RPS writer of the Siat family: the DSF writer unchanged.
#pragma once

#include "ISSDSF.GravarXml.hpp"

namespace vexa {

class TNFSeW_Siat : public TNFSeW_ISSDSF {
public:
  using TNFSeW_ISSDSF::TNFSeW_ISSDSF;
};

}  // namespace vexa
