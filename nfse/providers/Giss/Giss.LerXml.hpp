// NFS-e reader of the Giss family: CodigoPais comes as an ISO 3166-1 numeric code and is
// read back as the IBGE country code (0 for a code the table lacks).
#pragma once

#include "ABRASFv2.LerXml.hpp"

namespace vexa {

class TNFSeR_Giss204 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;
  int LerCodigoPaisServico(const TVexaXmlNode* ANode) override;
  int LerCodigoPaisTomador(const TVexaXmlNode* ANode) override;
};

}  // namespace vexa
