// The ISSe family: ABRASF version 2.01 over SOAP 1.1. Each operation is the element
// "ws:" + the service's operation name holding the message alone, escaped, in "xml" (no
// header); the envelope declares "ws" with the catalogue's SoapAction of the environment
// in use, and the action is that value + "#" + the operation (the value is required).
// The answer is under "return"; an asynchronous lot is answered as a synchronous one.
// Lot, single RPS and cancellation signed; line breaks of free text written as "\s\n".
// Served for every layout version.
#pragma once

#include "ISSe.GravarXml.hpp"
#include "ISSe.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceISSe201 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderISSe201
    : public TVexaNFSeProviderFamilia<TNFSeW_ISSe201, TNFSeR_ISSe201, TVexaNFSeXWebserviceISSe201> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
