// RPS writers of the SilTecnologia family.
//
// Version 1 (TNFSeW_SilTecnologia): the ABRASF version 1 writer unchanged.
//
// Version 2.03 (TNFSeW_SilTecnologia203): the ABRASF version 2 writer with the rate in
// two decimals and always written, InformacoesComplementares when set, and no country
// code of the service.
#pragma once

#include "ABRASFv1.GravarXml.hpp"
#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_SilTecnologia : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
};

class TNFSeW_SilTecnologia203 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
