// RPS writers of the Abaco family.
//
// Versions 1.00 and 1.01 (TNFSeW_Abaco): the ABRASF version 1 writer with the item code
// without formatting and without leading zeros, the rate as a fraction (0.05 for 5 %)
// unless the municipality's Params hold "NaoDividir100", never the taker's country, and
// the RPS identified by the digits of its number followed by its series ("00123A",
// without the "Rps_" prefix).
//
// Version 2.04 (TNFSeW_Abaco204): the ABRASF version 2 writer with the taker in
// "TomadorServico" and never the taker's country.
#pragma once

#include "ABRASFv1.GravarXml.hpp"
#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_Abaco : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
  void Configuracao() override;
  void DefinirIDRps() override;
};

class TNFSeW_Abaco204 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
