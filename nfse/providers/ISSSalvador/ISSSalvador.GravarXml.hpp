// RPS writer of the ISSSalvador family: the ABRASF version 1 writer. The RPS is
// identified as "rps" + the digits of its number (no series) in the attribute "id", and a
// whole amount is written without decimals (100.00 as 100; 12.50 stays 12.50). The
// family's writer settings (ISSSalvador.Provider.cpp): the item code as digits, the rate
// as a fraction, and the deductions, the federal taxes, the first ValorIssRetido, the
// other retentions and both discounts always written.
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_ISSSalvador : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
  bool GerarXml() override;
  void DefinirIDRps() override;
};

}  // namespace vexa
