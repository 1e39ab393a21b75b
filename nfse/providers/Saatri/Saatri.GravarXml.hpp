// RPS writer of the Saatri family: ValorIss and Aliquota always written, the inner Rps
// with its own Id, and the family's Id rules: the declaration "Declaracao_" + the
// provider's CPF/CNPJ digits, and, in a lot of more than one RPS (IdDeclaracaoPorRps),
// that followed by "_" and the RPS's identification, so that no two declarations of a lot
// share an Id and every signature of the lot can be verified; the inner Rps "rps" + the
// RPS's identification (number digits, series and type code).
#pragma once

#include <string>

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_Saatri201 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  // The RPS goes in a lot with others: its declaration Id names the RPS too. Set by the
  // provider when it creates the writer.
  bool IdDeclaracaoPorRps = false;

  void Configuracao() override;
  void DefinirIDDeclaracao() override;
  void DefinirIDRps() override;

private:
  // The digits of the RPS number, its series and the provider's code of its type.
  std::string IdentificacaoDoRps() const;
};

class TNFSeW_Saatri203 : public TNFSeW_Saatri201 {
public:
  using TNFSeW_Saatri201::TNFSeW_Saatri201;
};

}  // namespace vexa
