// The Simple family: a SOAP 1.1 service with one element per operation in the "tem"
// namespace (the catalogue's NameSpace of the environment in use; without it nothing is
// sent and the error names the key) and an empty SOAP action. Every request carries the
// user block "<iCMC>", "<sLogin>", "<sSenha>" inside the operation element: after the
// message for the send and the cancellation, before it for the three queries. Every
// value put into a message or the user block is escaped; the password is masked in
// saved files.
//
// Answers: the "sRetorno" (else "sRetornoCanc") of every "Nota" (else
// "CancelamentoNota") other than "Atualizado OK" / "Nota Cancelada" is an error. A send
// answer without "Nota" records X201, a cancellation answer without "Nota" or
// "CancelamentoNota" X209; a query answer loads every "Nota" into the note of its
// number or a new one.
#pragma once

#include <memory>
#include <string>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TVexaXmlNode;

class TVexaNFSeXWebserviceSimple : public TVexaNFSeXWebserviceSoap11 {
public:
  // ANameSpace: the namespace bound to "tem"; AInscMun: the issuer's registration.
  TVexaNFSeXWebserviceSimple(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                             const std::string& ANameSpace, const std::string& AInscMun);

  std::string RecepcionarSincrono(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorFaixa(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;
  // The SOAP body content cleaned of indentation, needless characters and prefixes.
  std::string TratarXmlRetornado(const std::string& aXML) override;
  // The base masking, and the text of every "sSenha" element.
  std::string MascararCredenciais(const std::string& ATexto) override;

  // "<iCMC>" registration "</iCMC><sLogin>" user "</sLogin><sSenha>" password "</sSenha>",
  // values escaped.
  std::string GetDadosUsuario() const;

private:
  std::string Enviar(const std::string& AOperacao, const std::string& AConteudo, const std::string& AMSG);

  std::string FNameSpace;
  std::string FInscMun;
};

class TVexaNFSeProviderSimple : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  std::string PrepararRpsParaLote(const std::string& aXml) override;
  // "<tNota>" + the RPS documents + "</tNota>".
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // X102 without the RPS number, X136 without the receipt date.
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // X108 without the number; a range or period kind goes to the range query.
  void PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  void TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  // X115 / X116 without the first / last date.
  void PrepararConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) override;
  void TratarRetornoConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) override;
  // X108 / X112 / X110 without number, series or reason.
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // The messages of the root's "Nota" children (else its "CancelamentoNota" children).
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;

  std::string TipoTributacaoRPSToStr(TTipoTributacaoRPS t) override;
  TTipoTributacaoRPS StrToTipoTributacaoRPS(bool& ok, std::string_view s) override;

private:
  // The "Nota" of a query answer, each loaded and saved: the query by RPS's
  // (ADoRpsEnviado) into the invoice sent with that NFS-e number, else from that RPS
  // ("iRecibo"), each taking one; the others (pages), and one that matches none, into new
  // invoices.
  void TratarRetornoConsulta(TNFSeWebserviceResponse& Response, bool ADoRpsEnviado);
  std::string CNPJ() const;
};

}  // namespace vexa
