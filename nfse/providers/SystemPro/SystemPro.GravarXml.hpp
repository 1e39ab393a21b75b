// RPS writer of the SystemPro family: the rate, the ISS value and the five federal
// retention values always written, the tourist tax and the number of nights when
// filled, and the inner Rps group only when the municipality's Params hold
// "GerarGrupoRps".
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_SystemPro201 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
