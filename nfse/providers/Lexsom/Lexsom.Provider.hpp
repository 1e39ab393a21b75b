// The Lexsom family: ABRASF version 1 over a .NET-style SOAP 1.1 service: each
// operation is an element named after the service's operation ("RecebeLoteRPS",
// "ConsultarLoteRPS", ...) declaring the .NET default namespace as its default
// namespace, holding "xml" with the message as XML, unchanged; the SOAP action is that
// namespace followed by the operation's name; the answer is read under
// "<Operation>Result" and the ABRASF answer element. Served for every layout version;
// the addresses come from an installation's catalogue.
//
// Six operations: the asynchronous lot, the lot situation, the lot query, the query by
// RPS, the NFS-e query and the cancellation. The HTTP call presents no client
// certificate; the lot and the cancellation are signed, referring to an identifier
// attribute named "id"; the item code is written "NN.NN" without a leading zero.
#pragma once

#include "Lexsom.GravarXml.hpp"
#include "Lexsom.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceLexsom : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderLexsom
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_Lexsom, TNFSeR_Lexsom, TVexaNFSeXWebserviceLexsom> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;
};

}  // namespace vexa
