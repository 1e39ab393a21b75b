// The MetropolisWeb family: ABRASF version 1 over a SOAP 1.1 service whose operations
// are two elements deep: "end:<Operation>" holding "<Operation>Request", which holds
// "nfseCabecMsg" and "nfseDadosMsg" with header and message escaped whole; "end" is
// declared on the envelope with the endpoint namespace of the catalogue (ProNameSpace /
// HomNameSpace of the provider's section); no SOAP action. The answer is read under
// "<Operation>Response", "outputXML" (the ABRASF answer escaped) and the answer element.
// Served for every layout version.
//
// Six operations: the asynchronous lot, the lot situation, the lot query, the query by
// RPS, the NFS-e query and the cancellation. The HTTP call presents no client
// certificate; each RPS, the lot and the cancellation are signed, referring to an
// identifier attribute named "id"; line breaks are written as the reference "&#xd;".
#pragma once

#include "MetropolisWeb.GravarXml.hpp"
#include "MetropolisWeb.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceMetropolisWeb : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderMetropolisWeb
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_MetropolisWeb, TNFSeR_MetropolisWeb,
                                        TVexaNFSeXWebserviceMetropolisWeb> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;
};

}  // namespace vexa
