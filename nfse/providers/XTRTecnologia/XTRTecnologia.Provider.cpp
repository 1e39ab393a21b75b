/*
 * Queries and cancels invoices over JSON and reads the answers to issue, query and cancellation. A
 * Preparar method checks the input and fills Response.ArquivoEnvio, FpPath and FpMethod;
 * CriarServiceClient then builds the client from the last two, so it has to run after the
 * preparation. The answer goes to the matching Tratar method, which passes through TratarRetorno:
 * that one records the service's refusal and hands the "DadosNfse" object, or nullptr, to the
 * reader of the operation. FpPath and FpMethod are members and keep their values between calls.
 */
#include "XTRTecnologia.Provider.hpp"

#include <functional>
#include <optional>

#include "VexaBase.hpp"
#include "VexaHttpClient.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXFamiliaRest.hpp"
#include "VexaNFSeXItemEvento.hpp"
#include "VexaNFSeXLerJson.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Nothing refers to this object by name: it exists for its constructor, which runs during static
// initialisation and ties the provider class to proXTRTecnologia.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderXTRTecnologia> RegXTRTecnologia(proXTRTecnologia);

// A member as text: an object or an array as its JSON text, any other value as read.
std::string TextoDoMembro(const TVexaJSONObject& AObjeto, std::string_view ANome) {
  // The type tests also guarantee that the member exists before GetAsValue is dereferenced. A
  // "dados" holding a list therefore reaches the error item as the JSON text of the whole list.
  if (AObjeto.IsJSONObject(ANome) || AObjeto.IsJSONArray(ANome)) return VexaJSONToText(*AObjeto.GetAsValue(ANome));
  return AObjeto.GetAsString(ANome);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

void TVexaNFSeXWebserviceXTRTecnologia::SetHeaders(THttpHeader& aHeaderReq) {
  aHeaderReq.AddCredentialHeader("Authorization", Dados().WSChaveAutoriz);
}

// The header text is ignored, here and in the two methods below. They can share one call because
// address, path and HTTP method were already fixed when the client was constructed.
std::string TVexaNFSeXWebserviceXTRTecnologia::ConsultarNFSePorRps(const std::string&, const std::string& AMSG) {
  return Chamar(AMSG);
}
std::string TVexaNFSeXWebserviceXTRTecnologia::ConsultarNFSe(const std::string&, const std::string& AMSG) {
  return Chamar(AMSG);
}
std::string TVexaNFSeXWebserviceXTRTecnologia::Cancelar(const std::string&, const std::string& AMSG) {
  return Chamar(AMSG);
}

// ---------------------------------------------------------------------------------------
// Provider: configuration and the shared steps

void TVexaNFSeProviderXTRTecnologia::Configuracao() {
  TVexaNFSeProviderJson::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  // The shared family settings come before the individual ones, so the assignments below win
  // wherever both touch the same field.
  ConfigurarFamiliaJson(*this);
  g.DetalharServico = true;
  g.ModoEnvio = meUnitario;
  g.Autenticacao().RequerChaveAcesso = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarUnitario = s.ConsultarRps = s.ConsultarNfse = s.CancelarNfse = true;
  g.Particularidades().PermiteMaisDeUmServico = true;
  g.Particularidades().PermiteTagOutrasInformacoes = true;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderXTRTecnologia::CriarGeradorXml(TNFSe&) {
  // The writer receives shared ownership of this provider, through which it reaches the
  // configuration and the taxation codes. shared_from_this needs the provider to be held by a
  // shared_ptr already.
  return TNFSeWClass::Criar<TNFSeW_XTRTecnologia>(shared_from_this());
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderXTRTecnologia::CriarLeitorXml(TNFSe&) {
  return TNFSeRClass::Criar<TNFSeR_XTRTecnologia>(shared_from_this());
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderXTRTecnologia::CriarServiceClient(TMetodo AMetodo) {
  const std::string URL = ExigirURL(AMetodo);
  // FpPath is appended as it stands, so it must bring its own "?": after a query by RPS 123 the
  // address ends in "?NumeroRps=123", after a cancellation nothing is added.
  return std::make_unique<TVexaNFSeXWebserviceXTRTecnologia>(Owner(), AMetodo, URL + FpPath, FpMethod,
                                                             "application/json");
}

std::string TVexaNFSeProviderXTRTecnologia::TextoArquivoRps(const TNotaFiscal& aNota) {
  const TConfiguracoesNFSe* cfg = ConfiguracoesNFSe();
  const std::string texto = TVexaNFSeProviderJson::TextoArquivoRps(aNota);
  // The key is masked by its value in the finished text, not by its JSON name. Without a
  // configuration there is no key to look for and the text is returned unchanged.
  return cfg ? MascararSegredos(texto, {cfg->Geral().Emitente().WSChaveAcesso}) : texto;
}

std::string TVexaNFSeProviderXTRTecnologia::TipoTributacaoRPSToStr(TTipoTributacaoRPS t) {
  // The two lists pair up by position and must stay in step with those of StrToTipoTributacaoRPS,
  // or a code would not read back as the kind it was written for: "3" is ttTribnoMunIsento in both
  // directions.
  return EnumeradoToStr(t, {"1", "2", "3", "4"}, {ttTribnoMun, ttTribforaMun, ttTribnoMunIsento, ttTribforaMunIsento});
}

TTipoTributacaoRPS TVexaNFSeProviderXTRTecnologia::StrToTipoTributacaoRPS(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"1", "2", "3", "4"},
                        {ttTribnoMun, ttTribforaMun, ttTribnoMunIsento, ttTribforaMunIsento});
}

void TVexaNFSeProviderXTRTecnologia::ProcessarMensagemDeErros(TVexaJSONObject& ARetorno,
                                                              TNFSeWebserviceResponse& Response) {
  // An invoice in the answer outranks any message: with both present, the message is not recorded
  // as an error.
  if (ARetorno.GetAsJSONObject("DadosNfse")) return;
  const std::string mensagem = Trim(TextoDoMembro(ARetorno, "message"));
  // Without a message no error is added here, and the operation's own reader has to judge the
  // answer from the missing "DadosNfse".
  if (mensagem.empty()) return;
  AdicionarItem(Response.Erros(), mensagem, Trim(TextoDoMembro(ARetorno, "dados")));
}

void TVexaNFSeProviderXTRTecnologia::TratarRetorno(TNFSeWebserviceResponse& Response,
                                                   const std::function<void(TVexaJSONObject* ADadosNfse)>& ALer) {
  // The first callback records the refusal, the second passes the invoice object on. ALer has to
  // cope with nullptr, because an answer that is valid JSON may lack "DadosNfse".
  TratarRetornoJson(
      Response, [&](TVexaJSONObject& ARetorno) { ProcessarMensagemDeErros(ARetorno, Response); },
      [&](TVexaJSONObject& ARetorno) { ALer(ARetorno.GetAsJSONObject("DadosNfse")); });
}

// ---------------------------------------------------------------------------------------
// Issue

void TVexaNFSeProviderXTRTecnologia::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  TratarRetorno(Response, [&](TVexaJSONObject* nfse) { LerEmissaoDadosNfse(nfse, Response); });
}

// ---------------------------------------------------------------------------------------
// Queries

void TVexaNFSeProviderXTRTecnologia::PrepararConsulta(TNFSeWebserviceResponse& Response, const std::string& ANumero,
                                                      std::string_view ACodigo, std::string_view ADescricao,
                                                      const std::string& APrefixo) {
  // For a blank number the method stops before touching FpPath and FpMethod, which then still hold
  // the values of an earlier operation.
  if (FaltaValor(Response, {{ANumero, ACodigo, ADescricao}})) return;
  // The number is not required to be numeric here, so the encoding keeps odd characters inside the
  // value: "12&3" goes as "12%263" instead of starting a second parameter.
  Response.ArquivoEnvio = APrefixo + platform::PercentEncode(Trim(ANumero));
  // A GET has no body, so the same text serves as the stored request and as the end of the
  // address.
  FpPath = Response.ArquivoEnvio;
  FpMethod = "GET";
}

void TVexaNFSeProviderXTRTecnologia::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  PrepararConsulta(Response, Response.NumeroRps, Cod102, Desc102, "?NumeroRps=");
}

void TVexaNFSeProviderXTRTecnologia::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  TratarRetornoConsulta(Response, true);
}

void TVexaNFSeProviderXTRTecnologia::PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  PrepararConsulta(Response, Response.InfConsultaNFSe().NumeroIniNFSe, Cod108, Desc108, "?NumeroNfse=");
}

void TVexaNFSeProviderXTRTecnologia::TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  // When something other than the XML was asked for, a non-blank answer is not parsed as an
  // invoice. A blank one still goes through the common treatment, so that an empty answer is not
  // passed over in silence.
  if (Response.InfConsultaNFSe().tpRetorno != trXml && !Trim(Response.ArquivoRetorno).empty()) return;
  TratarRetornoConsulta(Response, false);
}

void TVexaNFSeProviderXTRTecnologia::TratarRetornoConsulta(TNFSeWebserviceResponse& Response, bool ADoRpsEnviado) {
  TratarRetorno(Response, [&](TVexaJSONObject* nfse) { LerNfseConsultada(nfse, Response, ADoRpsEnviado); });
}

// ---------------------------------------------------------------------------------------
// Cancellation

void TVexaNFSeProviderXTRTecnologia::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  if (FaltaValor(Response, {{inf.NumeroNFSe, Cod108, Desc108}, {inf.MotCancelamento, Cod110, Desc110}})) return;
  // The layout wants the number as a JSON integer. Unlike the registration below, it has no
  // fallback to 0, because the number selects the invoice to cancel.
  const std::optional<int64_t> numero = TNFSeW_XTRTecnologia::Inteiro(inf.NumeroNFSe);
  if (!numero) {
    // Never a cancellation of another number than the one asked for.
    AdicionarErro(Response, Cod108, "Número da NFSe não é um número inteiro: \"" + inf.NumeroNFSe + "\"");
    return;
  }
  TVexaJSONObject dados;
  dados.AddPair("Numero", *numero);
  TVexaJSONObject cancelamento;
  cancelamento.AddPair("Motivo", inf.MotCancelamento);
  dados.AddPair("Cancelamento", cancelamento);
  TVexaJSONObject prestador;
  // Punctuation is dropped before the conversion: "12.345-6" goes as 123456, and a registration
  // without digits goes as 0.
  const std::string inscricao = OnlyNumber(ConfiguracoesNFSeObrigatoria().Geral().Emitente().InscMun);
  prestador.AddPair("InscricaoMunicipal", TNFSeW_XTRTecnologia::Inteiro(inscricao).value_or(0));
  dados.AddPair("Prestador", prestador);
  TVexaJSONObject raiz;
  // The root is assembled last, once "DadosNota" has all three of its members.
  raiz.AddPair("DadosNota", dados);
  Response.ArquivoEnvio = raiz.ToJSON();
  FpMethod = "POST";
  // The cancellation goes to the bare address. Clearing the path removes a "?NumeroNfse=" left by
  // an earlier query on the same provider.
  FpPath.clear();
}

void TVexaNFSeProviderXTRTecnologia::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  TratarRetorno(Response, [&](TVexaJSONObject* nfse) {
    // Without the date the service did not confirm the cancellation.
    if (Trim(GetAsString(nfse, "DataCancelamento")).empty()) return Falhar(Response, Cod204, Desc204);
    Response.NumeroNota = GetAsString(nfse, "Numero");
    Response.DataCanc = GetAsISODate(nfse, "DataCancelamento");
  });
}

}  // namespace vexa
