// The Bauhaus family: a REST service with JSON bodies ("/ws/services/<operation>" on
// the municipality's host; homologation on one shared host, both from the catalogue).
// One RPS is issued per call (POST of the DadosNota document of TNFSeW_Bauhaus), an
// issued invoice is queried by RPS or NFS-e number (GET with "?NumeroRps=" or
// "?NumeroNfse="), and an invoice is cancelled or substituted (POST of a small DadosNota
// document). Every call carries the issuer's authorisation key (Emitente.WSChaveAutoriz)
// as "Authorization"; no client certificate, no signature, no schema.
//
// The service's error object ("Message") becomes one error item; an issue answered in
// the service's test environment ("AMBIENTE DE TESTE") is a failure. A query answer is
// read into the invoice and saved as JSON, and the official NFS-e it carries
// ("XmlCompactado": Base64 of gzip, zlib or zip) is saved as the NFS-e XML file.
//
// What goes into the request is checked first: a number put into the address must be
// all digits (X102 / X108) and is percent-encoded; a field the layout carries as a JSON
// integer must hold a whole number (the codes of TNFSeW_Bauhaus::CamposInteirosInvalidos,
// X108 / X135 for the cancelled and substitute NFS-e, X129 for the registration); a
// missing authorisation key is X125. Nothing is sent then. Served for every layout
// version.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Bauhaus.GravarJson.hpp"
#include "Bauhaus.LerJson.hpp"
#include "VexaNFSeXFamiliaRest.hpp"
#include "VexaNFSeXProviderProprio.hpp"

namespace vexa {

class TVexaJSONObject;

class TVexaNFSeXWebserviceBauhaus : public TVexaNFSeXWebserviceRestJson {
public:
  using TVexaNFSeXWebserviceRestJson::TVexaNFSeXWebserviceRestJson;

  // "Authorization" with Emitente.WSChaveAutoriz on every call (no scheme word).
  void SetHeaders(THttpHeader& aHeaderReq) override;
  // The answer as UTF-8 (an answer that is not UTF-8 is read as Windows-1252), without
  // a leading XML declaration, every `"}"}` turned into `"}}`.
  std::string TratarXmlRetornado(const std::string& aXML) override;

  // Each sends AMSG (the body of a POST; the request file of a GET) and gives the answer.
  std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string SubstituirNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
};

class TVexaNFSeProviderBauhaus : public TVexaNFSeProviderJson {
public:
  using TVexaNFSeProviderJson::TVexaNFSeProviderJson;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The operation's address of the environment followed by FpPath; an operation
  // without address raises the catalogue's "Não informado a URL de ..." message.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;
  // X125 without authorisation key; the layout has no schema.
  void ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) override;

  // ---- Issue (one RPS)
  // The integer fields of every invoice checked, then the Proprio lot step.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // ---- Queries by RPS and by NFS-e number
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  // Reads nothing when the PDF was asked for.
  void TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  // ---- Cancellation and substitution
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void PrepararSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) override;
  void TratarRetornoSubstituiNFSe(TNFSeSubstituiNFSeResponse& Response) override;

  // The service's error object, when the answer has one, as one error item: code from
  // characters 6 to 8 of "Code"; description "Message" CR "MessageDev"; correction
  // "Detail" CR "DetailDev" CR the "DetailError" texts from the last to the first.
  // A "Message" that is no object raises the JSON layer's type error.
  void ProcessarMensagemDeErros(TVexaJSONObject& ARetorno, TNFSeWebserviceResponse& Response);

protected:
  // The NFS-e XML file of a query answer: the first "ComplNfse" element of the unpacked
  // document AXml, byte for byte, with every namespace in scope declared on it, saved as
  // the NFS-e file ANome in XML form. False, and nothing saved, when the document holds
  // no such element; a document that is not well formed raises.
  bool SalvarComplNfse(const std::string& AXml, const std::string& ANome);

private:
  // The frame of every answer step: X201 for an empty answer; the error object; without
  // errors ALer with the "DadosNfse" object (nullptr when absent); any exception (an
  // answer that is no JSON object included) as X215 "Erro ao Ler o Retorno: " + its
  // message.
  void TratarRetorno(TNFSeWebserviceResponse& Response, const std::function<void(TVexaJSONObject* ADadosNfse)>& ALer);
  // The answer of both queries; the one to the query by RPS (ADoRpsEnviado) goes into
  // the invoice of that RPS, the other into a new invoice.
  void TratarRetornoConsulta(TNFSeWebserviceResponse& Response, bool ADoRpsEnviado);
  // The answer of the cancellation and of the substitution.
  void TratarRetornoCancelamento(TNFSeWebserviceResponse& Response);
  // The checks of a cancellation (of a substitution with ASubstituta: X108, X135, X110
  // and the integer members), then its document, POSTed as it is.
  void PrepararPedidoCancelamento(TNFSeWebserviceResponse& Response, const TInfCancelamento& AInf,
                                  bool ASubstituta);
  // The query of a number: X102/X108 when it is missing or not all digits, else the
  // request text APrefixo + the number (percent-encoded) and a GET of it.
  void PrepararConsulta(TNFSeWebserviceResponse& Response, const std::string& ANumero, std::string_view ACodigo,
                        std::string_view ADescricao, std::string_view ACampo, const std::string& APrefixo);
};

}  // namespace vexa
