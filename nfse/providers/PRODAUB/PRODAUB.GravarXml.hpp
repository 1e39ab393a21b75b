// RPS writer of the PRODAUB family: the taker as "TomadorServico", the complementary
// information written when filled, and the declaration's Id "ID_" + the RPS number's
// digits + the series + the type code.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_PRODAUB204 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
  void DefinirIDDeclaracao() override;
};

}  // namespace vexa
