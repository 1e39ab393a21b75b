// The Siam family: ABRASF version 2.00 messages in Siam's schema namespace (the
// catalogue's XMLNameSpace of the environment, required), over SOAP 1.1 with three
// operations (synchronous lot, lot query, cancellation), each a "tem:" element named
// after the request holding "tem:param" with the message escaped; "tem" is the default
// namespace of generated services and the action that namespace + "INfse/" + the
// element's local name. Answers under "return", "outputXML" and the ABRASF answer
// element. Nothing signed, no client certificate. Served for every layout version.
#pragma once

#include "Siam.GravarXml.hpp"
#include "Siam.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceSiam200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderSiam200
    : public TVexaNFSeProviderFamilia<TNFSeW_Siam200, TNFSeR_Siam200, TVexaNFSeXWebserviceSiam200> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
