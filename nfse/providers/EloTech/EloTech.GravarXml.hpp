// RPS writer of the EloTech family: the ABRASF version 2 writer with the services of the
// invoice itemised in "ListaItensServico" (the last child of "Servico"), one "ItemServico"
// per item with its own deduction ("DadosDeducao"); the single-service code, CNAE and
// municipal tax code are not written, the retentions and discounts always; no Id on the
// declaration. The items and their deductions travel in the INI form too ("Itens001",
// "DadosDeducao001", ...).
#pragma once

#include <memory>

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_Elotech203 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;

protected:
  // Always written, empty without items; an alert (#54) above 10 items, all written.
  std::unique_ptr<TVexaXmlNode> GerarListaItensServico() override;
  TVexaXmlNodes GerarItemServico() override;
  // The deduction of item AIndice; nothing for tdNenhum.
  std::unique_ptr<TVexaXmlNode> GerarDadosDeducao(int AIndice);

  void GerarINISecaoServicos(TMemIniFile& AINIRec) override;
  void GerarINISecaoDadosDeducao(TMemIniFile& AINIRec, int Indice, TItemServicoCollectionItem& Item) override;
};

}  // namespace vexa
