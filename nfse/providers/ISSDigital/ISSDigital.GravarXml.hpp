// RPS writer of the ISSDigital family: the issuer's password and secret phrase in every RPS, the ISS value, the rate and "Producao" always written, the item code without formatting nor leading zero, the RPS identifier.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_ISSDigital200 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
