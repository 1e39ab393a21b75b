// The Governa family: an asynchronous lot "tcLoteRps" of "tcRps" RPS, the query of one
// RPS by number and verification code ("tcConsultaRPS") and the cancellation of an
// NFS-e ("tcLoteCancelamento"). Nothing is signed or validated against a schema;
// every request starts instead with the issuer's data:
//   <tsCodCadBic> digits of Emitente.InscMun
//   <tsVrsArq>    the municipality's Params key "VersaoArquivo"
//   <tsChvAcs>    Emitente.WSChaveAcesso
// A blank access key records X124 and a missing "VersaoArquivo" an error item naming
// the key, before anything is sent. The access key is masked in every saved file and
// log line.
//
// Requests go over SOAP 1.1 as the text of "tem:pArquivoXML" inside "tem:" + the
// operation, escaped whole, with every value put into them escaped as well; the SOAP
// action is the service namespace followed by the operation. The service namespace
// (prefix "tem", also the namespace of the written RPS) is the catalogue's NameSpace of
// the environment in use; without it nothing is sent and the error names the key.
//
// Answers ("...Result", then "tcRetorno...") are read into the response only: the
// validation elements ("tcValida...") and the return elements ("tcInfRet...") whose
// flag is not "V" become error items with the flag as code; the send and the
// cancellation give one summary per returned element.
#pragma once

#include <memory>
#include <string>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TVexaXmlNode;

class TVexaNFSeXWebserviceGoverna : public TVexaNFSeXWebserviceSoap11 {
public:
  // ANameSpace: the service namespace, declared for the prefix "tem" and the base of
  // the SOAP actions.
  TVexaNFSeXWebserviceGoverna(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                              const std::string& ANameSpace);

  // The header (ACabecalho) is not sent. Each returns the operation's return element
  // ("tcRetornoLoteRps", ...), as received.
  std::string Recepcionar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;

private:
  // AMSG escaped whole in "tem:pArquivoXML" of "tem:" + AOperacao; the answer taken
  // down AOperacao + "Result" and ARetorno (the escaped document inside the result is
  // decoded once by the parser on the way).
  std::string Enviar(const std::string& AOperacao, const std::string& ARetorno, const std::string& AMSG);

  std::string FNameSpace;
};

class TVexaNFSeProviderGoverna : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  // The service namespace of the environment in use on every message descriptor.
  void IniciarOperacao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's client for the operation's address; an empty address raises the
  // missing-URL EVexaDFeException, a missing service namespace one naming the catalogue
  // key (ProNameSpace or HomNameSpace).
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;
  // No schema: the issuer's data every request carries instead (X124 for a blank
  // access key, an item without code for a missing "VersaoArquivo").
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;
  // The lot file with the access key masked.
  std::string TextoArquivoLote(const std::string& ALote) override;

  // "<tcRps>" + the content of the RPS's tcRps element + "</tcRps>": no namespace
  // declaration in the lot.
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // X102 without RPS number, else X117 without verification code.
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // The first of X108 (NFS-e number), X117 (verification code), X110 (reason).
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // One error item per child AMessageTag of RootNode (or of its child AListTag) whose
  // "tsFlgEtt" is not "V": the flag as code, "tsDesOco" (else the element's whole
  // text) as description.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;

  // The catalogue's "VersaoArquivo" ("" when absent).
  const std::string& VersaoArquivo() const { return FpVersaoArquivo; }

private:
  // tsCodCadBic, tsVrsArq and tsChvAcs, values escaped.
  std::string Cabecalho() const;
  // The return elements AItem of the root's AGrupo: X203 without any; for each, an
  // error item when its "tsFlgRet" is not "V", one summary, and its values copied
  // into the response (the last element's remain; the verification code into
  // ACodigoVerificacao, the response's own field).
  void LerRetornos(TVexaXmlNode* ARaiz, TNFSeWebserviceResponse& Response, const std::string& AGrupo,
                   const std::string& AItem, bool ComRps, std::string& ACodigoVerificacao);

  std::string FpVersaoArquivo;
};

}  // namespace vexa
