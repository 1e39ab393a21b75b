// RPS writer of the Saatri family: ValorIss and Aliquota always written, the inner Rps
// with its own Id, and the family's Id rules ("Declaracao_" + the provider's CPF/CNPJ
// digits; "rps" + RPS number digits, series and type code).
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_Saatri201 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
  void DefinirIDDeclaracao() override;
  void DefinirIDRps() override;
};

class TNFSeW_Saatri203 : public TNFSeW_Saatri201 {
public:
  using TNFSeW_Saatri201::TNFSeW_Saatri201;
};

}  // namespace vexa
