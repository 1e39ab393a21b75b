// NFS-e reader of the Thema family: the ABRASF version 1 reader; the construction group
// is read from "ContrucaoCivil", as the ABRASF 1.00 schema and the vendor name it (a
// "ConstrucaoCivil" element is not the vendor's and is left alone).
#pragma once

#include "ABRASFv1.LerXml.hpp"

namespace vexa {

class TNFSeR_Thema : public TNFSeR_ABRASFv1 {
public:
  using TNFSeR_ABRASFv1::TNFSeR_ABRASFv1;
  void LerConstrucaoCivil(const TVexaXmlNode* ANode) override;
};

}  // namespace vexa
