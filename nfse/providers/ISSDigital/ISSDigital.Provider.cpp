/*
 * Describes the ISSDigital service as data: one table of operations, envelope texts, cleaning
 * steps and credentials, which the inherited provider code obtains through Familia(). The table is
 * built on the first call and shared by all provider instances. TextoNaMensagem adds the issuer's
 * credentials from the current configuration, so a changed password needs no new table.
 */
#include "ISSDigital.Provider.hpp"

#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

using abrasf::Elemento;
using abrasf::Valor;

namespace {

TFamiliaABRASF MontarFamiliaISSDigital() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  struct Linha {
    TMetodo Metodo;
    const char* Operacao;
    const char* Resposta;
  };
  // The answer's name is a column of its own because it does not follow from the operation:
  // "ConsultarNfseFaixa" answers with "ConsultarNfsePorFaixaResposta".
  static const Linha linhas[] = {
      {tmRecepcionar, "RecepcionarLoteRps", "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincrono", "EnviarLoteRpsSincronoResposta"},
      {tmGerar, "GerarNfse", "GerarNfseResposta"},
      {tmConsultarLote, "ConsultarLoteRps", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorFaixa, "ConsultarNfseFaixa", "ConsultarNfsePorFaixaResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRps", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta"},
      {tmCancelarNFSe, "CancelarNfse", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "SubstituirNfse", "SubstituirNfseResposta"},
  };
  // Any operations of the standard family go first; without this the rows below would be added to
  // them instead of replacing them.
  f.Operacoes.clear();
  // The row of tmGerar becomes the request element "ws:GerarNfse" and the answer path "return",
  // then "GerarNfseResposta".
  for (const Linha& l : linhas)
    f.Operacoes.push_back({l.Metodo, {std::string("ws:") + l.Operacao}, "", {"return", l.Resposta}});
  // The message escaped in "xml", no header; "ws" declared on the envelope; no action.
  f.Corpo.TagCabecalho.clear();
  f.Corpo.TagDados = "xml";
  f.Namespaces = {{"ws", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  f.AcaoBase = TTextoFamilia::Fixo("");
  f.Limpeza = {{lpCorpoSoap},
               {lpParseTextAnsi},
               {lpRemoverDeclaracaoXML},
               {lpRemoverIdentacao},
               {lpRemoverCaracteresDesnecessarios}};
  f.CredenciaisMensagem = {
      {&TEmitenteConfNFSe::WSSenha, std::string(Cod120), std::string(Desc120)},
      // A setting the installation lacks, named: nothing was sent.
      {&TEmitenteConfNFSe::WSFraseSecr, std::string(Cod999),
       "O provedor ISSDigital necessita que a propriedade: Configuracoes.Geral.Emitente.WSFraseSecr seja "
       "informada."}};
  f.ElementosSecretos = {"Senha", "FraseSecreta"};

  TConfigFamiliaABRASF& c = f.Config;
  c.UseCertificateHTTP = false;
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerLogin, &TVexaNFSeXAutenticacao::RequerFraseSecreta};
  return f;
}

// Its construction at start-up ties the provider to proISSDigital; the name is not used again.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSDigital200> RegISSDigital(proISSDigital);

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderISSDigital200::Familia() const {
  // Initialised once, even with concurrent first calls, and the returned reference stays valid
  // until the program ends.
  static const TFamiliaABRASF f = MontarFamiliaISSDigital();
  return f;
}

std::string TVexaNFSeProviderISSDigital200::TextoNaMensagem(TMetodo AMetodo, TPontoMensagem APonto,
                                                            const std::string& APrefixoTS) {
  // Only the end of the Prestador gets text; the services-taken query gets none even there.
  if (APonto != pmFimPrestador || AMetodo == tmConsultarNFSeServicoTomado) return {};
  const TEmitenteConfNFSe& e = ConfiguracoesNFSe()->Geral().Emitente();
  // As configured: a blank in a password belongs to it.
  return Elemento(APrefixoTS, "Senha", Valor(e.WSSenha)) + Elemento(APrefixoTS, "FraseSecreta", Valor(e.WSFraseSecr));
}

}  // namespace vexa
