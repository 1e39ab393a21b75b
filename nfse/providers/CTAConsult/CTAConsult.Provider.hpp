// The CTAConsult family: one RPS per request ("nfseLote", unitary emission) and the
// cancellation of an NFS-e by number and security key ("cancelamentoNfseLote"); no
// query. Both go to the single SOAP 1.1 operation "wsn:executar", which takes the
// header in "arg0" and the message in "arg1", each escaped whole ('&' first) as text:
//
//   <wsn:executar><arg0>header</arg0><arg1>message</arg1></wsn:executar>
//
// with an empty SOAP action and "wsn" declared on the envelope. The header is
//   <cabecalhoNfseLote xmlns="ns"><versao>1.00</versao><ambiente>1|2</ambiente></cabecalhoNfseLote>
// (named "cabecalhoCancelamentoNfseLote" for the cancellation), "ambiente" 1 in
// production and 2 in homologation, following the environment in use when the request
// is built. The answers are "retornoNfseLote" and "retornoCancelamentoNfseLote" inside
// "return"; errors come as "erros"/"erro" with "codigo" and "descricao".
//
// Nothing is signed and no client certificate is presented. Namespaces come from the
// installation's catalogue: XMLNameSpace is the family's namespace ("nfseLote",
// "cancelamentoNfseLote", the header), NameSpace the web-service namespace bound to
// "wsn"; without one the operation stops with an error naming the catalogue key.
//
// The authorization key (Emitente.WSChaveAutoriz) travels as "token" of both messages
// and only there: saved request files, the lot file and the log show it masked. An
// empty key records X125 before anything is sent. Every value put into a message built
// here is escaped. The requests are validated (when on) against
// "RecepcaoNFSe_v1.00.xsd" and "CancelamentoNFSe_v1.00.xsd", which are not shipped.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

namespace platform {
class IVexaClock;
}

class TVexaXmlNode;

class TVexaNFSeXWebserviceCTAConsult : public TVexaNFSeXWebserviceSoap11 {
public:
  // AWebService: the namespace bound to "wsn" on the envelope.
  TVexaNFSeXWebserviceCTAConsult(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                 const std::string& AWebService);

  // The header unchanged; answer element "retornoNfseLote" in "return".
  std::string GerarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  // The header renamed "cabecalhoCancelamentoNfseLote"; answer element
  // "retornoCancelamentoNfseLote" in "return".
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;

  // The SOAP body content with the usual prefixes removed.
  std::string TratarXmlRetornado(const std::string& aXML) override;
  // The base masking, and the authorization key as it stands in "arg1" (escaped twice).
  std::string MascararCredenciais(const std::string& ATexto) override;

  // The body of one call: both texts escaped whole.
  static std::string Corpo(const std::string& ACabecalho, const std::string& AMSG);

private:
  std::string Enviar(const std::string& ACabecalho, const std::string& AMSG, const std::string& ARetorno);

  std::string FWebService;
};

class TVexaNFSeProviderCTAConsult : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  // Clock of "dtEmissao" of the emission; nullptr: the machine's clock. Not owned.
  platform::IVexaClock* Relogio = nullptr;

  void Configuracao() override;
  // The namespace of the environment in use on the messages, and the header with that
  // environment's "ambiente".
  void IniciarOperacao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's client for the operation's address; an empty address raises the
  // missing-URL EVexaDFeException, a missing web-service namespace one that names the
  // catalogue key (ProNameSpace or HomNameSpace).
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  // The header for AAmbiente ("ambiente" 1 production, 2 homologation) in ANameSpace.
  static std::string Cabecalho(const std::string& ANameSpace, TVexaTipoAmbiente AAmbiente);

  // The catalogue's namespace and the authorization key checked, then the base lot
  // builder (X111, X002, X003: one RPS per request).
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  // The content of the RPS's "nfse" root.
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  // "nfseLote": TOM code of the municipality, "dtEmissao" (one reading of the clock),
  // "notaIntermediada" 2, "autenticacao"/"token", then the RPS groups.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  // "protocolo", "codigoStatus", "numeroNota", "linkPdfNota", "chaveSeguranca" and the
  // errors; an answer without errors and without "numeroNota" records X203.
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // X108, X118, X122 (the first that fails only), then the namespace and X125; else
  // "cancelamentoNfseLote".
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // "protocolo", "codigoStatus" and the errors; an answer without errors and without
  // "protocolo" records X204.
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // One error per AMessageTag child of the root's AListTag child (else of the root):
  // code "codigo", description "descricao", no correction.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;

  // The tax types 1 to 9.
  std::string TributacaoToStr(TTributacao t) override;
  TTributacao StrToTributacao(bool& ok, std::string_view s) override;
  std::string TributacaoDescricao(TTributacao t) override;

protected:
  // The lot file with the authorization key masked.
  std::string TextoArquivoLote(const std::string& ALote) override;

private:
  // The catalogue's XMLNameSpace of the environment in use; false (with the error that
  // names the key) when there is none.
  bool ExigirNameSpace(TNFSeWebserviceResponse& Response);
  // "codigoMunicipio" (TOM of the configured municipality).
  std::string CodigoMunicipio() const;
  // "autenticacao" with "token".
  std::string Autenticacao() const;
  bool ExigirChaveAutoriz(TNFSeWebserviceResponse& Response);
  // The frame of both answer steps: X201 for an answer element with nothing in it;
  // "protocolo" and "codigoStatus", then Ler, then the errors; without errors and
  // without Confirmado, the error ACodigo / ADescricao.
  void LerRetorno(TNFSeWebserviceResponse& Response, const std::function<void(TVexaXmlNode* Raiz)>& Ler,
                  const std::function<bool()>& Confirmado, std::string_view ACodigo, std::string_view ADescricao);
};

}  // namespace vexa
