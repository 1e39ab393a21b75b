// The Intertec family reads exactly the Giap family's "notaFiscal" document.
#pragma once

#include "Giap.LerXml.hpp"

namespace vexa {

class TNFSeR_Intertec : public TNFSeR_Giap {
public:
  using TNFSeR_Giap::TNFSeR_Giap;
};

}  // namespace vexa
