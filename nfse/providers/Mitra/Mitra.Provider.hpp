// The Mitra family: ABRASF version 2.00 messages in Mitra's schema namespace (the
// catalogue's XMLNameSpace of the environment, required; the header declares it too),
// over SOAP 1.1: each operation a "ns2:" + operation + "Request" element, "ns2" bound
// to that same namespace, holding nfseCabecMsg and nfseDadosMsg escaped; empty action;
// answers under "return", "outputXML" and the ABRASF answer element. Every operation
// is validated against the installation's "rps_importacao_manual.xsd"; nothing is
// signed and no client certificate is presented. Served for every layout version; no
// municipality of the embedded catalogue names it.
#pragma once

#include "Mitra.GravarXml.hpp"
#include "Mitra.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceMitra200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderMitra200
    : public TVexaNFSeProviderFamilia<TNFSeW_Mitra200, TNFSeR_Mitra200, TVexaNFSeXWebserviceMitra200> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
