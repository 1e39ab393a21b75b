// Reader of the Siat family: the DSF reader unchanged.
#pragma once

#include "ISSDSF.LerXml.hpp"

namespace vexa {

class TNFSeR_Siat : public TNFSeR_ISSDSF {
public:
  using TNFSeR_ISSDSF::TNFSeR_ISSDSF;
};

}  // namespace vexa
