// The ISSSaoPaulo family: one municipality with a layout of its own (the flat "RPS"
// element of ISSSaoPaulo.GravarXml, the "NFe" answers of ISSSaoPaulo.LerXml).
//
// Besides the XML signature of its requests the service asks for two signatures of its
// own, both RSA-SHA1 with the company's certificate (TDFeSSL::CalcHash, SHA-1, Base64,
// signing on) over the Windows-1252 bytes of a fixed-width text:
// - each RPS carries in "Assinatura" the signature of an 86-character summary of the RPS
//   (102 with an intermediary), built from the same fields the RPS carries so the
//   service can recompute it (TextoAssinaturaRps);
// - each cancellation carries in "AssinaturaCancelamento" the signature of the
//   20-character text of the issuer's registration and the invoice number
//   (TextoAssinaturaCancelamento).
// A component that does not fit its width, or a code the layout has no character for,
// is an error of the operation naming the field (X801), never a silently shortened text
// whose signature the service would reject.
//
// Ten SOAP 1.1 operations, all at the address of the reception service: the
// asynchronous lot, the test lot, the single RPS, the lot information, the lot query,
// the query by RPS, by number, of issued and of received invoices by period, and the
// cancellation. Each request message is built here as text (every value escaped),
// signed whole as XML, and sent as the text of "nfe:MensagemXML" (escaped whole, so the
// service reads back exactly the document signed) next to "nfe:VersaoSchema"; the answer
// document comes back as the text of "RetornoXML" and is read as a document of its own.
// The service namespace (messages, "nfe" prefix, SOAP actions) is the catalogue's
// NameSpace of the environment; without it an operation records an error naming the
// catalogue key before anything is built.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TNotaFiscal;
class TVexaXmlNode;

class TVexaNFSeXWebserviceISSSaoPaulo : public TVexaNFSeXWebserviceSoap11 {
public:
  // ANameSpace: the service namespace (the "nfe" prefix and the SOAP actions).
  TVexaNFSeXWebserviceISSSaoPaulo(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                  const std::string& ANameSpace);

  // Each: "<nfe:<Op>Request><nfe:VersaoSchema>" + ACabecalho + "</nfe:VersaoSchema>
  // <nfe:MensagemXML>" + AMSG escaped whole + "</nfe:MensagemXML></nfe:<Op>Request>",
  // SOAPAction the namespace + "/ws/<action>"; the answer is the answer element inside
  // "RetornoXML".
  std::string Recepcionar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string TesteEnvio(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string GerarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarSituacao(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarLote(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSeServicoPrestado(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSeServicoTomado(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;

private:
  std::string Enviar(const char* ACorpo, const char* AAcao, const char* ARetorno, const std::string& ACabecalho,
                     const std::string& AMSG);

  std::string FNameSpace;
};

class TVexaNFSeProviderISSSaoPaulo : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  // The base defaults, then: no identifying attribute, line break "|", asynchronous lot,
  // the ten services, the messages signed whole (no URI), the additional signature on,
  // the message elements and schemas of the layout, "1" as the schema version sent, and
  // the catalogue's namespace of the environment (NameSpace) as every message's
  // namespace (none when the catalogue has none).
  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's client for the operation's address; an empty address raises the
  // missing-URL EVexaDFeException, a missing namespace one naming the catalogue key.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  // Situations of a lot: "true" sLoteProcessadoSucesso "Lote Processado com Sucesso",
  // "false" sLoteProcessadoErro "Lote Processado com Erro"; other situations give '';
  // the text is read without regard to case, and an unknown text gives success.
  std::string SituacaoLoteRpsToStr(TSituacaoLoteRps t) override;
  TSituacaoLoteRps StrToSituacaoLoteRps(bool& ok, std::string_view s) override;
  std::string SituacaoLoteRpsToDescr(TSituacaoLoteRps t) override;

  // ---- Requests. Each records its checks' errors and builds nothing after one.
  // X001 for the synchronous lot, X002 without invoices, X003 above the maximum; then
  // per invoice the summary signature, its RPS (saved) rewrapped as "<RPS xmlns="">",
  // and "PedidoEnvioRPS" (single send) or "PedidoEnvioLoteRPS" with the lot header.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  void PrepararConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) override;
  void TratarRetornoConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) override;
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // Issued and received by period go to their preparations; every other kind is the
  // query by number of NumeroIniNFSe (X108 without it), Metodo tmConsultarNFSe.
  void PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) override;
  void TratarRetornoConsultaNFSe(TNFSeConsultaNFSeResponse& Response) override;
  // X127 without the taker's document, X115/X116 without the dates.
  void PrepararConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response) override;
  void PrepararConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response) override;
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // Every AMessageTag ("Erro") child of the root is an error with its Codigo and
  // Descricao, and with a "ChaveRPS" the correction "Numero/Série Rps: <n>/<serie>";
  // every "Alerta" with a Descricao an alert the same way.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;
  // The NumeroNFe of the node's ChaveNFe child, the NumeroRPS of its ChaveRPS child; ''
  // when absent.
  static std::string LerChaveNFe(TVexaXmlNode* ANo);
  static std::string LerChaveRPS(TVexaXmlNode* ANo);

  // ---- Signatures of the layout
  // The summary signed for an RPS, from the values its RPS carries: the provider's
  // municipal registration (trimmed, 8, zero-filled), the series (trimmed, 5,
  // blank-filled), the RPS number (trimmed, 12, zero-filled), DataEmissao "yyyymmdd",
  // the taxation character (TipoTributacaoRPSToStr), the status character of StatusRps
  // ("N" srNormal, "C" srCancelado), the ISS-withheld character ("S" stRetencao, "N"
  // stNormal), the services and the deductions in cents (15 digits each), the service
  // code's digits (5), the taker's document and, for an intermediary with a document,
  // its document and ISS-withheld character. A document is its indicator as the RPS
  // writes it ("1" CPF: up to 11 digits; "2" CNPJ: more; "3" none) and its digits in 14.
  // Raises EVexaNFSeException naming the field when a component does not fit its width,
  // an amount is negative or a code has no character.
  std::string TextoAssinaturaRps(const TNFSe& ANFSe);
  // The 20 characters of a cancellation: the digits of the issuer's registration (8)
  // and of the NFS-e number (12), zero-filled. Raises EVexaNFSeException naming the
  // field when either has more digits than its width.
  static std::string TextoAssinaturaCancelamento(std::string_view InscMun, std::string_view NumeroNFSe);

  // The invoice's TNFSe.Assinatura := the Base64 RSA-SHA1 signature of its summary;
  // true. A summary that cannot be built records X801 "Erro ao Assinar: " + the field
  // in Response, leaves Assinatura as it was and gives false. Without a usable
  // certificate the security facade's exception leaves the call.
  bool AssinaturaAdicional(TNotaFiscal& Nota, TNFSeWebserviceResponse& Response);
  // The Base64 RSA-SHA1 signature of the cancellation text of ANumeroNFSe with the
  // issuer's InscMun of the component's configuration; '' after recording X801 in
  // Response when the text cannot be built. Certificate errors raise as above.
  std::string AssinaturaCancelamento(const std::string& ANumeroNFSe, TNFSeWebserviceResponse& Response);

  // The signature of a text: its Windows-1252 bytes signed RSA-SHA1, Base64.
  std::string AssinarTexto(const std::string& ATexto);

private:
  // False after recording X999 naming the catalogue key when the environment has no
  // service namespace.
  bool ExigirNameSpace(TNFSeWebserviceResponse& Response);
  // "<CPFCNPJRemetente><CNPJ|CPF>digits</..></CPFCNPJRemetente>" of the issuer.
  std::string Remetente() const;
  // "<Root xmlns=ns>" + "<Cabecalho xmlns="" Versao="1">" + ACabecalho + "</Cabecalho>"
  // + ADepois + "</Root>", the namespace of the operation's message.
  std::string Mensagem(const TDocElement& ADoc, const std::string& ACabecalho, const std::string& ADepois = {}) const;
  // The period query of both kinds.
  void PrepararPeriodo(TNFSeConsultaNFSeResponse& Response, TMetodo AMetodo);
  // The answer of the five queries: every "NFe" of the root loaded and saved. The lot's
  // and the RPS query's (ADoRpsEnviado) go into the invoice sent with that NFS-e number,
  // else from that RPS (number, series, provider), each invoice taking one; the NFe of
  // the other queries (pages), and one that matches none, into new invoices.
  void LerNFes(TNFSeWebserviceResponse& Response, bool ADoRpsEnviado);
};

}  // namespace vexa
