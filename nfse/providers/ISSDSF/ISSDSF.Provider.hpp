// The ISSDSF family: the DSF layout ("ISS Digital", /WsNFe2/LoteRps) of its own.
//
// Requests. Every request is one element with the prefix "ns1" in the lot namespace
// "http://localhost:8080/WsNFe2/lote" (the types namespace ".../tp" bound to "tipos",
// and "xsi:schemaLocation" naming the message's schema at ".../xsd/<file>", as the DSF
// schemas declare them): the lot "ReqEnvioLoteRPS" (header with the municipality's TOM
// code, the period of the RPS, their totals and the first invoice's transaction flag,
// then "Lote" with Id "Lote_<lot number>" holding the RPS of the DSF writer), the lot
// query "ReqConsultaLote", the query by RPS "ReqConsultaNFSeRPS", the NFS-e query by
// period "ReqConsultaNotas", the cancellation "ReqCancelamentoNFSe" and the RPS sequence
// query "ConsultaSeqRps". The lot, the query by RPS, the NFS-e query and the
// cancellation are signed. Every value put into a request is escaped as XML text.
//
// Each RPS also receives, in TNFSe.Assinatura, the company's RSA-SHA1 signature (Base64)
// of a fixed-width text of the invoice (TextoAssinaturaAdicional); a send without a
// usable certificate ends with the security facade's exception.
//
// TVexaNFSeXWebserviceISSDSF posts each request inside "lot:<operation>/mensagemXml" (in
// a CDATA section split at "]]>"), with an empty SOAP action and "xmlns:lot" bound to the
// catalogue's NameSpace of the environment in use; without it nothing is sent and the
// error names the missing key (ProNameSpace / HomNameSpace). A well-formed answer is read
// as received, its escaped answer document decoded once by the parser; the answer steps
// take the answer element as the root or as the root's child.
//
// A cancellation answer without "RetornoCancelamentoNFSe" is no confirmation: X204.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TVexaXmlNode;
class TNotaFiscal;
struct TDocElement;

// The message namespaces and the schema address of the DSF layout.
inline constexpr const char* kDSFNameSpaceLote = "http://localhost:8080/WsNFe2/lote";
inline constexpr const char* kDSFNameSpaceTipos = "http://localhost:8080/WsNFe2/tp";
inline constexpr const char* kDSFEnderecoSchemas = "http://localhost:8080/WsNFe2/xsd/";

class TVexaNFSeXWebserviceISSDSF : public TVexaNFSeXWebserviceSoap11 {
public:
  // The service answers in XML only.
  bool LeJson() const override { return false; }

  // ANameSpace: the namespace bound to the prefix "lot".
  TVexaNFSeXWebserviceISSDSF(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                             const std::string& ANameSpace);

  // The declaration xmlns:lot="<namespace>".
  std::string NameSpace() const;

  // Each posts "<lot:<operation>><mensagemXml>" + the request + "</mensagemXml>..."
  // (the header ACabecalho is not sent) and gives the answer element.
  std::string Recepcionar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string RecepcionarSincrono(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string TesteEnvio(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarLote(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarSeqRps(const std::string& ACabecalho, const std::string& AMSG) override;

  // The SOAP body's element; a well-formed one as received. Only an answer that is not
  // well-formed goes through the text steps (entities decoded, declaration, indentation,
  // needless characters and prefixes removed, a bare "&" escaped).
  std::string TratarXmlRetornado(const std::string& aXML) override;

protected:
  // The request as the content of "mensagemXml": a CDATA section split at "]]>".
  virtual std::string ConteudoMensagem(const std::string& AMSG) const;
  // The body of one operation, sent with an empty SOAP action.
  std::string Enviar(const std::string& AOperacao, const std::string& AMSG,
                     const std::vector<std::string>& ARetorno);
  // The text steps of an answer that is not well-formed XML.
  virtual std::string LimparTexto(const std::string& ATexto);

private:
  std::string FNameSpace;
};

class TVexaNFSeProviderISSDSF : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  // The base defaults, then: synchronous lot by default, line break "<br >", the
  // services above, the DSF namespaces, prefixes, message elements and schema files,
  // the lot number passed to the lot query after a send.
  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's client for the operation's address. No address raises the missing-URL
  // EVexaDFeException of the environment; no catalogue NameSpace one naming its key.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  // X002 / X003 (both evaluated; no lot number is required), then the RPS and the lot.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  // The RPS as written, without its declaration.
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  // Every lot mode signs "ns1:ReqEnvioLoteRPS" over its "Lote".
  void AssinarEmitir(TNFSeEmiteResponse& Response) override;
  // Messages; protocol from "Cabecalho/NumeroLote"; RPS and NFS-e keys of the first
  // "ChavesNFSeRPS/ChaveNFSeRPS".
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // X111 without lot number; the protocol goes as "NumeroLote" (see
  // TDiferencasDSF::ConsultaLotePeloNumeroSemProtocolo).
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  // Messages, protocol and date; one summary per "ListaNFSe/ConsultaNFSe" (X203 without).
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  // X102 / X103 without RPS number or series.
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // Every "NotasConsultadas/Nota" loaded into the invoice sent from its RPS (else with
  // its NFS-e number) and saved; X203 without answer element or without notes.
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // X115 / X116 without the period.
  void PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  void TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  // X108 / X117 / X110 without NFS-e number, verification code or reason.
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // Messages and every "NotasCanceladas/Nota" loaded (X203 without); X204 without
  // "RetornoCancelamentoNFSe".
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // X129 / X130 without the issuer's registration or CNPJ.
  void PrepararConsultarSeqRps(TNFSeConsultarSeqRpsResponse& Response) override;
  void TratarRetornoConsultarSeqRps(TNFSeConsultarSeqRpsResponse& Response) override;

  // The "Erro" children of the node's AListTag child (else of the node), then its
  // "Alerta" children of "Alertas" (else of the node): code, description (the
  // element's whole text when it has none) and, for an error with "ChaveRPS", the
  // correction "RPS " + its "NumeroRPS".
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;

  // The fixed-width text signed for TNFSe.Assinatura: municipal registration (11,
  // zero-filled), series (5, blank-filled), RPS number (12), the NFS-e date
  // "yyyymmdd", the taxation code (2, blank-filled), the NFS-e situation ("N" normal,
  // "C" substituted, '' otherwise), "N"/"S" for the ISS withheld, the services and the
  // deductions (15 digits each), the CNAE's digits (10) and the taker's CPF/CNPJ digits
  // (14, no indicator).
  std::string TextoAssinaturaAdicional(const TNFSe& ANFSe);
  // TNFSe.Assinatura := the Base64 RSA-SHA1 signature of that text in Windows-1252 with
  // the company's key. Raises without a usable certificate.
  void AssinaturaAdicional(TNFSe& ANFSe);

protected:
  // What the families of the DSF layout do differently; ISSDSF's values by default, a
  // family that derives sets them in its Configuracao.
  struct TDiferencasDSF {
    // The taxation of the signed text: the RPS taxation kind (TipoTributacaoRPSToStr)
    // instead of the service's (TributacaoToStr).
    bool TributacaoRPSNaAssinatura = false;
    // The taker of the signed text: "1" (11 digits), "2" (14 digits) or "3" (others)
    // before the 14 digits.
    bool IndicadorTomadorNaAssinatura = false;
    // The lot's "transacao": the invoice list's Transacao instead of the first
    // invoice's.
    bool TransacaoDaLista = false;
    // An "Erro" with neither code nor description adds no item (its whole text stands
    // in for a missing description only of an item that is added).
    bool ErroVazioIgnorado = false;
    // The lot query sends the protocol when filled, else the lot number, and X111 only
    // when both are empty.
    bool ConsultaLotePeloNumeroSemProtocolo = false;
  };
  TDiferencasDSF Diferencas;

  // AssinaturaAdicional, then the base's RPS preparation.
  void PrepararRps(TNotaFiscal& nota, bool Assinar, const std::string& PrefixoTS, const std::string& IdAttr) override;
  // A client of the family (Siat gives its own).
  virtual std::unique_ptr<TVexaNFSeXWebservice> NovoCliente(TMetodo AMetodo, const std::string& AURL,
                                                            const std::string& ANameSpace);

  // The answer element named ANome: the root itself, else the root's child.
  static TVexaXmlNode* ElementoResposta(TVexaXmlNode* ARaiz, const std::string& ANome);

private:
  // The request's root: "<ns1:" + ATag + declarations + ">" + AConteudo + "</ns1:" + ATag
  // + ">", with the lot (and types) namespace of ADoc and the schemaLocation of ASchema.
  std::string Mensagem(const std::string& ATag, const TDocElement& ADoc, const std::string& ASchema,
                       const std::string& AConteudo) const;
  // "<CodCidade>" TOM "</CodCidade><CPFCNPJRemetente>" digits "</CPFCNPJRemetente>".
  std::string Remetente(const std::string& ATagCidade = "CodCidade") const;
  // Every "Nota" child of AList loaded and saved; X203 when there is none. The answer to
  // the query by RPS (ADoRpsEnviado) goes into the invoices sent whose RPS (number and
  // series; else NFS-e number) matches, each taking one, the note's own "NumeroRPS",
  // "SerieRPS" and "NumeroNota" standing in for missing keys; any other note, and the
  // notes of a period (a page), into new invoices.
  void CarregarNotas(TNFSeWebserviceResponse& Response, TVexaXmlNode* AList, bool ADoRpsEnviado);
};

}  // namespace vexa
