// NFS-e reader of the ISSNet family, version 1 layout: the ABRASF version 1 reader (which
// finds elements by local name, whatever their prefix). A text that is not well-formed
// XML has its tag prefixes ("tc:", "p1:", "ns2:" ...) and stray characters (line breaks,
// tabs, "&#xD;") removed first; a well-formed one is read and kept as received.
#pragma once

#include "ABRASFv1.LerXml.hpp"

namespace vexa {

class TNFSeR_ISSNet : public TNFSeR_ABRASFv1 {
public:
  using TNFSeR_ABRASFv1::TNFSeR_ABRASFv1;

  std::string NormatizarXml(const std::string& aXml) override;
};

}  // namespace vexa
