// NFS-e reader of the Publica family: the ABRASF version 1 reader, plus the payment
// instalments (CondicaoPagamento/Parcelas) of an RPS's InfRps and of an issued NFS-e's
// InfNfse, and their INI sections Parcelas01, Parcelas02, ...
#pragma once

#include "ABRASFv1.LerXml.hpp"

namespace vexa {

class TNFSeR_Publica : public TNFSeR_ABRASFv1 {
public:
  using TNFSeR_ABRASFv1::TNFSeR_ABRASFv1;

  // The base reading, then the instalments of the InfNfse child of ANode.
  void LerInfNfse(const TVexaXmlNode* ANode) override;
  // The base reading, then the instalments of the InfRps child of ANode.
  bool LerXmlRps(const TVexaXmlNode* ANode) override;
  void LerINISecaoParcelas(const TMemIniFile& AINIRec) override;

  // One instalment per Parcelas of the CondicaoPagamento child of AInf (an InfRps or an
  // InfNfse): Condicao (the code table; an unknown code reads as cash), Parcela, Valor
  // and DataVencimento. Nothing without CondicaoPagamento.
  void LerCondicaoPagamento(const TVexaXmlNode* AInf);
};

}  // namespace vexa
