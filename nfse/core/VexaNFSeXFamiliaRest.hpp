// What the REST/JSON families share: their common settings, and steps on the
// texts they exchange with their services (an XML declaration some services put in
// front of JSON, the broken closing some services send, a token that comes back as
// plain text, the token of the session), the client that posts a body as it is
// (TVexaNFSeXWebserviceRestJson) and the provider steps of the families that send one
// JSON RPS a call (TVexaNFSeProviderJson).
#pragma once

#include <string>
#include <string_view>

#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"

namespace vexa {

// The text without an XML declaration at its start (after blanks); a declaration-like
// text further in (inside a JSON string) stays.
std::string SemDeclaracaoInicial(const std::string& ATexto);

// Whether the text parses, as it stands, as a JSON object or array.
bool EhJson(const std::string& ATexto);

// A text that does not parse as JSON with every `"}"}` turned into `"}}` (a closing
// some services send doubled); a valid JSON text is returned unchanged.
std::string RepararFechoJson(const std::string& ATexto);

// Whether an answer's text, its ends trimmed, can be a token given as plain text: at
// least 8 characters of a bearer token (letters, digits, "-._~+/", "=" padding at the
// end), with a digit in it or at least 40 long. An HTML error page, a sentence, JSON, an
// empty answer or a single word ("Unauthorized") is no token.
bool PareceToken(std::string_view ATexto);

class TVexaDFe;
class TVexaJSONObject;
class TVexaNFSeXProvider;

// The settings of a family that speaks JSON with keys instead of a certificate: no
// client certificate (neither used nor required), every request, answer, RPS and NFS-e
// file saved as JSON, no message namespace, no schema validation, no NFS-e query after a
// cancellation. The family adds its send mode, credentials and services.
void ConfigurarFamiliaJson(TVexaNFSeXProvider& AProvider);

// The token the component's last token operation stored (WebService.GerarToken.Token);
// empty when there is none or the owner is no NFS-e component.
std::string TokenDaSessao(TVexaDFe* AOwner);

// The REST client of the JSON families that post each request's body as it is to the
// address the provider gave (path and method of the operation).
class TVexaNFSeXWebserviceRestJson : public TVexaNFSeXWebserviceRest {
public:
  using TVexaNFSeXWebserviceRest::TVexaNFSeXWebserviceRest;

  // The answer without a leading XML declaration; an answer that does not parse as JSON
  // as it came has every `"}"}` turned into `"}}` (a valid answer is never rewritten).
  std::string TratarXmlRetornado(const std::string& aXML) override;
  // Sends AMSG and gives the treated answer.
  std::string GerarNFSe(const std::string& ACabecalho, const std::string& AMSG) override;

protected:
  // Sends AMSG (the body of a POST; the request file of a GET), kept as the request's
  // message, and gives the treated answer.
  std::string Chamar(const std::string& AMSG);
};

// The provider of a JSON family that sends one RPS a call.
class TVexaNFSeProviderJson : public TVexaNFSeProviderProprio {
public:
  using TVexaNFSeProviderProprio::TVexaNFSeProviderProprio;

  // The RPS document as it is: with one RPS a call it is the whole message.
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  // Line breaks removed and the XML declaration the UTF-8 step puts in front of the
  // JSON dropped again, so the RPS is kept, saved and sent as the JSON alone.
  std::string AplicarLineBreak(const std::string& AXMLRps, const std::string& ABreak) override;
  // The RPS document is the body, posted to the operation's address itself.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;

protected:
  // The error item, and Sucesso false.
  static void Falhar(TNFSeWebserviceResponse& Response, std::string_view ACodigo, std::string_view ADescricao);
  // The NFS-e of a query answer, its "DadosNfse" object ADadosNfse: read into Response
  // (LerRespostaDadosNfse), loaded and saved; that invoice. The answer to a query by RPS
  // (ADoRpsEnviado) goes into the component's invoice of that RPS (Response's NumeroLote
  // and series) or, without RPS number, of that NFS-e number; any other, and one that
  // matches none, into a new invoice. Without ADadosNfse: X203, Sucesso false, nullptr.
  TNotaFiscal* LerNfseConsultada(TVexaJSONObject* ADadosNfse, TNFSeWebserviceResponse& Response, bool ADoRpsEnviado);

  // Text appended to the operation's address by the next client, and its HTTP method;
  // set by each preparation step.
  std::string FpPath;
  std::string FpMethod;
};

}  // namespace vexa
