// The Sigep family: ABRASF messages in data version 1.01 over a SOAP 1.1 service whose
// "ws:" operation elements (the catalogue's NameSpace) hold the message escaped in an
// element named after its root, without header nor SOAP action. The portal credentials
// (user, password, private key) open every request in "credenciais"; the query by RPS
// sends no series, the cancellation its reason as "DescricaoCancelamento" and no
// municipality; RPS types and statuses are the service's own codes. Five operations:
// synchronous lot, unitary emission, lot query, query by RPS and cancellation. Served
// for layout version 2.00.
#pragma once

#include "Sigep.GravarXml.hpp"
#include "Sigep.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceSigep200 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderSigep200
    : public TVexaNFSeProviderFamilia<TNFSeW_Sigep200, TNFSeR_Sigep200, TVexaNFSeXWebserviceSigep200> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; no NFS-e query after a cancellation, which carries its
  // verification code; the operations the service lacks have no schema ("***").
  void Configuracao() override;

  // "IdentificacaoRps" with "Numero" and "Tipo" only.
  void GerarMsgDadosConsultaporRps(TNFSeConsultaNFSeporRpsResponse& Response, TNFSeParamsResponse& Params) override;
  // The reason as "DescricaoCancelamento"; no "CodigoMunicipio".
  void GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response, TNFSeParamsResponse& Params) override;

  // RPS types R1 / R2 / R3 and statuses CO / CA.
  std::string TipoRPSToStr(TTipoRPS t) override;
  TTipoRPS StrToTipoRPS(bool& ok, std::string_view s) override;
  std::string StatusRPSToStr(TStatusRPS t) override;
  TStatusRPS StrToStatusRPS(bool& ok, std::string_view s) override;

protected:
  // "credenciais" as the first child of the lot, unitary emission, lot query, query by
  // RPS and cancellation requests.
  void CompletarMensagem(TNFSeWebserviceResponse& Response, TMetodo AMetodo) override;
};

}  // namespace vexa
