// The Siappa family: a SOAP 1.1 service of flat "token" messages. Every request names
// the issuer by its sequence number at the service (Emitente.WSUser), its CNPJ, its
// web-service password (WSSenha) and its web-service token (WSChaveAutoriz), and carries
// the execution option "T" (homologation) or "D" (production) instead of a test address.
// Four operations: the synchronous send of the RPS, the query by NFS-e number, the
// cancellation and the token request. Each message travels inside one element
// "<ws_..._token.Execute xmlns=\"issqnwebev3v2\">" with an empty SOAPAction.
//
// Every value put into a message built here is escaped; the password and the token are
// masked in the saved RPS, lot and request files. The token the token operation returns
// is given to the caller only: requests always carry the configured WSChaveAutoriz.
//
// Answers: each record holds "<tag>_out_status_retorno" ("S" success, "N" error),
// "<tag>_out_msg_retorno" and "<tag>_out_codigo_retorno"; a send, query or cancellation
// answer without its record records X215 naming the record and what came instead (the
// exchange took place: no connection error).
#pragma once

#include <memory>
#include <string>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TNotaFiscal;

class TVexaNFSeXWebserviceSiappa : public TVexaNFSeXWebserviceSoap11 {
public:
  using TVexaNFSeXWebserviceSoap11::TVexaNFSeXWebserviceSoap11;

  // The header (ACabecalho) is not sent.
  std::string RecepcionarSincrono(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string GerarToken(const std::string& ACabecalho, const std::string& AMSG) override;

  // The base masking, and the text of every password and token element.
  std::string MascararCredenciais(const std::string& ATexto) override;

private:
  std::string Enviar(const std::string& AServico, const std::string& AMSG);
};

class TVexaNFSeProviderSiappa : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  // The RPS unchanged.
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  // The message is the list of RPS.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // X115, X108, X123, X117, X119, X120 (the first that applies).
  void PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  void TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  // X122, then the checks of the query.
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // X119, X120.
  void PrepararGerarToken(TNFSeGerarTokenResponse& Response) override;
  // X203 without the answer element; X213 for an empty token.
  void TratarRetornoGerarToken(TNFSeGerarTokenResponse& Response) override;
  // Every line break (CR LF, CR or LF) becomes "&#10;"; nothing else changes. A blank
  // text comes back as it is.
  std::string AplicarLineBreak(const std::string& AXMLRps, const std::string& ABreak) override;
  // For every AListTag child of the root: status AMessageTag + "_out_status_retorno",
  // else "_out_token" (a token stands for success), else "N"; "N" records an error of
  // code "_out_codigo_retorno" and text "_out_msg_retorno".
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;

  // "T" in homologation, "D" in production.
  std::string GetDadosOpcExecucao() const;

protected:
  std::string TextoArquivoRps(const TNotaFiscal& aNota) override;
  std::string TextoArquivoLote(const std::string& ALote) override;

private:
  // The login rows of a message of prefix ATag ("ws_003", ...).
  std::string Login(const std::string& ATag) const;
};

}  // namespace vexa
