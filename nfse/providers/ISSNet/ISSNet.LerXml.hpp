// NFS-e readers of the ISSNet family: the ABRASF version 1 reader (TNFSeR_ISSNet, with the
// construction group under the vendor's name "ContrucaoCivil") and the ABRASF version 2
// reader for the layout 2.04 (TNFSeR_ISSNet204), both finding elements by local name,
// whatever their prefix. A text that is not well-formed XML has its tag
// prefixes ("tc:", "p1:", "ns2:" ...) and stray characters (line breaks, tabs, "&#xD;")
// removed first; a well-formed one is read and kept as received.
#pragma once

#include "ABRASFv1.ContrucaoCivil.hpp"
#include "ABRASFv2.LerXml.hpp"

namespace vexa {

class TNFSeR_ISSNet : public TNFSeR_ABRASFv1ContrucaoCivil {
public:
  using TNFSeR_ABRASFv1ContrucaoCivil::TNFSeR_ABRASFv1ContrucaoCivil;

  std::string NormatizarXml(const std::string& aXml) override;
};

class TNFSeR_ISSNet204 : public TNFSeR_ABRASFv2 {
public:
  using TNFSeR_ABRASFv2::TNFSeR_ABRASFv2;

  std::string NormatizarXml(const std::string& aXml) override;
};

}  // namespace vexa
