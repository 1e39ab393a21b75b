// The NEAInformatica family: ABRASF version 2.00 over SOAP 1.1, each operation a "nfse:"
// element named after it holding one element named after the ABRASF request
// ("EnviarLoteRpsEnvio"), whose content is the whole request in a CDATA section; no
// header, empty action, "nfse" the ABRASF web-service namespace. Answers are found
// through "outputXML" and the operation's answer element. RPS, lot, single RPS and
// cancellation signed; a line break inside a text is written "|". Served for every
// layout version.
#pragma once

#include "NEAInformatica.GravarXml.hpp"
#include "NEAInformatica.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceNEAInformatica200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderNEAInformatica200
    : public TVexaNFSeProviderFamilia<TNFSeW_NEAInformatica200, TNFSeR_NEAInformatica200,
                                      TVexaNFSeXWebserviceNEAInformatica200> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
