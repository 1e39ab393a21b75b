// The NFSeBrasil family: a reduced ABRASF version 1 RPS (NFSeBrasil.GravarXml.hpp) sent
// to an RPC/encoded SOAP 1.1 service, "tm_lote_rps_service". Served for every layout
// version.
//
// Every request is one element "urn:tm_lote_rps_service.<operation>" (the prefix urn
// bound to "urn:loterpswsdl", xsi and xsd declared on the envelope) with the SOAP 1.1
// encoding style, holding the operation's parameter and then the issuer block:
//   <codMunicipio xsi:type="xsd:string">IBGE code</codMunicipio>
//   <cnpjPrestador xsi:type="xsd:string">CNPJ digits</cnpjPrestador>
//   <hashValidador xsi:type="xsd:string">access key in lower case</hashValidador>
// SOAP action "urn:loterpswsdl#tm_lote_rps_service.<operation>". The parameters:
//   send (importarLoteRPS):    <xml xsi:type="xsd:string"> the lot in CDATA </xml>
//   test send (testarLoteRPS): <xml xsi:type="xsd:string"> the message escaped </xml>
//                              (its element is "...testarLoteRPSRequest")
//   lot query (consultarLoteRPS):  <protocolo> protocol </protocolo>
//   query by RPS (consultarRPS):   <numeroRPS> RPS number </numeroRPS>
//   NFS-e query (consultarNFSE) and cancellation (cancelarNFSE):
//                                  <numeroNFSE> NFS-e number </numeroNFSE>
// Every value is escaped as XML text. Without an access key nothing is sent (X124); the
// key, in the form configured and in the lower-case form sent, is masked in saved files
// and the log.
//
// The lot: <EnviarLoteRpsEnvio><LoteRps codMunicipio="<IBGE>" versao="1.00" Id="<lot>">
// NumeroLote, Cnpj, InscricaoMunicipal (when set), QuantidadeRps, ListaRps
// </LoteRps></EnviarLoteRpsEnvio>, no prefix and no namespace; no lot-number check. The
// test message is the RPS list in <xs:EnviarLoteRpsEnvio> declaring xs (the message
// namespace) and xsi. The message namespace is the catalogue's XMLNameSpace
// (ProXMLNameSpace / HomXMLNameSpace, usually from the provider's section); a value in
// the older catalogue form, the URI followed by '"' and an xsi declaration, counts by
// the part before the quote. Both sends stop before anything is sent when it is missing.
//
// Answers: "RespostaLoteRps" with "erros"/"erro", "avisos"/"aviso", "status",
// "protocolo" and "notas"/"nota"/"xml" (each xml holding one CompNfse). No client
// certificate, no signature, no validation, no polling of the lot situation.
#pragma once

#include <memory>
#include <string>

#include "NFSeBrasil.GravarXml.hpp"
#include "NFSeBrasil.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceNFSeBrasil : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // The RPC element of the operation with its parameter and the issuer block.
  std::string MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                          const std::string& AMSG) override;
  // The issuer block (above), values escaped.
  std::string GetDadosUsuario() override;
  // The base masking, and the access key in the lower-case form it travels in.
  std::string MascararCredenciais(const std::string& ATexto) override;
};

class TVexaNFSeProviderNFSeBrasil
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_NFSeBrasil, TNFSeR_NFSeBrasil, TVexaNFSeXWebserviceNFSeBrasil> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;

  const TFamiliaABRASFv1& Familia() const override;
  // The kit's configuration, then the prefix "xs", the message namespace, the version
  // attribute "versao", no validation and no lot-situation polling.
  void Configuracao() override;
  // The message namespace of the environment in use (see above); empty when the
  // catalogue has none.
  std::string NameSpaceMensagem() const;

  // X001 for the synchronous lot and the unitary send; X002 without notes, X003 above the
  // maximum; then the lot (or the test message) of every RPS.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  // Errors and alerts, "status" as Situacao, "protocolo" as Protocolo (empty when it
  // holds no digit).
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // The identifier attribute with the lot number itself.
  std::string DefinirIDLote(std::string_view ID) override;
  // The kit's checks; then, for both sends, the message namespace must be there (X999
  // naming the catalogue key).
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;

  // Bare values: the protocol (X101 when empty), the RPS number (X102), the initial
  // NFS-e number of any NFS-e query, which always goes as the query by number (X108),
  // and the NFS-e number of the cancellation (X108).
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) override;
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;

  // Situacao "3", then the answer (MontarMensagemErros) read: X201 without
  // RespostaLoteRps, its errors and alerts and status, X202 without "notas", X203
  // without "nota"; each "nota" in order loaded into the invoice of its NFS-e number,
  // else into the invoice of the RPS it names ("NumeroRps"), else into a new one, and
  // saved, Situacao "4"; a "nota" without "xml" records X203 and ends the reading.
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  // As the lot query (X202 without RespostaLoteRps), with the protocol, and the Id,
  // number, verification code and issue date of each NFS-e in the response.
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;

  // The text of the first AMessageTag of each AListTag child of RootNode as an error
  // (no code, no correction), then the first "aviso" of each "avisos" child as an alert.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                              const std::string& AListTag = "ListaMensagemRetorno",
                              const std::string& AMessageTag = "MensagemRetorno") override;
  // An answer holding "RespostaLoteRps" as it is; any other answer (the service's plain
  // text) as <a><RespostaLoteRps><erros><erro> its text </erro></erros></RespostaLoteRps></a>,
  // the text being the content of its first "return" element (the whole answer when it
  // has none and is no XML), escaped.
  static std::string MontarMensagemErros(const std::string& AResposta);
};

}  // namespace vexa
