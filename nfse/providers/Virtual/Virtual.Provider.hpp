// The Virtual family: ABRASF version 2.02 over SOAP 1.1 without client certificate and
// without signatures. The actions are the ABRASF web-service namespace joined, without
// separator, to "action/awsnfsebarradogarcas." and the operation in capitals; answers
// are found under "return", "outputXML" and the ABRASF answer element. Served for every
// layout version; no municipality of the embedded catalogue names it.
#pragma once

#include "Virtual.GravarXml.hpp"
#include "Virtual.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceVirtual202 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderVirtual202
    : public TVexaNFSeProviderFamilia<TNFSeW_Virtual202, TNFSeR_Virtual202, TVexaNFSeXWebserviceVirtual202> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
