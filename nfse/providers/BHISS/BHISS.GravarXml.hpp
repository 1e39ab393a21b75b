// RPS writer of the BHISS family: the ABRASF version 1 writer with the rate as a
// fraction unless the municipality's Params say "NaoDividir100". The item code with
// its dot and without a leading zero, and no country code of the taker, are the
// family's writer settings (BHISS.Provider.cpp).
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_BHISS : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;

  void Configuracao() override;
};

}  // namespace vexa
