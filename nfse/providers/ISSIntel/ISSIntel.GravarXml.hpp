// RPS writer of the ISSIntel family: the ABRASF version 1 writer with the rate as a
// fraction (0.0500 for 5 %; as given when the municipality's Params say
// "NaoDividir100"), the item code with its dot and without a leading zero ("1.07")
// whatever the Params say, and Aliquota written even when zero for an issuer in the
// Simples Nacional and for the operation nature 4.
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_ISSIntel : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
  void Configuracao() override;
  // Aliquota always written for this invoice when it is a Simples Nacional optant's or
  // of nature no4; written only with a value otherwise.
  bool GerarXml() override;
};

}  // namespace vexa
