// RPS writers of the Etherium family, one per layout version.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

// 2.03: rate with two decimals; the item code always formatted, whatever the
// municipality's Params say.
class TNFSeW_Etherium203 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

// 2.04: rate with two decimals and always written, dates without time, the taker as
// "TomadorServico" with its Cep always and no CodigoPais, InformacoesComplementares
// when filled.
class TNFSeW_Etherium204 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
