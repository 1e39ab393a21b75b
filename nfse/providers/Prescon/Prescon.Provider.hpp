// The Prescon family: an rpc/encoded SOAP 1.1 service whose parameters are texts
// ("xsd:string") carrying JSON documents and the issuer's authorisation key. Four
// SOAP operations on the catalogue's send address, with an empty SOAP action:
//   send            setInvoice       (strJsonInvoice: the lot, strToken: the key)
//   next number     getNextInvoice   (strToken)
//   cancellation    setCancelNfeOnly (strJsonCancelInvoice, strToken)
//   token           getToken         (strInscricaoMunicipal, strSenha)
// each answered by "<op>Response" holding one text "retorno". The issued NFS-e is
// fetched as XML with a GET of the catalogue's query-by-RPS address followed by
// "?codigo=" + the verification code (percent-encoded) + "&nome=xml".
//
// An invoice must carry its final NFS-e number before it is sent: it is asked for with
// the range query (getNextInvoice) and stored in the invoice's Numero; a send with an
// invoice without a number stops before anything is sent. The token operation only
// hands a key to the caller: every request carries the configured WSChaveAutoriz.
//
// Every parameter is escaped as XML text, line breaks written "&#10;", so the service
// gets back exactly the JSON (a lot of two invoices is two JSON arrays, each followed
// by a line break). The key and the password are masked in saved files, and so is a
// key the token operation returns.
//
// Answers: a "retorno" that is not a success text ("Sucesso...", "Notas canceladas
// com sucesso", a JSON text, a key for the token, a positive number for the next
// number) is an error whose code is the message and whose text comes from the
// service's code table (GetDescricaoErro).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TEmitenteConfNFSe;
class TVexaXmlNode;

class TVexaNFSeXWebservicePrescon : public TVexaNFSeXWebserviceSoap11 {
public:
  TVexaNFSeXWebservicePrescon(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL);

  // The header argument is not used; AMSG is the whole operation element. The answer
  // is the SOAP body's element as received.
  std::string Recepcionar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string RecepcionarSincrono(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorFaixa(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string GerarToken(const std::string& ACabecalho, const std::string& AMSG) override;
  // AMSG is the verification code: a GET of the address + "?codigo=" + the code
  // percent-encoded + "&nome=xml", without body; the answer is the document whole.
  std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG) override;

  // No envelope for a GET.
  std::string DefinirMsgEnvio(const std::string& Message, const std::string& SoapAction, const std::string& SoapHeader,
                              const std::vector<std::string>& Namespaces) override;
  // An answer that is not UTF-8 is read as Windows-1252; then the SOAP body's element
  // as received (a document without envelope whole).
  std::string TratarXmlRetornado(const std::string& aXML) override;
  // Before the answer is saved, the keys it returns (token operation) are noted, so
  // that every saved file and log line masks them.
  void SalvarRetornoWebService(const std::string& ADadosSoap) override;
  std::string MascararCredenciais(const std::string& ATexto) override;

private:
  std::string Chamar(const std::string& AMSG);

  bool FToken;
  std::vector<std::string> FChavesRecebidas;
};

class TVexaNFSeProviderPrescon : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's client on the operation's catalogue address; none raises the
  // missing-URL exception of the environment.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  // The RPS unchanged: the lot is the JSON documents one after the other.
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  // A text that is not blank loses the XML declaration the UTF-8 step puts in front of
  // the JSON, and every line break (CR LF, CR or LF) becomes one LF.
  std::string AplicarLineBreak(const std::string& AXMLRps, const std::string& ABreak) override;
  // Checks every invoice's NFS-e number (X999) and the key (X125), then builds
  // setInvoice. The send is marked synchronous whatever the caller asked: the answer
  // carries the NFS-e, and no lot query follows it.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  // Number and verification code from "Sucesso Nota: <n> cod.Autenticação: <c> ...",
  // and the link from the catalogue's template.
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // X125, X117; the verification code is the message.
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // The NFS-e document loaded into the invoice of its number (NFS-e number, then RPS
  // number), else into a new invoice, and saved.
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // X108, X110, X125, X129; the cancellation JSON is built with the JSON library.
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // X129, X120.
  void PrepararGerarToken(TNFSeGerarTokenResponse& Response) override;
  void TratarRetornoGerarToken(TNFSeGerarTokenResponse& Response) override;
  // The next NFS-e number (getNextInvoice): X125.
  void PrepararConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) override;
  void TratarRetornoConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) override;
  // The AListTag elements (the root itself when so named, else its children): each
  // AMessageTag text that is no success text is an error (code = the text).
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;
  // The lot file with the key masked.
  std::string TextoArquivoLote(const std::string& ALote) override;

  // The text of one of the service's result codes ("S003", "NF00123", "S001-x", ...);
  // empty for a code it does not know.
  static std::string GetDescricaoErro(const std::string& ACodigo);

private:
  const TEmitenteConfNFSe& Emitente() const;
};

}  // namespace vexa
