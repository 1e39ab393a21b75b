// The Smart4 family: one SOAP 1.1 operation, "nfse:ExecuteRequest", whose "Operacao"
// selects what the request does: 1 sends a lot of RPS (synchronous), 2 cancels, 3
// queries (a lot, or one RPS of a lot). Every call carries the user ("Usuario"), the
// password as the lower-case hexadecimal MD5 digest of its Windows-1252 bytes ("Senha")
// and the request document as escaped text ("Webxml"); every operation goes to the
// operation's catalogue address (the send address when the catalogue names no other)
// with an empty SOAP action. No client certificate, no signature, no schema.
//
// The request documents are upper-case "NFSE" elements without namespace with an
// "IDENTIFICACAO" header (INSCRICAO: Emitente.InscMun) and, for the lot, the
// competence of its first RPS (MESCOMP, ANOCOMP) and the writer's "NOTA" elements in
// "NOTAS". Every value put into a request is escaped, and so is the whole request in
// "Webxml" ('&' first), so a user name holding "&" or "<" reaches the service as typed.
//
// The answers hold "Mensagem": the protocol of a lot accepted, or a "NFSE" document with
// "INCONSISTENCIA" elements (one error each, its text in "ERRO") or the issued "NOTA"
// elements. A document carried in "Mensagem" as escaped text is decoded once, by the XML
// parser, and each NOTA is kept as received. A lot is never reported sent without a
// protocol (X201), a cancellation never confirmed without "Mensagem" (X209), and a query
// answer without "Mensagem" is an unreadable answer (X999); INCONSISTENCIA elements
// outside a "Mensagem" are errors all the same.
//
// The namespace bound to the prefix "nfse" is the catalogue's NameSpace of the
// environment in use; without it nothing is sent and the error names the missing key.
// The password digest is as good as the password to this service: saved request files
// and log lines show it masked.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceUsuarioMd5.hpp"

namespace vexa {

class TVexaXmlNode;

// "nfse:ExecuteRequest" with an empty SOAP action (VexaNFSeXWebserviceUsuarioMd5.hpp).
class TVexaNFSeXWebserviceSmart4 : public TVexaNFSeXWebserviceUsuarioMd5 {
public:
  // ANameSpace: the namespace declared for the prefix "nfse" on the envelope.
  TVexaNFSeXWebserviceSmart4(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                             const std::string& ANameSpace);

  // Operations 1, 3, 3 and 2; the header (ACabecalho) is not sent. Each returns the
  // treated answer.
  std::string RecepcionarSincrono(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarLote(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;

  // The element of the SOAP body as received, without an XML declaration; a fault
  // raises. An escaped document inside is left for the parser to decode.
  std::string TratarXmlRetornado(const std::string& aXML) override;
};

class TVexaNFSeProviderSmart4 : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's client for the operation's address; an empty address raises the
  // missing-URL EVexaDFeException, a missing namespace one that names the catalogue key
  // (ProNameSpace or HomNameSpace).
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  // The base's (line breaks between elements removed), but a CR LF inside a text, which
  // the writer leaves as "&#13;" and a line feed, keeps its line feed as "&#10;".
  std::string AplicarLineBreak(const std::string& AXMLRps, const std::string& ABreak) override;
  // "<NOTA>" + the content of the RPS's first NOTA element + "</NOTA>".
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  // NFSE / IDENTIFICACAO (MESCOMP and ANOCOMP of the lot's first DATAEMISSAO,
  // INSCRICAO, VERSAO "1.00") / NOTAS with the lot. A first DATAEMISSAO whose month or
  // year is not a number records X131 and nothing is sent.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  // The inconsistencies as errors, else the protocol (the text of "Mensagem"; X201
  // without one).
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // X111 without lot number; else NFSE / IDENTIFICACAO (INSCRICAO, LOTE).
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  // The inconsistencies as errors; every returned NOTA loaded into the invoice with its
  // NFS-e number (COD), else into a new invoice, and saved; X203 without NFSE or NOTA.
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  // X111 without lot number, X102 without RPS number; else NFSE / IDENTIFICACAO
  // (INSCRICAO, LOTE, RPS).
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // As the lot query's answer.
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // X102 for RPS number 0, X111 without lot number; else NFSE / IDENTIFICACAO
  // (INSCRICAO, LOTE, RPS).
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // X209 without "Mensagem"; its inconsistencies as errors; else the cancellation
  // confirmed, the text of Mensagem as its message.
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;

  // One error (empty code, the trimmed text of its "ERRO" child) per AMessageTag child of
  // RootNode's AListTag child, or of RootNode itself when it has none; without any, one
  // error with the trimmed text of RootNode's AListTag child.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;

private:
  // "<NFSE><IDENTIFICACAO>" + AIdentificacao + "</IDENTIFICACAO>" + AResto + "</NFSE>".
  static std::string DocumentoNFSE(const std::string& AIdentificacao, const std::string& AResto = "");
  // INSCRICAO and LOTE (escaped).
  std::string IdentificacaoLote(const std::string& ALote) const;
  // One answer step: the answer parsed (X201, X999), then Ler with the element that
  // holds the answer's content (the root of the document "Mensagem" carries as text, else
  // "Mensagem" itself; without Mensagem the answer's root when it holds an
  // INCONSISTENCIA, else nullptr), the text of a Mensagem that holds no document (""
  // otherwise) and whether the content holds an INCONSISTENCIA.
  void LerRetorno(TNFSeWebserviceResponse& Response,
                  const std::function<void(TVexaXmlNode* Conteudo, const std::string& Texto, bool Inconsistente)>& Ler);
  // The query answers: inconsistencies, then each NOTA loaded and saved.
  void LerNotasRetornadas(TNFSeWebserviceResponse& Response);
};

}  // namespace vexa
