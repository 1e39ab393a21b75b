// RPS writer of the Prodata family: the rate and the five federal retention values always
// written, the ISS value never, and the item code without its leading zero (1.07),
// whatever the municipality's Params say.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_Prodata201 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
