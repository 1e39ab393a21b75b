// RPS writers of the DSF family.
//
// Version 1 (TNFSeW_DSF): the ABRASF version 1 writer with the rate, PIS, COFINS, INSS,
// IR, CSLL and ISS values always written; these are the family's writer settings
// (DSF.Provider.cpp).
//
// Versions 2.00 and 2.03 (TNFSeW_DSF200): the ABRASF version 2 writer with the rate in
// two decimals and no namespace declaration on the RPS (the messages carry none).
#pragma once

#include "ABRASFv1.GravarXml.hpp"
#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_DSF : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
};

class TNFSeW_DSF200 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
