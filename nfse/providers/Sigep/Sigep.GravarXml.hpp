// RPS writer of the Sigep family: dates and times for emission and competence, the item code with its dot and without leading zero, a two-digit "ExigibilidadeISS", the address as "TipoLogradouro" and "Logradouro", and the elements the service does not take left out.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_Sigep200 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
