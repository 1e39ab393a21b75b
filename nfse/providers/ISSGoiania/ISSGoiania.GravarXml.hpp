// RPS writer of the ISSGoiania family: emission and competence with date and time, the
// Rps carries the Id "rps" + the RPS number's digits + the series, the declaration none.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_ISSGoiania200 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
  void DefinirIDRps() override;
};

}  // namespace vexa
