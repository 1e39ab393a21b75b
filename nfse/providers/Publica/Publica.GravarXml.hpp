// RPS writer of the Publica family: the ABRASF version 1 writer with the rate as a
// fraction (unless the municipality's Params say "NaoDividir100"), and the payment
// instalments at the end of InfRps:
//
//   <CondicaoPagamento>
//     <Parcelas><Condicao>1</Condicao><Parcela>1</Parcela><Valor>50.00</Valor>
//       <DataVencimento>2024-04-15</DataVencimento></Parcelas> ...
//   </CondicaoPagamento>
//
// one Parcelas per instalment, in list order; nothing without instalments. The INI form
// carries them as Parcelas01, Parcelas02, ... (no CondicaoPagamento section). The
// Publica schema has no construction group: a construction work is not written, and an
// alert says so. The occurrence switches of the family are its writer settings
// (Publica.Provider.cpp).
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_Publica : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;

  // At most this many instalments pass without an alert (all are written).
  static constexpr int MaxParcelas = 10;

  void Configuracao() override;
  // Nothing: the layout has no construction group. A construction code gives the alert
  // "#51" on "ConstrucaoCivil".
  std::unique_ptr<TVexaXmlNode> GerarConstrucaoCivil() override;
  // CondicaoPagamento holding GerarParcelas; nullptr without instalments.
  std::unique_ptr<TVexaXmlNode> GerarCondicaoPagamento() override;
  // One Parcelas per instalment (Condicao, Parcela, Valor, DataVencimento); above
  // MaxParcelas one alert "#54" on "Parcelas".
  TListaNos GerarParcelas() override;
  void GerarINISecaoParcelas(TMemIniFile& AINIRec) override;
};

}  // namespace vexa
