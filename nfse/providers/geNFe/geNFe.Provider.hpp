// The geNFe family: ABRASF version 1 over a SOAP 1.1 service whose operations are the
// elements "ns1:<Operation>Request", each declaring "ns1" as "urn:NFSE", holding
// "inputXML" with the message escaped whole; the SOAP action is "urn:NFSE#" followed by
// the operation; the answer is read under "outputXML" (the ABRASF answer escaped) and
// the answer element. Served for every layout version; the addresses come from an
// installation's catalogue.
//
// Six operations: the asynchronous lot, the lot situation, the lot query, the query by
// RPS, the NFS-e query and the cancellation. The HTTP call presents no client
// certificate; the lot, the lot situation, lot and RPS queries and the cancellation are
// signed, referring to an identifier attribute named "id".
#pragma once

#include "VexaNFSeXProviderFamiliaABRASF.hpp"
#include "geNFe.GravarXml.hpp"
#include "geNFe.LerXml.hpp"

namespace vexa {

class TVexaNFSeXWebservicegeNFe : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProvidergeNFe
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_geNFe, TNFSeR_geNFe, TVexaNFSeXWebservicegeNFe> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;
};

}  // namespace vexa
