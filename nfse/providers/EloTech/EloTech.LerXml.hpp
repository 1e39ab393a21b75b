// NFS-e reader of the EloTech family: the ABRASF version 2 reader, with the service items
// read from "Servico/ListaItensServico" (and their deductions), and from the INI item and
// deduction sections.
#pragma once

#include "ABRASFv2.LerXml.hpp"

namespace vexa {

class TNFSeR_EloTech203 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;

protected:
  void LerListaServicos(const TVexaXmlNode* ANode) override;
  void LerServicos(const TVexaXmlNode* ANode) override;
  void LerDadosDeducao(const TVexaXmlNode* ANode, int AIndice);
  // "Itens001", "Itens002", ... while the section has a "Descricao" (the literal "FIM" ends
  // the list too); each item's deduction from the section of its own number.
  void LerINISecaoItens(const TMemIniFile& AINIRec) override;
  // No section, or an empty "TipoDeducao": no deduction.
  void LerINISecaoDadosDeducao(const TMemIniFile& AINIRec, int Indice, TItemServicoCollectionItem& Item) override;
};

}  // namespace vexa
