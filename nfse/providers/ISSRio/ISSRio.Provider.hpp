// The ISSRio family (Nota Carioca, Rio de Janeiro): ABRASF version 1 over a SOAP 1.1
// service that takes every message escaped in "inputXML" inside a request element
// whose default namespace is the service namespace of the municipality's catalogue
// entry (ProNameSpace / HomNameSpace, a URI ending in "/"; also the stem of every SOAP
// action), and answers with the ABRASF answer escaped in "outputXML". Served for every
// layout version.
//
// Seven operations: the asynchronous lot (the automatic mode; the component then polls
// the lot situation and queries the lot), the unitary GerarNfse (its answer holds the
// CompNfse), the lot situation, the lot query, the query by RPS, the NFS-e query and the
// signed cancellation. Line breaks are carriage return and line feed; the writer writes
// the rate as a fraction and the item code as digits.
//
// The GerarNfse request is validated as built, in the ABRASF version 1 namespace; then,
// before it is sent and saved, GerarNfseEnvio and Rps are put into the municipal schema
// namespace (the service namespace's host + "/WSNacional/XSD/1/nfse_pcrj_v01.xsd") and
// InfRps, with everything under it, keeps the ABRASF namespace. Nothing in it is signed.
#pragma once

#include <string>

#include "ISSRio.GravarXml.hpp"
#include "ISSRio.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceISSRio : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderISSRio
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_ISSRio, TNFSeR_ISSRio, TVexaNFSeXWebserviceISSRio> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;

  // The kit's validation of the request as built; then, for tmGerar, the municipal
  // schema namespace on GerarNfseEnvio and the ABRASF one on InfRps (whatever the
  // validation found; nothing when the catalogue gives no service namespace, which
  // stops the call itself).
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;

  // The municipal schema namespace of the environment in use; empty without the
  // service namespace.
  std::string NameSpaceSchema() const;
};

}  // namespace vexa
