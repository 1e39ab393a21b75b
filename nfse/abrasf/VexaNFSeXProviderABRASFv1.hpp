// Provider base of the ABRASF layout, version 1. The families built on it state their
// differences in Configuracao and override a few steps; every step reads what it needs
// from the provider's parameter objects.
//
// What the class serves: the asynchronous lot (the only send mode of the layout), the
// lot situation query (polled by the component after a lot), the lot query, the query
// by RPS, the NFS-e query by number and by period, and the cancellation with its proof
// file. The answers' messages become error items (version 1 has no alerts).
// Everything else stops with "Serviço <name> não implementado para este provedor.".
//
// The issuer is identified in the messages by a bare "Cnpj" (digits, written even when
// empty) and "InscricaoMunicipal" when set (a family changes the lot's and the queries'
// form with IdentificacaoPrestador); the "CpfCnpj" group appears only in the filters of
// the NFS-e query. Namespace and prefixes of every request follow the same
// rule as version 2 (message prefix ConfigMsgDados.Prefixo, type prefix PrefixoTS).
//
// Families supply the writer, the reader and the web-service client
// (CriarGeradorXml, CriarLeitorXml, CriarServiceClient).
#pragma once

#include <string>

#include "VexaDFe.Conversao.hpp"
#include "VexaNFSeXProviderBase.hpp"

namespace vexa {

class TVexaXmlNode;

// The namespace of the ABRASF version 1 messages.
inline constexpr const char* NameSpaceABRASFv1 = "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd";

class TVexaNFSeProviderABRASFv1 : public TVexaNFSeXProvider {
public:
  // Answers are read from the client's parse of them when it kept one.
  bool LeRespostaAnalisada() const override { return true; }
  using TVexaNFSeXProvider::TVexaNFSeXProvider;

  // The base defaults, then: layout ABRASF, asynchronous lot, lot situation query on,
  // no range query, the six operations of the layout offered, the version 1 namespace
  // on every message, versions "1.00" with no version attribute on the lot, the query
  // element "ConsultarNfseEnvio" for the range descriptor, and the header "cabecalho".
  void Configuracao() override;

  // ---- Sending: X001 in any mode but the asynchronous lot; X111, X002, X003, X005 (in
  // every mode); then every RPS prepared (signed with ConfigAssinar.Rps) and the lot.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  // Lot form in meLoteAssincrono: root TagEnvio, "LoteRps" with NameSpace2, IdAttr and
  // Versao, "NumeroLote", "Cnpj", "InscricaoMunicipal", "QuantidadeRps", "ListaRps".
  // Other modes (reached only through families): the RPS list inside the root.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  // Messages, "DataRecebimento" and "Protocolo"; nothing else.
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;

  // ---- Lot situation (X101 without protocol); an answer with errors gives "3".
  void PrepararConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) override;
  void GerarMsgDadosConsultaSituacao(TNFSeConsultaSituacaoResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) override;

  // ---- Lot query (X101 without protocol)
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  void GerarMsgDadosConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;

  // ---- Query by RPS (X102 without RPS number); empties the invoice list first.
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void GerarMsgDadosConsultaporRps(TNFSeConsultaNFSeporRpsResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;

  // ---- NFS-e query by number or period (X001 for the other kinds); empties the
  // invoice list first.
  void PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) override;
  void GerarMsgDadosConsultaNFSe(TNFSeConsultaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultaNFSe(TNFSeConsultaNFSeResponse& Response) override;

  // ---- Cancellation (X108, X109, X110 with CancPreencherMotivo) and its proof file
  // "<request Id>-procCancNFSe" (the request as sent, the confirmation as received)
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;

  // ---- Not offered
  // The substitution records X001 before it stops.
  void PrepararSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) override;
  void GerarMsgDadosSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) override;
  void PrepararConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) override;
  void GerarMsgDadosConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) override;
  void PrepararGerarToken(TNFSeGerarTokenResponse& Response) override;
  void GerarMsgDadosGerarToken(TNFSeGerarTokenResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoGerarToken(TNFSeGerarTokenResponse& Response) override;
  void PrepararEnviarEvento(TNFSeEnviarEventoResponse& Response) override;
  void GerarMsgDadosEnviarEvento(TNFSeEnviarEventoResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoEnviarEvento(TNFSeEnviarEventoResponse& Response) override;
  void PrepararConsultarEvento(TNFSeConsultarEventoResponse& Response) override;
  void GerarMsgDadosConsultarEvento(TNFSeConsultarEventoResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultarEvento(TNFSeConsultarEventoResponse& Response) override;
  void PrepararConsultarDFe(TNFSeConsultarDFeResponse& Response) override;
  void GerarMsgDadosConsultarDFe(TNFSeConsultarDFeResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultarDFe(TNFSeConsultarDFeResponse& Response) override;
  void PrepararConsultarParam(TNFSeConsultarParamResponse& Response) override;
  void GerarMsgDadosConsultarParam(TNFSeConsultarParamResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultarParam(TNFSeConsultarParamResponse& Response) override;
  void PrepararConsultarSeqRps(TNFSeConsultarSeqRpsResponse& Response) override;
  void GerarMsgDadosConsultarSeqRps(TNFSeConsultarSeqRpsResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultarSeqRps(TNFSeConsultarSeqRpsResponse& Response) override;
  void PrepararObterDANFSE(TNFSeObterDANFSEResponse& Response) override;
  void GerarMsgDadosObterDANFSE(TNFSeObterDANFSEResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoObterDANFSE(TNFSeObterDANFSEResponse& Response) override;

  // ---- Marks inside a returned NFS-e node
  // "NfseCancelamento"/"Confirmacao" (or "ConfirmacaoCancelamento")/
  // "InfConfirmacaoCancelamento": DataCanc ("DataHora", else "DataHoraCancelamento"),
  // SucessoCanc ("Sucesso") and DescSituacao "Nota Cancelada".
  virtual void LerCancelamento(TVexaXmlNode* ANode, TNFSeWebserviceResponse& Response);
  // "NfseSubstituicao"/"SubstituicaoNfse"/"NfseSubstituidora" gives
  // NumNotaSubstituidora and DescSituacao "Nota Substituida".
  void LerSubstituicao(TVexaXmlNode* ANode, TNFSeWebserviceResponse& Response);

  // ---- Messages of the answers: the list AListTag under RootNode (else
  // "ListaMensagemRetornoLote", else "Listamensagemretorno", else RootNode itself), its
  // AMessageTag children (else its "tcMensagemRetorno" children); each one with a text
  // becomes an error item.
  virtual void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                      const std::string& AListTag = "ListaMensagemRetorno",
                                      const std::string& AMessageTag = "MensagemRetorno");

  // One "Nfse" (Node) of the NFS-e node parentNode into a summary, the response and the
  // invoice list, its file saved. False without Node or "InfNfse". A lot's NFS-e goes
  // into the invoice sent from its RPS (the whole RPS identification; by NFS-e number
  // when the RPS number is not above 0; ANotasEnviadas holds the invoices of the answer,
  // one is built for this NFS-e without it), else into a new invoice; the NFS-e of a page
  // (PreencherNotaRespostaConsultaNFSe) each into a new invoice.
  bool PreencherNotaRespostaConsultaLoteRps(TVexaXmlNode* Node, TVexaXmlNode* parentNode,
                                            TNFSeConsultaLoteRpsResponse& Response);
  bool PreencherNotaRespostaConsultaLoteRps(TVexaXmlNode* Node, TVexaXmlNode* parentNode,
                                            TNFSeConsultaLoteRpsResponse& Response, TIndiceNotas& ANotasEnviadas);
  bool PreencherNotaRespostaConsultaNFSe(TVexaXmlNode* Node, TVexaXmlNode* parentNode,
                                         TNFSeConsultaNFSeResponse& Response);

protected:
  // Field types of the dates the answers carry: reception of a lot, emission of an
  // NFS-e, date and time of a cancellation. Families change them in Configuracao.
  TVexaTipoCampo FpFormatoDataRecebimento = tcDatHor;
  TVexaTipoCampo FpFormatoDataEmissao = tcDatHor;
  TVexaTipoCampo FpFormatoDataHora = tcDatHor;

  // The NFS-e of a query-by-RPS answer (its InfNfse): Id, number, verification code and
  // issue date into the response, and ANo, as received, into a new invoice (the query
  // empties the list first), its file saved.
  void CarregarNfseConsultaRps(TVexaXmlNode* InfNfse, const TVexaXmlNode& ANo,
                               TNFSeConsultaNFSeporRpsResponse& Response);
  // The asynchronous lot's form around the RPS list of Params (GerarMsgDadosEmitir in
  // meLoteAssincrono), for a family that sends the same lot in other modes: root
  // Params.TagEnvio (Params.NameSpace) holding "LoteRps" (NameSpace2, IdAttr, Versao) with
  // "NumeroLote", the issuer, "QuantidadeRps" and "ListaRps".
  std::string MensagemLote(const TNFSeEmiteResponse& Response, const TNFSeParamsResponse& Params) const;
  // The issuer's "Cnpj" (digits) and "InscricaoMunicipal" (when set), with the type
  // prefix.
  std::string IdentificacaoEmitente(const std::string& PrefixoTS) const;
  // The issuer as the lot and the queries identify it (the cancellation identifies the
  // NFS-e with IdentificacaoEmitente); by default IdentificacaoEmitente.
  virtual std::string IdentificacaoPrestador(const std::string& PrefixoTS) const;

private:
  // The two queries by protocol: X101 without it (false), else the namespace rule of
  // Doc into Params.
  bool PrepararPorProtocolo(TNFSeWebserviceResponse& Response, const TDocElement& Doc,
                            TNFSeParamsResponse& Params) const;
  // Root Raiz holding "Prestador" (the issuer) and "Protocolo".
  std::string MensagemPorProtocolo(const std::string& Raiz, const std::string& Protocolo,
                                   const TNFSeParamsResponse& Params) const;
  // The NFS-e nodes of a query answer list: its "CompNfse" children, else its
  // "ComplNfse" children, each replaced by its "tcCompNfse" children when it has any.
  // Reads each with Preencher; X203 when there is none or one cannot be read.
  template <class TResposta, class TPreencher>
  void LerListaNfse(TVexaXmlNode* ListaNfse, TResposta& Response, TPreencher Preencher);
};

}  // namespace vexa
