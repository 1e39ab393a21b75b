// The XTRTecnologia family: a REST service with JSON bodies on one address per
// municipality (the catalogue's, the same for every operation). One RPS is issued per
// call (POST of the document of TNFSeW_XTRTecnologia); an issued invoice is queried by
// RPS or NFS-e number (GET of the address + "?NumeroRps=" / "?NumeroNfse=" and the number,
// percent-encoded, without body); an invoice is cancelled by a POST of a small
// "DadosNota" document. Every call carries the issuer's authorisation key
// (Emitente.WSChaveAutoriz) alone as "Authorization"; no client certificate, no
// signature, no schema. Served for every layout version.
//
// Answers are JSON objects. One without a "DadosNfse" object and with a non-empty
// "message" is the service's refusal: one error item, code "message" and description
// "dados". A note issued in the service's test environment ("AMBIENTE DE TESTE") is a
// failure; an emission or query answer without NFS-e number, and a cancellation answer
// without cancellation date, confirm nothing (X203 / X204). A query answer is read into
// the invoice of its RPS number (else of its NFS-e number, else a new one) and saved.
// An answer that is not a JSON object records X999.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "VexaNFSeXFamiliaRest.hpp"
#include "VexaNFSeXProviderProprio.hpp"
#include "XTRTecnologia.GravarJson.hpp"
#include "XTRTecnologia.LerJson.hpp"

namespace vexa {

class TVexaJSONObject;

// The answer and the emission as TVexaNFSeXWebserviceRestJson treats them.
class TVexaNFSeXWebserviceXTRTecnologia : public TVexaNFSeXWebserviceRestJson {
public:
  using TVexaNFSeXWebserviceRestJson::TVexaNFSeXWebserviceRestJson;

  // "Authorization" with Emitente.WSChaveAutoriz (no scheme word), marked as a credential.
  void SetHeaders(THttpHeader& aHeaderReq) override;

  // Each sends AMSG (the body of a POST; the request file of a GET) and gives the answer.
  std::string ConsultarNFSePorRps(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string ConsultarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string Cancelar(const std::string& ACabecalho, const std::string& AMSG) override;
};

class TVexaNFSeProviderXTRTecnologia : public TVexaNFSeProviderJson {
public:
  using TVexaNFSeProviderJson::TVexaNFSeProviderJson;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The operation's address of the environment followed by FpPath; an operation
  // without address raises the catalogue's "Não informado a URL de ..." message.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;

  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  void PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) override;
  void PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  void TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) override;
  // The family's codes of the RPS taxation kind: "1" to "4" for ttTribnoMun,
  // ttTribforaMun, ttTribnoMunIsento and ttTribforaMunIsento; other kinds give "".
  std::string TipoTributacaoRPSToStr(TTipoTributacaoRPS t) override;
  TTipoTributacaoRPS StrToTipoTributacaoRPS(bool& ok, std::string_view s) override;
  void PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;
  // Reads nothing when the PDF was asked for.
  void TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) override;

  // The service's refusal (no "DadosNfse" object and a non-empty "message"), when the
  // answer is one, as one error item: code "message", description "dados" (the text of a
  // value that is not a string), both trimmed.
  void ProcessarMensagemDeErros(TVexaJSONObject& ARetorno, TNFSeWebserviceResponse& Response);

protected:
  // The RPS file with the access key ("token") masked.
  std::string TextoArquivoRps(const TNotaFiscal& aNota) override;

private:
  // The common answer frame (TratarRetornoJson with the service's refusal), ALer given
  // the "DadosNfse" object (nullptr when absent).
  void TratarRetorno(TNFSeWebserviceResponse& Response, const std::function<void(TVexaJSONObject* ADadosNfse)>& ALer);
  // The answer of both queries; the one to the query by RPS (ADoRpsEnviado) goes into
  // the invoice of that RPS, the other into a new invoice.
  void TratarRetornoConsulta(TNFSeWebserviceResponse& Response, bool ADoRpsEnviado);
  // The query of a number: ACodigo / ADescricao when it is blank, else the request text
  // APrefixo + the number (percent-encoded) and a GET of it.
  void PrepararConsulta(TNFSeWebserviceResponse& Response, const std::string& ANumero, std::string_view ACodigo,
                        std::string_view ADescricao, const std::string& APrefixo);
};

}  // namespace vexa
