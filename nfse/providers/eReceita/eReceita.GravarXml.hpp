// RPS writer of the eReceita family: rates with two decimals, Aliquota always written,
// and the item code with its dot and without a leading zero whatever the Params say.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_eReceita202 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
