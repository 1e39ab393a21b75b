// RPS writer of the Thema family: the ABRASF version 1 writer with the rate as a
// fraction (0.05 for 5 %; a percentage when the municipality's Params say
// "NaoDividir100"), the rate and the federal and ISS amounts always written (the
// switches are the family's writer settings, Thema.Provider.cpp), and the construction
// group under the name the ABRASF 1.00 schema gives it, "ContrucaoCivil"
// (ABRASFv1.ContrucaoCivil.hpp).
#pragma once

#include "ABRASFv1.ContrucaoCivil.hpp"

namespace vexa {

class TNFSeW_Thema : public TNFSeW_ABRASFv1ContrucaoCivil {
public:
  using TNFSeW_ABRASFv1ContrucaoCivil::TNFSeW_ABRASFv1ContrucaoCivil;
  void Configuracao() override;
};

}  // namespace vexa
