// RPS writer of the MetropolisWeb family: the ABRASF version 1 writer with Aliquota
// always written (a family setting, MetropolisWeb.Provider.cpp) and the rate as a
// fraction unless the municipality's Params say "NaoDividir100".
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_MetropolisWeb : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
  void Configuracao() override;
};

}  // namespace vexa
