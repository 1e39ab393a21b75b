// The Futurize family: ABRASF version 2.02 over the standard SOAP 1.1 wrapper. It sends
// each RPS on its own by default (a synchronous lot is an "EnviarLoteRpsEnvio" answered
// by "EnviarLoteRpsResposta"), signs RPS, single RPS and cancellation, and presents no
// client certificate on the connection. Served for every layout version.
#pragma once

#include "Futurize.GravarXml.hpp"
#include "Futurize.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceFuturize202 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderFuturize202
    : public TVexaNFSeProviderFamilia<TNFSeW_Futurize202, TNFSeR_Futurize202, TVexaNFSeXWebserviceFuturize202> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; the synchronous lot uses the asynchronous lot's element.
  void Configuracao() override;
};

}  // namespace vexa
