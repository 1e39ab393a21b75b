// The AssessorPublico family ("ISS Online"): one SOAP 1.1 operation, "nfse:Nfse.Execute",
// whose "Operacao" selects what the request does: 1 sends a lot of RPS (asynchronous),
// 2 cancels an NFS-e, 3 queries a lot, 4 queries an NFS-e. Every call carries the user
// ("Usuario"), the password as the lower-case hexadecimal MD5 digest of its Windows-1252
// bytes ("Senha") and the request document as escaped text ("Webxml"); every operation
// goes to the municipality's reception address with the SOAP action
// "nfseaction/ANFSE.Execute". No client certificate, no signature, no schema.
//
// The request documents are upper-case "NFSE" elements without namespace with an
// "IDENTIFICACAO" header (the issuer's registration INSCRICAO: Emitente.CodigoImobiliario,
// else Emitente.InscMun) and, for the lot, the writer's "NOTA" elements in "NOTAS". Every
// value put into a request is escaped, and so is the whole request in "Webxml" ('&'
// first), so a reason or a user name holding "&" or "<" reaches the service as typed.
//
// The answers hold "Mensagem": the protocol of a lot accepted, or a "NFSE" document with
// "INCONSISTENCIA" elements (one error each, its text in "ERRO") or the issued "NOTA"
// elements. A document carried in "Mensagem" as escaped text is decoded once, by the XML
// parser, and each NOTA is kept as received (DocumentoRecebido). A lot is never reported
// sent without a protocol, a cancellation never confirmed without "NFSE", and an answer
// without "Mensagem" where a step reads it is an unreadable answer (X999).
//
// The namespace bound to the prefix "nfse" is the catalogue's NameSpace of the
// environment in use (the family's section gives "nfse"); without it nothing is sent and
// the error names the missing key. The password digest is as good as the password to
// this service: saved request files and log lines show it masked.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceUsuarioMd5.hpp"

namespace vexa {

class TVexaXmlNode;

// "nfse:Nfse.Execute" with the SOAP action "nfseaction/ANFSE.Execute"
// (VexaNFSeXWebserviceUsuarioMd5.hpp: user block, password digest, masking).
class TVexaNFSeXWebserviceAssessorPublico : public TVexaNFSeXWebserviceUsuarioMd5 {
public:
  // The service answers in XML only.
  bool LeJson() const override { return false; }

  // ANameSpace: the namespace declared for the prefix "nfse" on the envelope.
  TVexaNFSeXWebserviceAssessorPublico(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                      const std::string& ANameSpace);

  // Operations 1, 3, 4 and 2 of "nfse:Nfse.Execute"; the header (ACabecalho) is not
  // sent. Each returns the treated answer.
  std::string Recepcionar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarLote(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;

  // The element of the SOAP body as received, without an XML declaration; a fault
  // raises. An answer that is not well-formed XML as it stands is mended the way the
  // service's answers need: references mended or an escaped document decoded once
  // (TextoParaLeitura), line breaks and tabs removed, "<br>" turned into ";".
  std::string TratarXmlRetornado(const std::string& aXML) override;
};

class TVexaNFSeProviderAssessorPublico : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's client for the operation's address; an empty address raises the
  // missing-URL EVexaDFeException, a missing namespace one that names the catalogue key
  // (ProNameSpace or HomNameSpace).
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  // "<NOTA>" + the content of the RPS's first NOTA element + "</NOTA>".
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  // NFSE / IDENTIFICACAO (MESCOMP and ANOCOMP of the lot's first DATAEMISSAO,
  // INSCRICAO, VERSAO "1.00") / NOTAS with the lot. A DATAEMISSAO whose month or year
  // is not a number raises EConvertError.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  // The inconsistencies as errors, else the protocol (the text of "Mensagem").
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // X111 without lot number; else NFSE / IDENTIFICACAO (INSCRICAO, LOTE).
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  // The inconsistencies as errors; every returned NOTA loaded into the invoice with its
  // NFS-e number (COD), else into the invoice of its RPS (SEQUENCIA) that has no NFS-e
  // number yet, else into a new invoice, and saved; X203 without NFSE or NOTA.
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  // X111 without lot number, X108 without NFS-e number; else NFSE / IDENTIFICACAO
  // (INSCRICAO, LOTE, SEQUENCIA = the NFS-e number).
  void PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  // As the lot query's answer.
  void TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  // X102 without RPS number, X111 without lot number, X110 without reason; else
  // NFSE / IDENTIFICACAO (INSCRICAO, LOTE, SEQUENCIA = the RPS number, OBSERVACAO).
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // The inconsistencies of "NFSE" (under "Mensagem", else under the root) as errors;
  // X204 when the answer has no NFSE.
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;

  // One error (empty code, the text of its "ERRO" child) per AMessageTag child of
  // RootNode's AListTag child, or of RootNode itself when it has none.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;

private:
  // The issuer's registration: Emitente.CodigoImobiliario, else Emitente.InscMun.
  std::string Inscricao() const;
  // "<NFSE><IDENTIFICACAO>" + AIdentificacao + "</IDENTIFICACAO>" + AResto + "</NFSE>".
  static std::string DocumentoNFSE(const std::string& AIdentificacao, const std::string& AResto = "");
  // One answer step: the answer parsed (X201, X999), then Ler with the element that
  // holds the answer's content (the "Mensagem" element, the root of the document it
  // carries as text, or the root when the answer has no Mensagem and AExigirMensagem is
  // off) and the text of a Mensagem that holds no document ("" otherwise). An answer
  // without Mensagem when AExigirMensagem is on records X999.
  void LerRetorno(TNFSeWebserviceResponse& Response, bool AExigirMensagem,
                  const std::function<void(TVexaXmlNode* Conteudo, const std::string& Texto)>& Ler);
  // The query answers: inconsistencies, then each NOTA loaded and saved: the lot query's
  // (ADoLoteEnviado) into the invoice sent with its NFS-e number ("COD"), else from its
  // RPS ("SEQUENCIA") when that holds no other NFS-e, each taking one; the NOTA of the
  // query by number (a page), and one that matches none, into new invoices.
  void LerNotasRetornadas(TNFSeWebserviceResponse& Response, bool ADoLoteEnviado);
};

}  // namespace vexa
