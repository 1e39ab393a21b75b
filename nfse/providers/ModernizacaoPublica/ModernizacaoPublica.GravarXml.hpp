// RPS writer of the ModernizacaoPublica family: the inner Rps carries its own Id,
// "rps" + the RPS number's digits + the series + the RPS type's code ("rps123A1"); the
// declaration keeps its "Dec_" Id, which the RPS signature refers to.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_ModernizacaoPublica202 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
  void DefinirIDRps() override;
};

}  // namespace vexa
