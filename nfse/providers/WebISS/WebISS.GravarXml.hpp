// RPS writers of the WebISS family.
//
// Version 1 (TNFSeW_WebISS): the ABRASF version 1 writer with the rate as a fraction
// (0.0200 for 2 %; as given, 2.0000, when the municipality's Params say
// "NaoDividir100"), the item code as digits whatever the Params say, and Aliquota always
// written (0.0000 for a zero rate).
//
// Version 2.02 (TNFSeW_WebISS202): the ABRASF version 2 writer with the item code as
// digits; Aliquota is always written for an issuer in the Simples Nacional, otherwise as
// the version 2 writer decides.
#pragma once

#include "ABRASFv1.GravarXml.hpp"
#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_WebISS : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
  void Configuracao() override;
};

class TNFSeW_WebISS202 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
  bool GerarXml() override;
};

}  // namespace vexa
