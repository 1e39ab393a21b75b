// The Saatri family: ABRASF versions 2.01 and 2.03 over a SOAP 1.1 service with the
// standard operation names; the caller authenticates by a WS-Security user name token
// in the SOAP header (no client certificate on the connection), while RPS, lot and
// cancellation are still signed. Each RPS of a lot of several is written with a
// declaration Id of its own (TNFSeW_Saatri201::IdDeclaracaoPorRps); a single RPS keeps
// the provider's "Declaracao_" + CPF/CNPJ.
#pragma once

#include "Saatri.GravarXml.hpp"
#include "Saatri.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceSaatri201 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeXWebserviceSaatri203 : public TVexaNFSeXWebserviceSaatri201 {
public:
  using TVexaNFSeXWebserviceSaatri201::TVexaNFSeXWebserviceSaatri201;
};

class TVexaNFSeProviderSaatri201
    : public TVexaNFSeProviderFamilia<TNFSeW_Saatri201, TNFSeR_Saatri201, TVexaNFSeXWebserviceSaatri201> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;

protected:
  // The declaration Id by RPS when the component's list holds more than one invoice.
  void ConfigurarEscritor(TNFSeWClass& AEscritor) const override;
};

// The same settings with version 2.03 and the 2.03 classes.
class TVexaNFSeProviderSaatri203
    : public TVexaNFSeProviderFamilia<TNFSeW_Saatri203, TNFSeR_Saatri203, TVexaNFSeXWebserviceSaatri203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;

protected:
  void ConfigurarEscritor(TNFSeWClass& AEscritor) const override;
};

}  // namespace vexa
