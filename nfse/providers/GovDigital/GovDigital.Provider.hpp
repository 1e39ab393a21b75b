// The GovDigital family: ABRASF version 2.00 over the standard SOAP 1.1 wrapper; RPS,
// lot, single RPS, cancellation and the substitution's RPS signed. Layouts 2.00 and 2.01
// only, which behave the same and both send data version "2.00".
#pragma once

#include "GovDigital.GravarXml.hpp"
#include "GovDigital.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceGovDigital200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeXWebserviceGovDigital201 : public TVexaNFSeXWebserviceGovDigital200 {
public:
  using TVexaNFSeXWebserviceGovDigital200::TVexaNFSeXWebserviceGovDigital200;
};

class TVexaNFSeProviderGovDigital200
    : public TVexaNFSeProviderFamilia<TNFSeW_GovDigital200, TNFSeR_GovDigital200, TVexaNFSeXWebserviceGovDigital200> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

class TVexaNFSeProviderGovDigital201
    : public TVexaNFSeProviderFamilia<TNFSeW_GovDigital201, TNFSeR_GovDigital201, TVexaNFSeXWebserviceGovDigital201> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
