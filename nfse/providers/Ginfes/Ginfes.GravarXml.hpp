// RPS writer of the Ginfes family: the ABRASF version 1 writer with every element under
// the prefix "ns4" (the RPS types namespace), the federal withholdings and the ISS
// written even when zero, the rate written always for an optant of the Simples Nacional
// and only when filled otherwise, the rate as a fraction (0.05 for 5 %; a percentage with
// "NaoDividir100" in the municipality's Params) and an empty "Tomador" written when the
// invoice has no taker data.
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_Ginfes : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;

  // The rate's switch of the invoice, then the version 1 writer.
  bool GerarXml() override;
  void Configuracao() override;
};

}  // namespace vexa
