// The ISSLencois family: a SOAP 1.2 service with two operations, GerarNotaFiscal (one
// invoice, "Nota" in "NotaFiscal-Geracao.xsd") and CancelarNotaFiscal ("Nota" in
// "NotaFiscal-Cancelamento.xsd"). The issuer authenticates inside each body with its
// municipal registration and its web-service password ("validacao"); the message travels
// escaped whole as the text of "apl2:xml". Nothing is signed; the connection presents no
// client certificate. Both messages are validated against the installation's schemas.
//
// The service namespace ("apl2") is the catalogue's NameSpace of the environment in use;
// without it nothing is sent and the error names the catalogue key. The password is
// masked in the saved requests.
//
// Answers ("GerarNotaFiscalResult", "CancelarNotaFiscalResult", the document as elements
// or escaped as their text) carry "Erros"/"Erro" and "Retorno" with "url" and the "Nota";
// the returned "Nota" is read into the invoice that was sent (the first of the list).
#pragma once

#include <memory>
#include <string>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TVexaNFSeXWebserviceISSLencois : public TVexaNFSeXWebserviceSoap12 {
public:
  // ANameSpace: the service namespace (ends in "/"); AInscricao, ASenha: the issuer's
  // municipal registration and web-service password.
  TVexaNFSeXWebserviceISSLencois(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                 const std::string& ANameSpace, const std::string& AInscricao,
                                 const std::string& ASenha);

  // The header (ACabecalho) is not sent.
  std::string GerarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;

  // The SOAP body; a result that carries its document as text is decoded one level by
  // the parser.
  std::string TratarXmlRetornado(const std::string& aXML) override;
  // The base masking, and the text of every "validacao" element.
  std::string MascararCredenciais(const std::string& ATexto) override;

private:
  // "apl2:<AOperacao>" with the registration (ATagInscricao), the password and the
  // message, each escaped as text.
  std::string Enviar(const std::string& AOperacao, const std::string& ATagInscricao, const std::string& AMSG);

  std::string FNameSpace;
  std::string FInscricao;
  std::string FSenha;
};

class TVexaNFSeProviderISSLencois : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's client; an empty address raises the missing-URL EVexaDFeException, a
  // missing service namespace one naming the catalogue key (ProNameSpace/HomNameSpace).
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  // The RPS unchanged.
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  // The message is the one invoice's "Nota".
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // The first missing value of X108, X102 (" - PAS"), X122, X110, X109, X117; then X002
  // when the list holds no invoice (the answer is read into the first one).
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // Every AMessageTag of the root's AListTag child (else of the root): code "Codigo",
  // description "Descricao" (the element's whole text when empty), correction
  // "AvisoTecnico".
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;
};

}  // namespace vexa
