// The ADPM family: ABRASF version 2.03 over the standard SOAP 1.1 wrapper, every request
// carrying the issuer's authorisation key as the "Authorization" header (no scheme
// word); RPS, single RPS and cancellation signed. Served for every layout version; no
// municipality of the embedded catalogue names it.
#pragma once

#include "ADPM.GravarXml.hpp"
#include "ADPM.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceADPM203 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderADPM203
    : public TVexaNFSeProviderFamilia<TNFSeW_ADPM203, TNFSeR_ADPM203, TVexaNFSeXWebserviceADPM203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
