// The Fiorilli family: ABRASF version 2.00 over a SOAP 1.1 service in the vendor's
// namespace (prefix "ws"): each operation receives the message as XML followed by the
// issuer's user name and password; the header is not sent. Its answers are cleaned
// harder (code page, entities, its own line-break text "\s\n"). Served for every
// layout version.
#pragma once

#include "VexaNFSeXProviderFamiliaABRASFv2.hpp"

namespace vexa {

// The vendor's web-service namespace.
inline constexpr const char* CNameSpaceWebServiceFiorilli = "http://ws.issweb.fiorilli.com.br/";

class TVexaNFSeXWebserviceFiorilli200 : public TVexaNFSeXWebserviceFamiliaABRASFv2 {
public:
  using TVexaNFSeXWebserviceFamiliaABRASFv2::TVexaNFSeXWebserviceFamiliaABRASFv2;
};

class TVexaNFSeProviderFiorilli200 : public TVexaNFSeProviderFamiliaABRASFv2 {
public:
  using TVexaNFSeProviderFamiliaABRASFv2::TVexaNFSeProviderFamiliaABRASFv2;

  const TFamiliaABRASFv2& Familia() const override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The lot number goes out as a plain integer ("000123" as 123; empty or not a
  // number as 0), then the base preparation.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;

protected:
  std::unique_ptr<TVexaNFSeXWebservice> CriarCliente(TMetodo AMetodo, const std::string& AURL) override;
};

}  // namespace vexa
