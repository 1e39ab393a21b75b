// The SafeWeb family: ABRASF version 2.00 over SOAP 1.1 with six operations (the
// asynchronous lot, the lot query, the range and RPS queries, cancellation and
// substitution). Each operation is an element named after it in the service's default
// namespace ("http://tempuri.org/"), holding "cabecalho" with the family's own header
// escaped and the message escaped in an element of its own ("enviarLoteRpsEnvio", ...);
// the action is that namespace followed by the operation, the answer comes in
// "<Operation>Result". The header, "CabecalhoEnvio", names the environment, the issuer's
// login (required) and the municipality, and is built for each request from the
// configuration in force. RPS, lot, cancellation and substitution RPS are signed; the
// inner Rps carries the Id "rps" + number + series. Served for every layout version.
#pragma once

#include "SafeWeb.GravarXml.hpp"
#include "SafeWeb.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceSafeWeb200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // <CabecalhoEnvio versao="2" xmlns="<ABRASF>"><versaoDados>2</versaoDados><TpAmb>1|2
  // </TpAmb><Cnpj>login</Cnpj><CodigoIbge>municipality</CodigoIbge></CabecalhoEnvio>,
  // the login escaped.
  std::string CabecalhoDaRequisicao(const std::string& ACabecalho) override;
};

class TVexaNFSeProviderSafeWeb200
    : public TVexaNFSeProviderFamilia<TNFSeW_SafeWeb200, TNFSeR_SafeWeb200, TVexaNFSeXWebserviceSafeWeb200> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
