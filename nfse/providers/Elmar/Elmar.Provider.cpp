/*
 * Adapts the shared ABRASF version 2 flow to a REST service by replacing some of its steps. The
 * table from MontarFamiliaElmar says how operations are wrapped and answers unwrapped, and the
 * inherited code gets it through Familia(). A send passes the count checks of PrepararEmitir,
 * becomes a bare lot element, goes out through a client whose address carries user and CNPJ, and
 * ends in TratarRetornoEmitir, which decides whether the answer says anything at all.
 */
#include "Elmar.Provider.hpp"

#include "VexaHttpClient.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

TFamiliaABRASF MontarFamiliaElmar() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  f.Cliente.Tipo = TClienteFamilia::tcRest;
  // The service reads the body as XML: the wrapper declares its own prefix.
  f.NamespacesNoElemento = true;
  // The asynchronous lot and the unitary send post the lot itself.
  for (TOperacaoFamilia& op : f.Operacoes)
    if (op.Metodo == tmRecepcionar || op.Metodo == tmGerar) {
      // With no wrapper elements, no answer elements and a body without a wrapper name, the text
      // set by GerarMsgDadosEmitir is what gets posted. Other operations, the synchronous lot
      // included, keep the defaults.
      op.Elementos.clear();
      op.Respostas.clear();
      op.Corpo = TCorpoFamilia{ftXml, "", ""};
    }
  f.Limpeza = {{lpCorpoSoap}, {lpParseText}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.02";
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerLogin, &TVexaNFSeXAutenticacao::RequerChaveAcesso};
  return f;
}

// Registers the provider under proElmar when static objects are constructed; nothing else refers
// to this object.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderElmar202> RegElmar(proElmar);

}  // namespace

void TVexaNFSeXWebserviceElmar202::SetHeaders(THttpHeader& aHeaderReq) {
  aHeaderReq.AddHeader("Authorization", "Bearer " + Dados().WSChaveAcesso);
}

const TFamiliaABRASF& TVexaNFSeProviderElmar202::Familia() const {
  // Built on the first call and shared by all instances, so it must hold nothing that depends on
  // one issuer or configuration.
  static const TFamiliaABRASF f = MontarFamiliaElmar();
  return f;
}

void TVexaNFSeProviderElmar202::Configuracao() {
  TVexaNFSeProviderFamiliaABRASFv2::Configuracao();
  ConfigSchemas().Validar = false;
  // The service takes the header of version 2.00 with the 2.02 messages.
  TConfigWebServices& ws = ConfigWebServices();
  // GetCabecalho has to run between the swap and the restore: the stored header then says 2.00,
  // while messages built later still see 2.02.
  const std::string dados = ws.VersaoDados, atrib = ws.VersaoAtrib;
  ws.VersaoDados = ws.VersaoAtrib = "2.00";
  ConfigMsgDados().DadosCabecalho = GetCabecalho();
  ws.VersaoDados = dados;
  ws.VersaoAtrib = atrib;
}

void TVexaNFSeProviderElmar202::PrepararEmitir(TNFSeEmiteResponse& Response) {
  const int n = abrasf::Componente(FAOwner).NotasFiscais().Count();
  if (n < 1) AdicionarErro(Response, Cod002, Desc002);
  if (n > Response.MaxRps) AdicionarErro(Response, Cod003, Desc003(Response.MaxRps, n));
  // Errors already in the response stop the emission here too. With MaxRps at 50, 51 invoices
  // record X003 and no message is built.
  if (Response.Erros().Count() > 0) return;
  MontarMensagemEmissao(Response);
}

void TVexaNFSeProviderElmar202::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  Response.ArquivoEnvio = "<LoteRps>" + Params.Xml + "</LoteRps>";
}

void TVexaNFSeProviderElmar202::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  // A text that is not XML ("Unauthorized", ...) is the service's word on the send, not a
  // failure of the connection.
  if (!Trim(Response.ArquivoRetorno).empty() && !StringIsXML(Response.ArquivoRetorno)) {
    AdicionarErro(Response, Cod999, Trim(Response.ArquivoRetorno));
    return;
  }
  // The writer's alerts are already there: only what the answer said counts.
  const int alertas = Response.Alertas().Count();
  TVexaNFSeProviderFamiliaABRASFv2::TratarRetornoEmitir(Response);
  if (Response.Erros().Count() == 0 && Response.Alertas().Count() == alertas && Response.Protocolo.empty() &&
      Response.NumeroNota.empty())
    AdicionarErro(Response, Cod203, Desc203);
}

void TVexaNFSeProviderElmar202::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  TVexaNFSeProviderFamiliaABRASFv2::ValidarSchema(Response, aMetodo);
  const TConfiguracoesNFSe* cfg = ConfiguracoesNFSe();
  // Without this check an empty user would produce a path starting with "//api".
  if (cfg == nullptr || Trim(cfg->Geral().Emitente().WSUser).empty()) AdicionarErro(Response, Cod119, Desc119);
}

std::string TVexaNFSeProviderElmar202::Caminho() const {
  const TConfiguracoesNFSe* cfg = ConfiguracoesNFSe();
  if (cfg == nullptr) return {};
  const TEmitenteConfNFSe& e = cfg->Geral().Emitente();
  // Encoding keeps a reserved character inside its segment: a user "a/b" becomes "a%2Fb" instead
  // of adding a path level.
  return "/" + platform::PercentEncode(e.WSUser) + "/api/Rps/Xml/" + platform::PercentEncode(e.CNPJ);
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderElmar202::CriarCliente(TMetodo AMetodo,
                                                                               const std::string& AURL) {
  // Caminho starts with "/", so an address that ends in one would get a double slash.
  return TVexaNFSeProviderFamilia::CriarCliente(AMetodo, AURL + Caminho());
}

}  // namespace vexa
