// The SisPMJP family: ABRASF version 2.02 over the standard SOAP 1.1 wrapper; only the
// lot is signed. Served for layout 2.02.
#pragma once

#include "SisPMJP.GravarXml.hpp"
#include "SisPMJP.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceSisPMJP202 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderSisPMJP202
    : public TVexaNFSeProviderFamilia<TNFSeW_SisPMJP202, TNFSeR_SisPMJP202, TVexaNFSeXWebserviceSisPMJP202> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
