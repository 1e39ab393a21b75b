// The NFEletronica family: the vendor's own .NET-style SOAP 1.1 service, five methods,
// logged in with the issuer's access and authorisation keys instead of a client
// certificate. Served for every layout version.
//
// Every request is one element of the vendor's service namespace (prefix "ws", declared
// on the envelope; the SOAP action is that namespace + "/" + the method) holding the
// message and the login block
//   <ws:token_nick> access key </ws:token_nick>
//   <ws:token_pass> authorisation key </ws:token_pass>
// after the message, but in the NFS-e query, where it comes first:
//   send (UploadArquivo):                <ws:doc> the lot </ws:doc>, login
//   query by RPS (Consulta_Ref_Detalhe): <ws:referencia> RPS number </ws:referencia>, login
//   NFS-e query (ConsultaXmlNota):       login, <ws:numNota> NFS-e number digits </ws:numNota>
//   link query (Consulta_Link):          <ws:referencia> RPS number </ws:referencia>
//                                        <ws:num_NF> NFS-e number </ws:num_NF>, login
//   cancellation (Cancela_NFe):          <ws:nNF> NFS-e number </ws:nNF>
//                                        <ws:motivo> reason </ws:motivo>, login
// Values are escaped as XML text; without either key nothing is sent (X124 / X125), and
// both are masked in saved files and log lines. The lot is the version 1 lot in the
// vendor's NFS-e namespace, with the lot number itself as its Id.
//
// Catalogue (the provider's section; the embedded catalogue has none): NameSpace is the
// service namespace (nothing is sent without it), XMLNameSpace the NFS-e namespace (the
// send stops without it), and the Params key "HostLink" names the host of the vendor's
// links (without it a link answer is accepted only when it is a number).
//
// Most answers are plain text. A text that is not the value the step expects becomes
// one error item in the service's own words, with an empty code (the text escaped into
// an ABRASF-style error list): an upload without an NFS-e number above zero, an RPS
// query without "EMITIDA", a link that is neither on the vendor's host nor a number, any
// cancellation text (an empty one records nothing) and an NFS-e query answer that holds a
// message instead of invoices. An empty answer text records X201, but in the
// cancellation, where only an answer without the result at all is an error (X209). No polling of the lot, no lot query and no query after a cancellation.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "NFEletronica.GravarXml.hpp"
#include "NFEletronica.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"

namespace vexa {

class TVexaNFSeXWebserviceNFEletronica : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  // The method's element with the message and the login block where the method wants it.
  std::string MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                          const std::string& AMSG) override;
  // The login block (above), values escaped.
  std::string GetToken();
};

class TVexaNFSeProviderNFEletronica
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_NFEletronica, TNFSeR_NFEletronica, TVexaNFSeXWebserviceNFEletronica> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;

  const TFamiliaABRASFv1& Familia() const override;
  // The kit's configuration, then no certificate, no follow-up queries, the link query
  // offered, the schema names and no validation.
  void Configuracao() override;
  // The lot number itself as the Id.
  std::string DefinirIDLote(std::string_view ID) override;
  // The kit's checks; the send also needs the NFS-e namespace (X999 naming the key).
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;

  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  void GerarMsgDadosConsultaporRps(TNFSeConsultaNFSeporRpsResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void GerarMsgDadosConsultaNFSe(TNFSeConsultaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultaNFSe(TNFSeConsultaNFSeResponse& Response) override;
  // X108 without NFS-e number, else X102 without RPS number.
  void PrepararConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) override;
  void GerarMsgDadosConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) override;
  void GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;

  // The error document of a plain-text answer: R holding ListaMensagemRetorno with one
  // MensagemRetorno (empty Codigo and Correcao) whose Mensagem is the text, escaped.
  static std::string DocumentoErro(const std::string& R, const std::string& ATexto);

private:
  // The messages of the error document of ATexto into Response (an empty text gives none).
  void LerDocumentoErro(TNFSeWebserviceResponse& Response, const std::string& R, const std::string& ATexto);
  // One answer step: X201 for an empty answer, X999 for anything that cannot be read.
  // The text of the root's child R is handed to Falha; a text that is not an XML
  // document and for which Falha is true is read through the error document, an XML one
  // for its messages. Then Ler gets the text and whether the answer holds R at all.
  void LerRespostaTexto(TNFSeWebserviceResponse& Response, const std::string& R,
                        const std::function<bool(const std::string&)>& Falha,
                        const std::function<void(const std::string&, bool)>& Ler);
};

}  // namespace vexa
