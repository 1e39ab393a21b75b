/*
 * Describes the service as data and supplies the message parts that differ from the shared ABRASF
 * provider. MontarFamiliaAsten starts from the version 2 defaults and replaces operations,
 * namespaces, cleaning steps and signing flags; Familia builds that description once and hands out
 * the same object afterwards. The other overrides place the Token element, wrap a test send and
 * settle the municipality of a cancellation, leaving the rest of the work to the base.
 */
#include "Asten.Provider.hpp"

#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

using abrasf::Elemento;
using abrasf::Valor;

namespace {

TFamiliaABRASF MontarFamiliaAsten() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  struct Linha {
    TMetodo Metodo;
    const char* Operacao;
    const char* Resposta;
  };
  static const Linha linhas[] = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta"},
      {tmGerar, "GerarNfse", "GerarNfseResposta"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixa", "ConsultarNfseFaixaResposta"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta"},
  };
  // "nfse:<operation>" holding "parameters"; the action the web-service namespace +
  // "/" + the operation.
  f.Operacoes.clear();
  // The default operations are gone by now, so a method without a row above has no operation. The
  // row of tmGerar, for example, gives the element "nfse:GerarNfse" and the action suffix
  // "/GerarNfse".
  for (const Linha& l : linhas)
    f.Operacoes.push_back({l.Metodo, {std::string("nfse:") + l.Operacao, "parameters"}, std::string("/") + l.Operacao,
                           {"return", "outputXML", l.Resposta}});
  f.Namespaces = {{"nfse", TTextoFamilia::Fixo(std::string(CNameSpaceWebServiceABRASF) + "/")}};
  f.NamespacesNoElemento = true;
  // No trailing slash here, unlike the namespace above: each action suffix already starts with
  // "/", and a second one would double it.
  f.AcaoBase = TTextoFamilia::Fixo(CNameSpaceWebServiceABRASF);
  f.Limpeza = {{lpCorpoSoap}, {lpParseTextAnsi}, {lpRemoverDeclaracaoXML}};
  f.CredenciaisMensagem = {{&TEmitenteConfNFSe::WSChaveAutoriz, std::string(Cod125), std::string(Desc125)}};
  f.ElementosSecretos = {"Token"};

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.02";
  c.UseCertificateHTTP = false;
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerChaveAutorizacao};
  c.Assinar = {&TConfigAssinar::Rps,          &TConfigAssinar::LoteRps,           &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe, &TConfigAssinar::SubstituirNFSe};
  return f;
}

// The effect lies in the construction at program start: nothing names this object again, yet
// without it proAsten would not be tied to this class.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderAsten202> RegAsten(proAsten);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderAsten202::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaAsten();
  return f;
}

// Token is the default answer: a point or method not tested here gets the element. After the
// issuer, tmRecepcionar yields Token and tmTeste yields nothing; before the RPS list the result is
// empty for every method.
std::string TVexaNFSeProviderAsten202::TextoNaMensagem(TMetodo AMetodo, TPontoMensagem APonto,
                                                       const std::string& APrefixoTS) {
  if (APonto == pmLoteAntesListaRps || (APonto == pmLoteAposPrestador && AMetodo == tmTeste)) return {};
  return Elemento(APrefixoTS, "Token", Valor(Trim(ConfiguracoesNFSe()->Geral().Emitente().WSChaveAutoriz)));
}

void TVexaNFSeProviderAsten202::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  if (Response.ModoEnvio != meTeste) {
    TVexaNFSeProviderFamilia::GerarMsgDadosEmitir(Response, Params);
    return;
  }
  // The RPS goes straight into the TagEnvio element. The lambda works on Response and Params by
  // reference, so it fills the caller's ArquivoEnvio.
  MensagemCompleta(Response, tmTeste, [&] {
    Response.ArquivoEnvio = Elemento(Params.Prefixo, Params.TagEnvio, Params.Xml, Params.NameSpace);
  });
}

void TVexaNFSeProviderAsten202::GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response,
                                                         TNFSeParamsResponse& Params) {
  // Must precede the base call, which receives Params; the caller's Params stays changed
  // afterwards.
  Params.NameSpace2.clear();
  TVexaNFSeProviderFamilia::GerarMsgDadosCancelaNFSe(Response, Params);
}

std::string TVexaNFSeProviderAsten202::CodigoMunicipioCancelamento(const TInfCancelamento&) {
  return std::to_string(ConfiguracoesNFSe()->Geral().CodigoMunicipio());
}

}  // namespace vexa
