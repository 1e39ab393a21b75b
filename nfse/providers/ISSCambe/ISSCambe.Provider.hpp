// The ISSCambe family: a document-style SOAP 1.1 service with one address and an empty
// SOAP action. Every request carries, in the SOAP header, "auth:authentication" with
// the issuer's user, password and CNPJ digits (values escaped); its body is one wrapper
// around the family's XML: "GeracaoNFSeRequest" (one RPS, unit mode) or
// "ConsultarNFSeRequest" (issued notes by number range or by date range).
//
// Namespaces come from the catalogue entry of the environment in use: XMLNameSpace is the
// default namespace of the wrappers (the message schema), NameSpace the namespace bound
// to "auth" (the security header). Without either nothing is sent and the error names
// the missing key.
//
// Answers: the messages of "ListaMensagemRetorno/MensagemRetorno" with a "Mensagem"
// become errors; the first mirror "ListaDadosNFSeInfo/DadosNFSe/EspelhoXML/NFSe" is
// loaded into the note of that NFS-e number, else (an emission, which sends exactly
// one invoice) into the invoice that was sent, else into a new note, and saved.
#pragma once

#include <memory>
#include <string>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TVexaXmlNode;

class TVexaNFSeXWebserviceISSCambe : public TVexaNFSeXWebserviceSoap11 {
public:
  // AXmlNameSpace: the wrappers' default namespace; ASeguranca: the "auth" namespace;
  // ACNPJ: the issuer's CNPJ (its digits go into the header).
  TVexaNFSeXWebserviceISSCambe(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                               const std::string& AXmlNameSpace, const std::string& ASeguranca,
                               const std::string& ACNPJ);

  // The header argument is not used; each gives the whole SOAP body content.
  std::string GerarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorFaixa(const std::string& ACabecalho, const std::string& AMSG) override;
  // The SOAP body content with the usual prefixes removed; entities are left to the
  // parser.
  std::string TratarXmlRetornado(const std::string& aXML) override;
  // The base masking, and the text of every "password" element.
  std::string MascararCredenciais(const std::string& ATexto) override;

  // The SOAP header content: "auth:authentication" with user, password and CNPJ digits.
  std::string GetCabecalho() const;

private:
  std::string Enviar(const std::string& AWrapper, const std::string& AMSG);

  std::string FXmlNameSpace;
  std::string FSeguranca;
  std::string FCNPJ;
};

class TVexaNFSeProviderISSCambe : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's client; a missing address raises the missing-URL exception, a missing
  // namespace one that names the catalogue key.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  std::string PrepararRpsParaLote(const std::string& aXml) override;
  // The message is the declaration document itself.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // By number range (X105 / X106 without the first / last number) or by date range
  // ("faixaData" only when both dates are given).
  void PrepararConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) override;
  void TratarRetornoConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) override;
  // Every AMessageTag child of the root's AListTag child with a "Mensagem" is an error.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;

  std::string TipoPessoaToStr(TTipoPessoa t) override;
  TTipoPessoa StrToTipoPessoa(bool& ok, std::string_view s) override;
  std::string SituacaoTribToStr(TSituacaoTrib t) override;
  TSituacaoTrib StrToSituacaoTrib(bool& ok, std::string_view s) override;

private:
  void TratarRetorno(TNFSeWebserviceResponse& Response, bool AEmissao);
};

}  // namespace vexa
