// RPS writer of the Tributus family: rates with two decimals, no country code of the taker, the
// taker group named "TomadorServico", the "Rps_" Id on the inner Rps.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_Tributus204 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
