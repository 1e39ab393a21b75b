// NFS-e reader of the Tecnos family: the ABRASF version 2 reading (which also finds the
// declaration inside "tcDeclaracaoPrestacaoServico" and the service inside
// "tcDadosServico"), the elements of the family's layout the base does not know, and an
// NFS-e's Simples Nacional flag swapped as the service reports it.
#pragma once

#include "ABRASFv2.LerXml.hpp"

namespace vexa {

class TNFSeR_Tecnos201 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;

  // The base's reading, then OptanteSimplesNacional swapped (snSim becomes snNao, any
  // other value snSim).
  bool LerXmlNfse(const TVexaXmlNode* ANode) override;
  // The base's service group, then, from the declaration ANode, what the family's
  // writer adds: BaseCalculoCRS, IrrfIndenizacao, the tax-burden values, TipoNota,
  // SiglaUF, IdCidade (the issuer's municipality when it is not the service's),
  // EspecieDocumento, SerieTalonario, FormaPagamento and NumeroParcelas.
  void LerServico(const TVexaXmlNode* ANode) override;
};

}  // namespace vexa
