// The Link3 family: ABRASF version 2.00 over SOAP 1.1, each operation a "tns:" element
// named after it in lower camel case ("tns:recepcionarLoteRps") holding only the
// message, escaped; no header. The action is that element's local name; "tns" is the
// catalogue's NameSpace of the environment (required). Answers are found under "return",
// "outputXML" and the ABRASF answer element. RPS, lot, single RPS and cancellation
// signed, the declaration without Id. Served for every layout version; no municipality
// of the embedded catalogue names it.
#pragma once

#include "Link3.GravarXml.hpp"
#include "Link3.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceLink3200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderLink3200
    : public TVexaNFSeProviderFamilia<TNFSeW_Link3200, TNFSeR_Link3200, TVexaNFSeXWebserviceLink3200> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
