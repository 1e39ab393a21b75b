// RPS writer of the Thema family: the ABRASF version 1 writer with the rate as a
// fraction (0.05 for 5 %; a percentage when the municipality's Params say
// "NaoDividir100"), the rate and the federal and ISS amounts always written (the
// switches are the family's writer settings, Thema.Provider.cpp), and the construction
// group under the name the ABRASF 1.00 schema gives it, "ContrucaoCivil".
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_Thema : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
  void Configuracao() override;
  // Nothing without a construction code; else "ContrucaoCivil" with "CodigoObra" and
  // "Art", both always written.
  std::unique_ptr<TVexaXmlNode> GerarConstrucaoCivil() override;
};

}  // namespace vexa
