// The GestaoISS family: ABRASF version 2.02 over the standard SOAP 1.1 wrapper; RPS,
// lot, single RPS, cancellation and substitution signed. Served for every layout
// version.
#pragma once

#include "GestaoISS.GravarXml.hpp"
#include "GestaoISS.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceGestaoISS202 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderGestaoISS202
    : public TVexaNFSeProviderFamilia<TNFSeW_GestaoISS202, TNFSeR_GestaoISS202, TVexaNFSeXWebserviceGestaoISS202> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
