// RPS writer of the TcheInfo family: rates with two decimals, the complementary information when
// filled, no country code of the service or the taker, the taker group named
// "TomadorServico".
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_TcheInfo204 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
