// RPS writer of the DeISS family: rates with two decimals, the other values always
// written, and ValorIss decided per invoice: written when the ISS is retained (even when
// zero), left out when it is not retained and is due where the provider is established.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_DeISS203 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
  bool GerarXml() override;
};

}  // namespace vexa
