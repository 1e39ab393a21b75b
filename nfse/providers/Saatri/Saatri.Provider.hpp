// The Saatri family: ABRASF versions 2.01 and 2.03 over a SOAP 1.1 service with the
// standard operation names; the caller authenticates by a WS-Security user name token
// in the SOAP header (no client certificate on the connection), while RPS, lot and
// cancellation are still signed.
#pragma once

#include "VexaNFSeXProviderFamiliaABRASFv2.hpp"

namespace vexa {

class TVexaNFSeXWebserviceSaatri201 : public TVexaNFSeXWebserviceFamiliaABRASFv2 {
public:
  using TVexaNFSeXWebserviceFamiliaABRASFv2::TVexaNFSeXWebserviceFamiliaABRASFv2;
};

class TVexaNFSeXWebserviceSaatri203 : public TVexaNFSeXWebserviceSaatri201 {
public:
  using TVexaNFSeXWebserviceSaatri201::TVexaNFSeXWebserviceSaatri201;
};

class TVexaNFSeProviderSaatri201 : public TVexaNFSeProviderFamiliaABRASFv2 {
public:
  using TVexaNFSeProviderFamiliaABRASFv2::TVexaNFSeProviderFamiliaABRASFv2;

  const TFamiliaABRASFv2& Familia() const override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;

protected:
  std::unique_ptr<TVexaNFSeXWebservice> CriarCliente(TMetodo AMetodo, const std::string& AURL) override;
};

// The same settings with version 2.03 and the 2.03 classes.
class TVexaNFSeProviderSaatri203 : public TVexaNFSeProviderFamiliaABRASFv2 {
public:
  using TVexaNFSeProviderFamiliaABRASFv2::TVexaNFSeProviderFamiliaABRASFv2;

  const TFamiliaABRASFv2& Familia() const override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;

protected:
  std::unique_ptr<TVexaNFSeXWebservice> CriarCliente(TMetodo AMetodo, const std::string& AURL) override;
};

}  // namespace vexa
