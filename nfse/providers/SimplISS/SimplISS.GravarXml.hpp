// RPS writers of the SimplISS family.
//
// Version 1 (TNFSeW_SimplISS): the ABRASF version 1 writer (its switches are the family's
// writer settings, SimplISS.Provider.cpp) with the service items: after the service's
// municipality code, one "ItensServico" per item of the invoice, in order, each holding
// "Descricao", "Quantidade" and "ValorUnitario" (two decimals). More than 999 items are
// all written, with the alert "#54" on "ItensServico". Its INI form writes each item as a
// section "Itens001", "Itens002", ... with those three keys only.
//
// Version 2.03 (TNFSeW_SimplISS203): the ABRASF version 2 writer with the rate in two
// decimals (four when the municipality's Params hold "Aliquota4Casas", whatever the
// layout version would choose), OutrasInformacoes inside the service when filled, the
// deductions, the federal withholdings, the ISS value, the other retentions, the total
// of taxes, the rate, both discounts and the service's country always written, and the
// RPS identified by its Id attribute.
#pragma once

#include "ABRASFv1.GravarXml.hpp"
#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_SimplISS : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;

  // The most service items the service takes in one RPS.
  static constexpr int MaxItensServico = 999;

  TListaNos GerarItensServico() override;
  void GerarINISecaoItens(TMemIniFile& AINIRec) override;
};

class TNFSeW_SimplISS203 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
  // The version's rules, keeping the family's rate format.
  void ConfiguracaoVersao() override;
};

}  // namespace vexa
