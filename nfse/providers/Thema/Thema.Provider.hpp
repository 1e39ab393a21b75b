// The Thema family: ABRASF version 1 over a SOAP 1.1 service (Axis2) whose operations
// take the message escaped whole in "xml" inside the operation's element, that element
// carrying the service namespace of the municipality's catalogue entry (ProNameSpace /
// HomNameSpace, the family's own section giving the vendor's) as its default namespace;
// the SOAP action is "urn:" + the element. Answers come escaped in "return". Served for
// every layout version.
//
// The asynchronous lot is the automatic mode; the synchronous lot (and the unitary and
// test sends, which the service then refuses as not offered) is the same lot
// "EnviarLoteRpsEnvio", built by the family without the lot-number and minimum checks
// and answered with the issued NFS-e in "ListaNfse". A lot of at most three RPS goes to
// the limited reception "recepcionarLoteRpsLimitado", a larger one to
// "recepcionarLoteRps", in either mode. RPS, lots and cancellation are signed over the
// identifier attribute "id".
#pragma once

#include <string>

#include "Thema.GravarXml.hpp"
#include "Thema.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceThema : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // The most RPS a lot sent to the limited reception holds.
  static constexpr int MaxRpsRecepcaoLimitada = 3;

  // The reception of either lot is the limited one while the component's invoice list
  // holds at most MaxRpsRecepcaoLimitada invoices.
  std::string MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                          const std::string& AMSG) override;
  std::string GetSoapAction(const TOperacaoFamilia& AOperacao) override;

private:
  const TOperacaoFamilia& Recepcao(const TOperacaoFamilia& AOperacao) const;
};

class TVexaNFSeProviderThema
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_Thema, TNFSeR_Thema, TVexaNFSeXWebserviceThema> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override;

  // The kit's, then the identifier "id" and the synchronous lot's root
  // "EnviarLoteRpsEnvio".
  void Configuracao() override;
  // The version 1 base in the asynchronous modes; in meLoteSincrono, meUnitario and
  // meTeste: X002 without invoices, X003 above MaxRps (nothing built after either; no
  // lot-number or minimum check), then every RPS written, signed and saved and the lot.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  // The lot's form in every mode.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  // The version 1 base in the asynchronous modes; in the others the answer with the
  // issued NFS-e in "ListaNfse" (the kit's reading of such an answer: messages once,
  // X202 without ListaNfse, X203 without CompNfse, each NFS-e into the invoice of its
  // RPS or a new one).
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // "5.0 - ..." to "7.9 - " for no50 to no79; the base's text otherwise.
  std::string NaturezaOperacaoDescricao(TnfseNaturezaOperacao t) override;
  // "NfseCancelamento"/"Confirmacao"/"DataHoraCancelamento": a date later than zero is
  // a cancellation ("Nota Cancelada").
  void LerCancelamento(TVexaXmlNode* ANode, TNFSeWebserviceResponse& Response) override;

private:
  static bool LoteDaFamilia(TmodoEnvio AModo);
};

}  // namespace vexa
