// The eReceita family: ABRASF version 2.02 over SOAP 1.1. Eight operations (no query of
// services provided or taken), each "nfs:" + operation + "Request" holding
// "nfs:nfseCabecMsg" and "nfs:nfseDadosMsg" with header and message escaped; "nfs"
// declared on the envelope with the catalogue's NameSpace of the environment in use,
// the action the catalogue's SoapAction followed by the operation (both required: the
// service's hosts differ per environment and are the municipality's data). RPS, lot,
// single RPS and cancellation signed; no client certificate on the connection. Served
// for every layout version.
#pragma once

#include "VexaNFSeXProviderFamiliaABRASF.hpp"
#include "eReceita.GravarXml.hpp"
#include "eReceita.LerXml.hpp"

namespace vexa {

class TVexaNFSeXWebserviceeReceita202 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProvidereReceita202
    : public TVexaNFSeProviderFamilia<TNFSeW_eReceita202, TNFSeR_eReceita202, TVexaNFSeXWebserviceeReceita202> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
