// RPS writer of the Tinus family: the ABRASF version 1 writer with the rate as a
// fraction (0.0500 for 5 %; as given when the municipality's Params say
// "NaoDividir100") and ValorIss always written, except for an issuer in the Simples
// Nacional: its RPS carries Aliquota always and ValorIss never.
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_Tinus : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
  void Configuracao() override;
  bool GerarXml() override;
};

}  // namespace vexa
