// The ISSDigital family: ABRASF version 2.00 over a SOAP 1.1 service whose "ws:"
// operation elements (the catalogue's NameSpace) hold the message escaped in "xml",
// without header nor SOAP action. The service authenticates by the issuer's password
// and secret phrase instead of a client certificate: both travel in every RPS and at
// the end of the issuer's "Prestador" in the lot, RPS, range and services-rendered
// queries. Served for every layout version.
#pragma once

#include "ISSDigital.GravarXml.hpp"
#include "ISSDigital.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceISSDigital200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderISSDigital200
    : public TVexaNFSeProviderFamilia<TNFSeW_ISSDigital200, TNFSeR_ISSDigital200, TVexaNFSeXWebserviceISSDigital200> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  std::string TextoNaMensagem(TMetodo AMetodo, TPontoMensagem APonto, const std::string& APrefixoTS) override;
};

}  // namespace vexa
