// The SoftPlan family: a REST service that takes signed XML documents and answers in XML
// or JSON. The catalogue gives the base addresses of both environments; each operation
// appends its path:
//   token          POST /autenticacao/oauth/token?grant_type=password&username=..&password=..
//                       &client_id=..&client_secret=.. (values percent-encoded, empty body,
//                       "Authorization: Basic" of client id ":" client secret)
//   emission       POST /processamento/notas/processa             (signed xmlProcessamentoNfpse)
//   substitution   POST /processamento/notas/processa-substituta  (signed xmlProcessamentoNfpseSubstituta)
//   cancellation   POST /cancelamento/notas/cancela               (signed xmlCancelamentoNfpse)
//   number query   GET  /consultas/notas/numero/<number>          (JSON, then the XML download)
//   XML download   GET  /consultas/notas/xml/<NSU>/<municipal registration digits>
// Every call after the token carries "Authorization: Bearer <token>", "Connection:
// keep-alive" and "Accept: */*"; without a token from the component's token operation
// nothing is sent. Credentials: WSUser/WSSenha (portal user and password), WSChaveAcesso
// (client id), WSFraseSecr (client secret), WSChaveAutoriz (the AEDF number written into
// every document). The password, the client id and secret and the access token are
// masked in every saved file and log line; the AEDF number is not, since it is part of
// the signed documents the saved files must keep verifiable.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "SoftPlan.GravarXml.hpp"
#include "SoftPlan.LerXml.hpp"
#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TVexaJSONObject;
class TNotaFiscal;

class TVexaNFSeXWebserviceSoftPlan : public TVexaNFSeXWebserviceRest {
public:
  using TVexaNFSeXWebserviceRest::TVexaNFSeXWebserviceRest;

  // Each records the message for the request file, sets FpMetodo and sends the message
  // as it is; the answer comes back unchanged. The token request's file holds its query
  // (masked), the only data it carries.
  std::string GerarToken(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string GerarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string SubstituirNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarDFe(const std::string& ACabecalho, const std::string& AMSG) override;

  // The token call: "Authorization: Basic" + Base64 of client id ":" client secret in
  // Windows-1252. Every other call: "Authorization: Bearer " + the component's token,
  // "Connection: keep-alive" and "Accept: */*".
  void SetHeaders(THttpHeader& aHeaderReq) override;
  // The password, client id, client secret and the component's token, in every form
  // (plain, escaped, percent-encoded); in the token call's answer also the tokens it gives.
  std::string MascararCredenciais(const std::string& ATexto) override;

  TMetodo FpMetodo = tmTodos;

private:
  std::string Chamar(TMetodo AMetodo, const std::string& AMSG);
};

class TVexaNFSeProviderSoftPlan : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The operation's catalogue address followed by FpPath, with FpMethod and FpMimeType;
  // an operation without address raises the missing-address error of the environment.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  // The token request (the token of the last call cleared first); answer: its
  // "access_token", or the OAuth2 "error" (X999), X212 when it is not JSON, X213 when
  // it gives neither.
  void PrepararGerarToken(TNFSeGerarTokenResponse& Response) override;
  void TratarRetornoGerarToken(TNFSeGerarTokenResponse& Response) override;
  // One invoice (X002, X003), written, its line breaks removed and signed before the
  // RPS file is saved; the body is exactly the signed document.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // The replacing invoice (one at most) as the signed substitution document; the
  // replaced number comes from the request when the invoice does not name it.
  void PrepararSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) override;
  void TratarRetornoSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) override;
  // Inside a substitution nothing is built (the service cancels the replaced invoice
  // itself); otherwise the four values are checked in order (X110, X125, X108, X117) and
  // the message built with them escaped.
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // Signs the cancellation, except the one a substitution prepares (it built nothing).
  void AssinarCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // X108 without number; the number percent-encoded into the path.
  void PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  // The JSON answer (its first "notas" element, else the object itself), then the
  // invoice's XML downloaded through the component's DFe query by its "id".
  void TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  // X128 without NSU.
  void PrepararConsultarDFe(TNFSeConsultarDFeResponse& Response) override;
  // The downloaded NFS-e into the invoice of its RPS or NFS-e number (appended when none
  // matches); X203 for an answer that is not XML.
  void TratarRetornoConsultarDFe(TNFSeConsultarDFeResponse& Response) override;

  // An XML answer's list element (AListTag, "message" here) as one error.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                              const std::string& AListTag, const std::string& AMessageTag) override;
  // A JSON answer is always one error: code "error", text "error_description" (or its
  // "message", else the whole answer when it has neither).
  void ProcessarMensagemDeErros(TVexaJSONObject& ARetorno, TNFSeWebserviceResponse& Response,
                                const std::string& ATexto);

  // Set by each preparation step for the client of the same operation; a step that does
  // not set one leaves the previous operation's value.
  std::string FpPath;
  std::string FpMethod;
  std::string FpMimeType;

private:
  // An operation after the token: X213 when the component holds no token (nothing is
  // sent then). True when the token is there.
  bool ExigirToken(TNFSeWebserviceResponse& Response);
  // The note's document written, converted to UTF-8 without line breaks, signed in
  // ADocElemento (whole document) when AAssinar, and saved as its RPS file.
  void PrepararDocumento(TNotaFiscal& ANota, const std::string& ADocElemento, bool AAssinar);
  // The common answer of emission, substitution and cancellation: X201 when empty; an
  // XML answer gives the errors of its "message", else ALerIdentificadores reads the
  // root's identifiers into the operation's response and the returned invoice is loaded
  // and saved (X203 when the root is no invoice); an HTML page is one error of its
  // visible text; any other answer is JSON, one error. Exceptions become X999.
  void TratarRetornoDocumento(TNFSeWebserviceResponse& Response,
                              const std::function<void(const TVexaXmlNode&)>& ALerIdentificadores);
  // The returned NFS-e (ANo, the root of its answer) into the invoice of its RPS number,
  // else of its NFS-e number, when it answers what the caller sent (ADoEnviado: emission,
  // substitution, cancellation), else (a download) or when none matches into a new one;
  // saved.
  void CarregarNFSeRetornada(const TVexaXmlNode& ANo, bool ADoEnviado);
};

}  // namespace vexa
