// The ISSCuritiba family (Curitiba): ABRASF version 1 over a SOAP 1.2 service, the
// action in the content type ("application/soap+xml;action=..."), no SOAPAction header.
// Served for every layout version.
//
// Each operation's body is its element ("RecepcionarLoteRps", ...) with the service
// namespace of the catalogue (ProNameSpace / HomNameSpace, a URI ending in "/") as its
// default namespace, holding the message itself as XML; no header is sent. The action
// is the service namespace followed by the element's name; the answer comes in
// "<element>Result".
//
// The messages are in the municipality's schema namespace, which the catalogue gives
// as XMLNameSpace (ProXMLNameSpace / HomXMLNameSpace): without it, or without the
// service namespace, nothing is sent and the operation records X999 naming the key.
// Identifiers are written "id"; only the lot is signed.
//
// Six operations: the asynchronous lot (the automatic mode; the component then polls
// the lot situation and queries the lot), the lot situation, the lot query, the query
// by RPS, the NFS-e query and the cancellation. The writer writes the rate as a
// fraction and the item code as digits.
#pragma once

#include "ISSCuritiba.GravarXml.hpp"
#include "ISSCuritiba.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceISSCuritiba : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderISSCuritiba
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_ISSCuritiba, TNFSeR_ISSCuritiba, TVexaNFSeXWebserviceISSCuritiba> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;

  // The kit's configuration, then the identifier attribute "id".
  void Configuracao() override;
};

}  // namespace vexa
