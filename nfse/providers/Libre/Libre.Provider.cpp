/*
 * Configures the ABRASF version 2 kit for the Libre service and adds a fallback for reading
 * errors. The synchronous lot and the single emission are left out, so sending goes through the
 * asynchronous lot. ProcessarMensagemErros lets the kit read its usual message list first and
 * turns to the service's own error element only when that added nothing.
 */
#include "Libre.Provider.hpp"

#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

constexpr const char* ErroServico = "ErroWebServiceResposta";

TFamiliaABRASF MontarFamiliaLibre() {
  TFamiliaABRASF f;
  for (const TOperacaoFamilia& o : OperacoesPadraoABRASFv2("nfse:", std::nullopt, neOperacao, "return")) {
    // The two operations skipped here match the services withdrawn in ServicosRetirados below;
    // keep both lists in step, or a service would be offered that has no entry in the table.
    if (o.Metodo == tmRecepcionarSincrono || o.Metodo == tmGerar) continue;
    f.Operacoes.push_back(o);
  }
  f.Corpo = {ftEscapado, "", "xml", crNenhuma};
  f.Namespaces = {{"nfse", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  f.Limpeza = {{lpCorpoSoap}, {lpParseTextAnsi}, {lpRemoverDeclaracaoXML}};

  TConfigFamiliaABRASF& c = f.Config;
  c.ModoEnvio = meLoteAssincrono;
  c.ServicosRetirados = {&TVexaNFSeXServicosDispobilizados::EnviarLoteSincrono,
                         &TVexaNFSeXServicosDispobilizados::EnviarUnitario};
  c.ConsultaPorFaixaPreencherNumNfseFinal = true;
  c.Identificador = "";
  c.NameSpace = TTextoFamilia::Fixo(NameSpaceNoHost(NameSpaceABRASFv2, "/ABRASF/arquivos/nfse.xsd"));
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderLibre204> RegLibre(proLibre);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderLibre204::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaLibre();
  return f;
}

void TVexaNFSeProviderLibre204::Configuracao() {
  // The base call comes first so that the two settings after it have the last word.
  TVexaNFSeProviderFamilia::Configuracao();
  ConfigWebServices().AtribVerLote = "";
  ConfigMsgDados().GerarPrestadorLoteRps = true;
}

void TVexaNFSeProviderLibre204::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                      const std::string& AListTag, const std::string& AMessageTag) {
  // Both lists are counted because a message may be filed as an error or as an alert. The response
  // may already hold messages, so only a change in the total shows that something was read.
  const int antes = Response.Erros().Count() + Response.Alertas().Count();
  TVexaNFSeProviderFamilia::ProcessarMensagemErros(RootNode, Response, AListTag, AMessageTag);
  if (RootNode == nullptr || Response.Erros().Count() + Response.Alertas().Count() != antes) return;
  // The error element may be the node handed in or a child of it.
  TVexaXmlNode* erro = RootNode->LocalName() == ErroServico ? RootNode : Filho(RootNode, ErroServico);
  if (erro == nullptr) return;
  // The element's own filled message list is read as the base reads any.
  if (erro != RootNode) {
    // Runs only for a child; when the node handed in is itself the error element, the first base
    // call has already read it.
    TVexaNFSeProviderFamilia::ProcessarMensagemErros(erro, Response, AListTag, AMessageTag);
    if (Response.Erros().Count() + Response.Alertas().Count() != antes) return;
  }
  // Without messages, the service's own code and text.
  const std::string codigo = LerStr(erro, "CodigoErro");
  if (codigo.empty()) return;
  TNFSeEventoCollectionItem& item = Response.Erros().New();
  item.Codigo = codigo;
  item.Descricao = LerStr(erro, "MensagemErro");
  item.Correcao = "";
}

}  // namespace vexa
