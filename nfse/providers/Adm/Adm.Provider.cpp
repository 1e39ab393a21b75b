/*
 * Describes the Adm service and places the issuer's keys inside its messages. The family starts
 * from the standard ABRASF version 2 description and replaces the operations, namespaces and
 * credentials. TextoNaMensagem supplies the text for each insertion point, and ValidarSchema later
 * builds the same block again to find it and cut it from the copy it validates. Both sides must
 * produce identical text, which is why they share BlocoCredenciais and kResposta.
 */
#include "Adm.Provider.hpp"

#include <utility>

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

// ValidarSchema searches for this exact text, so it must stay byte for byte what TextoNaMensagem
// inserted.
constexpr const char* kResposta = "<Resposta>1</Resposta>";

TFamiliaABRASF MontarFamiliaAdm() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  struct Linha {
    TMetodo Metodo;
    const char* Requisicao;
    const char* Resultado;
    const char* Resposta;
  };
  // The names are spelled out because they do not follow one stem: the query by RPS sends
  // "ConsultarNfseRpsRequest" but is answered in "ConsultarNfsePorRpsResult".
  static const Linha linhas[] = {
      {tmRecepcionar, "RecepcionarLoteRpsRequest", "RecepcionarLoteRpsResult", "EnviarLoteRpsResposta"},
      {tmRecepcionarSincrono, "RecepcionarLoteRpsSincronoRequest", "RecepcionarLoteRpsSincronoResult",
       "EnviarLoteRpsSincronoResposta"},
      {tmConsultarLote, "ConsultarLoteRpsRequest", "ConsultarLoteRpsResult", "ConsultarLoteRpsResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfseRpsRequest", "ConsultarNfsePorRpsResult", "ConsultarNfsePorRpsResposta"},
      {tmConsultarNFSePorFaixa, "ConsultarNfsePorFaixaRequest", "ConsultarNfsePorFaixaResult",
       "ConsultarNfsePorFaixaResposta"},
      {tmConsultarNFSeServicoPrestado, "ConsultarNfseServicoPrestadoRequest", "ConsultarNfseServicoPrestadoResult",
       "ConsultarNfseServicoPrestadoResposta"},
      {tmConsultarNFSeServicoTomado, "ConsultarNfseServicoTomadoRequest", "ConsultarNfseServicoTomadoResult",
       "ConsultarNfseServicoTomadoResposta"},
      {tmGerar, "GerarNfseRequest", "GerarNfseResult", "GerarNfseResposta"},
      {tmCancelarNFSe, "CancelarNfseRequest", "CancelarNfseResult", "CancelarNfseResposta"},
      {tmSubstituirNFSe, "SubstituirNfseRequest", "SubstituirNfseResult", "SubstituirNfseResposta"},
  };
  // Drops the standard operations first; otherwise the rows below would be appended to them and a
  // method could have two entries.
  f.Operacoes.clear();
  for (const Linha& l : linhas)
    f.Operacoes.push_back({l.Metodo, {std::string("nfse:") + l.Requisicao}, "", {l.Resultado, l.Resposta}});
  // "nfse" on the operation element, in the catalogue's namespace; no SOAP action.
  f.Namespaces = {{"nfse", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  f.NamespacesNoElemento = true;
  f.AcaoBase = TTextoFamilia::Fixo("");
  // Each entry pairs an issuer field with its own code and description. These are the same three
  // fields that BlocoCredenciais writes, so a change to one list has to be made in the other.
  f.CredenciaisMensagem = {{&TEmitenteConfNFSe::WSUser, std::string(Cod119), std::string(Desc119)},
                           {&TEmitenteConfNFSe::WSChaveAcesso, std::string(Cod124), std::string(Desc124)},
                           {&TEmitenteConfNFSe::WSChaveAutoriz, std::string(Cod125), std::string(Desc125)}};
  f.UmaCredencialPorVez = true;

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.01";
  c.VersaoAtrib = "1.00";
  c.ModoEnvio = meLoteAssincrono;
  c.NameSpace = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoXMLNameSpace);
  c.Schema = "nfse_v201.xsd";
  // The three requirements correspond to the three entries of CredenciaisMensagem: user, access
  // key and authorisation key.
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerLogin, &TVexaNFSeXAutenticacao::RequerChaveAcesso,
                    &TVexaNFSeXAutenticacao::RequerChaveAutorizacao};
  c.Assinar = {&TConfigAssinar::Rps,          &TConfigAssinar::LoteRps,           &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe, &TConfigAssinar::SubstituirNFSe};
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderAdm201> RegAdm(proAdm);

// The first occurrence of ATrecho removed from ATexto.
std::string SemTrecho(std::string ATexto, const std::string& ATrecho) {
  // The position is npos both for an empty fragment and for one that does not occur, and the text
  // then comes back unchanged. Later occurrences stay in place.
  if (const size_t p = ATrecho.empty() ? std::string::npos : ATexto.find(ATrecho); p != std::string::npos)
    ATexto.erase(p, ATrecho.size());
  return ATexto;
}

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderAdm201::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaAdm();
  return f;
}

// Reads the configuration on each call, so two calls give the same block only while the issuer's
// keys stay unchanged. Blanks around the keys are trimmed before the values are written.
std::string TVexaNFSeProviderAdm201::BlocoCredenciais() const {
  const TEmitenteConfNFSe& e = ConfiguracoesNFSe()->Geral().Emitente();
  return Elemento("", "Key", Valor(Trim(e.WSChaveAcesso))) + Elemento("", "Auth", Valor(Trim(e.WSChaveAutoriz))) +
         Elemento("", "RequestId", Valor(Trim(e.WSUser)));
}

// An empty result means that nothing is inserted at that point. The two lot points answer for the
// asynchronous and synchronous lot alone, while the end of "Prestador" gets the block whatever the
// method.
std::string TVexaNFSeProviderAdm201::TextoNaMensagem(TMetodo AMetodo, TPontoMensagem APonto, const std::string&) {
  const bool lote = AMetodo == tmRecepcionar || AMetodo == tmRecepcionarSincrono;
  switch (APonto) {
    case pmLoteAposPrestador: return lote ? BlocoCredenciais() : std::string();
    case pmLoteAntesListaRps: return lote ? kResposta : std::string();
    case pmFimPrestador: return BlocoCredenciais();
    // Not in the cancellation a substitution carries.
    case pmCancelamentoAntesMunicipio: return MontandoPedidoDeSubstituicao() ? std::string() : BlocoCredenciais();
  }
  return {};
}

// The base class validates what stands in Response.ArquivoEnvio, so the reduced copy takes its
// place for the duration of the call. The exchange hands back the signed text, which returns on
// success and on failure alike.
void TVexaNFSeProviderAdm201::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  std::string copia = SemTrecho(Response.ArquivoEnvio, BlocoCredenciais());
  if (aMetodo == tmRecepcionar || aMetodo == tmRecepcionarSincrono) copia = SemTrecho(std::move(copia), kResposta);
  std::string envio = std::exchange(Response.ArquivoEnvio, std::move(copia));
  try {
    TVexaNFSeProviderFamilia::ValidarSchema(Response, aMetodo);
  } catch (...) {
    // Without this step a failed validation would leave the response holding the copy without
    // credentials. The bare throw passes on the original exception with its type intact.
    Response.ArquivoEnvio = std::move(envio);
    throw;
  }
  Response.ArquivoEnvio = std::move(envio);
}

}  // namespace vexa
