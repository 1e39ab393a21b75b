// The eGoverneISS family: a data-contract service (SOAP 1.1) of the contract
// "INotaFiscalEletronicaServico" with the operations EmitirEmLote (asynchronous lot of
// up to 50 RPS), Emitir (one RPS), ConsultarLote (by the lot code), Consultar (by the
// RPS number) and Cancelar (by the NFS-e number). Each request is
// "<tem:Operation><tem:request>" + the message + "</tem:request></tem:Operation>";
// the envelope binds "tem" to the contract namespace and "eis", "eis1", "eis2" to the
// data-contract namespaces of the messages, the provider's and the taxpayer's types;
// SOAP action: the contract namespace + "INotaFiscalEletronicaServico/" + Operation.
// Nothing is signed; the connection presents no client certificate.
//
// The contract namespace is the catalogue's NameSpace of the environment in use
// (without it nothing is sent and the error names the key). The data-contract
// namespaces are the WCF form: a common part, "http://schemas.datacontract.org/2004/07/"
// unless the catalogue's XMLNameSpace gives another, followed by the type's path.
//
// The issuer's access key (Emitente.WSChaveAcesso) travels in every message and only
// there: the RPS the notes keep, the RPS and lot files and the saved requests show it
// masked. An empty key records X124 before anything is sent (or a lot is generated).
// Every value put into a message built here is escaped.
//
// Answers: the operation's result element ("EmitirEmLoteResult", ...) carries "Erro",
// "MensagemErro" and "Mensagem": "Erro" "false" with a message is an alert, anything
// else an error. The first alert of a lot answer ends with the lot code, which becomes
// the response's NumeroLote and is remembered for the next lot query, when its caller
// gives no lot number.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TVexaXmlNode;
class TNotaFiscal;

// The common part of the WCF data-contract namespaces.
inline constexpr const char* CNameSpaceDataContract = "http://schemas.datacontract.org/2004/07/";

class TVexaNFSeXWebserviceeGoverneISS : public TVexaNFSeXWebserviceSoap11 {
public:
  // AContrato: the contract namespace; ADataContract: the common part of the
  // data-contract namespaces.
  TVexaNFSeXWebserviceeGoverneISS(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                  const std::string& AContrato, const std::string& ADataContract);

  // The header (ACabecalho) is not sent. Each gives the SOAP body content.
  std::string Recepcionar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string GerarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarLote(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;

  // The SOAP body content with the usual prefixes removed (RemoverPrefixosDesnecessarios).
  std::string TratarXmlRetornado(const std::string& aXML) override;
  // The base masking, and the text of every "ChaveAutenticacao" element.
  std::string MascararCredenciais(const std::string& ATexto) override;

  // The four namespace declarations of the envelope.
  std::vector<std::string> Declaracoes() const;

private:
  std::string Enviar(const std::string& AOperacao, const std::string& AMSG);

  std::string FContrato;
  std::string FDataContract;
};

class TVexaNFSeProvidereGoverneISS : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's client for the operation's address; an empty address raises the
  // missing-URL EVexaDFeException, a missing contract namespace one that names the
  // catalogue key (ProNameSpace or HomNameSpace).
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;
  // The base validation, then X124 for an empty access key on the five operations.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;

  // "<eis:NotaFiscal>" + the content of the RPS's root + "</eis:NotaFiscal>".
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  // The lot ("eis:Notas" with the key, the issuer's e-mail and the RPS renamed
  // "eis1:NotaFiscalLoteDTO" inside "eis1:Notas") or, in any other mode, the RPS
  // itself. The notes keep their RPS with the key masked from here on.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // The caller's lot number, else the code of the last lot sent; X111 without either.
  // The remembered code serves one lot query only.
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  // X102 without the RPS number.
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // X108 without the NFS-e number; "eis:Homologacao" "true" in homologation.
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // For every AMessageTag child of the root's AListTag child (else of the root; the root
  // itself when it is such an element): "Erro" "false" gives an alert of its non-empty
  // "Mensagem"; any other "Erro", missing included, an error of "MensagemErro", else
  // "Mensagem", else "Ocorreu um erro, sem retorno do provedor". Codes are empty.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;

  // The lot code remembered from the last lot answer (empty when none or used).
  const std::string& CodigoLote() const { return FCodigoLote; }

protected:
  // The RPS file and the lot file with the access key masked.
  std::string TextoArquivoRps(const TNotaFiscal& aNota) override;
  std::string TextoArquivoLote(const std::string& ALote) override;

private:
  // The message of a query or cancellation: the key, then AResto.
  std::string MensagemComChave(const std::string& AResto) const;

  std::string FCodigoLote;
};

}  // namespace vexa
