// The Fiorilli family: ABRASF version 2.00 over a SOAP 1.1 service in the vendor's
// namespace (prefix "ws"): each operation receives the message as XML followed by the
// issuer's user name and password; the header is not sent. Its answers are cleaned
// harder (code page, entities, its own line-break text "\s\n"). Served for every
// layout version.
#pragma once

#include "Fiorilli.GravarXml.hpp"
#include "Fiorilli.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

// The vendor's web-service namespace.
inline constexpr const char* CNameSpaceWebServiceFiorilli = "http://ws.issweb.fiorilli.com.br/";

class TVexaNFSeXWebserviceFiorilli200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderFiorilli200
    : public TVexaNFSeProviderFamilia<TNFSeW_Fiorilli200, TNFSeR_Fiorilli200, TVexaNFSeXWebserviceFiorilli200> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The lot number goes out as a plain integer ("000123" as 123; empty or not a
  // number as 0), then the base preparation.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
};

}  // namespace vexa
