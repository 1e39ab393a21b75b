// The Asten family: ABRASF version 2.02 over a SOAP 1.1 service whose operation
// elements carry header and message escaped inside "parameters". The service
// authenticates by the issuer's authorisation key instead of a client certificate: the
// key travels as "Token" in every RPS and in every request (after the issuer's
// identification in a lot, at the end of "Prestador" in queries, before
// "CodigoMunicipio" in a cancellation), inside what is signed. Served for every layout
// version.
#pragma once

#include "Asten.GravarXml.hpp"
#include "Asten.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceAsten202 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderAsten202
    : public TVexaNFSeProviderFamilia<TNFSeW_Asten202, TNFSeR_Asten202, TVexaNFSeXWebserviceAsten202> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;

  std::string TextoNaMensagem(TMetodo AMetodo, TPontoMensagem APonto, const std::string& APrefixoTS) override;
  // A test send (meTeste) is wrapped as a unitary one: the RPS inside the message
  // element, without "LoteRps".
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  // "InfPedidoCancelamento" without a second namespace declaration.
  void GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  // The component's configured municipality, whatever the request names.
  std::string CodigoMunicipioCancelamento(const TInfCancelamento& AInf) override;
};

}  // namespace vexa
