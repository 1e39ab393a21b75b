#include "Aspec.Provider.hpp"

#include "VexaBase.hpp"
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
#include "VexaPaginaHtml.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderAspec> RegAspec(proAspec);

// The first line of a text, without the blanks at its ends.
std::string PrimeiraLinha(const std::string& ATexto) {
  const std::string t = Trim(ATexto);
  return Trim(t.substr(0, t.find_first_of("\r\n")));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Provider

void TVexaNFSeProviderAspec::Configuracao() {
  TVexaNFSeProviderJson::Configuracao();
  ConfigurarFamiliaJson(*this);
  TConfigGeral& g = GetConfigGeral();
  g.ModoEnvio = meUnitario;
  g.Autenticacao().RequerChaveAutorizacao = true;
  g.ServicosDisponibilizados().EnviarUnitario = true;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderAspec::CriarGeradorXml(TNFSe&) {
  return TNFSeWClass::Criar<TNFSeW_Aspec>(shared_from_this());
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderAspec::CriarLeitorXml(TNFSe&) {
  return TNFSeRClass::Criar<TNFSeR_Aspec>(shared_from_this());
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderAspec::CriarServiceClient(TMetodo AMetodo) {
  const std::string URL = ExigirURL(AMetodo);
  return std::make_unique<TVexaNFSeXWebserviceAspec>(Owner(), AMetodo, URL + FpPath, FpMethod, "application/json");
}

std::string TVexaNFSeProviderAspec::TextoArquivoRps(const TNotaFiscal& aNota) {
  const TConfiguracoesNFSe* cfg = ConfiguracoesNFSe();
  const std::string texto = TVexaNFSeProviderJson::TextoArquivoRps(aNota);
  return cfg ? MascararSegredos(texto, {cfg->Geral().Emitente().WSChaveAcesso}) : texto;
}

void TVexaNFSeProviderAspec::ProcessarMensagemDeErros(TVexaJSONObject& ARetorno, TNFSeWebserviceResponse& Response) {
  LerMensagemErroJson(ARetorno, Response);
}

void TVexaNFSeProviderAspec::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  const std::string& retorno = Response.ArquivoRetorno;
  if (Trim(retorno).empty()) {
    AdicionarErro(Response, Cod201, Desc201);
    return;
  }
  const std::string texto = Trim(retorno);
  if (texto.front() == '[') {
    // The service's refusal: an array holding one object whose "msg" is the reason.
    Response.Sucesso = false;
    try {
      const std::unique_ptr<TVexaJSONArray> lista = TVexaJSONArray::Parse(texto);
      const std::string msg = lista->Count() > 0 ? GetAsString(lista->GetItemAsJSONObject(0), "msg") : "";
      AdicionarItem(Response.Erros(), "", msg.empty() ? texto : msg);
    } catch (const std::exception&) {
      AdicionarItem(Response.Erros(), "", texto);
    }
    return;
  }
  if (texto.front() != '{') {
    // An HTML error page or a plain text: no note was issued. What it says (a page's
    // title), in the service's words: the exchange itself took place.
    Response.Sucesso = false;
    AdicionarErro(Response, Cod999, PrimeiraLinha(TextoDaResposta(texto)));
    return;
  }
  TratarRetornoObjeto(Response);
}

void TVexaNFSeProviderAspec::TratarRetornoObjeto(TNFSeEmiteResponse& Response) {
  try {
    const std::unique_ptr<TVexaJSONObject> json = TVexaJSONObject::Parse(Trim(Response.ArquivoRetorno));
    ProcessarMensagemDeErros(*json, Response);
    Response.Sucesso = Response.Erros().Count() == 0;
    if (!Response.Sucesso) return;
    Response.NumeroNota = json->GetAsString("numeroNFSe");
    Response.CodigoVerificacao = json->GetAsString("codigoVerificacao");
    // An issuer still registered in the service's test environment issues no valid note.
    if (EmitidaEmAmbienteDeTeste(json->GetAsString("msg"), json->GetAsString("Mensagem"), Response)) return;
    if (Trim(Response.NumeroNota).empty()) {
      // An answer without error and without NFS-e number issued nothing.
      Response.Sucesso = false;
      AdicionarErro(Response, Cod203, Desc203);
    }
  } catch (const std::exception& E) {
    Response.Sucesso = false;
    AdicionarErroLeitura(Response, E);
  }
}

}  // namespace vexa
