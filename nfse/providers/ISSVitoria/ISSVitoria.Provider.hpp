// The ISSVitoria family: ABRASF version 2 (data version 2.01, version attributes 2.00)
// over SOAP 1.1. Each operation is its element, declaring the ABRASF schema namespace as
// its default namespace and holding the message alone, escaped, in "mensagemXML" (no
// header); the action is that namespace + "/" + the operation; the answer is under the
// operation + "Result". RPS, lot, single RPS, cancellation and the substitution's RPS
// signed. The service's code A31 is an alert. Served for every layout version.
#pragma once

#include <string>

#include "ISSVitoria.GravarXml.hpp"
#include "ISSVitoria.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceISSVitoria200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderISSVitoria200
    : public TVexaNFSeProviderFamilia<TNFSeW_ISSVitoria200, TNFSeR_ISSVitoria200, TVexaNFSeXWebserviceISSVitoria200> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // A message with the code A31 is an alert, whatever its text; the others as the base.
  bool VerificarAlerta(const std::string& ACodigo, const std::string& AMensagem,
                       const std::string& ACorrecao) override;
  bool VerificarErro(const std::string& ACodigo, const std::string& AMensagem, const std::string& ACorrecao) override;
};

}  // namespace vexa
