// Provider base of the ABRASF version 2 layout. Most municipal families derive from it:
// each states its differences in Configuracao and overrides a few steps, and every
// step here reads what it needs from the provider's parameter objects, never from
// constants, so a family's settings reach every message.
//
// What the class does: the configuration defaults of the layout; the sending of RPS
// (asynchronous lot, synchronous lot and single GerarNfse) and the reading of its
// answer; the lot query, the query by RPS and the paged NFS-e queries by range,
// services rendered and services taken; the cancellation with its proof file and the
// substitution; the reading of the answers' message lists into errors and alerts
// ("L000" messages are alerts). Operations the layout does not offer stop with
// "Serviço <name> não implementado para este provedor.".
//
// Families supply the writer, the reader and the web-service client
// (CriarGeradorXml, CriarLeitorXml, CriarServiceClient).
//
// Namespace and prefix rule of every request: the message prefix is
// ConfigMsgDados.Prefixo + ":" when the operation's namespace is declared with a prefix,
// else empty; the type prefix is ConfigMsgDados.PrefixoTS + ":" when set (the RPS
// namespace is then declared with it when it differs from the message's). With the
// defaults every message shares one namespace and both prefixes are empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VexaDFe.Conversao.hpp"
#include "VexaNFSeXProviderBase.hpp"

namespace vexa {

class TVexaXmlNode;
class TInfCancelamento;

// The namespace of the ABRASF version 2 messages.
inline constexpr const char* NameSpaceABRASFv2 = "http://www.abrasf.org.br/nfse.xsd";

class TVexaNFSeProviderABRASFv2 : public TVexaNFSeXProvider {
public:
  // Answers are read from the client's parse of them when it kept one.
  bool LeRespostaAnalisada() const override { return true; }
  // The NFS-e queries' pages are read one CompNfse at a time (TratarRetornoConsultaPaginada).
  std::vector<std::string> ElementosLidosUmAUm(TMetodo AMetodo) const override;
  using TVexaNFSeXProvider::TVexaNFSeXProvider;

  // The base defaults, then: layout ABRASF, synchronous lot, range query with the
  // final number only when it differs, the operations of the layout offered, the
  // ABRASF version 2 namespace on every message, versions "2.00" (lot attribute
  // "versao"), RPS element "Rps" over "InfDeclaracaoPrestacaoServico", the header
  // "cabecalho" and no namespace on the lot element. Families call it first.
  void Configuracao() override;

  // ---- Sending
  // Checks the lot (X111, X002, X003, X005, all evaluated), prepares every RPS (signed
  // with ConfigAssinar.Rps in the lot modes, RpsGerarNFSe in meUnitario) and builds the
  // message through GerarMsgDadosEmitir.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  // Lot form (meLoteAssincrono, meLoteSincrono, meTeste): root TagEnvio, "LoteRps" with
  // NameSpace2, IdAttr and Versao, "NumeroLote", optional "Prestador", "CpfCnpj",
  // "InscricaoMunicipal", "QuantidadeRps", "ListaRps". Single form otherwise: the RPS
  // inside the root.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  // Messages, "DataRecebimento", "Protocolo"; in meLoteSincrono and meUnitario the
  // issued NFS-e of "ListaNfse" (X202 without it, X203 without "CompNfse").
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;

  // ---- Not offered: the lot situation query and the link query
  void PrepararConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) override;
  void GerarMsgDadosConsultaSituacao(TNFSeConsultaSituacaoResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) override;

  // ---- Lot query (X101 without protocol)
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  void GerarMsgDadosConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;

  // ---- Query by RPS (X102 without RPS number)
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void GerarMsgDadosConsultaporRps(TNFSeConsultaNFSeporRpsResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;

  // ---- NFS-e query: dispatch by InfConsultaNFSe.tpConsulta. Number, range and period
  // send the range message; services rendered and taken their own; any other kind
  // records X001.
  void PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) override;
  void GerarMsgDadosConsultaNFSe(TNFSeConsultaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  void AssinarConsultaNFSe(TNFSeConsultaNFSeResponse& Response) override;
  void TratarRetornoConsultaNFSe(TNFSeConsultaNFSeResponse& Response) override;

  void PrepararConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) override;
  void GerarMsgDadosConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) override;

  // ---- Cancellation (X108, X109, and X112 / X110 / X117 by the Canc* switches) and
  // its proof file "<request Id>-procCancNFSe" (the request as sent, the confirmation
  // as received)
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // The "CodigoMunicipio" of the cancelled NFS-e: the request's municipality here.
  virtual std::string CodigoMunicipioCancelamento(const TInfCancelamento& AInf);

  // ---- Substitution: the signed cancellation request and one RPS
  void PrepararSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) override;
  void GerarMsgDadosSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) override;

  // ---- Not offered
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

  // ---- Marks inside a returned "CompNfse"
  // "NfseCancelamento"/"Confirmacao" (or "ConfirmacaoCancelamento")/"DataHora" gives
  // DataCanc, SucessoCanc and DescSituacao "Nota Cancelada".
  virtual void LerCancelamento(TVexaXmlNode* ANode, TNFSeWebserviceResponse& Response);

  // ---- The three paged NFS-e queries
  virtual void PrepararConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response);
  virtual void GerarMsgDadosConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response, TNFSeParamsResponse& Params);
  virtual void AssinarConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response);
  virtual void TratarRetornoConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response);
  virtual void PrepararConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response);
  virtual void GerarMsgDadosConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response,
                                                        TNFSeParamsResponse& Params);
  virtual void AssinarConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response);
  virtual void TratarRetornoConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response);
  virtual void PrepararConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response);
  virtual void GerarMsgDadosConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response,
                                                      TNFSeParamsResponse& Params);
  virtual void AssinarConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response);
  virtual void TratarRetornoConsultaNFSeServicoTomado(TNFSeConsultaNFSeResponse& Response);

  // ---- Messages of the answers
  // Classify one message: a code containing "L000" with a text is an alert; any other
  // message with a text is an error; a message with only a code is neither.
  virtual bool VerificarAlerta(const std::string& ACodigo, const std::string& AMensagem,
                               const std::string& ACorrecao);
  virtual bool VerificarErro(const std::string& ACodigo, const std::string& AMensagem,
                             const std::string& ACorrecao);
  // The messages under RootNode (list AListTag, or a lone "MensagemRetorno"; then
  // "ListaMensagemRetornoLote" with its "MensagemRetornoLote", once) classified into Response.Erros / Alertas, and every
  // message of "ListaMensagemAlertaRetorno" with a text into Alertas.
  virtual void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                      const std::string& AListTag = "ListaMensagemRetorno",
                                      const std::string& AMessageTag = "MensagemRetorno");

  // The "Nfse" of a "CompNfse" of an answer (nullptr without one); a family whose
  // service wraps it changes where it is sought.
  virtual TVexaXmlNode* NfseDoCompNfse(TVexaXmlNode* AComp);

  // ---- Elements a family's service wants inside the messages (its credentials)
  // The places of the messages built here where a family may add elements.
  enum TPontoMensagem : std::uint8_t {
    pmLoteAposPrestador,          // the lot: after the issuer's identification
    pmLoteAntesListaRps,          // the lot: before "ListaRps"
    pmFimPrestador,               // a query's issuer "Prestador" (lot, RPS, range, services
                                  // rendered; the provider filter of services taken): its
                                  // last children
    pmCancelamentoAntesMunicipio, // the cancellation's "IdentificacaoNfse": before "CodigoMunicipio"
  };
  // The elements (markup, values escaped) the family adds at APonto of the message of
  // AMetodo, with the type prefix APrefixoTS; nothing here.
  virtual std::string TextoNaMensagem(TMetodo AMetodo, TPontoMensagem APonto, const std::string& APrefixoTS);

  // One "Nfse" (Node) of the "CompNfse" parentNode into a summary, the response and
  // the invoice list, its file saved. False when Node, "InfNfse" or the declaration is
  // missing. A lot's NFS-e goes into the invoice sent from its RPS (the whole RPS
  // identification; by NFS-e number when the RPS number is not above 0; ANotasEnviadas
  // holds the invoices of the answer, one is built for this NFS-e without it), else
  // into a new invoice; the NFS-e of a page (PreencherNotaRespostaConsultaNFSe) each
  // into a new invoice.
  bool PreencherNotaRespostaConsultaLoteRps(TVexaXmlNode* Node, TVexaXmlNode* parentNode,
                                            TNFSeConsultaLoteRpsResponse& Response);
  bool PreencherNotaRespostaConsultaLoteRps(TVexaXmlNode* Node, TVexaXmlNode* parentNode,
                                            TNFSeConsultaLoteRpsResponse& Response, TIndiceNotas& ANotasEnviadas);
  bool PreencherNotaRespostaConsultaNFSe(TVexaXmlNode* Node, TVexaXmlNode* parentNode,
                                         TNFSeConsultaNFSeResponse& Response);
  // "NfseSubstituicao"/"SubstituicaoNfse"/"NfseSubstituidora" gives
  // NumNotaSubstituidora and DescSituacao "Nota Substituida".
  void LerSubstituicao(TVexaXmlNode* ANode, TNFSeWebserviceResponse& Response);

protected:
  // Field types of the dates the answer readers read: reception of a lot, emission of
  // an NFS-e, date and time of a cancellation. Families change them in Configuracao.
  TVexaTipoCampo FpFormatoDataRecebimento = tcDatHor;
  TVexaTipoCampo FpFormatoDataEmissao = tcDatHor;
  TVexaTipoCampo FpFormatoDataHora = tcDatHor;

  // The issuer's "CpfCnpj" (with its Cnpj or Cpf child) and "InscricaoMunicipal"
  // (omitted when empty), with the type prefix.
  std::string IdentificacaoEmitente(const std::string& PrefixoTS) const;
  // The common preparation of the paged queries: namespace rule for Doc, the body in
  // Xml, and the bag handed to the kind's message step by the caller.
  void PrepararBagConsulta(const TDocElement& Doc, TNFSeParamsResponse& Params) const;
  // Reads the "CompNfse" list of a paged NFS-e query answer (range, services rendered,
  // services taken). Without "ListaNfse" the "CompNfse" under the root are read when
  // SemListaLeRaiz, else X202 is recorded.
  void TratarRetornoConsultaPaginada(TNFSeConsultaNFSeResponse& Response, bool SemListaLeRaiz);
  // The "CompNfse" of the root's "ListaNfse", whose messages are read too; empty, with
  // X202 recorded without the list and X203 without any "CompNfse".
  std::vector<TVexaXmlNode*> CompNfseDaListaNfse(TVexaXmlNode* Root, TNFSeWebserviceResponse& Response);
  // The lot query's answer as TratarRetornoConsultaLoteRps reads it; the cancellation
  // and substitution marks of each "CompNfse" only when LerMarcas.
  void LerRespostaConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response, bool LerMarcas);
  // Attributes of the lot's children NumeroLote, Prestador, QuantidadeRps and ListaRps
  // (a namespace declaration each); none here.
  virtual std::string AtributosFilhosLote() const;
};

}  // namespace vexa
