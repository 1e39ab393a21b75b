/*
 * Describes the service as one table of operations and settings, and builds the two requests whose
 * content differs from the common ABRASF messages. The table is filled on the first call of
 * Familia and then shared, while Configuracao adjusts the settings held by each provider. The
 * query by RPS and the cancellation leave their whole XML in ArquivoEnvio. CompletarMensagem works
 * on that finished text and puts the credentials inside its root, so the message has to be built
 * before it runs.
 */
#include "Sigep.Provider.hpp"

#include "VexaDFe.Conversao.hpp"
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

// Starts from the standard version 2 family and replaces what differs, so a field not assigned
// here keeps the standard value.
TFamiliaABRASF MontarFamiliaSigep() {
  TFamiliaABRASF f = FamiliaPadraoABRASFv2();
  // Operacao and Interno become the nested request elements; Resultado and Resposta are the names
  // of the answer, outer one first.
  struct Linha {
    TMetodo Metodo;
    const char* Operacao;
    const char* Interno;
    const char* Resultado;
    const char* Resposta;
  };
  // The names follow no single pattern, so they are spelled out: gerarNfse is answered in
  // GerarNfseRetorno, and the lot query's inner answer bears the name of the synchronous lot's.
  static const Linha linhas[] = {
      {tmRecepcionarSincrono, "enviarLoteRpsSincrono", "EnviarLoteRpsSincronoEnvio", "EnviarLoteRpsSincronoResposta",
       "EnviarLoteRpsSincronoResposta"},
      {tmGerar, "gerarNfse", "GerarNfseEnvio", "GerarNfseRetorno", "GerarNfseResposta"},
      {tmConsultarLote, "consultarLoteRps", "ConsultarLoteRpsEnvio", "ConsultarLoteRpsResposta",
       "EnviarLoteRpsSincronoResposta"},
      {tmConsultarNFSePorRps, "consultarNfseRps", "ConsultarNfseRpsEnvio", "ConsultarNfseRpsResposta",
       "ConsultarNfseRpsResposta"},
      {tmCancelarNFSe, "cancelarNfse", "CancelarNfseEnvio", "CancelarNfseResposta", "CancelarNfseResposta"},
  };
  // Without this the standard operations would stay in the list beside the five rows. The row of
  // tmGerar, for example, becomes "ws:gerarNfse" holding "GerarNfseEnvio", with an empty action.
  f.Operacoes.clear();
  for (const Linha& l : linhas)
    f.Operacoes.push_back({l.Metodo, {std::string("ws:") + l.Operacao, l.Interno}, "", {l.Resultado, l.Resposta}});
  // The message escaped directly inside the inner element; no header, no action.
  f.Corpo.TagCabecalho.clear();
  f.Corpo.TagDados.clear();
  f.Namespaces = {{"ws", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  f.AcaoBase = TTextoFamilia::Fixo("");
  f.Limpeza = {{lpCorpoSoap},          {lpParseText},
               {lpRemoverDeclaracaoXML}, {lpRemoverIdentacao},
               {lpRemoverCaracteresDesnecessarios}, {lpRemoverPrefixosDesnecessarios}};
  // Pairs each credential with its own message code and text. They are the three fields
  // CompletarMensagem writes, so a change to one list concerns the other.
  f.CredenciaisMensagem = {{&TEmitenteConfNFSe::WSUser, std::string(Cod119), std::string(Desc119)},
                           {&TEmitenteConfNFSe::WSSenha, std::string(Cod120), std::string(Desc120)},
                           {&TEmitenteConfNFSe::WSChaveAcesso, std::string(Cod124), std::string(Desc124)}};
  f.UmaCredencialPorVez = true;

  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "1.01";
  c.Identificador = "";
  c.IncluirURI = false;
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerLogin, &TVexaNFSeXAutenticacao::RequerChaveAcesso};
  // Has to agree with the operation table, which holds no row for these services. Configuracao
  // also marks the schemas of the last four with "***".
  c.ServicosRetirados = {&TVexaNFSeXServicosDispobilizados::EnviarLoteAssincrono,
                         &TVexaNFSeXServicosDispobilizados::ConsultarFaixaNfse,
                         &TVexaNFSeXServicosDispobilizados::ConsultarServicoPrestado,
                         &TVexaNFSeXServicosDispobilizados::ConsultarServicoTomado,
                         &TVexaNFSeXServicosDispobilizados::SubstituirNfse};
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe,
               &TConfigAssinar::RpsGerarNFSe};
  return f;
}

// A namespace-scope object: its construction during static initialization ties the provider to
// proSigep and layout ve200.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSigep200> RegSigep(proSigep, {ve200});

}  // namespace

// The local static is built once, even with concurrent first calls, and lives until the program
// ends, so the reference stays valid. Being shared, the table must not depend on the settings of
// one provider.
const TFamiliaABRASF& TVexaNFSeProviderSigep200::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaSigep();
  return f;
}

void TVexaNFSeProviderSigep200::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  TConfigGeral& g = ConfigGeral();
  g.ConsultaNFSe = false;
  g.CancPreencherMotivo = true;
  g.CancPreencherCodVerificacao = true;
  TConfigSchemas& s = ConfigSchemas();
  for (std::string TConfigSchemas::*m : {&TConfigSchemas::ConsultarNFSePorFaixa, &TConfigSchemas::ConsultarNFSeServicoPrestado,
                                         &TConfigSchemas::ConsultarNFSeServicoTomado, &TConfigSchemas::SubstituirNFSe})
    s.*m = "***";
}

// The lambda captures Response and Params by reference, so it may be used only while this call
// lasts.
void TVexaNFSeProviderSigep200::GerarMsgDadosConsultaporRps(TNFSeConsultaNFSeporRpsResponse& Response,
                                                            TNFSeParamsResponse& Params) {
  MensagemCompleta(Response, tmConsultarNFSePorRps, [&] {
    const std::string& M = Params.Prefixo;
    const std::string& T = Params.Prefixo2;
    // The inner fields take the type prefix T and the elements around them the message prefix M.
    // Number 15 of type R1 gives "Numero" with 15 followed by "Tipo" with R1.
    const std::string Ident = Elemento(T, "Numero", Valor(Response.NumeroRps)) + Elemento(T, "Tipo", Valor(Response.TipoRps));
    Response.ArquivoEnvio = Elemento(
        M, Params.TagEnvio, Elemento(M, "IdentificacaoRps", Ident) + Elemento(M, "Prestador", IdentificacaoEmitente(T)),
        Params.NameSpace);
  });
}

void TVexaNFSeProviderSigep200::GerarMsgDadosCancelaNFSe(TNFSeCancelaNFSeResponse& Response,
                                                         TNFSeParamsResponse& Params) {
  MensagemCompleta(Response, tmCancelarNFSe, [&] {
    const std::string& M = Params.Prefixo;
    const std::string& T = Params.Prefixo2;
    const TInfCancelamento& inf = Response.InfCancelamento();
    // Serie and CodigoVerificacao are joined as they come, without Elemento, so Params must
    // already hold them as complete elements or empty. The order of the parts is the order in the
    // XML.
    const std::string Identificacao = Elemento(T, "Numero", Valor(inf.NumeroNFSe)) + Params.Serie +
                                      IdentificacaoEmitente(T) + Params.CodigoVerificacao;
    // The reason takes the prefix M although its neighbours take T. It is trimmed, so a reason
    // made only of blanks counts as empty.
    const std::string InfPedido = Elemento(T, "IdentificacaoNfse", Identificacao) +
                                  Elemento(T, "CodigoCancelamento", Valor(inf.CodCancelamento)) +
                                  Elemento(M, "DescricaoCancelamento", Valor(Trim(inf.MotCancelamento)));
    Response.ArquivoEnvio = Elemento(
        M, "CancelarNfseEnvio",
        Elemento(T, "Pedido", Elemento(T, "InfPedidoCancelamento", InfPedido, Params.IdAttr + Params.NameSpace2)),
        Params.NameSpace);
  });
}

// The five methods tested are those of the operation table; a new operation that needs credentials
// must be added here too. Any other method leaves the message untouched. Each call inserts another
// block, so it must run once per message.
void TVexaNFSeProviderSigep200::CompletarMensagem(TNFSeWebserviceResponse& Response, TMetodo AMetodo) {
  if (AMetodo != tmConsultarLote && AMetodo != tmGerar && AMetodo != tmRecepcionarSincrono &&
      AMetodo != tmConsultarNFSePorRps && AMetodo != tmCancelarNFSe)
    return;
  const TRaizMensagem partes = SepararRaiz(Response.ArquivoEnvio);
  const TEmitenteConfNFSe& e = ConfiguracoesNFSe()->Geral().Emitente();
  // As configured: a blank in a user name or password belongs to it.
  const std::string credenciais =
      Elemento("", "credenciais", Elemento("", "usuario", Valor(e.WSUser)) + Elemento("", "senha", Valor(e.WSSenha)) +
                                      Elemento("", "chavePrivada", Valor(e.WSChaveAcesso)));
  // The position is the end of the root's opening tag: a tag of 40 characters found at offset 5
  // gives 45, which makes the block the first child. With no opening tag the block goes to the
  // front.
  Response.ArquivoEnvio.insert(partes.Abertura.empty() ? 0 : Response.ArquivoEnvio.find(partes.Abertura) + partes.Abertura.size(),
                               credenciais);
}

// The two lists are paired by position, so trCupom, third in one, gives R3, third in the other.
std::string TVexaNFSeProviderSigep200::TipoRPSToStr(TTipoRPS t) {
  return EnumeradoToStr(t, {"R1", "R2", "R3", ""}, {trRPS, trNFConjugada, trCupom, trNone});
}

// Uses the same pairs as TipoRPSToStr, so that a code written is read back as the same type: R2
// returns to trNFConjugada. Change both together.
TTipoRPS TVexaNFSeProviderSigep200::StrToTipoRPS(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"R1", "R2", "R3", ""}, {trRPS, trNFConjugada, trCupom, trNone});
}

// Paired by position: srNormal gives CO and srCancelado gives CA.
std::string TVexaNFSeProviderSigep200::StatusRPSToStr(TStatusRPS t) {
  return EnumeradoToStr(t, {"CO", "CA"}, {srNormal, srCancelado});
}

// The inverse of StatusRPSToStr; both lists must stay equal in content and order.
TStatusRPS TVexaNFSeProviderSigep200::StrToStatusRPS(bool& ok, std::string_view s) {
  return StrToEnumerado(ok, s, {"CO", "CA"}, {srNormal, srCancelado});
}

}  // namespace vexa
