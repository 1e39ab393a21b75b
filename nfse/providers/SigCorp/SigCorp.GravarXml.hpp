// RPS writers of the SigCorp family: the ABRASF version 2 writer with two-decimal
// rates; 2.03 always writes the federal values, the ISS value and the discounts; 2.04
// always writes the taker's postcode and the rate, never the taker's country code,
// names the taker "TomadorServico" and writes the complementary information only when
// filled.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_SigCorp203 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

class TNFSeW_SigCorp204 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
