// The GovBr family: ABRASF version 1 over a .NET-style SOAP 1.1 service whose
// operations are the elements "tem:<Operation>" holding "tem:xmlEnvio" with the message
// escaped whole; "tem" is declared on the envelope with the .NET default namespace; the
// SOAP action is that namespace, the service interface ("INFSEGeracao" for the lot and
// the cancellation, "INFSEConsultas" for the queries), "/" and the operation; the answer
// is read under "outputXML" and the ABRASF answer element. Served for every layout
// version; the addresses come from an installation's catalogue.
//
// Six operations: the asynchronous lot, the lot situation, the lot query, the query by
// RPS, the NFS-e query and the cancellation. The HTTP call presents no client
// certificate; each RPS (not the lot) and the cancellation are signed, referring to an
// identifier attribute named "id". The writer writes Aliquota always and ValorIssRetido,
// when filled, after ValorLiquidoNfse.
#pragma once

#include "GovBr.GravarXml.hpp"
#include "GovBr.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceGovBr : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderGovBr
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_GovBr, TNFSeR_GovBr, TVexaNFSeXWebserviceGovBr> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;
};

}  // namespace vexa
