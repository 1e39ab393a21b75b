// RPS writers of the ISSCampinas family.
//
// ABRASF 2.03 (TNFSeW_ISSCampinas203): the ABRASF version 2 RPS with the rates in two
// decimals, whatever the catalogue says, and no namespace declaration on "Rps" (the
// family's messages carry none).
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_ISSCampinas203 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
