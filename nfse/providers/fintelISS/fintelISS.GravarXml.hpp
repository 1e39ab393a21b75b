// RPS writers of the fintelISS family, one per layout version.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

// 2.00: Aliquota and the service's CodigoPais always, DataPagamento when filled.
class TNFSeW_fintelISS200 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

// 2.02: instead of the one Servico group, a ListaServicos with one Servico per service
// item (the item's Valores and description, the invoice's other service data repeated),
// and a ValoresServico group with the federal taxes, the ISS, the net value and the
// service value; the Id on the Rps ("rps" + number + series); the item values, with
// ValorDeducoes, carried in the INI text.
class TNFSeW_fintelISS202 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;

protected:
  void DefinirIDRps() override;
  std::unique_ptr<TVexaXmlNode> GerarServico() override;
  std::unique_ptr<TVexaXmlNode> GerarListaServicos() override;
  TVexaXmlNodes GerarItemValores(int Index) override;
  std::unique_ptr<TVexaXmlNode> GerarValoresServico() override;
  void GerarINISecaoItemValores(TMemIniFile& AINIRec) override;
  // The Servico elements of ListaServicos, one per service item.
  TVexaXmlNodes GerarItemServicos();
};

// 2.04: dates without time, the taker as "TomadorServico", the Id on the declaration.
class TNFSeW_fintelISS204 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
