// RPS writers of the ISSCampinas family.
//
// Own layout (TNFSeW_ISSCampinas): the DSF "RPS" of the ISSDSF writer, with two
// differences: "CodigoServico" is never written (the family's layout is version 1.00
// only), and the series of the fixed-width text whose SHA-1 digest is "Assinatura" is
// the invoice's own series, five blanks when it has none (while "SerieRPS" says "NF").
//
// ABRASF 2.03 (TNFSeW_ISSCampinas203): the ABRASF version 2 RPS with the rates in two
// decimals, whatever the catalogue says, and no namespace declaration on "Rps" (the
// family's messages carry none).
#pragma once

#include "ABRASFv2.GravarXml.hpp"
#include "ISSDSF.GravarXml.hpp"

namespace vexa {

class TNFSeW_ISSCampinas : public TNFSeW_ISSDSF {
public:
  using TNFSeW_ISSDSF::TNFSeW_ISSDSF;
  void Configuracao() override;
};

class TNFSeW_ISSCampinas203 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
