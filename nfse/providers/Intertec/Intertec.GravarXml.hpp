// The Intertec family writes exactly the Giap family's "notaFiscal" document.
#pragma once

#include "Giap.GravarXml.hpp"

namespace vexa {

class TNFSeW_Intertec : public TNFSeW_Giap {
public:
  using TNFSeW_Giap::TNFSeW_Giap;
};

}  // namespace vexa
