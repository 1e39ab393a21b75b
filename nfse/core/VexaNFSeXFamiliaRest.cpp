/*
 * Gives REST providers that exchange JSON their common behaviour on top of classes built for XML.
 * Outgoing messages lose a leading XML declaration and are sent by POST without an envelope;
 * answers are cleaned until they can be parsed as JSON. A queried invoice is then read into the
 * response, matched to a sent one if asked, loaded and saved.
 */
#include "VexaNFSeXFamiliaRest.hpp"

#include <cstring>
#include <exception>

#include "VexaJSON.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXLerJson.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderBase.hpp"
#include "VexaNFSeXWebservices.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

// Cuts everything up to the end of the declaration, blanks before it included. Without a
// declaration at the front, or with one that never closes, the text comes back unchanged.
std::string SemDeclaracaoInicial(const std::string& ATexto) {
  const size_t ini = ATexto.find_first_not_of(" \t\r\n");
  if (ini == std::string::npos || ATexto.compare(ini, 5, "<?xml") != 0) return ATexto;
  const size_t fim = ATexto.find("?>", ini);
  return fim == std::string::npos ? ATexto : ATexto.substr(fim + 2);
}

bool EhJson(const std::string& ATexto) {
  const size_t ini = ATexto.find_first_not_of(" \t\r\n");
  if (ini == std::string::npos) return false;
  try {
    if (ATexto[ini] == '[')
      TVexaJSONArray::Parse(ATexto);
    else
      TVexaJSONObject::Parse(ATexto);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Drops a stray quote between two closing braces: {"a":{"b":"c"}"} becomes {"a":{"b":"c"}}. Valid
// JSON must be returned first, because {"a":"}"} holds the same four characters legitimately and
// the replacement would corrupt it.
std::string RepararFechoJson(const std::string& ATexto) {
  if (EhJson(ATexto)) return ATexto;
  return FastStringReplace(ATexto, "\"}\"}", "\"}}", rfReplaceAll);
}

// With valid characters, "abcd1234" passes because it has a digit, while "abcdefgh" fails as too
// short for a text without one. An equals sign is accepted only as trailing padding.
bool PareceToken(std::string_view ATexto) {
  const std::string t = Trim(ATexto);
  if (t.size() < 8) return false;
  // The characters of a bearer token (letters, digits, "-._~+/", then "=" padding).
  const size_t fim = t.find_last_not_of('=');
  if (fim == std::string::npos) return false;
  bool digito = false;
  for (size_t i = 0; i <= fim; ++i) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    // The explicit test for zero is needed because std::strchr also finds the terminator of its
    // string, which would let a NUL byte through.
    if (c >= '0' && c <= '9')
      digito = true;
    else if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || std::strchr("-._~+/", c) != nullptr) || c == 0)
      return false;
  }
  // A word such as "Unauthorized" or "Access-Denied" is the service's status, not a key:
  // a key of a few dozen characters, or one with digits in it, is.
  return digito || t.size() >= 40;
}

// Overwrites these settings unconditionally, so a provider that needs a different value must set
// it after this call.
void ConfigurarFamiliaJson(TVexaNFSeXProvider& AProvider) {
  TConfigGeral& g = AProvider.GetConfigGeral();
  g.UseCertificateHTTP = false;
  g.ConsultaNFSe = false;
  for (TFormatoArq* f : {&g.FormatoArqEnvio, &g.FormatoArqRetorno, &g.FormatoArqEnvioSoap, &g.FormatoArqRetornoSoap,
                         &g.FormatoArqRecibo, &g.FormatoArqNota})
    *f = tfaJson;
  g.Autenticacao().RequerCertificado = false;
  AProvider.SetXmlNameSpace("");
  AProvider.GetConfigSchemas().Validar = false;
}

std::string TokenDaSessao(TVexaDFe* AOwner) {
  const auto* c = dynamic_cast<TVexaNFSeX*>(AOwner);
  return c == nullptr ? std::string() : c->WebService().GerarToken().Token;
}

// The declaration has to go before the repair: with it in front, EhJson would reject even valid
// JSON and the replacement could alter its values.
std::string TVexaNFSeXWebserviceRestJson::TratarXmlRetornado(const std::string& aXML) {
  return RepararFechoJson(SemDeclaracaoInicial(TVexaNFSeXWebserviceRest::TratarXmlRetornado(aXML)));
}

std::string TVexaNFSeXWebserviceRestJson::Chamar(const std::string& AMSG) {
  FPMsgOrig = AMSG;
  return Executar("", AMSG, {}, {});
}

std::string TVexaNFSeXWebserviceRestJson::GerarNFSe(const std::string&, const std::string& AMSG) {
  return Chamar(AMSG);
}

std::string TVexaNFSeProviderJson::PrepararRpsParaLote(const std::string& aXml) { return aXml; }

std::string TVexaNFSeProviderJson::AplicarLineBreak(const std::string& AXMLRps, const std::string& ABreak) {
  return SemDeclaracaoInicial(TVexaNFSeProviderProprio::AplicarLineBreak(AXMLRps, ABreak));
}

void TVexaNFSeProviderJson::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  Response.ArquivoEnvio = Params.Xml;
  FpMethod = "POST";
  // Clears the path so that one set for another operation is not reused when emitting.
  FpPath.clear();
}

void TVexaNFSeProviderJson::Falhar(TNFSeWebserviceResponse& Response, std::string_view ACodigo,
                                   std::string_view ADescricao) {
  AdicionarErro(Response, ACodigo, ADescricao);
  Response.Sucesso = false;
}

TNotaFiscal* TVexaNFSeProviderJson::LerNfseConsultada(TVexaJSONObject* ADadosNfse, TNFSeWebserviceResponse& Response,
                                                      bool ADoRpsEnviado) {
  if (!ADadosNfse) {
    Falhar(Response, Cod203, Desc203);
    return nullptr;
  }
  LerRespostaDadosNfse(*ADadosNfse, Response);
  TNotaFiscal* nota = nullptr;
  if (ADoRpsEnviado) {
    // The reference cast throws std::bad_cast when the owner is not a TVexaNFSeX.
    TIndiceNotas enviadas(dynamic_cast<TVexaNFSeX&>(*Owner()).NotasFiscais());
    // NumeroLote serves as the RPS number here: "15" with series "1" searches for RPS 15 of series
    // 1. Only when it is empty does the invoice number decide.
    nota = Response.NumeroLote.empty() ? enviadas.PorNfse(Response.NumeroNota)
                                       : enviadas.PorRps(TRpsDaResposta(Response.NumeroLote, Response.SerieNota));
  }
  TNotaFiscal& lida = CarregarXmlNfse(nota, Response.ArquivoRetorno);
  SalvarXmlNfse(lida);
  return &lida;
}

}  // namespace vexa
