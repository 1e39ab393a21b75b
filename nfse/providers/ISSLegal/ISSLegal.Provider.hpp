// The ISSLegal family: ABRASF version 2.03 over the standard SOAP 1.1 wrapper
// ("nfse:<Operation>Request" holding header and message escaped); every request carries
// the issuer's authorisation key, unchanged, in the HTTP header "Authorization" (without
// the key nothing is sent). Nothing is signed. Served for every layout version.
#pragma once

#include "ISSLegal.GravarXml.hpp"
#include "ISSLegal.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceISSLegal203 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderISSLegal203
    : public TVexaNFSeProviderFamilia<TNFSeW_ISSLegal203, TNFSeR_ISSLegal203, TVexaNFSeXWebserviceISSLegal203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
