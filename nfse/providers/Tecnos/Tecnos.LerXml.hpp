// NFS-e reader of the Tecnos family: the ABRASF version 2 reading, the service's
// Simples Nacional flag meaning the opposite of the layout's.
#pragma once

#include "ABRASFv2.LerXml.hpp"

namespace vexa {

class TNFSeR_Tecnos201 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
  // The base's reading, then OptanteSimplesNacional swapped (snSim becomes snNao, any
  // other value snSim).
  bool LerXmlNfse(const TVexaXmlNode* ANode) override;
};

}  // namespace vexa
