// The ISSCamacari family: ABRASF version 2.01 over the standard SOAP 1.1 wrapper
// ("nfse:<Operation>Request" holding header and message escaped), RPS, lot, cancellation
// and the RPS of a substitution signed, the service item code written unchanged. Served
// for every layout version.
#pragma once

#include "ISSCamacari.GravarXml.hpp"
#include "ISSCamacari.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceISSCamacari201 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderISSCamacari201 : public TVexaNFSeProviderFamilia<TNFSeW_ISSCamacari201, TNFSeR_ISSCamacari201,
                                                                        TVexaNFSeXWebserviceISSCamacari201> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
