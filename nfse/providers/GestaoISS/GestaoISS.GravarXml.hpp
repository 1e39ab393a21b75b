// RPS writer of the GestaoISS family: the item code as digits whatever the Params say,
// and the rate always written for a Simples Nacional optant.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_GestaoISS202 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
  bool GerarXml() override;
};

}  // namespace vexa
