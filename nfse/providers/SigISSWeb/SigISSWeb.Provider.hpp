// The SigISSWeb family: a REST service of one base address (the catalogue's
// "ProRecepcionar"/"HomRecepcionar", shared by every operation) with four operations:
//   - login: POST "rest/login", {"login": <digits of WSUser>, "senha": <WSSenha>}
//     built with the JSON library; the answer's first "descricao" holding "Bearer" is
//     the token, kept in the component's token response;
//   - emission of one invoice: POST "rest/nfes", the "notafiscal" document behind an
//     ISO-8859-1 declaration, its bytes encoded in ISO-8859-1 on the wire;
//   - query by RPS: GET "rest/nfes/pegaxml/<rps>/serierps/<series>";
//   - cancellation: GET "rest/nfes/cancela/<nfse>/serie/<series>/motivo/<reason>".
// Every path segment is percent-encoded whole. The three operations after the login
// carry "Authorization: <token>" exactly as the login gave it; without a stored token
// they record X213 and send nothing. The password and the token are masked in every
// saved file and log line.
//
// Answers are XML ("erros"/"erro" with "codigo" and "descricao"; the service lists its
// success message "Operação concluída com sucesso" there too, which is no error); a
// plain-text answer becomes that error list with its text as the one description.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TVexaNFSeXWebserviceSigISSWeb : public TVexaNFSeXWebserviceRest {
public:
  // AToken: the token the operations after the login send.
  TVexaNFSeXWebserviceSigISSWeb(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                const std::string& AMethod, const std::string& AMimeType, std::string AToken);

  // The header argument is not used; the message is the body (none for GET).
  std::string GerarToken(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string GerarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;

  // "Authorization" with the token, on every operation but the login.
  void SetHeaders(THttpHeader& aHeaderReq) override;
  // The body of the emission goes out in ISO-8859-1.
  void ConfigurarHttpClient() override;
  // The answer in UTF-8 (an answer that is not UTF-8 is read as Windows-1252) without
  // its declaration. A text without '<' or '>' becomes RespostaTexto of it; XML that is
  // well-formed goes as it is, other XML is mended (references, indentation, prefixes).
  std::string TratarXmlRetornado(const std::string& aXML) override;
  // The configured credentials, the token sent and, in the login's answer, the token it
  // gives.
  std::string MascararCredenciais(const std::string& ATexto) override;

  // The error list a plain-text answer becomes: "a" holding "erros" holding one "erro"
  // with an empty "codigo", the text escaped as "descricao" and an empty "correcao".
  static std::string RespostaTexto(std::string_view ATexto);
  // The text in ISO-8859-1: a character outside it becomes its plain letter (Š: S,
  // Œ: OE, Ł: L) or '?'.
  static std::string ParaLatin1(std::string_view ATexto);

private:
  std::string Enviar(bool AComToken, const std::string& AMSG);

  TMetodo FMetodo;
  std::string FToken;
  // Whether the request carries the token.
  bool FAjustaSetHeader = false;
  bool FCorpoLatin1 = false;
};

class TVexaNFSeProviderSigISSWeb : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The catalogue's address of the operation (a '/' added when it lacks one) followed
  // by the path its preparation set; a missing address raises the missing-URL
  // exception.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  // The content of the "notafiscal" element.
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  // X002 / X003 (at most one invoice), then X213 without a token; the invoice written,
  // its line breaks removed, saved, and sent behind the ISO-8859-1 declaration.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // X102, X103, then X213.
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // X108, X112, X110, then X213.
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // The token response cleared; X119 without digits in WSUser, X120 without WSSenha.
  void PrepararGerarToken(TNFSeGerarTokenResponse& Response) override;
  // The first "descricao" holding "Bearer" is the token (trimmed; one holding a control
  // character is refused with X213); otherwise the answer's errors, or X213 when it
  // has none: a login is never taken as done without a token.
  void TratarRetornoGerarToken(TNFSeGerarTokenResponse& Response) override;
  // Every AMessageTag child of the root's AListTag child (or of the root without one)
  // whose "descricao" is not the success message is an error.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;

  std::string TributacaoToStr(TTributacao t) override;
  TTributacao StrToTributacao(bool& ok, std::string_view s) override;
  std::string TributacaoDescricao(TTributacao t) override;

private:
  // X213 when no token is stored; true then.
  bool SemToken(TNFSeWebserviceResponse& Response);
  // The emission and query answer: ACodigo is the response's verification code.
  void TratarRetornoNota(TNFSeWebserviceResponse& Response, std::string& ACodigo);

  std::string FpPath;
  std::string FpMethod;
  std::string FpMimeType;
};

}  // namespace vexa
