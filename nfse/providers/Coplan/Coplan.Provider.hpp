// The Coplan family: ABRASF version 2.01 over a SOAP 1.1 service whose operations are
// "trib:nfse_web_service.<OPERATION>" elements in the namespace "Tributario", with the
// header and the message carried as CDATA sections. Served for every layout version.
#pragma once

#include "VexaNFSeXProviderFamiliaABRASFv2.hpp"

namespace vexa {

class TVexaNFSeXWebserviceCoplan201 : public TVexaNFSeXWebserviceFamiliaABRASFv2 {
public:
  using TVexaNFSeXWebserviceFamiliaABRASFv2::TVexaNFSeXWebserviceFamiliaABRASFv2;
};

class TVexaNFSeProviderCoplan201 : public TVexaNFSeProviderFamiliaABRASFv2 {
public:
  using TVexaNFSeProviderFamiliaABRASFv2::TVexaNFSeProviderFamiliaABRASFv2;

  const TFamiliaABRASFv2& Familia() const override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;

protected:
  std::unique_ptr<TVexaNFSeXWebservice> CriarCliente(TMetodo AMetodo, const std::string& AURL) override;
};

}  // namespace vexa
