// The Digifred family: ABRASF version 2.00 over the standard SOAP 1.1 wrapper with the
// prefix "ns2" (the ten operations, "ns2" declared with the ABRASF web-service
// namespace, actions on it). RPS, lot, single RPS, cancellation and the substitution's
// RPS signed; the range query fills the final NFS-e number. Served for every layout
// version.
#pragma once

#include "Digifred.GravarXml.hpp"
#include "Digifred.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceDigifred200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderDigifred200
    : public TVexaNFSeProviderFamilia<TNFSeW_Digifred200, TNFSeR_Digifred200, TVexaNFSeXWebserviceDigifred200> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
