// RPS writer of the Coplan family: rate with two decimals, item code as digits, the
// federal tax values, the ISS value and both discounts always written, and
// ResponsavelRetencao only for retained ISS.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_Coplan201 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
  bool GerarXml() override;
};

}  // namespace vexa
