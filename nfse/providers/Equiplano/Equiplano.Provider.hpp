// The Equiplano family: a layout of its own ("rps", Equiplano.GravarXml.hpp) sent in
// asynchronous lots, with the lot situation query, the lot query, the query by RPS, the
// NFS-e query by number and the cancellation.
//
// Requests. Every message is one element "es:<document>" declaring the prefix "es" with
// the message namespace (the catalogue's XMLNameSpace; the RPS, written in it as their
// default namespace, enter the lot as bare "rps" elements): the lot
// "es:enviarLoteRpsEnvio" (signed over "lote"), "es:esConsultarSituacaoLoteRpsEnvio",
// "es:esConsultarLoteRpsEnvio" (both signed over "prestador": the protocol when given,
// else the lot number), "es:esConsultarNfsePorRpsEnvio" (signed over "rps", the issuer
// "1"), "es:esConsultarNfseEnvio" and "es:esCancelarNfseEnvio" (signed over
// "prestador"). The issuer block of the queries names the municipality's entity,
// "idEntidade", the catalogue's Params value CodigoCidade: without it no operation sends
// anything (an error item with an empty code). Values put into the messages are escaped.
//
// TVexaNFSeXWebserviceEquiplano posts each message escaped whole ('&' first) as the text
// of "ser:xml", beside "ser:nrVersaoXml" "1", in "ser:es<Operation>" with the SOAP
// action "urn:es<Operation>", the prefix "ser" bound to the catalogue's NameSpace (no
// NameSpace: nothing is sent and the error names the key). The answer document comes
// back escaped in "return" and is decoded once by the parser.
//
// Answers: "mensagemRetorno/listaErros/erro" (cdMensagem, dsMensagem) are the errors;
// the lot's protocol; the lot situation ("1" not processed, "2" with errors, "3" with
// warnings, "4" successfully; an empty or unknown code reads as not processed); issued
// invoices are stored as "compNfse" documents composed of the NFS-e's own elements and
// the RPS sent (GerarXmlNota) and read into their notes; a cancellation is confirmed
// only by "sucesso" true (else X204).
#pragma once

#include <memory>
#include <string>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TVexaXmlNode;
class TNotaFiscal;

class TVexaNFSeXWebserviceEquiplano : public TVexaNFSeXWebserviceSoap11 {
public:
  // ANameSpace: the service namespace bound to "ser".
  TVexaNFSeXWebserviceEquiplano(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                const std::string& ANameSpace);

  // Each posts ACabecalho in "ser:nrVersaoXml" and AMSG escaped in "ser:xml" and gives
  // the answer element found under "return".
  std::string Recepcionar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarSituacao(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarLote(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;

  // The SOAP body with the document escaped in "return" decoded one level.
  std::string TratarXmlRetornado(const std::string& aXML) override;

private:
  std::string Enviar(const std::string& AOperacao, const std::string& ACabecalho, const std::string& AMSG,
                     const std::string& AResposta);
  std::string FNameSpace;
};

class TVexaNFSeProviderEquiplano : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  // The base defaults, then the family's settings (asynchronous lots, the services
  // above, signed messages, the message elements and schema names, "es", the lot number
  // in the lot query) and CodigoCidade of the Params, which the catalogue must give
  // (ConfigWebServices.Exigidos, with both namespaces).
  void Configuracao() override;
  // The message namespace of the environment in use.
  void IniciarOperacao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's client for the operation's address; no address raises the missing-URL
  // EVexaDFeException of the environment, no catalogue NameSpace one naming its key.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  // The entity error; X123 for an invoice whose service code cannot be split; then the
  // base lot builder (X111, X002, X003, X005).
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  // The content of the RPS's "rps" element in a bare "rps" element.
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // X101 and X111 with neither protocol nor lot number.
  void PrepararConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) override;
  void TratarRetornoConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) override;
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  // X102 without RPS number.
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // X108 without NumeroIniNFSe.
  void PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  void TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  // X108 without NFS-e number, X110 without reason.
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;

  // "1" sLoteNaoProcessado, "2" sLoteProcessadoErro, "3" sLoteProcessadoAviso, "4"
  // sLoteProcessadoSucesso; another situation gives "" and ""; another code
  // sLoteNaoProcessado with ok false.
  std::string SituacaoLoteRpsToStr(TSituacaoLoteRps t) override;
  TSituacaoLoteRps StrToSituacaoLoteRps(bool& ok, std::string_view s) override;
  std::string SituacaoLoteRpsToDescr(TSituacaoLoteRps t) override;

  // One error per AMessageTag child of the node's AListTag child (else of the node):
  // "cdMensagem", "dsMensagem", no correction.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;

  // The stored NFS-e of a note: "compNfse" in the message namespace holding one "nfse"
  // with the elements of the answer's ANfse before its RPS number, then the elements of
  // the "rps" of ADocumento (an RPS; an NFS-e document gives its RPS part), then the
  // answer's "cancelamento" when it stands after the RPS number (it would be lost).
  std::string GerarXmlNota(const std::string& ADocumento, const TVexaXmlNode& ANfse) const;

private:
  // "<es:ATag xmlns:es=...>" + AConteudo + "</es:ATag>".
  std::string Mensagem(const std::string& ATag, const std::string& AConteudo) const;
  // The issuer block "prestador" of the queries and of the cancellation.
  std::string Prestador() const;
  // The message namespace of the environment in use (raises naming XMLNameSpace when
  // the catalogue gives none).
  std::string NameSpaceMensagem() const;
  // The query of the lot situation or of the lot (same content).
  std::string ConsultaDoLote(TNFSeWebserviceResponse& Response, const std::string& ATag);
  // The note's NFS-e composed from its own document and ANfse, read and saved.
  void CompletarNota(TNotaFiscal& ANota, const TVexaXmlNode& ANfse);
  // An answer's single "nfse": the response's fields, and the component's last note
  // completed when its RPS number matches.
  void LerNfseUnica(TNFSeWebserviceResponse& Response, const TVexaXmlNode& ANfse);

  std::string FpCodigoCidade;
};

}  // namespace vexa
