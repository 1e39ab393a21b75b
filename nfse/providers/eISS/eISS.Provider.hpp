// The eISS family: a REST service with two operations, a token and the asynchronous
// lot. The token call posts {"AccessKey": WSChaveAcesso, "Documento": the issuer's CNPJ,
// "CodigoCidade": the IBGE code} to the catalogue's address + "/Api/Integracao/Token";
// its plain-text answer is the token, kept in the component's token response. The lot
// ({"Notas": [the RPS documents of TNFSeW_eISS]}, narrowed to Windows-1252 and encoded
// in Base64) goes to the address + "/Api/Importacao/NotaFiscal/Prestador" with
// "Authorization: Bearer <token>". No certificate, no signature, no schema.
//
// Tokens are never fetched by the family: the caller runs the token operation first, and
// a send without a token records X213 and sends nothing. An answer that cannot be a token
// (empty, blanks, markup) records X213 and stores none; a JSON answer records its
// "message". The family offers no lot query, so a send is not followed by one. The
// token is a credential: saved request and answer files show it masked.
#pragma once

#include <memory>
#include <string>

#include "VexaNFSeXFamiliaRest.hpp"
#include "VexaNFSeXProviderProprio.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "eISS.GravarJson.hpp"
#include "eISS.LerJson.hpp"

namespace vexa {

class TVexaNFSeXWebserviceeISS : public TVexaNFSeXWebserviceRest {
public:
  TVexaNFSeXWebserviceeISS(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL, const std::string& AMethod,
                           const std::string& AMimeType);

  // Every call but the token's: "Authorization: Bearer <token>" (masked in logs),
  // "Connection: keep-alive", "Accept: */*". The token call adds none.
  void SetHeaders(THttpHeader& aHeaderReq) override;
  // The answer as UTF-8 (a Windows-1252 answer converted), without a leading XML
  // declaration, line breaks, tabs and escaped control sequences; an answer that does
  // not parse as JSON has every `"}"}` turned into `"}}`.
  std::string TratarXmlRetornado(const std::string& aXML) override;
  std::string Recepcionar(const std::string& ACabecalho, const std::string& AMSG) override;
  std::string GerarToken(const std::string& ACabecalho, const std::string& AMSG) override;
  // The configured credentials and the session token; in the token call, an answer that
  // is a token is masked whole.
  std::string MascararCredenciais(const std::string& ATexto) override;

  // The operation of the call under way.
  TMetodo FpMetodo;

private:
  std::string Chamar(TMetodo AMetodo, const std::string& AMSG);
};

class TVexaNFSeProvidereISS : public TVexaNFSeProviderJson {
public:
  using TVexaNFSeProviderJson::TVexaNFSeProviderJson;

  void Configuracao() override;
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe& ANFSe) override;
  std::unique_ptr<TNFSeRClass> CriarLeitorXml(TNFSe& ANFSe) override;
  // The operation's address of the environment followed by FpPath; an operation
  // without address raises "Não informado a URL de ..." of the environment.
  std::unique_ptr<TVexaNFSeXWebservice> CriarServiceClient(TMetodo AMetodo) override;
  // X213 without a token of the session (nothing is built), then the lot builder.
  void PrepararEmitir(TNFSeEmiteResponse& Response) override;
  // The RPS document followed by ",".
  std::string PrepararRpsParaLote(const std::string& aXml) override;
  // The Base64 of the lot (LoteNotas of the RPS list) narrowed to Windows-1252.
  void GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) override;
  // X201 for an empty answer; a JSON answer's "message" as X999; an HTML page as X999
  // with its title. Nothing else is read.
  void TratarRetornoEmitir(TNFSeEmiteResponse& Response) override;
  // The token request (CorpoToken) and its path.
  void PrepararGerarToken(TNFSeGerarTokenResponse& Response) override;
  // A plain-text answer that can be a token (PareceToken) is the token; a JSON answer
  // records its "message" as X999 (X213 without one); anything else records X213.
  void TratarRetornoGerarToken(TNFSeGerarTokenResponse& Response) override;

  // {"Notas":[<list>]} of a list of RPS documents each followed by "," (the last ","
  // dropped), without line breaks.
  static std::string LoteNotas(const std::string& AListaRps);
  // The token request: {"AccessKey":...,"Documento":...,"CodigoCidade":...}, built as JSON.
  std::string CorpoToken() const;

  // The content type of the next client (its address and method: FpPath and FpMethod).
  std::string FpMimeType;
};

}  // namespace vexa
