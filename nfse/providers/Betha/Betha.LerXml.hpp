// NFS-e readers of the Betha family.
//
// Version 1 (TNFSeR_Betha): the ABRASF version 1 reader; an RPS read back also gives
// its payment condition (InfRps/CondicaoPagamento: Condicao in Betha's codes,
// QtdParcela and one instalment per Parcelas), and the INI form reads the sections
// "CondicaoPagamento" and "Parcelas01".. that the family's writer adds. An NFS-e read
// from an answer carries no payment condition.
//
// Version 2.02 (TNFSeR_Betha202): the ABRASF version 2 reader unchanged.
#pragma once

#include "ABRASFv1.LerXml.hpp"
#include "ABRASFv2.LerXml.hpp"

namespace vexa {

class TNFSeR_Betha : public TNFSeR_ABRASFv1 {
public:
  using TNFSeR_ABRASFv1::TNFSeR_ABRASFv1;

  bool LerXmlRps(const TVexaXmlNode* ANode) override;
  void LerINISecaoCondicaoPagamento(const TMemIniFile& AINIRec) override;
  void LerINISecaoParcelas(const TMemIniFile& AINIRec) override;

  // The CondicaoPagamento child of AInfRps into the note; nothing without it.
  void LerCondicaoPagamento(const TVexaXmlNode* AInfRps);
};

class TNFSeR_Betha202 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
};

}  // namespace vexa
