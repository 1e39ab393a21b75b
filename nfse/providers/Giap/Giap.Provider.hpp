// The Giap family: the "notaFiscal" documents of Giap.GravarXml.hpp posted as plain XML
// ("application/xml", no envelope, no SOAP action) to the municipality's address of
// each operation, authenticated by the issuer's authorisation key in two request
// headers instead of a client certificate:
//   Authorization: <municipal registration>-<authorisation key>
//   postman-token: <authorisation key>
// (the base client's own authorisation header is not sent). Without a key nothing is
// sent (X125); saved files and log lines show the key masked.
//
// Three operations, nothing signed, no schema validation:
//   send (asynchronous lot):  <nfe> one notaFiscal per RPS, in note order </nfe>
//   query by RPS:             <consulta><inscricaoMunicipal> digits of Emitente.InscMun
//                             </inscricaoMunicipal><codigoVerificacao> the code
//                             </codigoVerificacao></consulta>  (X117 without a code)
//   cancellation:             <nfe><cancelaNota><codigoMotivo> code </codigoMotivo>
//                             <numeroNota> NFS-e number </numeroNota></cancelaNota></nfe>
//                             (X109 without code, else X108 without number)
// Values are escaped as XML text. The tax retention travels as "1" (retained) / "0".
//
// Answers: each "notaFiscal" of the root carries "statusEmissao"; one whose status is
// not 200 gives its "messages" ("code" and "message", as attributes or children) as
// errors, and only those with status 200 become summaries and complete their invoice
// (the invoice of its "numeroRps", else a new one from the RPS sent), which is kept and
// saved as the NFS-e document. An answer that is not XML becomes one error with an
// empty code and the answer as its text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "VexaNFSeXProviderFamiliaABRASF.hpp"
#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TVexaXmlNode;

class TVexaNFSeXWebserviceGiap : public TVexaNFSeXWebserviceNoSoap {
public:
  TVexaNFSeXWebserviceGiap(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL);

  // The two headers above, and nothing else.
  void SetHeaders(THttpHeader& aHeaderReq) override;
  // A text without '<' or '>' framed as "<nfeReposta><notaFiscal><messages><code/>
  // <message>" + the text escaped + "</message>...</nfeReposta>"; a well-formed answer as
  // received; any other one mended (declaration, indentation, line breaks and stray
  // references).
  std::string TratarXmlRetornado(const std::string& aXML) override;
  std::string Recepcionar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;

  static std::string Autorizacao(const std::string& AInscMun, const std::string& AChave);

private:
  std::string Enviar(const std::string& AMSG);
};

class TVexaNFSeProviderGiap : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;
  // X125 when the authorisation key is not configured.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;

  // The RPS enters the lot as written.
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  // "codVerificacao", "notaExiste" ("Sim": "Nota Autorizada"; "Cancelada": "Nota
  // Cancelada" with the date of "dataCancelamento"; anything else, letter case
  // included: "Nota não Encontrada"), "numeroNota", "wsLink", "dataEmissao" (dd/mm/yyyy).
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // "NumeroLote"; X203 when the root has no "notaFiscal".
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;

  // stRetencao "1", stNormal "0"; reading: "1" and "0", any other text stNormal (failed).
  std::string SituacaoTributariaToStr(TnfseSituacaoTributaria t) override;
  TnfseSituacaoTributaria StrToSituacaoTributaria(bool& ok, std::string_view s) override;
  std::string SituacaoTributariaDescricao(TnfseSituacaoTributaria t) override;

  // Every "notaFiscal" of RootNode (RootNode itself when it has none) whose
  // "statusEmissao" is not 200 adds one error per "messages" child; the tags are fixed.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                              const std::string& AListTag = "", const std::string& AMessageTag = "") override;
};

// Layout 1.01: the same service and client, an ABRASF version 1 lot (root
// "ns3:EnviarLoteRpsEnvio" in the lot namespace, the RPS elements "ns4:" in the types
// namespace, both of the v03 schema base) whose LoteRps is signed, with the client
// certificate on the connection. The query answer names the verification code
// "codigoVerificacao" and carries no issue date; a refused answer whose first "messages"
// has text gives one error with the status as its code. The invoices keep their NFS-e as
// a CompNfse (TNFSeW_Giap101). The client serves neither the lot situation nor the lot
// query, so the component runs neither after a send.
class TVexaNFSeXWebserviceGiap101 : public TVexaNFSeXWebserviceGiap {
public:
  using TVexaNFSeXWebserviceGiap::TVexaNFSeXWebserviceGiap;
};

class TVexaNFSeProviderGiap101 : public TVexaNFSeProviderFamiliaABRASFv1 {
public:
  using TVexaNFSeProviderFamiliaABRASFv1::TVexaNFSeProviderFamiliaABRASFv1;

  const TFamiliaABRASFv1& Familia() const override;
  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;

  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                              const std::string& AListTag = "", const std::string& AMessageTag = "") override;

protected:
  std::unique_ptr<TVexaNFSeXWebservice> CriarCliente(TMetodo AMetodo, const std::string& AURL) override;
};

}  // namespace vexa
