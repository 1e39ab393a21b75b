// The SiapNet family: ABRASF version 2.00 over the standard SOAP 1.1 wrapper, the
// asynchronous lot answered by "RecepcionarLoteRpsResposta"; RPS, lot and the RPS of a
// unitary generation signed. Its reader completes municipality codes with their check
// digit. Served for layout version 2.00.
#pragma once

#include "SiapNet.GravarXml.hpp"
#include "SiapNet.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceSiapNet200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderSiapNet200
    : public TVexaNFSeProviderFamilia<TNFSeW_SiapNet200, TNFSeR_SiapNet200, TVexaNFSeXWebserviceSiapNet200> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
