// NFS-e readers of the SimplISS family.
//
// Version 1 (TNFSeR_SimplISS): the ABRASF version 1 reader (which reads the service
// items "ItensServico"); its INI form reads the sections "Itens001", "Itens002", ... up
// to the first missing number, one service item each with "Descricao", "Quantidade" and
// "ValorUnitario" only.
//
// Version 2.03 (TNFSeR_SimplISS203): the ABRASF version 2 reader; an invoice whose
// OutrasInformacoes is still empty after the service is read takes the service's own
// "OutrasInformacoes", with "&lt;br&gt;" and the provider's line-break text turned into
// line breaks.
#pragma once

#include "ABRASFv1.LerXml.hpp"
#include "ABRASFv2.LerXml.hpp"

namespace vexa {

class TNFSeR_SimplISS : public TNFSeR_ABRASFv1 {
public:
  using TNFSeR_ABRASFv1::TNFSeR_ABRASFv1;
  void LerINISecaoItens(const TMemIniFile& AINIRec) override;
};

class TNFSeR_SimplISS203 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
  void LerServico(const TVexaXmlNode* ANode) override;
};

}  // namespace vexa
