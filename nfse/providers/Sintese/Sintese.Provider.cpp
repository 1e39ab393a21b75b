/*
 * Describes the service as a table of operations, turned once into the family description that the
 * shared ABRASF classes work from, and registers the provider during static initialisation. At
 * call time the webservice adds the SOAP action, joined from the catalogue's base and the
 * operation's own part. Provider settings go over the base's, so the base Configuracao runs first.
 */
#include "Sintese.Provider.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

struct TLinhaSintese {
  TMetodo Metodo;
  const char* Elemento;
  const char* Acao;
  const char* Resposta;
};
constexpr TLinhaSintese LinhasSintese[] = {
    {tmRecepcionar, "EnviarLoteRpsEnvio", "RecepcionarLoteRps", "EnviarLoteRpsResposta"},
    {tmRecepcionarSincrono, "EnviarLoteRpsSincronoEnvio", "RecepcionarLoteRpsSincrono",
     "EnviarLoteRpsSincronoResposta"},
    {tmGerar, "GerarNfseEnvio", "GerarNfse", "GerarNfseResposta"},
    {tmConsultarLote, "ConsultarLoteRpsEnvio", "ConsultarLoteRps", "ConsultarLoteRpsResposta"},
    {tmConsultarNFSePorFaixa, "ConsultarNfseFaixaEnvio", "ConsultarNfseFaixa", "ConsultarNfseFaixaResposta"},
    {tmConsultarNFSePorRps, "ConsultarNfseRpsEnvio", "ConsultarNfseRps", "ConsultarNfseRpsResposta"},
    {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestadoEnvio", "ConsultarNfseServicoPrestado",
     "ConsultarNfseServicoPrestadoResposta"},
    {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomadoEnvio", "ConsultarNfseServicoTomado",
     "ConsultarNfseServicoTomadoResposta"},
    {tmCancelarNFSe, "CancelarNfseEnvio", "CancelarNfse", "CancelarNfseResposta"},
    {tmSubstituirNFSe, "SubstituirNfseEnvio", "SubstituirNfse", "SubstituirNfseResposta"},
};

TFamiliaABRASF MontarFamiliaSintese() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  // The default operations are dropped first, or they would stay in the list beside the rows
  // below. For tmGerar the loop gives the element "nfse:GerarNfseEnvio", the action "GerarNfse"
  // and the answer names "outputXML" and "GerarNfseResposta".
  f.Operacoes.clear();
  for (const TLinhaSintese& l : LinhasSintese)
    f.Operacoes.push_back({l.Metodo, {std::string("nfse:") + l.Elemento}, l.Acao, {"outputXML", l.Resposta}});
  // No action base is built in: the catalogue's is required.
  f.AcaoBase = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoSoapAction);
  // The declaration is removed twice because the text taken out of the SOAP body can hold a
  // document with a declaration of its own.
  f.Limpeza = {{lpConverteANSItoUTF8}, {lpRemoverDeclaracaoXML}, {lpCorpoSoap}, {lpParseText},
               {lpRemoverDeclaracaoXML}};

  TConfigFamiliaABRASF& c = f.Config;
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::RpsGerarNFSe,
               &TConfigAssinar::CancelarNFSe};
  c.VersaoDados = "2.04";
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSintese204> RegSintese(proSintese, {ve204});

}  // namespace

std::string TVexaNFSeXWebserviceSintese204::AcaoBase() const {
  // An empty base stays empty, so no lone "/" is made; "urn:x" becomes "urn:x/" and "urn:x/" is
  // kept.
  std::string r = Contexto().Resolver(Familia().AcaoBase);
  if (!r.empty() && r.back() != '/') r += '/';
  return r;
}

std::string TVexaNFSeXWebserviceSintese204::GetSoapAction(const TOperacaoFamilia& AOperacao) {
  return AcaoBase() + AOperacao.Acao;
}

const TFamiliaABRASF& TVexaNFSeProviderSintese204::Familia() const {
  // Built on the first call and shared by every instance, so the returned reference stays valid.
  static const TFamiliaABRASF f = MontarFamiliaSintese();
  return f;
}

void TVexaNFSeProviderSintese204::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  ConfigWebServices().AtribVerLote = "versao";
  ConfigMsgDados().GerarPrestadorLoteRps = true;
}

}  // namespace vexa
