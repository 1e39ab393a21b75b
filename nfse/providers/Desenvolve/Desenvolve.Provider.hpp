// The Desenvolve family: ABRASF version 2.03 over SOAP 1.1. Six operations, each the
// element "tns:" + the service's operation name holding the message alone, escaped, in
// "xml" (no header); "tns" declared on the envelope with the catalogue's NameSpace; an
// empty SOAP action; the answer under "return". RPS, lot, lot and RPS queries,
// cancellation and single RPS signed; no client certificate on the connection; no query
// of the NFS-e after a cancellation. Served for every layout version.
#pragma once

#include "Desenvolve.GravarXml.hpp"
#include "Desenvolve.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceDesenvolve203 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderDesenvolve203
    : public TVexaNFSeProviderFamilia<TNFSeW_Desenvolve203, TNFSeR_Desenvolve203, TVexaNFSeXWebserviceDesenvolve203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; a cancellation is not followed by a query of the NFS-e.
  void Configuracao() override;
};

}  // namespace vexa
