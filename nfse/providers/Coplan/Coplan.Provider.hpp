// The Coplan family: ABRASF version 2.01 over a SOAP 1.1 service whose operations are
// "trib:nfse_web_service.<OPERATION>" elements in the namespace "Tributario", with the
// header and the message carried as CDATA sections. Served for every layout version.
#pragma once

#include "Coplan.GravarXml.hpp"
#include "Coplan.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceCoplan201 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderCoplan201
    : public TVexaNFSeProviderFamilia<TNFSeW_Coplan201, TNFSeR_Coplan201, TVexaNFSeXWebserviceCoplan201> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
