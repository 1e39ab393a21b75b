// RPS writers of the Pronim family.
//
// Version 1 (TNFSeW_Pronim): the ABRASF version 1 writer; the other retentions, the
// federal taxes, the ISS value and the calculation base are always written, the rate
// when filled, the retained ISS only after the net value and when filled. These are the
// family's writer settings (Pronim.Provider.cpp), whatever the municipality's Params say.
//
// Versions 2.02 and 2.03 (TNFSeW_Pronim202): the ABRASF version 2 writer with whole
// amounts written without decimals (100, not 100.00) unless the municipality's Params
// hold "NaoSuprimirDecimais". For each invoice:
// - Aliquota is always written for an issuer in the Simples Nacional or a retained ISS,
//   otherwise only when filled;
// - ResponsavelRetencao is never written when the ISS is not retained;
// - the taker's CodigoPais only for a taker whose municipality code is "9999999" (as
//   stored) - abroad.
// The RPS carries no namespace declaration: the family's messages travel without one
// and the RPS is signed as it travels.
#pragma once

#include "ABRASFv1.GravarXml.hpp"
#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_Pronim : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;
};

class TNFSeW_Pronim202 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
  bool GerarXml() override;
};

}  // namespace vexa
