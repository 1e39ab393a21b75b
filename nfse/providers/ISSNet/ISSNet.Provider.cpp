#include "ISSNet.Provider.hpp"

#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

using abrasf::Componente;
using abrasf::Elemento;
using abrasf::Valor;

namespace {

// The declaration the service wants in front of every message.
constexpr const char* DeclaracaoXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::string NameSpaceSchema(const char* AArquivo) { return std::string(CNameSpaceSchemasISSNet) + AArquivo; }

// The six operations: wrapper element and action name, answer elements.
TOperacaoFamilia Operacao(TMetodo AMetodo, const char* AAcao, const char* AResposta) {
  return {AMetodo, {AAcao}, AAcao, {std::string(AAcao) + "Result", AResposta}};
}

TFamiliaABRASFv1 MontarFamiliaISSNet() {
  TFamiliaABRASFv1 f;
  f.Operacoes = {
      Operacao(tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta"),
      Operacao(tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta"),
      Operacao(tmConsultarSituacao, "ConsultaSituacaoLoteRPS", "ConsultarSituacaoLoteRpsResposta"),
      Operacao(tmConsultarNFSePorRps, "ConsultarNFSePorRPS", "ConsultarNfseRpsResposta"),
      Operacao(tmConsultarNFSe, "ConsultarNfse", "ConsultarNfseResposta"),
      Operacao(tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta"),
  };
  f.Corpo = {ftEscapado, "", "xml", crNenhuma};
  f.Namespaces = {{"", TTextoFamilia::Fixo(CNameSpaceServicoISSNet)}};
  f.NamespacesNoElemento = true;
  f.AcaoBase = TTextoFamilia::Fixo(std::string(CNameSpaceServicoISSNet) + "/");
  // A well-formed answer is read as received (the walk decodes the escaped answer one
  // level); the text steps mend one that is not.
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap),
               TPassoLimpeza(lpParseText),
               TPassoLimpeza(lpRemoverDeclaracaoXML),
               TPassoLimpeza(lpRemoverIdentacao),
               TPassoLimpeza(lpRemoverPrefixosDesnecessarios),
               TPassoLimpeza(lpRemoverCaracteresDesnecessarios)};

  TConfigFamiliaABRASF& c = f.Config;
  c.Assinar = {&TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe};
  // Every operation without a schema of its own is not offered.
  c.Schema = "***";
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSNet> RegISSNet(proISSNet, {ve100});

}  // namespace

std::string TVexaNFSeXWebserviceISSNet::MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                                                      const std::string& AMSG) {
  return TVexaNFSeXWebserviceFamiliaABRASF::MontarCorpo(AOperacao, ACabecalho, DeclaracaoXml + AMSG);
}

const TFamiliaABRASFv1& TVexaNFSeProviderISSNet::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaISSNet();
  return f;
}

void TVexaNFSeProviderISSNet::Configuracao() {
  TVexaNFSeProviderFamiliaV1::Configuracao();
  ConfigGeral().Identificador.clear();

  TConfigMsgDados& md = ConfigMsgDados();
  md.Prefixo.clear();
  md.PrefixoTS = "tc";
  md.XmlRps().xmlns = NameSpaceSchema("tipos_complexos.xsd");
  md.LoteRps().xmlns = NameSpaceSchema("servico_enviar_lote_rps_envio.xsd");
  md.ConsultarSituacao().xmlns = NameSpaceSchema("servico_consultar_situacao_lote_rps_envio.xsd");
  md.ConsultarLote().xmlns = NameSpaceSchema("servico_consultar_lote_rps_envio.xsd");
  md.ConsultarNFSeRps().xmlns = NameSpaceSchema("servico_consultar_nfse_rps_envio.xsd");
  md.ConsultarNFSe().xmlns = NameSpaceSchema("servico_consultar_nfse_envio.xsd");
  md.CancelarNFSe().xmlns = NameSpaceSchema("servico_cancelar_nfse_envio.xsd");
  md.ConsultarLinkNFSe().xmlns = NameSpaceSchema("servico_consultar_url_visualizacao_nfse_serie_envio.xsd");

  TConfigSchemas& s = ConfigSchemas();
  s.Recepcionar = "servico_enviar_lote_rps_envio.xsd";
  s.ConsultarSituacao = "servico_consultar_situacao_lote_rps_envio.xsd";
  s.ConsultarLote = "servico_consultar_lote_rps_envio.xsd";
  s.ConsultarNFSeRps = "servico_consultar_nfse_rps_envio.xsd";
  s.ConsultarNFSe = "servico_consultar_nfse_envio.xsd";
  s.CancelarNFSe = "servico_cancelar_nfse_envio.xsd";
  s.ConsultarLinkNFSe = "servico_consultar_url_visualizacao_nfse_serie_envio.xsd";

  FpNameSpaceCanc = " xmlns:ts=\"" + NameSpaceSchema("tipos_simples.xsd") + "\" xmlns:tc=\"" +
                    NameSpaceSchema("tipos_complexos.xsd") + "\" xmlns:p1=\"" +
                    NameSpaceSchema("servico_cancelar_nfse_envio.xsd") + "\"";
}

std::string TVexaNFSeProviderISSNet::IdentificacaoPrestador(const std::string& PrefixoTS) const {
  const TEmitenteConfNFSe& e = Componente(FAOwner).Configuracoes().Geral().Emitente();
  return Elemento(PrefixoTS, "CpfCnpj", GetCpfCnpj(OnlyNumber(e.CNPJ), PrefixoTS)) +
         GetInscMunic(Valor(e.InscMun), PrefixoTS);
}

void TVexaNFSeProviderISSNet::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  if (aMetodo == tmCancelarNFSe) return;
  TVexaNFSeProviderFamiliaV1::ValidarSchema(Response, aMetodo);
}

void TVexaNFSeProviderISSNet::GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response,
                                                        TNFSeParamsResponse& Params) {
  // The base's message without declarations: "<CancelarNfseEnvio><Pedido>...</Pedido>
  // </CancelarNfseEnvio>". The request sent is that "Pedido" inside the wrapper that
  // declares the namespaces, built here, before the signing step: what is signed is
  // what is sent.
  Params.Prefixo.clear();
  Params.NameSpace.clear();
  TVexaNFSeProviderFamiliaV1::GerarMsgDadosCancelaNFSe(Response, Params);
  const std::string abre = "<CancelarNfseEnvio>", fecha = "</CancelarNfseEnvio>";
  const std::string& base = Response.ArquivoEnvio;
  if (base.rfind(abre, 0) != 0 || !base.ends_with(fecha))
    throw EVexaNFSeException("Pedido de cancelamento inesperado do provedor ISSNet: " + base);
  const std::string Pedido = base.substr(abre.size(), base.size() - abre.size() - fecha.size());
  Params.NameSpace = FpNameSpaceCanc;
  Response.ArquivoEnvio = Elemento("p1:", "CancelarNfseEnvio", Pedido, FpNameSpaceCanc);
}

}  // namespace vexa
