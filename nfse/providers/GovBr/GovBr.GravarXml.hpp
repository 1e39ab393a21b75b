// RPS writer of the GovBr family: the ABRASF version 1 writer with Aliquota always
// written and ValorIssRetido, when filled, in its second place (after
// ValorLiquidoNfse) instead of after ValorIss (the family's writer settings,
// GovBr.Provider.cpp).
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_GovBr : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
};

}  // namespace vexa
