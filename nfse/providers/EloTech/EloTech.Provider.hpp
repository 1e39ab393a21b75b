// The EloTech family: ABRASF version 2.03 authenticated by password. Nothing is signed
// and no client certificate is presented; every request carries, instead of the issuer's
// "Prestador" block, the requester block "IdentificacaoRequerente" with the issuer's
// CNPJ, municipal registration, password and the environment flag "Homologa". Its
// messages are in the vendor's schema namespace (the catalogue's XMLNameSpace,
// required), without Id attributes; the lot is queried by lot number; the cancellation
// sends the NFS-e key ("ChaveAcesso") and the configured municipality. Nine operations,
// each the message itself as the SOAP body, with no action and no response tags. The
// services of an invoice are itemised with a deduction per item (writer and reader).
// Served for every layout version.
#pragma once

#include <string>

#include "EloTech.GravarXml.hpp"
#include "EloTech.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceEloTech203 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderEloTech203
    : public TVexaNFSeProviderFamilia<TNFSeW_Elotech203, TNFSeR_EloTech203, TVexaNFSeXWebserviceEloTech203> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;

  void Configuracao() override;

  // The requester block: "<IdentificacaoRequerente><CpfCnpj><Cnpj>" CNPJ "</Cnpj></CpfCnpj>
  // <InscricaoMunicipal>" registration "</InscricaoMunicipal><Senha>" password "</Senha>
  // <Homologa>" true|false "</Homologa></IdentificacaoRequerente>", true in homologation.
  // The values are escaped; the CNPJ keeps its configured form (the service reads it so).
  std::string GerarRequerente(const std::string& ACNPJ, const std::string& AInscMun, const std::string& ASenha);

  // The lot modes: the base's lot with the requester block first in the root; the test
  // send: the bare root with the RPS list.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  // The lot is queried by its number (X111 without one); no protocol is sent.
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  void GerarMsgDadosConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response, TNFSeParamsResponse& Params) override;
  void GerarMsgDadosConsultaporRps(TNFSeConsultaNFSeporRpsResponse& Response, TNFSeParamsResponse& Params) override;
  void GerarMsgDadosConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  void GerarMsgDadosConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response,
                                                TNFSeParamsResponse& Params) override;
  void GerarMsgDadosConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response,
                                              TNFSeParamsResponse& Params) override;
  // The requester block, the NFS-e identified with the configured municipality and no
  // verification code, then "ChaveAcesso" (the key trimmed) before "CodigoCancelamento".
  void GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  // The cancellation request handed over is cut to its "Pedido" element (with or without
  // a prefix), placed after the requester block in "SubstituicaoNfse" with the new RPS.
  void GerarMsgDadosSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  // tcRetCancelamento / NfseCancelamento / ConfirmacaoCancelamento (X209, X210, X204),
  // the date and the echoed request read into RetCancelamento; no proof file.
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;

  std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) override;
  TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s) override;
  std::string RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) override;
  std::string TipoDeducaoToStr(TTipoDeducao t) override;
  TTipoDeducao StrToTipoDeducao(bool& ok, std::string_view s) override;

private:
  // The requester block of the configured issuer.
  std::string RequerenteEmitente();
};

// The "Pedido" element of ACancelamento, with or without a prefix, as written; empty
// when there is none.
std::string ElementoPedido(const std::string& ACancelamento);

}  // namespace vexa
