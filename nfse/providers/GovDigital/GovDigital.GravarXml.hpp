// RPS writers of the GovDigital family: the rate divided by 100 unless the municipality's
// Params say "NaoDividir100".
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_GovDigital200 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

class TNFSeW_GovDigital201 : public TNFSeW_GovDigital200 {
public:
  using TNFSeW_GovDigital200::TNFSeW_GovDigital200;
};

}  // namespace vexa
