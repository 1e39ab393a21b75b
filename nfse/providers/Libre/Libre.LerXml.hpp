// NFS-e reader of the Libre family: the service writes the provider's name, address and
// contact in "PrestadorServico" and its identification in "Prestador"; both are read.
#pragma once

#include "ABRASFv2.LerXml.hpp"

namespace vexa {

class TNFSeR_Libre204 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;

  // Name, trade name, address and contact from "PrestadorServico"; CNPJ (else CPF) and
  // municipal registration from "Prestador"; either may be missing.
  void LerPrestadorServico(const TVexaXmlNode* ANode) override;
};

}  // namespace vexa
