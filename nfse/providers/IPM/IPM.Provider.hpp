// The IPM family's provider for its own layout (1.00 and 1.01; IPM.GravarXml,
// IPM.LerXml) and the clients that carry its documents: plain XML, no envelope,
// uploaded as a file of a multipart/form-data POST. Layout 1.00 sends the form fields
// "login" and "senha" with the file "f1"; 1.01 sends the file alone with a Basic
// authorization header.
//
// Five operations: the unitary emission (the automatic mode resolves to it), the lot
// query by verification code (IPM's protocol), the RPS query ("consulta_rps"), the
// NFS-e query (by number with the economic registration, by verification code; any
// other kind posts an empty document) and the cancellation ("nfse"/"nf", or
// "solicitacao_cancelamento" with the catalogue's "SolicitarCancelamento"). Every value
// put into a request document is escaped.
//
// Catalogue Params: "Assinar" holding "AssRpsGerarNfse" signs the RPS and holding
// "AssCancelarNfse" signs the cancellation (whole document, root "nfse" with Id "nota");
// in 1.00 either one also presents the client certificate, 1.01 never does.
// "ParametroExtra" holding "eletron=1" or "nenhum" changes the query the provider adds
// to the address ("?eletron=1" for emission and cancellation, "?formato_saida=2" for the
// queries): joined with "&" when the address already has a query, left out when the
// address already carries that parameter or is a "?pg=rest" address.
//
// Answers come as XML ("retorno" with "mensagem" items, or the "nfse" document itself),
// as a small JSON object with "retorno" or as plain text; the clients turn every one
// into XML (ipm::TratarRetorno). A message whose code is "00001" is an alert, every
// other one an error. An answer that carries only the NFS-e data completes the note's
// stored RPS with them (MontarXMLNFSe / GerarXMLNota).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "IPM.GravarXml.hpp"
#include "IPM.LerXml.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"
#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TVexaXmlNode;
struct TNFSeResumoCollectionItem;

namespace ipm {

// The address with the query ASufixo ("?name=value", or empty) added: joined with "&"
// when the address already holds a query; the address as it is when ASufixo is empty
// or the address already carries that parameter.
std::string EnderecoComSufixo(const std::string& AURL, const std::string& ASufixo);

// One answer of the service as one XML text. A JSON object (text starting with '{"' and
// holding '":"') becomes "<retorno><mensagem><codigo>" + its retorno.code in five
// digits + "</codigo><Mensagem>" + retorno.msg + "</Mensagem><Correcao></Correcao>
// </mensagem></retorno>" (values escaped), and empty without a "retorno" object; text
// that is not valid JSON is plain text. Plain text becomes such a message with the code
// "999" (the code empty for a text with '<' but no '>'). Bytes that are not UTF-8 are read as Windows-1252. A well-formed XML answer is kept as
// received (without its declaration); one that is not loses its "codigo_html" groups,
// line breaks and indentation, and gets its stray references mended.
std::string TratarRetorno(const std::string& ARetorno);

}  // namespace ipm

// What the clients of both layouts share: each operation posts the request document as
// it is, the answer comes back repaired (ipm::TratarRetorno), and the file prefix goes
// through the safe file-name helper (the lot query's prefix is the protocol the service
// gave; it names saved files and the uploaded file).
template <class TMultipart>
class TVexaNFSeXWebserviceIPMBase : public TMultipart {
public:
  using TMultipart::TMultipart;

  std::string TratarXmlRetornado(const std::string& aXML) override;
  std::string GerarPrefixoArquivo() override;
  std::string ConsultarLote(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string GerarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;

protected:
  std::string Enviar(const std::string& AMSG);
};
extern template class TVexaNFSeXWebserviceIPMBase<TVexaNFSeXWebserviceMulti1>;
extern template class TVexaNFSeXWebserviceIPMBase<TVexaNFSeXWebserviceMulti2>;

// Layout 1.00: the form fields login, senha and f1 (TVexaNFSeXWebserviceMulti1).
class TVexaNFSeXWebserviceIPM : public TVexaNFSeXWebserviceIPMBase<TVexaNFSeXWebserviceMulti1> {
public:
  using TVexaNFSeXWebserviceIPMBase::TVexaNFSeXWebserviceIPMBase;

  std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG) override;
};

// Layout 1.01: one file part and "Authorization: Basic" + Base64(WSUser ":" WSSenha in
// Windows-1252). It has no RPS query of its own (the base's "não implementado").
class TVexaNFSeXWebserviceIPM101 : public TVexaNFSeXWebserviceIPMBase<TVexaNFSeXWebserviceMulti2> {
public:
  using TVexaNFSeXWebserviceIPMBase::TVexaNFSeXWebserviceIPMBase;

  // The Basic header only (the base's authorization key header is not sent). Raises
  // for a blank user or password (the provider reports them before calling).
  void SetHeaders(THttpHeader& aHeaderReq) override;
  // "Basic " + Base64 of user ":" password in Windows-1252; one with a character that code
  // page lacks is refused (CredencialEmAnsi), never sent altered.
  static std::string Autorizacao(const std::string& AUsuario, const std::string& ASenha);
};

class TVexaNFSeProviderIPM : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The operation's address (ExigirURL) with the suffix of the last preparation step.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  std::string PrepararRpsParaLote(const std::string& aXml) override;
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // Every kind goes to the client's ConsultarNFSe.
  void PrepararConsultaNFSe(TNFSeConsultaNFSeResponse& Response) override;
  // The queries are not signed (the own-layout base would refuse the query by
  // verification code here).
  void AssinarConsultaNFSe(TNFSeConsultaNFSeResponse& Response) override;
  void TratarRetornoConsultaNFSe(TNFSeConsultaNFSeResponse& Response) override;
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;

  // snSim "1", snNao "0"; reading also takes "S" and "N"; any other text reads as snNao.
  std::string SimNaoToStr(TnfseSimNao t) override;
  TnfseSimNao StrToSimNao(bool& ok, std::string_view s) override;
  // snoSim "1", snoNao "0", snoNenhum ""; reading also takes "S" and "N"; any other
  // text reads as snoNao.
  std::string SimNaoOpcToStr(TnfseSimNaoOpc t) override;
  TnfseSimNaoOpc StrToSimNaoOpc(bool& ok, std::string_view s) override;
  // cpAVista "1", cpAPrazo "2", cpDeposito "3", cpNaApresentacao "4", cpCartaoDebito
  // "5", cpCartaoCredito "6", cpCheque "7", cpPIX "8"; any other text reads as cpAVista.
  std::string CondicaoPagToStr(TnfseCondicaoPagamento t) override;
  TnfseCondicaoPagamento StrToCondicaoPag(bool& ok, std::string_view s) override;

  // The AMessageTag children of the root's AListTag child (of the root when it has
  // none): "Mensagem" and "codigo"; without a message the code text is split into its
  // first five characters and the text from the ninth ("00001 - Nota gerada"). Code
  // "00001" is an alert, any other (also none) an error; no correction.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;

  // The stored RPS (or NFS-e) document completed with the answer's NFS-e data: six
  // elements appended to its "nf" (verification code, link, number, series, date,
  // time) and the first of each name set from the response. Empty for an empty text or
  // a document without "nf". An enveloped signature the document carried is left out:
  // the document is no longer the one that was signed (the signed RPS stays in its own
  // file).
  std::string GerarXMLNota(const std::string& AXml, const TNFSeWebserviceResponse& Response);
  // Completes the note sent from the answer's RPS ("rps"/"nro_recibo_provisorio" and
  // "serie_recibo_provisorio" of ANode), else with the response's NFS-e number, else the
  // only note of the list, stores
  // the result as its NFS-e document, saves it and names the file in AResumo. A note that
  // holds no document yet (an invoice built to query its RPS, whose RPS was sent by
  // another process) is written by the family's writer first, its XmlRps left empty:
  // the data of the NFS-e are read into it all the same.
  void MontarXMLNFSe(const TVexaXmlNode* ANode, TNFSeWebserviceResponse& Response, TNFSeResumoCollectionItem& AResumo);

protected:
  // True for layout 1.01 (the series' element names differ).
  bool FpVersao101 = false;
  // The query added to the address of the operation being prepared.
  std::string FpParametro;

private:
  enum class TOperacao { Emitir, Lote, Rps, NFSe, Cancelar };
  // The suffix of an emission or cancellation (AConsulta false) or of a query.
  void DefinirParametro(bool AConsulta);
  // The answer steps the five operations share.
  void TratarRetorno(TNFSeWebserviceResponse& Response, TOperacao AOperacao);
  // The issuer's CNPJ digits and the municipality's TOM code, as "prestador" children.
  std::string Prestador() const;
  std::string CodigoTOM() const;
};

// Layout 1.01: its writer and reader, the Basic-header client, no client certificate,
// and a blank user or password reported before anything is sent (X119 / X120).
class TVexaNFSeProviderIPM101 : public TVexaNFSeProviderIPM {
public:
  using TVexaNFSeProviderIPM::TVexaNFSeProviderIPM;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;
};

// ---- ABRASF 2.04
//
// A family of the ABRASF version 2 kit: each operation sends the content of its ABRASF
// message's root inside the element of the same name with the prefix "net" ("net:
// GerarNfseEnvio"), the sending operations in homologation with "<EnvioTeste>1
// </EnvioTeste>" first; "net" is declared on the envelope with the service namespace,
// which is the catalogue's NameSpace of the environment (nothing is sent without it);
// the SOAP action is that namespace + "#" + the element's name; the answer comes in
// "return". Basic authorization from the issuer's user and password (X119 / X120
// before anything is sent when one is blank), no client certificate, line breaks as
// the two characters "\n", no identifier attribute, schema "nfse_rt.xsd".
//
// Answers: a JSON object's "retorno" and the family's own "retorno" form ("msg" or
// "mensagem" items, and a plain text, which the repair wraps as such) become the ABRASF
// message list, so each is an error item.

class TVexaNFSeXWebserviceIPM204 : public TVexaNFSeXWebserviceFamiliaABRASF {
public:
  using TVexaNFSeXWebserviceFamiliaABRASF::TVexaNFSeXWebserviceFamiliaABRASF;

  void SetHeaders(THttpHeader& aHeaderReq) override;
  std::string MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                          const std::string& AMSG) override;
  std::string TratarXmlRetornado(const std::string& aXML) override;
  // The service's JSON "retorno" object is one of its answers.
  bool LeJson() const override { return true; }
};

namespace ipm {
// The content of the first element named ANome (letter case ignored) of AMensagem,
// without its own tags; AMensagem unchanged when it has no such element.
std::string ConteudoDaRaiz(const std::string& AMensagem, const std::string& ANome);
// One answer of the 2.04 service as XML: a JSON "retorno" object and the family's own
// "retorno" messages become an ABRASF "ListaMensagemRetorno" (code as sent).
std::string TratarRetorno204(const std::string& ARetorno);
}  // namespace ipm

class TVexaNFSeProviderIPM204
    : public TVexaNFSeProviderFamilia<TNFSeW_IPM204, TNFSeR_IPM204, TVexaNFSeXWebserviceIPM204> {
public:
  using TVexaNFSeProviderFamilia::TVexaNFSeProviderFamilia;
  const TFamiliaABRASF& Familia() const override;
  // The kit's configuration; no version attribute on the lot.
  void Configuracao() override;
  // The kit's checks, then X119 / X120 for a blank user or password.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;
  // The "Nfse" of a "CompNfse", which the service may wrap in "item".
  TVexaXmlNode* NfseDoCompNfse(TVexaXmlNode* AComp) override;

  // The send answer: messages, "DataRecebimento" (into Data, which keeps it) and
  // "Protocolo"; in the synchronous and unitary modes each "CompNfse" of "ListaNfse"
  // (X202 / X203) gives NumeroNota and CodigoVerificacao and is loaded into the note of
  // its RPS number (of its NFS-e number when it names no RPS) and stored. No summaries;
  // the reading ends at a "CompNfse" without "Nfse", "InfNfse" or declaration, or whose
  // "Rps" lacks "IdentificacaoRps".
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // The base's reading without the cancellation and substitution marks.
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  // The list cleared, then each "CompNfse" of "ListaNfse" (X202 / X203) loaded into the
  // note of its NFS-e number (or a new one) and stored; no marks, summaries or response
  // fields. The reading ends quietly at a "CompNfse" without "Nfse", "InfNfse" or
  // "Numero".
  void TratarRetornoConsultaNFSeporFaixa(TNFSeConsultaNFSeResponse& Response) override;
  void TratarRetornoConsultaNFSeServicoPrestado(TNFSeConsultaNFSeResponse& Response) override;

private:
  void LerNotasDaLista(TNFSeConsultaNFSeResponse& Response);
};

}  // namespace vexa
