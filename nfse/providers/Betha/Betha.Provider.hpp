// The Betha family, in two layouts.
//
// Version 1 (catalogue without version, 1.00): ABRASF version 1 over a SOAP 1.1 service
// with one address per operation. The message is the whole SOAP body: no SOAP action, no
// header, nothing declared on the envelope. The municipality's Params key "SubVersao"
// (0 when absent or not a number) chooses the envelope of every request:
//   1:     <EnviarLoteRpsEnvio xmlns="<Betha namespace>"><LoteRps ...>...
//          (the query by RPS as ConsultarNfseRpsEnvio), answers under "return";
//   other: <ns3:EnviarLoteRpsEnvio xmlns:ns3="<Betha namespace>"><LoteRps ...>...
//          (the elements inside in no namespace), the layout of Betha's schemas.
// The asynchronous lot is the only send mode (the component then polls the lot
// situation and queries the lot); RPS, lot and cancellation are signed. The cancellation
// is wrapped in its envelope before it is signed, so the Pedido sent is the Pedido signed.
// The RPS carries Betha's payment condition (Betha.GravarXml.hpp), coded A_VISTA,
// NA_APRESENTACAO, A_PRAZO, CARTAO_DEBITO, CARTAO_CREDITO.
//
// Version 2.02: ABRASF 2.02 over one SOAP 1.1 address ("nfseWS"): every operation is an
// element "tns:<Operation>" of the Betha namespace (declared on the envelope) holding
// nfseCabecMsg and nfseDadosMsg, header and message escaped whole; the SOAP action is
// the bare name "<Operation>Envio"; the answer comes under "return". No client
// certificate; RPS, lot, cancellation and unitary RPS signed; the lot is identified as
// "lote" + its number and the declaration as "rps" + the RPS number's digits.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "Betha.GravarXml.hpp"
#include "Betha.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

// ---------------------------------------------------------------------------------------
// Version 1

class TVexaNFSeXWebserviceBetha : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // The family's clean-up, then the cancellation answer's root that some versions of
  // the service misspell ("CancelarNfseReposta") named as the answer path expects.
  std::string TratarXmlRetornado(const std::string& aXML) override;
};

class TVexaNFSeProviderBetha
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_Betha, TNFSeR_Betha, TVexaNFSeXWebserviceBetha> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;

  // The description of the municipality's SubVersao (1, or any other value).
  const TFamiliaABRASFv1& Familia() const override;
  // The kit's configuration, then the schemas of the SubVersao ("nfse_betha_v01.xsd" for
  // every operation with 1; Betha's per-operation schemas otherwise, "***" for the
  // operations without one), the service detail, OutrasInformacoes, the query by RPS as
  // ConsultarNfsePorRpsEnvio, and the RPS in the namespace it has in the lot (Betha's
  // with SubVersao 1, none otherwise).
  void Configuracao() override;

  // The version 1 preparations, each request then put into the SubVersao's envelope.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  void PrepararConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) override;
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) override;
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // Signs the Pedido, which carries no prefix in either envelope.
  void AssinarCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;

  // Betha's payment conditions: A_VISTA, NA_APRESENTACAO, A_PRAZO, CARTAO_DEBITO,
  // CARTAO_CREDITO (any other condition: ""; an unknown text: cpAVista, ok false).
  std::string CondicaoPagToStr(TnfseCondicaoPagamento t) override;
  TnfseCondicaoPagamento StrToCondicaoPag(bool& ok, std::string_view s) override;

  int GetSubVersao() const { return SubVersaoBetha(ConfigGeral().Params()); }

private:
  // APreparar (the version 1 base's preparation, with no prefix left from a previous
  // operation), then Reembrulhar.
  void NoEnvelope(TNFSeWebserviceResponse& Response, const std::function<void()>& APreparar, const std::string& ARaiz,
                  const std::string& ARaizSimples);
  // Response.ArquivoEnvio, built by the base with the root ARaiz in the default Betha
  // namespace, put into the SubVersao's envelope (ARaizSimples names the plain root).
  void Reembrulhar(TNFSeWebserviceResponse& Response, const std::string& ARaiz, const std::string& ARaizSimples);
};

// ---------------------------------------------------------------------------------------
// Version 2.02

class TVexaNFSeXWebserviceBetha202 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderBetha202
    : public TVexaNFSeProviderFamilia<TNFSeW_Betha202, TNFSeR_Betha202, TVexaNFSeXWebserviceBetha202> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // " <Identificador>=\"lote<number>\""; nothing without Identificador.
  std::string DefinirIDLote(std::string_view ID) override;
};

}  // namespace vexa
