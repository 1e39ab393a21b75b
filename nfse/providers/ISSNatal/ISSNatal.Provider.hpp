// The ISSNatal family (the Natal municipal service): ABRASF version 1 over a SOAP 1.1
// service whose operations are the elements "wsn:<Operation>Request" holding
// "nfseCabecMsg" and "nfseDadosMsg" with header and message escaped whole; "wsn" is
// declared on the envelope with the service namespace of the environment in use, the
// host (with its port) of the service in that environment, from the municipality's
// catalogue entry (ProNameSpace / HomNameSpace); no SOAP action. The answer is read
// under "outputXML" (the ABRASF answer escaped) and the answer element. Served for
// every layout version.
//
// Six operations: the asynchronous lot, the lot situation, the lot query, the query by
// RPS, the NFS-e query and the cancellation. Data and attribute versions are "1" (the
// header says so; the lot carries no version attribute); each RPS, the lot and the
// cancellation are signed.
#pragma once

#include "ISSNatal.GravarXml.hpp"
#include "ISSNatal.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceISSNatal : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderISSNatal
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_ISSNatal, TNFSeR_ISSNatal, TVexaNFSeXWebserviceISSNatal> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;
};

}  // namespace vexa
