// The Agili family: a layout of its own (RPS and messages of "nfse_v_1.00.xsd", message
// version "1.00") posted as plain XML. Its coded fields travel as negative numbers
// ("-2" for an RPS, "-1" for an ISS that is due) and its yes/no fields as "1"/"0".
//
// TVexaNFSeProviderAgili serves every layout version: the unit send ("GerarNfseEnvio")
// and the asynchronous lot of at least two RPS ("EnviarLoteRpsEnvio"), the lot query,
// the query by RPS, the NFS-e query by number range (also asked as a period), the
// cancellation and the substitution. Every request is one element in the layout's
// namespace that begins with "UnidadeGestora" (Geral.CNPJPrefeitura) and identifies the
// issuer by its digital key "ChaveDigital" (Emitente.WSChaveAcesso), CPF or CNPJ and
// municipal registration; TVexaNFSeXWebserviceAgili posts it as an
// "application/xml" body without envelope, with an empty "SOAPAction" line and
// without client certificate. Every value put into a request is escaped.
//
// The layout's namespace and the service addresses come from the municipality
// catalogue (XMLNameSpace and the operations' addresses of the environment in use, or
// of the "Agili" section): without the namespace an operation stops before anything is
// sent, with an error naming the missing catalogue key; the range query goes only to
// its own address (ConsultarNFSePorFaixa), never to the lot's.
//
// Signing: the layout signs nothing, and its declarations have no identifier a
// signature could refer to once they are inside a message, so the RPS itself is never
// signed; a message whose signing switch a caller turns on is signed whole (the
// signature, the last child of its root, refers to the whole document).
//
// The access key is a credential: the saved RPS, lot and request files show it
// masked, the wire carries the real value.
//
// The code tables below are the family's answers to the provider's code conversions;
// the RPS writer and the NFS-e reader reach them through the provider. Value to code
// gives "" for a value the table lacks; code to value compares letter case
// insensitively, lets the last matching row win and gives the table's first value (ok
// false) for any other text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa::agili {

// snSim "1", snNao "0"; any other text reads as snNao.
std::string SimNaoToStr(TnfseSimNao t);
TnfseSimNao StrToSimNao(bool& ok, std::string_view s);

// retEstimativa "-2", retCooperativa "-4", retMicroempresarioIndividual "-5",
// retMicroempresarioEmpresaPP "-6"; retNenhum (and any other regime) "". Reading also
// takes "-1" as retNenhum; any other text reads as retNenhum.
std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t);
TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s);
// "2 - Estimativa", "4 - Cooperativa", "5 - ...", "6 - ..."; "" for any other regime.
std::string RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t);

// rtTomador "-1", rtIntermediario "-2", rtPrestador "-3"; any other text reads as rtTomador.
std::string ResponsavelRetencaoToStr(TnfseResponsavelRetencao t);
TnfseResponsavelRetencao StrToResponsavelRetencao(bool& ok, std::string_view s);

// exiExigivel "-1" to exiISSFixo "-8" in the enumeration's order, both ways; any other
// text reads as exiExigivel.
std::string ExigibilidadeISSToStr(TnfseExigibilidadeISS t);
TnfseExigibilidadeISS StrToExigibilidadeISS(bool& ok, std::string_view s);

// trRPS "-2", trNFConjugada "-4", trCupom "-5"; any other text reads as trRPS.
std::string TipoRPSToStr(TTipoRPS t);
TTipoRPS StrToTipoRPS(bool& ok, std::string_view s);

}  // namespace vexa::agili

namespace vexa {

class TVexaXmlNode;
class TNotaFiscal;
struct TDocElement;

class TVexaNFSeXWebserviceAgili : public TVexaNFSeXWebserviceNoSoap {
public:
  // The service answers in XML only.
  bool LeJson() const override { return false; }

  // POST of "application/xml" to AURL.
  TVexaNFSeXWebserviceAgili(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL);

  // Each posts the message itself (the header ACabecalho is not sent) with an empty
  // SOAP action and gives the answer whole.
  std::string Recepcionar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string GerarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarLote(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorFaixa(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string SubstituirNFSe(const std::string& ACabecalho, const std::string& AMSG) override;

private:
  std::string Enviar(const std::string& AMSG);
};

class TVexaNFSeProviderAgili : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  // The base defaults, then: no Id attribute, no client certificate, asynchronous lot
  // by default with at least two RPS, NFS-e queried by range (also after a
  // cancellation), access key required, the services above, the
  // catalogue's XMLNameSpace on every message (required: without it every operation
  // stops before building, naming the key) and "nfse_v_1.00.xsd" (validated) for
  // every operation. The cancellation's signing element is its root.
  void Configuracao() override;
  // The messages' namespace taken again for the environment in use.
  void IniciarOperacao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's client for the operation's address. No address raises the missing-URL
  // EVexaDFeException of the environment; so does a range query whose address is only
  // the catalogue's fall-back to the lot address.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  // "<DeclaracaoPrestacaoServico>" + the content of the RPS's InfDeclaracaoPrestacaoServico
  // + "</DeclaracaoPrestacaoServico>".
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  // "GerarNfseEnvio" (unit send) or "EnviarLoteRpsEnvio" (any other mode, with LoteRps
  // and Versao) after UnidadeGestora.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  // Messages, receipt date and protocol; the unit send also loads its "Nfse" (X203
  // without one that can be loaded; an answer with a protocol and no "Nfse" is an RPS
  // received and not processed yet, no error).
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // X101 without protocol.
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  // Situacao and every ListaNfse/Nfse (X203 when a list loads none).
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  // X102, X103, X104 without RPS number, series or type (the type goes as given).
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // Every Nfse child of the root (X203 when none loads); NumeroRps from the last one.
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // X105, X106 without first or last number; the period kind comes here too.
  void PrepararConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) override;
  // Every ListaNfse/Nfse (X203 when a list loads none).
  void TratarRetornoConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) override;
  // X108, X109, X110 without NFS-e number, cancellation code or reason.
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // DataHora and ProtocoloRequerimentoCancelamento; an answer without messages that
  // holds neither records X204 (a cancellation nobody confirmed is no success).
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // "SubstituirNfseEnvio": UnidadeGestora and PedidoCancelamento (the cancellation
  // request's content, without any signature of that request) and the declaration.
  void GerarMsgDadosSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response, TNFSeParamsResponse& Params) override;
  // RetSubstituicao: the replaced note's DataHora and every Nfse of the replacing one
  // (X203 when none loads); an answer without messages nor RetSubstituicao records
  // X205.
  void TratarRetornoSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) override;

  // One error per AMessageTag child of the root's AListTag child (else of the root):
  // its Codigo, Mensagem and Correcao, trimmed. Every message is an error.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;

  // The layout's code tables (vexa::agili).
  std::string SimNaoToStr(TnfseSimNao t) override;
  TnfseSimNao StrToSimNao(bool& ok, std::string_view s) override;
  std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) override;
  TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s) override;
  std::string RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) override;
  std::string ResponsavelRetencaoToStr(TnfseResponsavelRetencao t) override;
  TnfseResponsavelRetencao StrToResponsavelRetencao(bool& ok, std::string_view s) override;
  std::string ExigibilidadeISSToStr(TnfseExigibilidadeISS t) override;
  TnfseExigibilidadeISS StrToExigibilidadeISS(bool& ok, std::string_view s) override;
  std::string TipoRPSToStr(TTipoRPS t) override;
  TTipoRPS StrToTipoRPS(bool& ok, std::string_view s) override;

protected:
  // The RPS is never signed (see above), whatever the signing switches say.
  void PrepararRps(TNotaFiscal& nota, bool Assinar, const std::string& PrefixoTS, const std::string& IdAttr) override;
  // The RPS, and the lot GeraLote saves, carry the digital key in "ChaveDigital", which
  // the writer writes as a credential: the base masks that element in their files.

private:
  // The catalogue's XMLNameSpace of the environment in use (maybe empty).
  std::string NameSpaceCatalogo() const;
  // "<ATag xmlns=...>" + AConteudo + "</ATag>" in Doc's namespace.
  static std::string Mensagem(const std::string& ATag, const TDocElement& Doc, const std::string& AConteudo);
  // "<UnidadeGestora>" + Geral.CNPJPrefeitura + "</UnidadeGestora>".
  std::string UnidadeGestora() const;
  // "<IdentificacaoPrestador>": ChaveDigital, CpfCnpj and InscricaoMunicipal of the issuer.
  std::string IdentificacaoPrestador() const;
  // UnidadeGestora and PedidoCancelamento of a cancellation.
  std::string PedidoCancelamento(const TInfCancelamento& Inf) const;

  // The answer frame: X201 / X999, the messages of ListaMensagemRetorno (or of the
  // root), then Ler with the root.
  void LerRetorno(TNFSeWebserviceResponse& Response, const std::function<void(TVexaXmlNode* Raiz)>& Ler);
  // Loads every element of ANfses into the invoice list - into the invoices sent from
  // their RPS when ADoRpsEnviado, else (a page) into new ones; see the .cpp - and gives
  // how many were loaded; the RPS number of the last one loaded goes to ANumeroRps.
  int CarregarNotas(TNFSeWebserviceResponse& Response, const std::vector<TVexaXmlNode*>& ANfses, bool ADoRpsEnviado,
                    std::string* ANumeroRps = nullptr);
  // The NFS-e of ALista (when there is one), as CarregarNotas; X203 when none of them
  // loads.
  void CarregarLista(TNFSeWebserviceResponse& Response, TVexaXmlNode* ALista, bool ADoRpsEnviado);
};

}  // namespace vexa

