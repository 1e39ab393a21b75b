// RPS writer of the SisPMJP family: rates with two decimals, the service item as digits
// without leading zero, and the ISS value only for a municipal micro-enterprise or a
// micro-enterprise or small business that is not in the Simples Nacional.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_SisPMJP202 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  // ValorIss decided for the invoice (EscreverValorIss), then the base's RPS.
  bool GerarXml() override;
  void Configuracao() override;
};

// Whether the ISS value of an invoice of this regime and Simples Nacional option is
// written.
bool EscreverValorIssSisPMJP(TnfseRegimeEspecialTributacao ARegime, TnfseSimNao AOptante);

}  // namespace vexa
