// RPS writers of the DBSeller family.
//
// Version 1 (TNFSeW_DBSeller): the ABRASF version 1 writer without RegimeEspecialTributacao
// (a writer setting of the family, DBSeller.Provider.cpp).
//
// Version 2.04 (TNFSeW_DBSeller204): the ABRASF version 2 writer with the taker group
// named "TomadorServico", no country codes of the taker or of the service, and the
// deductions, the rate, both discounts, the other retentions, the total of taxes and
// every tax value always written.
#pragma once

#include "ABRASFv1.GravarXml.hpp"
#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_DBSeller : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
};

class TNFSeW_DBSeller204 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
