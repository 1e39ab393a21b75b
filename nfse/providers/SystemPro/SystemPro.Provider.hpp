// The SystemPro family: ABRASF version 2.01 over SOAP 1.1 with five operations
// (synchronous lot, single RPS, range query, cancellation, substitution), each a "ns2:"
// element holding nfseCabecMsg and nfseDadosMsg: in CDATA sections for the sends and the
// substitution, escaped for the range query and the cancellation. "ns2" is the
// catalogue's NameSpace of the environment (required); empty action; answers under
// "return" and the ABRASF answer element. Lot, single RPS, cancellation and the
// substitution's RPS signed. Served for every layout version.
#pragma once

#include "SystemPro.GravarXml.hpp"
#include "SystemPro.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceSystemPro201 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderSystemPro201
    : public TVexaNFSeProviderFamilia<TNFSeW_SystemPro201, TNFSeR_SystemPro201, TVexaNFSeXWebserviceSystemPro201> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
