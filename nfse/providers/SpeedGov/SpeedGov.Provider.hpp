// The SpeedGov family: ABRASF 1.00 with a namespace of its own for every message, over a
// SOAP 1.1 service, for every layout version.
//
// The vendor's schema base has no public source: it is the catalogue's XMLNameSpace of
// the environment (ProXMLNameSpace / HomXMLNameSpace, of the municipality or of the
// provider's section), and nothing is sent without it. Each message namespace is that
// base + "/enviar_lote_rps_envio_v1.xsd" ..., its root and message-level elements under
// the prefix "p", the RPS types under "p1" (the base + "/tipos_v1.xsd"); the header is
// the fixed "p:cabecalho" version "1" ("/cabecalho_v1.xsd"). Nothing is signed and the
// connection presents no client certificate; every message is validated against its
// schema before it is sent.
//
// Each operation is the element "nfse:<Operation>" holding the header in "header" and the
// message in "parameters", both escaped; "nfse" is declared on the envelope with the
// ABRASF version 1 namespace; the SOAP action is empty. The answer comes in "return"
// (the lot's as "RecepcionarLoteRpsResposta").
#pragma once

#include "SpeedGov.GravarXml.hpp"
#include "SpeedGov.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceSpeedGov : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderSpeedGov
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_SpeedGov, TNFSeR_SpeedGov, TVexaNFSeXWebserviceSpeedGov> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;
};

}  // namespace vexa
