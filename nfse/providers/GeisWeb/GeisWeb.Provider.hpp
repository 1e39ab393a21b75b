// The GeisWeb family (every layout version): a synchronous lot of signed RPS
// ("EnviaLoteRps"), the lot query ("ConsultaLoteRps"), the NFS-e query by number, by
// range or by period ("ConsultaNfse"), the query of the NFS-e's PDF link ("GeraPDFNFSe")
// and the cancellation ("CancelaNfse").
//
// Every call is an rpc/encoded SOAP 1.1 request:
//   <geis:Op soapenv:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">
//     <Op xsi:type="xsd:string"> the message, escaped whole ('&' first) </Op>
//   </geis:Op>
// with xsi, xsd and geis declared on the envelope. The service URN bound to "geis" is
// "urn:" + the scheme and host of the operation's address + "/producao/<alias>" (or, in
// homologation, "/homologacao/modelo") + "/webservice/GeisWebServiceImpl.php"; the SOAP
// action is that URN + "#" + Op. The alias is the municipality's Params key "AliasCidade"
// (percent-encoded); in production an operation without it stops before anything is
// sent, with an error without code "Params AliasCidade não informado para o município.".
// The answer carries its document escaped inside "<Op>Resposta" inside "<Op>Resposta";
// the parser decodes it once.
//
// Each RPS is signed as a whole document (no identifier, reference URI="") and enters
// the lot exactly as signed: its own start tag declares the lot's namespace, the
// catalogue's XMLNameSpace (the lot-submission schema namespace), without which the
// lot is not built and the error names the missing key. Every value put into a request
// is escaped. Answers: "Msg" items (code "Erro", text "Status") are errors; returned
// "Nfse" (or "Rps" of a lot query) are loaded into the invoice of their RPS number, or
// into a new invoice when there is none or the answer names no RPS, and saved.
#pragma once

#include <memory>
#include <string>

#include "GeisWeb.GravarXml.hpp"
#include "GeisWeb.LerXml.hpp"
#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

class TIndiceNotas;
class TNotaFiscal;
class TVexaXmlNode;

class TVexaNFSeXWebserviceGeisWeb : public TVexaNFSeXWebserviceSoap11 {
public:
  // AAliasCidade: the municipality's alias; AProducao: the environment in use is
  // production (code 1).
  TVexaNFSeXWebserviceGeisWeb(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                              const std::string& AAliasCidade, bool AProducao);

  // The header (ACabecalho) is not sent. Each returns the answer element (see above).
  std::string RecepcionarSincrono(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarLote(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarLinkNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;

  // The SOAP body content of the answer, read as Windows-1252 when it is no UTF-8. A
  // well-formed one as received (the carried document is decoded once, by the parser,
  // where the answer element is taken); any other made readable (TextoParaLeitura) and
  // stripped of its indentation and line breaks.
  std::string TratarXmlRetornado(const std::string& aXML) override;

  const std::string& GetAliasCidade() const { return FAliasCidade; }
  // The service URN (see above).
  std::string GetNameSpace() const;
  // The URN followed by "#".
  std::string GetSoapAction() const;

private:
  // Sends Operacao with AMSG as its parameter; the answer element is Operacao + "Resposta".
  std::string Chamar(const std::string& Operacao, const std::string& AMSG);

  std::string FAliasCidade;
  bool FProducao;
};

class TVexaNFSeProviderGeisWeb : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  void Configuracao() override;
  // The lot-submission namespace of the environment in use, taken again before each
  // operation (the environment may change after the provider was built).
  void IniciarOperacao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's client for the operation's address (ExigirURL: a missing address
  // raises the missing-URL EVexaDFeException).
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  // The alias and the namespace checked, then the base lot builder.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  // The signed RPS as it is (its declaration already removed).
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  // "<EnviaLoteRps xmlns=ns><CnpjCpf>digits</CnpjCpf><NumeroLote>..</NumeroLote>" + RPS.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  // X203 without "Nfse"; each "Nfse" loaded and saved, Data, Link, NumeroNota and
  // CodigoVerificacao of the last one.
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // X111 without the lot number.
  void PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  // X208 without "Rps"; each "Rps" loaded by its NFS-e's RPS number, else its own.
  void TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) override;
  // X108 without the initial number; one number (the final one cleared when equal), a
  // range, or a period when no number has digits; with a number and dates, no selection.
  void PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  // X203 without "Nfse"; each "Nfse" loaded and saved.
  void TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  // X130 without the issuer's CNPJ, X108 without the NFS-e number, X127 without the
  // taker's document; the issuer's CNPJ goes as configured.
  void PrepararConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) override;
  // NumeroNota and Link of the answer's root.
  void TratarRetornoConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) override;
  // X108 without the NFS-e number; nothing else is sent.
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // NumeroLote of the root; X203 without "Nfse"; each "Nfse" loaded and saved.
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // One error per "Msg" child of RootNode: code "Erro", text "Status".
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                              const std::string& AListTag, const std::string& AMessageTag) override;

  // 1 Simples Nacional, 2 MEI, 4 Imune, 6 Outros; any other regime has no code.
  std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) override;
  TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s) override;
  std::string RegimeEspecialTributacaoDescricao(TnfseRegimeEspecialTributacao t) override;

  // The municipality's alias (Params "AliasCidade", trimmed; empty without one).
  std::string AliasCidade() const;

private:
  // The catalogue's XMLNameSpace of the environment in use, trimmed.
  std::string NameSpaceCatalogo() const;
  // False, with the error item, when the environment in use is production and the
  // municipality has no alias.
  bool ExigirAlias(TNFSeWebserviceResponse& Response);
  // "<CnpjCpf>" + the issuer's CNPJ digits + "</CnpjCpf>".
  std::string CnpjCpfEmitente() const;
  // ANo loaded into the invoice of AEnviadas sent from the RPS number ANumeroRps (a new
  // invoice when none is left with it, the number is empty or there is no AEnviadas: a
  // page), and saved.
  TNotaFiscal& CarregarNota(TIndiceNotas* AEnviadas, const TVexaXmlNode& ANo, const std::string& ANumeroRps);
  // The answer's "Nfse" children, each loaded (ADoEnviado: the cancellation's, by the RPS
  // number of its identification; else, a page, each into a new invoice); X203 without
  // any.
  void CarregarNotasNfse(TNFSeWebserviceResponse& Response, TVexaXmlNode* ARaiz, bool ADoEnviado);
};

}  // namespace vexa
