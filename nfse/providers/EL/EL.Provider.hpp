// The EL family with its own layout (no layout version in the catalogue): an
// asynchronous lot of up to five RPS, the situation and lot queries, the NFS-e queries
// by RPS and by number, and the cancellation. Every request is one element in the
// service namespace (prefix "el") sent in a SOAP 1.1 envelope with an empty action;
// the service escapes its answers inside "return".
//
// The service authenticates by session: each emission opens one with the issuer's
// CNPJ and web-service password ("el:autenticarContribuinte", whose answer is the hash
// identifier), sends the lot with that hash ("el:EnviarLoteRpsEnvio") and closes the
// session again ("el:finalizarSessao"). A session that cannot be opened (a check, the
// transport, a message of the server, no hash) stops the emission with its items in
// the emission's errors and nothing else is sent; a session that was opened is closed
// whatever the lot's fate, and a failed close is an alert of the emission. The hash
// lives only from the opening to the closing, and saved request and answer files show
// it masked like the password.
//
// The service returns no NFS-e document: the answers of the lot query and of the NFS-e
// queries carry the note's data (number, note identifier, RPS number), and the
// provider builds the NFS-e of a matching invoice from the invoice's stored RPS and
// that data (root "notasFiscais"), reads it into the invoice and saves it.
//
// Namespaces come from the municipality catalogue: the service namespace is the
// environment's NameSpace, the namespace of the lot and of the built NFS-e its
// XMLNameSpace. Without one the operation stops before anything is sent, with an error
// naming the missing catalogue key.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "EL.GravarXml.hpp"
#include "EL.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"
#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TVexaXmlNode;
class TNotaFiscal;
class TNFSeAbreSessaoResponse;
class TNFSeFechaSessaoResponse;

class TVexaNFSeXWebserviceEL : public TVexaNFSeXWebserviceSoap11 {
public:
  TVexaNFSeXWebserviceEL(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL);

  // Each sends the message (already the whole request element) as the SOAP body with
  // an empty action; the header (ACabecalho) is not sent. Each returns the treated
  // answer whole.
  std::string Recepcionar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarLote(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarSituacao(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string AbrirSessao(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string FecharSessao(const std::string& ACabecalho, const std::string& AMSG) override;

  // The SOAP body content with its entities decoded (the service escapes its XML
  // inside "return") and without its XML declaration.
  std::string TratarXmlRetornado(const std::string& aXML) override;
  // The base masking, and the session hash: the content of every "hashIdentificador"
  // and, in the session opening's answer, a "return" holding plain text (a message
  // stays readable).
  std::string MascararCredenciais(const std::string& ATexto) override;

private:
  std::string Enviar(const std::string& AMSG);

  TMetodo FMetodo;
};

class TVexaNFSeProviderEL : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's client for the operation's address; an empty address raises the
  // missing-URL EVexaDFeException, a missing service namespace one that names the
  // catalogue key (ProNameSpace or HomNameSpace).
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  // Opens the session, runs the base emission and closes the session (see above).
  // The lot's address and both namespaces are checked first: each one missing is
  // recorded as X999 naming its catalogue key, and nothing is sent.
  void Emite() override;

  // "<Rps>" + the content of the RPS's first Rps element + "</Rps>".
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  // "el:EnviarLoteRpsEnvio" with the CNPJ, the session hash and the lot document
  // (LoteRps in the lot namespace) in a CDATA section.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  // Messages, then the lot number, receipt date and protocol; an answer without
  // "return" records X201, one without protocol nor message an error of its own.
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  void PrepararConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) override;
  void TratarRetornoConsultaSituacao(TNFSeConsultaSituacaoResponse& Response) override;
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  // One summary per "nfeRpsNotaFiscal"; the invoice with exactly that RPS number gets
  // its NFS-e built, read and saved. Without such elements the answer's own note data
  // serves (found by NFS-e number, else RPS number); without an NFS-e number, X203.
  // Nothing of this when the invoice list is empty.
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // The note data (its RPS number replaces the asked one); an answer with an NFS-e
  // number gives the invoice with exactly that RPS number its NFS-e.
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  void TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // Messages and the cancelled note's data; an answer without "return" records X209.
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;

  // One error per AMessageTag child of the root's AListTag child (or of the root):
  // its child "mensagens", else its own text, split at " - " into code, description
  // and (with exactly three parts) correction; a text without " - " is the
  // description alone. A blank message adds nothing.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;

  // Lot situation "1" to "4": not processed, with errors, with warnings, successful.
  std::string SituacaoLoteRpsToStr(TSituacaoLoteRps t) override;
  TSituacaoLoteRps StrToSituacaoLoteRps(bool& ok, std::string_view s) override;
  std::string SituacaoLoteRpsToDescr(TSituacaoLoteRps t) override;
  // The layout's tables (vexa::el).
  std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) override;
  TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s) override;
  std::string SituacaoTributariaToStr(TnfseSituacaoTributaria t) override;
  TnfseSituacaoTributaria StrToSituacaoTributaria(bool& ok, std::string_view s) override;
  // stRetencao "Retido", stNormal "Não Retido", any other "".
  std::string SituacaoTributariaDescricao(TnfseSituacaoTributaria t) override;

private:
  // ---- Session
  // True when the session is open (FPHash set); otherwise ASessao holds the reasons.
  bool AbreSessao(TNFSeAbreSessaoResponse& ASessao, const std::string& ANumeroLote);
  // Closes the session of FPHash and forgets the hash; ASessao holds what failed.
  void FechaSessao(TNFSeFechaSessaoResponse& ASessao, const std::string& ANumeroLote);
  void PrepararAbrirSessao(TNFSeWebserviceResponse& Response);
  void TratarRetornoAbrirSessao(TNFSeWebserviceResponse& Response);
  void PrepararFecharSessao(TNFSeWebserviceResponse& Response);
  void TratarRetornoFecharSessao(TNFSeWebserviceResponse& Response);
  // The call and answer steps of a session request (tmAbrirSessao or tmFecharSessao).
  void ExecutarSessao(TNFSeWebserviceResponse& Response, TMetodo AMetodo, const std::string& APrefixo);

  // ---- Requests and answers
  // ARaiz with the CNPJ and <ATag>AValor</ATag>; a blank AValor records ACodigo /
  // ADescricao instead.
  void PrepararPedido(TNFSeWebserviceResponse& Response, const std::string& ARaiz, const std::string& ATag,
                      const std::string& AValor, std::string_view ACodigo, std::string_view ADescricao);
  // The frame of every answer: X201 / X999, the messages of "return", Ler with
  // "return" (nullptr when the answer has none), then Sucesso.
  void LerRetorno(TNFSeWebserviceResponse& Response, const std::function<void(TVexaXmlNode* Retorno)>& Ler);

  // ---- The built NFS-e
  // The NFS-e document of a note: root notasFiscais in the lot namespace with one Nfse
  // holding the answer's idNota, numero and rpsNumero (A's children, letter case
  // ignored) and the groups of the stored RPS (else of a stored NFS-e). Raises when
  // the lot namespace is missing.
  std::string GerarXmlNota(const std::string& AXmlOrigem, const TVexaXmlNode& A);
  // Builds the note's NFS-e from its RPS (else its current NFS-e) and A, reads it into
  // the note and saves it.
  void CarregarNotaDaResposta(TNotaFiscal& ANota, const TVexaXmlNode& A);
  // The same for the invoice with exactly the RPS number ANumeroRps, when the answer
  // gave an NFS-e number.
  void CarregarNotaConsultada(const std::string& ANumeroNota, const std::string& ANumeroRps, TVexaXmlNode& A);
  // The first invoice whose RPS number is exactly ANumeroRps (none for an empty one).
  TNotaFiscal* NotaPorRps(const std::string& ANumeroRps);

  // ---- Catalogue values of the environment in use
  // Its NameSpace (service) and XMLNameSpace (lot and built NFS-e), maybe empty.
  std::string NameSpaceServico() const;
  std::string NameSpaceLote() const;
  // The operation's address; EVexaDFeException without it or without the service
  // namespace.
  std::string EnderecoServico(TMetodo AMetodo) const;
  // "<el:" + ARaiz + " xmlns:el=...>" + AConteudo + "</el:" + ARaiz + ">".
  std::string Requisicao(const std::string& ARaiz, const std::string& AConteudo) const;
  // "<identificacaoPrestador>" + the digits of Emitente.CNPJ + "</identificacaoPrestador>".
  std::string IdentificacaoPrestador() const;

  std::string FPHash;
};

// ---- ABRASF 2.04
//
// A family of the ABRASF version 2 kit: each operation is "nfse:<Operation>" holding
// "nfse:<Operation>Request" with the header and the message each in a CDATA section
// of "nfseCabecMsg" / "nfseDadosMsg", the prefix bound to the ABRASF web-service
// namespace on the envelope, SOAP action that namespace + "/" + the operation, the
// answer escaped in "outputXML" of "<Operation>Response". Versions "2.04" (header
// "cabecalho" in the RPS namespace), RPS and lot signed, the range query always with
// its final number.

class TVexaNFSeXWebserviceEL204 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;
};

class TVexaNFSeProviderEL204
    : public TVexaNFSeProviderFamilia<TNFSeW_EL204, TNFSeR_EL204, TVexaNFSeXWebserviceEL204> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
};

}  // namespace vexa
