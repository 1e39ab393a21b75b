// The DeISS family: ABRASF version 2.03 over SOAP 1.1, the ten standard operations as
// "tns:" + operation + "Request" with header and message escaped. The envelope declares
// "tns" with the catalogue's NameSpace of the environment in use, and the action is its
// SoapAction followed by the operation (the bare operation without one). RPS, lot,
// single RPS, cancellation and substitution signed; the answer is read as UTF-8 (an
// answer in Windows-1252 converted first). Served for every layout version.
#pragma once

#include "DeISS.GravarXml.hpp"
#include "DeISS.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceDeISS203 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderDeISS203
    : public TVexaNFSeProviderFamilia<TNFSeW_DeISS203, TNFSeR_DeISS203, TVexaNFSeXWebserviceDeISS203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
