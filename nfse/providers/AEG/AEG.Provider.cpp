/*
 * Adapts the ABRASF version 2 messages to a service that wants its own root element and the
 * issuer's keys inside each request. The family record names the operations and the envelope;
 * CompletarMensagem then rebuilds the finished request, using RaizAEG to choose the root and
 * appending MetodoInfo to the content. Errors come back in the service's own Resultado elements,
 * so their reading is replaced too.
 */
#include "AEG.Provider.hpp"

#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaXmlBase.hpp"

namespace vexa {

using abrasf::Elemento;
using abrasf::Valor;

namespace {

constexpr const char* kNameSpacePortal = "urn:uWSPortalInteg-IWSPortalInteg";

TFamiliaABRASF MontarFamiliaAEG() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  static const std::pair<TMetodo, const char*> linhas[] = {
      {tmRecepcionar, "RecepcionarLoteRps"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono"},
      {tmGerar, "GerarNfse"},
      {tmConsultarLote, "ConsultarLoteRps"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps"},
      {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixa"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado"},
      {tmCancelarNFSe, "CancelarNfse"},
      {tmSubstituirNFSe, "SubstituirNfse"},
  };
  // The standard record brings its own operations; without this the rows below would be added
  // after them instead of replacing them.
  f.Operacoes.clear();
  // For tmGerar this gives the element urn:GerarNfse and the action suffix GerarNfse, which
  // follows the "#" that ends AcaoBase. The answer is reached through return, then
  // DocumentElement.
  for (const auto& [metodo, nome] : linhas)
    f.Operacoes.push_back({metodo, {std::string("urn:") + nome}, nome, {"return", "DocumentElement"}});
  // The message only, escaped, in nfseDadosMsg.
  f.Corpo.TagCabecalho.clear();
  f.Namespaces = {{"urn", TTextoFamilia::Fixo(kNameSpacePortal)}};
  f.NamespacesNoElemento = true;
  f.AcaoBase = TTextoFamilia::Fixo(std::string(kNameSpacePortal) + "#");
  // The same two keys that CompletarMensagem writes into Seguranca, each paired with its own error
  // code and text.
  f.CredenciaisMensagem = {{&TEmitenteConfNFSe::WSChaveAcesso, std::string(Cod124), std::string(Desc124)},
                           {&TEmitenteConfNFSe::WSChaveAutoriz, std::string(Cod125), std::string(Desc125)}};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.02";
  c.UseCertificateHTTP = false;
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerChaveAcesso, &TVexaNFSeXAutenticacao::RequerChaveAutorizacao};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderAEG202> RegAEG(proAEG);

// The root the service expects for the request of AMetodo; nullptr for an operation
// whose request stays as built.
const char* RaizAEG(TMetodo AMetodo) {
  // Kept as a table because the root is not always the operation name plus "Envio":
  // ConsultarNfsePorRps takes ConsultarNfseRpsEnvio. Each method in the operations table has a
  // case here, so a new operation needs a row in both.
  switch (AMetodo) {
    case tmRecepcionar: return "EnviarLoteRpsEnvio";
    case tmRecepcionarSincrono: return "EnviarLoteRpsSincronoEnvio";
    case tmGerar: return "GerarNfseEnvio";
    case tmConsultarLote: return "ConsultarLoteRpsEnvio";
    case tmConsultarNFSePorRps: return "ConsultarNfseRpsEnvio";
    case tmConsultarNFSePorFaixa: return "ConsultarNfsePorFaixaEnvio";
    case tmConsultarNFSeServicoPrestado: return "ConsultarNfseServicoPrestadoEnvio";
    case tmConsultarNFSeServicoTomado: return "ConsultarNfseServicoTomadoEnvio";
    case tmCancelarNFSe: return "CancelarNfseEnvio";
    case tmSubstituirNFSe: return "SubstituirNfseEnvio";
    default: return nullptr;
  }
}

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderAEG202::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaAEG();
  return f;
}

void TVexaNFSeProviderAEG202::Configuracao() {
  // Base setup first, so the two assignments below are not overwritten by it.
  TVexaNFSeProviderFamilia::Configuracao();
  ConfigMsgDados().GerarNSLoteRps = true;
  ConfigGeral().Autenticacao().RequerCertificado = false;
}

void TVexaNFSeProviderAEG202::CompletarMensagem(TNFSeWebserviceResponse& Response, TMetodo AMetodo) {
  const char* raiz = RaizAEG(AMetodo);
  if (raiz == nullptr) return;
  // Splits the built request so that its content can move under a new root. Only Conteudo is
  // carried over; Abertura serves just to tell whether there was a root at all.
  const TRaizMensagem partes = SepararRaiz(Response.ArquivoEnvio);
  if (partes.Abertura.empty()) {
    // A request that would hold only MetodoInfo is not sent.
    AdicionarErro(Response, Cod999, "Pedido sem elemento raiz: nada a enviar ao provedor AEG.");
    return;
  }
  const TEmitenteConfNFSe& e = ConfiguracoesNFSe()->Geral().Emitente();
  const std::string seguranca = Elemento("", "Seguranca",
                                         Elemento("", "ChaveAcesso", Valor(Trim(e.WSChaveAcesso))) +
                                             Elemento("", "ChaveAutorizacao", Valor(Trim(e.WSChaveAutoriz))));
  // VersaoMetodo carries the root's name, not a number. The literal 2.02 repeats VersaoDados of
  // the family record, and the two have to change together.
  const std::string versao =
      Elemento("", "Versao", Elemento("", "VersaoNumero", "2.02") + Elemento("", "VersaoMetodo", raiz));
  // A GerarNfse request ends up as GerarNfseEnvio in the ABRASF namespace, holding the original
  // content followed by MetodoInfo, with Seguranca before Versao. The former root's name and
  // attributes are dropped, so the namespace has to be declared again here.
  Response.ArquivoEnvio = Elemento("", raiz, partes.Conteudo + Elemento("", "MetodoInfo", seguranca + versao),
                                   std::string(" xmlns=\"") + NameSpaceABRASFv2 + "\"");
}

void TVexaNFSeProviderAEG202::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                     const std::string&, const std::string&) {
  // Adds one error per Resultado, in document order; with none, the error list stays as it was.
  // The two string parameters are left unnamed because the element names are fixed for this
  // service.
  for (TVexaXmlNode* r : Filhos(RootNode, "Resultado")) {
    TNFSeEventoCollectionItem& erro = Response.Erros().New();
    erro.Codigo = LerStr(r, "ResultadoCodigo");
    erro.Descricao = LerStr(r, "ResultadoErro");
  }
}

}  // namespace vexa
