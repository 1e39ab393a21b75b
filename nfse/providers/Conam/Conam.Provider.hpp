// The Conam family (the "aws_nfe.aspx" service of each municipality, every layout
// version): five SOAP 1.1 operations of "ws_nfe", each an element in the namespace
// "NFe" (prefix "nfe" on the envelope) with the action "NFeaction/AWS_NFE.<OPERATION>":
// the asynchronous batch PROCESSARPS, the batch situation CONSULTAPROTOCOLO, the batch
// query CONSULTANOTASPROTOCOLO (the issued NFS-e), the printable link IMPRESSAOLINKNFSE
// (its message escaped whole in "Xml_entrada", its answer escaped in "Xml_saida") and
// the cancellation CANCELANOTAELETRONICA. Every operation goes to the municipality's
// reception address; nothing is signed or checked against a schema, and the connection
// presents no client certificate.
//
// Every message carries the login: Emitente.WSUser as "CodigoUsuario" and
// Emitente.WSSenha as "CodigoContribuinte" (X119 / X120 without them, checked before
// any RPS is generated or saved). Every value put into a message is escaped as XML
// text, so a name with "&" or "<" reaches the service as typed; saved request files and
// log lines show the password masked.
//
// The batch "Sdt_processarpsin" holds the period of the notes' issue dates (year and
// month of the earliest, first and last day), the issuer's CNPJ, the tax-regime group of
// the first note, version 2.00, the notes' Reg20Item records and the Reg90 totals
// (amounts "#.00" with a comma: 1234,50, ,50, ,00). The cancellation sends the note's
// value with a point (1234.50).
//
// Answers: the service's "Message" items ("Id", "Description") become errors, except
// "OK" and "EXITO" (ignored) and "Arquivo Aceito" (an alert). A batch-query record is
// read into the note of its RPS number (a new note when none has it) and saved.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TVexaXmlNode;

// The service's namespace, bound to the prefix "nfe".
inline constexpr const char* CNameSpaceConam = "NFe";

class TVexaNFSeXWebserviceConam : public TVexaNFSeXWebserviceSoap11 {
public:
  TVexaNFSeXWebserviceConam(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL);

  // The operations; the header (ACabecalho) is not sent. Each returns the operation's
  // answer element (Sdt_processarpsout, Sdt_consultaprotocoloout,
  // Sdt_consultanotasprotocoloout, SDT_IMPRESSAO_OUT of Xml_saida, Sdt_retornocancelanfe).
  std::string Recepcionar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarSituacao(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarLote(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarLinkNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;

  // The element of the SOAP body as received; a well-formed answer is the parser's to
  // decode. One that is not well-formed XML is mended the way the service's answers
  // need: references mended or an escaped document decoded once (TextoParaLeitura), the
  // declaration, indentation, stray line breaks and tabs and the usual prefixes removed.
  std::string TratarXmlRetornado(const std::string& aXML) override;

private:
  // "nfe:ws_nfe.<AOperacao>" around ACorpo, action "NFeaction/AWS_NFE.<AOperacao>".
  std::string Chamar(const std::string& AOperacao, const std::string& AMSG, const std::string& ACorpo,
                     const std::vector<std::string>& AResposta);
};

class TVexaNFSeProviderConam : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's client for the operation's address; an empty address raises the
  // missing-URL EVexaDFeException.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  // X002 without notes, X003 beyond MaxRps, X119 / X120 without login (each stops
  // before any RPS is generated); then each note's RPS generated and saved, and the
  // batch message.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  // Messages; Protocolo.
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // X101 without protocol, X119 / X120; else "Sdt_consultaprotocoloin".
  void PrepararConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) override;
  // Messages; Protocolo (PrtCSerRps), Situacao (PrtXSts) and its description.
  void TratarRetornoConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) override;
  // X101, X119, X120; else "Sdt_consultanotasprotocoloin".
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  // Messages; with XML_Notas: X203 without Reg20, else each Reg20Item loaded, summed up
  // in Resumos and saved.
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  // X131, X108, X112, X102, X103, X119, X120 (the first that fails); else
  // "SDT_IMPRESSAO_IN".
  void PrepararConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) override;
  // Sucesso of the answer: the link of the first Nota (X203 without one); when false,
  // the messages, or an error "Link da NFSe não retornado." when they hold none.
  void TratarRetornoConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) override;
  // X108, X112, X102, X103, X113, X110, X119, X120 (the first that fails); else
  // "Sdt_cancelanfe".
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // Messages; Protocolo (PrtCSerRps).
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;

  // Batch situations 1 to 5 (Aguardando Processamento, Em Processamento, Lote
  // Processado com Erro / com Aviso / com Sucesso); an unknown code reads as 1.
  std::string SituacaoLoteRpsToStr(TSituacaoLoteRps t) override;
  TSituacaoLoteRps StrToSituacaoLoteRps(bool& ok, std::string_view s) override;
  std::string SituacaoLoteRpsToDescr(TSituacaoLoteRps t) override;

  // Each AMessageTag child of RootNode's AListTag child (or of RootNode): "Id" OK or
  // EXITO nothing, "Arquivo Aceito" an alert, any other (empty included) an error; code
  // the Id, description the "Description".
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;

  // "#.00" with the decimal mark given: 1234.5 -> "1234,50", 0.5 -> ",50", 0 -> ",00".
  static std::string FormatarValor(double AValor, char ADecimal);

private:
  // "<Login><CodigoUsuario>…</CodigoUsuario><CodigoContribuinte>…</CodigoContribuinte>"
  // + AExtra + "</Login>", the values escaped.
  std::string Login(const std::string& AExtra = "") const;
  // X119 / X120 for a missing login; true when both are there.
  bool ConferirLogin(TNFSeWebserviceResponse& Response) const;
  // One answer step: the messages, Sucesso, Protocolo from the root's child ATagProtocolo
  // (none when null), then Ler with the root.
  void LerRespostaComMensagens(TNFSeWebserviceResponse& Response, const char* ATagProtocolo,
                               const std::function<void(TVexaXmlNode* Raiz)>& Ler = {});
  // The tax-regime group of the batch, by its first note.
  static std::string GrupoTributacao(const TNFSe& ANota);
};

}  // namespace vexa
