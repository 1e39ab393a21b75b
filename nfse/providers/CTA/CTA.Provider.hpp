// The CTA family: a lot of RPS sent for asynchronous processing ("RpsNfse") and the
// cancellation of an NFS-e ("CancelaNfse"), each the single file part of a multipart
// form posted to the municipality's address (the cancellation to the address the
// catalogue gives it, by default the reception's). No query is offered: the lot's
// answer itself carries the issued NFS-e.
//
//   <RpsNfse versao="2.00" Id="<lot>"><ChaveSeguranca/><Producao/>
//     <Prestador><DataEmissao/><Cnpj/><InscricaoEstadual/><InscricaoMunicipal/>
//       <OptanteSimplesNacional/><IncentivoFiscalImunidade/></Prestador>
//     <ListaRps><Rps>...</Rps>...</ListaRps></RpsNfse>
//   <CancelaNfse versao="2.00" Id="<NFS-e>"><ChaveSeguranca/><Producao/>
//     <Prestador><DataEmissao/><Cnpj/></Prestador>
//     <Nfse><IdentificacaoNfse><Numero/><Justificativa/></IdentificacaoNfse></Nfse></CancelaNfse>
//
// Nothing is signed and no client certificate is presented: each message authenticates
// itself with "ChaveSeguranca", derived from the issuer's CNPJ, the access key
// (Emitente.WSChaveAcesso) and the send time "DataEmissao" ('yyyy-mm-ddThh:nn:ss', one
// reading of the clock), joined and taken as Windows-1252 bytes: for the lot the Base64
// of the lower-case hexadecimal SHA-256 (88 characters), for the cancellation the Base64
// of the raw SHA-1 (28 characters). The access key itself travels nowhere. "Producao" is
// 1 in homologation and 2 in production, following the environment in use. Every value
// put into a message is escaped as XML text.
//
// Answers are XML, or plain text, which the client wraps into the one-message document
//   <a><mensagem><codigo></codigo><Mensagem>text</Mensagem><Correcao></Correcao></mensagem></a>
// Each "mensagem" (or, without one, "ListadeErros") with text becomes one error whose
// description is that text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

namespace platform {
class IVexaClock;
}

enum TSSLDgst : uint8_t;  // VexaDFeSSL.hpp

class TVexaXmlNode;

class TVexaNFSeXWebserviceCTA200 : public TVexaNFSeXWebserviceMulti2 {
public:
  TVexaNFSeXWebserviceCTA200(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL, const std::string& AMethod);

  // An XML answer as it came (declaration removed, Windows-1252 read as such); a
  // plain-text answer (no "</") wrapped, escaped, into the one-message document "a".
  std::string TratarXmlRetornado(const std::string& aXML) override;
  // The lot; answer element "Informacoes" (else the whole answer).
  std::string Recepcionar(const std::string& ACabecalho, const std::string& AMSG) override;
  // The cancellation; answer element "GerarNfseResposta" (else the whole answer).
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;
  // The request's prefix as a safe file name: it names the form's file part too.
  std::string GerarPrefixoArquivo() override;

private:
  std::string Enviar(const std::string& AMSG, const std::string& ARetorno);
};

class TVexaNFSeProviderCTA200 : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  // Clock of "DataEmissao"; nullptr: the machine's clock. Not owned.
  platform::IVexaClock* Relogio = nullptr;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The family's client with FpMethod for the operation's address; an empty address
  // raises the missing-URL EVexaDFeException.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  // "<Rps>" + the content of the document's first "Rps" + "</Rps>".
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  // ' <Identificador>="<ID>"'; empty without an Identificador.
  std::string DefinirIDLote(std::string_view ID) override;
  // "RpsNfse" with the UTF-8 declaration (header data from the first invoice).
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  // Errors, then each "Nfse" of the root: number, date, link, verification code and a
  // summary, loaded into the invoice of its RPS (else of its number, else appended) and
  // saved; an answer with errors gives the "Rps" state. X203 without NFS-e and errors.
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // X108, X110 (the first that fails only); else "CancelaNfse".
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // Errors, then the note's fields from each "nfse"/"nf" when the answer holds "<nfse>"
  // (those invoices loaded and saved), else from the root (nothing loaded); X203 for
  // "<nfse>" without one, X209 for an answer with neither fields nor errors.
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // The search node: the root's AListTag child, else its "Rps", else the root; its
  // AMessageTag children (else "ListadeErros") with text give one error each: empty
  // code, the text as description.
  void ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response, const std::string& AListTag,
                              const std::string& AMessageTag) override;

  // 0 in the municipality, 1 outside, 2 exempt or immune, 3 suspended, 4 Simples
  // Nacional, 5 withheld; "2" and "3" read as the last value of their rows.
  std::string TipoTributacaoRPSToStr(TTipoTributacaoRPS t) override;
  TTipoTributacaoRPS StrToTipoTributacaoRPS(bool& ok, std::string_view s) override;

  // "ChaveSeguranca" of ADataEmissao for the digest of an operation (dgstSHA256: the
  // lot's form, dgstSHA1: the cancellation's).
  std::string ChaveSeguranca(TSSLDgst ADigest, const std::string& ADataEmissao) const;

protected:
  // The HTTP method of the next client; set by each message builder.
  std::string FpMethod = "POST";

private:
  // 'yyyy-mm-ddThh:nn:ss' of one reading of the clock.
  std::string DataEmissao() const;
  // "1" in homologation, "2" in production (the environment in use).
  std::string Producao() const;
  // The start tag's attribute ' <AtribVerLote>="<AVersao>"' (empty without AtribVerLote).
  std::string AtributoVersao(const std::string& AVersao) const;
};

}  // namespace vexa
