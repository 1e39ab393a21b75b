// The Citta family: ABRASF version 2.03 over a SOAP 1.1 service that takes the message
// itself as the SOAP body. The message is built and validated in the ABRASF form; then
// its root gets the service's name in the "nfse" namespace declared on the envelope
// ("EnviarLoteRpsSincronoEnvio" becomes "nfse:RecepcionarLoteRpsSincronoEnvio"), the
// default ABRASF declarations go and the RPS wrappers of a lot are written "rps". No
// header is sent and nothing is signed. Served for every layout version.
#pragma once

#include <optional>
#include <string>

#include "Citta.GravarXml.hpp"
#include "Citta.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceCitta203 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderCitta203
    : public TVexaNFSeProviderFamilia<TNFSeW_Citta203, TNFSeR_Citta203, TVexaNFSeXWebserviceCitta203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's validation of the ABRASF request, then the service's form of it
  // (FormaServicoCitta). A request that is not the one the operation builds records
  // X800 naming what was not found, and nothing is sent.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;
  // "1" retained, "0" normal, "2" substitution, "" none (letter case ignored); any other
  // text is not recognised and gives retained.
  TnfseSituacaoTributaria StrToSituacaoTributaria(bool& ok, std::string_view s) override;
};

// The service's form of an ABRASF request of AMetodo: the default ABRASF declarations
// removed from every start tag, the root renamed, and, for a lot, each RPS wrapper that
// directly holds its declaration written "rps". nullopt when the request's root is not
// the operation's or a lot holds no such wrapper; the request unchanged for an operation
// the service takes as it is (only its declarations removed).
std::optional<std::string> FormaServicoCitta(const std::string& AEnvio, TMetodo AMetodo);

}  // namespace vexa
