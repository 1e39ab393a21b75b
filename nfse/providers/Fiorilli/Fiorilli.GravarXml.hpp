// RPS writer of the Fiorilli family: the competence as a date and the taker's country
// code when filled.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_Fiorilli200 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
