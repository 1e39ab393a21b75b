// RPS writer of the SiapSistemas family: rates with two decimals, dates without time,
// the declaration's Id element always, no service country nor special regime, the
// taker group "TomadorServico".
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_SiapSistemas203 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
