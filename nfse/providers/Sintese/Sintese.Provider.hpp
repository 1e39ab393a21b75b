// The Sintese family: ABRASF version 2.04 over SOAP 1.1. Each operation's body is
// "nfse:" + the ABRASF request's root ("nfse:EnviarLoteRpsEnvio") holding nfseCabecMsg
// and nfseDadosMsg escaped; the actions are the catalogue's SoapAction of the
// environment (required; a "/" appended when it has none) followed by the operation.
// RPS, lot, unitary RPS and cancellation are signed; the lot names its issuer in a
// "Prestador" group. Served for layout 2.04.
#pragma once

#include <string>

#include "Sintese.GravarXml.hpp"
#include "Sintese.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceSintese204 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // The catalogue's SoapAction of the environment, ending in "/".
  std::string AcaoBase() const;
  std::string GetSoapAction(const TOperacaoFamilia& AOperacao) override;
};

class TVexaNFSeProviderSintese204
    : public TVexaNFSeProviderFamilia<TNFSeW_Sintese204, TNFSeR_Sintese204, TVexaNFSeXWebserviceSintese204> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; the lot's issuer in a "Prestador" group.
  void Configuracao() override;
};

}  // namespace vexa
