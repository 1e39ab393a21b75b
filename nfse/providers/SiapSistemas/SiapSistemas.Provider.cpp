/*
 * Sends ABRASF requests to a service whose namespace and actions depend on the city's alias, read
 * from the parameters when a request is built. The operation table supplies the element and action
 * names, GetNamespaces() and GetSoapAction() add the alias, and MontarCorpo() wraps header and
 * message in the procedure element. On the provider side, Configuracao() sets the request roots
 * and the header, and GerarMsgDadosEmitir() builds the message to send.
 */
#include "SiapSistemas.Provider.hpp"

#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa {

using abrasf::Componente;
using abrasf::Elemento;
using abrasf::Valor;

namespace {

TFamiliaABRASF MontarFamiliaSiapSistemas() {
  TFamiliaABRASF f;
  // Element and action spell the same procedure differently: tmGerar is "nfse:GerarNfse.Execute"
  // in the body but "AGERARNFSE.Execute" in the action, so neither can be derived by copying the
  // other.
  f.Operacoes = {
      {tmRecepcionar, {"nfse:RecepcionarLoteRps.Execute"}, "ARECEPCIONARLOTERPS.Execute", {"Enviarloterpsresposta"}},
      {tmRecepcionarSincrono, {"nfse:RecepcionarLoteRpsSincrono.Execute"}, "ARECEPCIONARLOTERPSSINCRONO.Execute",
       {"Enviarloterpssincronoresposta"}},
      {tmGerar, {"nfse:GerarNfse.Execute"}, "AGERARNFSE.Execute", {"Gerarnfseresposta"}},
      {tmConsultarLote, {"nfse:ConsultarLoteRps.Execute"}, "ACONSULTARLOTERPS.Execute", {"Consultarloterpsresposta"}},
      {tmCancelarNFSe, {"nfse:CancelarNfse.Execute"}, "ACANCELARNFSE.Execute", {"Cancelarnfseresposta"}},
  };
  f.Corpo = {ftXml, "", "", crNenhuma};
  // Namespace and actions are built from the alias, which must be there.
  f.Exigidos = {TTextoFamilia::Parametro("AliasCidade")};

  TConfigFamiliaABRASF& c = f.Config;
  c.ConsultaNFSe = false;
  using S = TVexaNFSeXServicosDispobilizados;
  c.ServicosRetirados = {&S::ConsultarRps, &S::ConsultarFaixaNfse, &S::ConsultarServicoPrestado,
                         &S::ConsultarServicoTomado, &S::SubstituirNfse};
  c.IncluirURI = false;
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSiapSistemas203> RegSiapSistemas(proSiapSistemas,
                                                                                              {ve203});

}  // namespace

// Gives an empty string when the context has no parameters. Surrounding spaces are dropped because
// the value is joined directly to the text that follows it.
std::string TVexaNFSeXWebserviceSiapSistemas203::AliasCidade() const {
  const TVexaNFSeXConfigParams* p = Contexto().Params;
  return p ? Trim(p->ValorParametro("AliasCidade")) : std::string();
}

// The alias "Alfa" gives xmlns:nfse="AlfaRPS". ParseText is applied because the value stands
// inside a quoted attribute.
std::vector<std::string> TVexaNFSeXWebserviceSiapSistemas203::GetNamespaces() {
  return {"xmlns:nfse=\"" + ParseText(AliasCidade() + "RPS", false) + "\""};
}

// With the alias "Alfa", the unitary send gets "AlfaRPSaction/AGERARNFSE.Execute".
std::string TVexaNFSeXWebserviceSiapSistemas203::GetSoapAction(const TOperacaoFamilia& AOperacao) {
  return AliasCidade() + "RPSaction/" + AOperacao.Acao;
}

std::string TVexaNFSeXWebserviceSiapSistemas203::MontarCorpo(const TOperacaoFamilia& AOperacao,
                                                              const std::string& ACabecalho, const std::string& AMSG) {
  // front() needs a non-empty list; each row of the operation table gives one element.
  const std::string& e = AOperacao.Elementos.front();
  return "<" + e + ">" + ACabecalho + AMSG + "</" + e + ">";
}

const TFamiliaABRASF& TVexaNFSeProviderSiapSistemas203::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaSiapSistemas();
  return f;
}

void TVexaNFSeProviderSiapSistemas203::Configuracao() {
  // The base configuration runs first, since the lines below replace values of it.
  TVexaNFSeProviderFamilia::Configuracao();
  ConfigWebServices().AtribVerLote.clear();
  TConfigMsgDados& md = ConfigMsgDados();
  md.LoteRps().DocElemento = "nfse:Enviarloterpsenvio";
  md.ConsultarLote().DocElemento = "nfse:Consultarloterpsenvio";
  md.CancelarNFSe().DocElemento = "nfse:Cancelarnfseenvio";
  md.GerarNFSe().DocElemento = "nfse:Gerarnfseenvio";
  md.LoteRpsSincrono().DocElemento = "nfse:Enviarloterpssincronoenvio";
  // The header reuses the namespace held by the RPS settings, so it must be built after they are
  // set. Its two version numbers are fixed text, independent of the configured data version.
  md.DadosCabecalho = "<nfse:Cabecalho xmlns=\"" + ParseText(md.XmlRps().xmlns, false) +
                      "\"><Versao>1.0</Versao><versaoDados>2.03</versaoDados></nfse:Cabecalho>";
  ConfigSchemas().Validar = false;
}

void TVexaNFSeProviderSiapSistemas203::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response,
                                                           TNFSeParamsResponse& Params) {
  // P prefixes the root and LoteRps, T the elements inside the lot.
  const std::string& P = Params.Prefixo;
  const std::string& T = Params.Prefixo2;
  if (Response.ModoEnvio != meLoteAssincrono && Response.ModoEnvio != meLoteSincrono) {
    Response.ArquivoEnvio = Elemento(P, Params.TagEnvio, Params.Xml, Params.NameSpace);
    return;
  }
  TVexaNFSeX& componente = Componente(Owner());
  const TEmitenteConfNFSe& e = componente.Configuracoes().Geral().Emitente();
  // Lot 15 gives NumeroLote 15 and the Id "Lote_15". QuantidadeRps counts the component's invoice
  // list while ListaRps holds the XML already generated, so both must stand for the same invoices.
  const std::string lote =
      Elemento(T, "NumeroLote", Valor(Response.NumeroLote)) +
      Elemento(T, "Cnpj", GetCpfCnpj(e.CNPJ, T)) + GetInscMunic(e.InscMun, T) +
      Elemento(T, "QuantidadeRps", std::to_string(componente.NotasFiscais().Count())) +
      Elemento(T, "ListaRps", Params.Xml) + Elemento(T, "Id", "Lote_" + Valor(Response.NumeroLote)) +
      Elemento(T, "Versao", Valor(ConfigWebServices().VersaoDados));
  Response.ArquivoEnvio = Elemento(P, Params.TagEnvio, Elemento(P, "LoteRps", lote, Params.NameSpace2), Params.NameSpace);
}

}  // namespace vexa
