/*
 * Exchanges flat messages with the Siappa service: the provider builds and reads them, and the
 * client wraps each one in its operation element and posts it. A Preparar method checks its input
 * and then fills ArquivoEnvio, or records an error and returns without building a message. The
 * matching TratarRetorno method first lets ProcessarMensagemErros collect the refusals and then
 * reads the answer record. The row prefix (ws_001, ws_002, ws_003 or Ws_000) ties login, message
 * and answer of one operation together, and kSecretos names the rows to mask in saved texts.
 */
#include "Siappa.Provider.hpp"

#include "Siappa.GravarXml.hpp"
#include "Siappa.LerXml.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXFamiliaABRASF.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Constructed during static initialisation, which ties proSiappa to this provider class without a
// call from elsewhere in the file.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSiappa> RegSiappa(proSiappa);

constexpr const char* kNameSpace = "issqnwebev3v2";
constexpr const char* kEspecie = "10";
// Ws_000 has a password entry but no token entry because Login writes no token row for that
// prefix. A secret row added to a message must be added here too, or the maskings below would
// leave its text readable.
const std::vector<std::string> kSecretos = {
    "ws_001_in_prest_ws_senha", "ws_001_in_prest_ws_token", "ws_002_in_prest_ws_senha", "ws_002_in_prest_ws_token",
    "ws_003_in_prest_ws_senha", "ws_003_in_prest_ws_token", "Ws_000_in_prest_ws_senha"};

// Only the value is escaped; the tag goes in as given and must already be a valid element name. An
// empty value still produces the element pair.
std::string Texto(const std::string& ATag, const std::string& AValor) {
  return "<" + ATag + ">" + abrasf::Valor(AValor) + "</" + ATag + ">";
}

// The year and month rows of a message of prefix ATag.
std::string AnoMes(const std::string& ATag, TDateTime AData) {
  // For a date in March 2024 and the prefix "ws_003" this gives ws_003_in_nfse_ano with 2024 and
  // ws_003_in_nfse_mes with 03; the day is not sent.
  return Texto(ATag + "_in_nfse_ano", FormatDateTime("yyyy", AData)) +
         Texto(ATag + "_in_nfse_mes", FormatDateTime("mm", AData));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

std::string TVexaNFSeXWebserviceSiappa::Enviar(const std::string& AServico, const std::string& AMSG) {
  // The message is kept without its wrapper. The operation name yields both element names:
  // "ws_gera_token" is sent as "ws_gera_token.Execute" and answered by
  // "ws_gera_token.ExecuteResponse". The default namespace on the wrapper also covers the
  // unprefixed rows inside it.
  FPMsgOrig = AMSG;
  const std::string elemento = AServico + ".Execute";
  return Executar("", "<" + elemento + " xmlns=\"" + kNameSpace + "\">" + AMSG + "</" + elemento + ">",
                  {elemento + "Response"}, {});
}

std::string TVexaNFSeXWebserviceSiappa::RecepcionarSincrono(const std::string&, const std::string& AMSG) {
  return Enviar("ws_gera_nfse_token", AMSG);
}

std::string TVexaNFSeXWebserviceSiappa::ConsultarNFSe(const std::string&, const std::string& AMSG) {
  return Enviar("ws_consulta_nfse_token", AMSG);
}

std::string TVexaNFSeXWebserviceSiappa::Cancelar(const std::string&, const std::string& AMSG) {
  return Enviar("ws_cancela_nfse_token", AMSG);
}

std::string TVexaNFSeXWebserviceSiappa::GerarToken(const std::string&, const std::string& AMSG) {
  return Enviar("ws_gera_token", AMSG);
}

std::string TVexaNFSeXWebserviceSiappa::MascararCredenciais(const std::string& ATexto) {
  return MascararElementos(TVexaNFSeXWebserviceSoap11::MascararCredenciais(ATexto), kSecretos);
}

// ---------------------------------------------------------------------------------------
// Provider

void TVexaNFSeProviderSiappa::Configuracao() {
  // The inherited settings come first so that the values below have the last word.
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.ModoEnvio = meLoteSincrono;
  g.Autenticacao().RequerLogin = true;
  g.Autenticacao().RequerChaveAutorizacao = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarLoteSincrono = true;
  s.ConsultarNfse = true;
  s.CancelarNfse = true;
  s.GerarToken = true;
  g.Particularidades().PermiteTagOutrasInformacoes = true;
  GetConfigSchemas().Validar = false;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderSiappa::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_Siappa>(shared_from_this());
  // The writer keeps the address of the caller's invoice, so the invoice must outlive it; the
  // reader created below is bound in the same way.
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderSiappa::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_Siappa>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderSiappa::CriarServiceClient(TMetodo AMetodo) {
  return std::make_unique<TVexaNFSeXWebserviceSiappa>(Owner(), AMetodo, ExigirURL(AMetodo), "POST", "text/xml");
}

std::string TVexaNFSeProviderSiappa::GetDadosOpcExecucao() const {
  // Shares the writer's rule, so the messages built here and the RPS name the same execution
  // option for the same environment.
  return TNFSeW_Siappa::OpcaoExecucao(AmbienteComponente());
}

std::string TVexaNFSeProviderSiappa::TextoArquivoRps(const TNotaFiscal& aNota) {
  // The RPS carries the issuer's login itself, so the text meant for the saved file has to be
  // masked even before a request exists. The lot text below needs the same step.
  return MascararElementos(TVexaNFSeProviderProprio::TextoArquivoRps(aNota), kSecretos);
}

std::string TVexaNFSeProviderSiappa::TextoArquivoLote(const std::string& ALote) {
  return MascararElementos(TVexaNFSeProviderProprio::TextoArquivoLote(ALote), kSecretos);
}

std::string TVexaNFSeProviderSiappa::AplicarLineBreak(const std::string& AXMLRps, const std::string&) {
  if (Trim(AXMLRps).empty()) return AXMLRps;
  std::string r;
  r.reserve(AXMLRps.size());
  for (size_t i = 0; i < AXMLRps.size(); ++i) {
    const char c = AXMLRps[i];
    if (c == '\r' || c == '\n') {
      r += "&#10;";
      // The LF of a CR LF pair is skipped here, so the pair counts as one break: "a", CR LF, "b",
      // LF, "c" becomes "a&#10;b&#10;c". An LF followed by a CR is two breaks.
      if (c == '\r' && i + 1 < AXMLRps.size() && AXMLRps[i + 1] == '\n') ++i;
    } else {
      r += c;
    }
  }
  return r;
}

std::string TVexaNFSeProviderSiappa::PrepararRpsParaLote(const std::string& aXml) { return aXml; }

void TVexaNFSeProviderSiappa::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  // Each RPS is already a whole message, so no lot element is put around it.
  Response.ArquivoEnvio = Params.Xml;
}

void TVexaNFSeProviderSiappa::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                     const std::string& AListTag, const std::string& AMessageTag) {
  for (TVexaXmlNode* r : Filhos(RootNode, AListTag)) {
    std::string status = LerStr(r, AMessageTag + "_out_status_retorno");
    // The token answer is judged by its token when it has no status: a token text other than "N"
    // passes as success, while a record with neither row falls through to "N" and is recorded as
    // an error.
    if (status.empty()) status = LerStr(r, AMessageTag + "_out_token");
    if (status.empty()) status = "N";
    if (status != "N") continue;
    TNFSeEventoCollectionItem& e = Response.Erros().New();
    e.Codigo = LerStr(r, AMessageTag + "_out_codigo_retorno");
    e.Descricao = LerStr(r, AMessageTag + "_out_msg_retorno");
  }
}

// The prefix is used exactly as given, including the capital in "Ws_000". That prefix belongs to
// the request for a token, so it alone gets no token row. The CNPJ is reduced to its digits, while
// user, password and token go in as configured, apart from the escaping in Texto.
std::string TVexaNFSeProviderSiappa::Login(const std::string& ATag) const {
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  return Texto(ATag + "_in_prest_insc_seq", e.WSUser) + Texto(ATag + "_in_prest_cnpj", OnlyNumber(e.CNPJ)) +
         Texto(ATag + "_in_prest_ws_senha", e.WSSenha) +
         (ATag == "Ws_000" ? std::string() : Texto(ATag + "_in_prest_ws_token", e.WSChaveAutoriz));
}

namespace {

// The first check of a query or cancellation that fails, recorded; true when one did.
bool FaltaDado(TNFSeWebserviceResponse& Response, const TEmitenteConfNFSe& e, const std::string& Numero,
               const std::string& CodServ, const std::string& CodVerificacao) {
  // Returns true after recording, so each check below can end the function in one statement and at
  // most one error is added per call.
  auto erro = [&](std::string_view c, std::string_view d) {
    TVexaNFSeXProvider::AdicionarErro(Response, c, d);
    return true;
  };
  // The order decides which error the caller sees: with both the number and the password empty,
  // only Cod108 is recorded. The invoice data is checked before the login.
  if (Numero.empty()) return erro(Cod108, Desc108);
  if (CodServ.empty()) return erro(Cod123, Desc123);
  if (CodVerificacao.empty()) return erro(Cod117, Desc117);
  if (e.WSUser.empty()) return erro(Cod119, Desc119);
  if (e.WSSenha.empty()) return erro(Cod120, Desc120);
  return false;
}

}  // namespace

void TVexaNFSeProviderSiappa::PrepararConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  const TInfConsultaNFSe& c = Response.InfConsultaNFSe();
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  // Zero stands for a date that was not given. It is refused before the other checks because the
  // year and month rows are derived from it.
  if (c.DataInicial == 0) return AdicionarErro(Response, Cod115, Desc115);
  // FaltaDado has already recorded the error, so returning is enough; ArquivoEnvio is not
  // assigned.
  if (FaltaDado(Response, e, c.NumeroIniNFSe, c.CodServ, c.CodVerificacao)) return;
  Response.Metodo = tmConsultarNFSe;
  const std::string t = "ws_003";
  // The number alone does not identify the invoice to the service: year, month, species, activity
  // and validation code go with it. The e-mail option is fixed at "N".
  Response.ArquivoEnvio = "<Sdt_ws_003_in_cons_nfse_token>" + Login(t) + AnoMes(t, c.DataInicial) +
                          Texto(t + "_in_nfse_numero", c.NumeroIniNFSe) + Texto(t + "_in_nfse_cod_especie", kEspecie) +
                          Texto(t + "_in_nfse_cod_atividade", c.CodServ) +
                          Texto(t + "_in_nfse_cod_validacao", c.CodVerificacao) +
                          Texto(t + "_in_nfse_opcao_envio_e_mail", "N") +
                          Texto(t + "_in_opcao_execucao", GetDadosOpcExecucao()) + "</Sdt_ws_003_in_cons_nfse_token>";
}

void TVexaNFSeProviderSiappa::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& c = Response.InfCancelamento();
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  // The issue date of the invoice is required, not the date of the cancellation, since its year
  // and month are sent to find the invoice.
  if (c.DataEmissaoNFSe == 0) return AdicionarErro(Response, Cod122, Desc122);
  if (FaltaDado(Response, e, c.NumeroNFSe, c.CodServ, c.CodVerificacao)) return;
  const std::string t = "ws_002";
  // Carries the same identifying rows as the query, under the prefix ws_002 and without the e-mail
  // option.
  Response.ArquivoEnvio = "<Sdt_ws_002_in_canc_nfse_token>" + Login(t) + AnoMes(t, c.DataEmissaoNFSe) +
                          Texto(t + "_in_nfse_numero", c.NumeroNFSe) + Texto(t + "_in_nfse_cod_especie", kEspecie) +
                          Texto(t + "_in_nfse_cod_atividade", c.CodServ) +
                          Texto(t + "_in_nfse_cod_validacao", c.CodVerificacao) +
                          Texto(t + "_in_opcao_execucao", GetDadosOpcExecucao()) + "</Sdt_ws_002_in_canc_nfse_token>";
}

void TVexaNFSeProviderSiappa::PrepararGerarToken(TNFSeGerarTokenResponse& Response) {
  // Clearing must precede the checks, or it would wipe the error they record.
  Response.Clear();
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  if (e.WSUser.empty()) return AdicionarErro(Response, Cod119, Desc119);
  if (e.WSSenha.empty()) return AdicionarErro(Response, Cod120, Desc120);
  // Unlike the query and the cancellation, these rows have no "Sdt_" element around them; the
  // operation element added by Enviar is their only parent.
  Response.ArquivoEnvio = Login("Ws_000") + Texto("Ws_000_in_opc_execucao", GetDadosOpcExecucao());
}

void TVexaNFSeProviderSiappa::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    const std::string tag = "Sdt_ws_001_out_gera_nfse_token";
    ProcessarMensagemErros(Raiz, Response, tag, "ws_001");
    // A provisional result: once the record is found, its status row replaces it.
    Response.Sucesso = Response.Erros().Count() == 0;
    TVexaXmlNode* r = Filho(Raiz, tag);
    // An answer without its record says nothing of the invoice: no success, its outcome
    // open (an answer that could not be read).
    if (!r) return AdicionarErroSemRegistro(Response, tag, Raiz);
    // Success needs an explicit "S". A record without a status row has already produced an error
    // above and ends here as a failure too.
    Response.Sucesso = LerStr(r, "ws_001_out_status_retorno") == "S";
    Response.NumeroNota = LerStr(r, "ws_001_out_nfse_numero");
    Response.Data = EncodeDataHora(LerStr(r, "ws_001_out_nfse_data_hora"), "DD/MM/YYYY");
    Response.CodigoVerificacao = LerStr(r, "ws_001_out_nfse_cod_validacao");
    Response.Link = LerLink(r, "ws_001_out_nfse_url_emissao");
  });
}

void TVexaNFSeProviderSiappa::TratarRetornoConsultaNFSeporNumero(TNFSeConsultaNFSeResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    const std::string tag = "Sdt_ws_003_out_cons_nfse_token";
    ProcessarMensagemErros(Raiz, Response, tag, "ws_003");
    const std::vector<TVexaXmlNode*> registros = Filhos(Raiz, tag);
    // The check looks at the whole list, so an answer with at least one record goes on to the
    // loop.
    if (registros.empty()) return AdicionarErroSemRegistro(Response, tag, Raiz);
    // A page: every NFS-e is an invoice of its own.
    for (TVexaXmlNode* r : registros) {
      // Response has room for one invoice, so after several records it holds the number, date and
      // link of the last one; each note keeps its own.
      Response.NumeroNota = LerStr(r, "ws_003_out_nfse_numero");
      TNotaFiscal& nota = CarregarXmlNfse(nullptr, *r);
      Response.Data = EncodeDataHora(LerStr(r, "ws_003_out_nfse_data_hora"), "DD/MM/YYYY");
      Response.Link = LerLink(r, "ws_003_out_nfse_url_emissao");
      TNFSe& f = nota.NFSe();
      // The outer record only fills gaps: a number, link or validation code already read from the
      // inner invoice is kept.
      if (f.Numero.empty()) f.Numero = Response.NumeroNota;
      if (f.Link.empty()) f.Link = Response.Link;
      if (f.CodigoVerificacao.empty()) f.CodigoVerificacao = LerStr(r, "ws_003_out_nfse_cod_validacao");
      const bool cancelada =
          LerStr(r, "ws_003_out_msg_retorno").find("nfs-e de teste está cancelada") != std::string::npos;
      f.StatusRps = cancelada ? srCancelado : srNormal;
      f.SituacaoNfse = cancelada ? snCancelado : snNormal;
    }
  });
}

void TVexaNFSeProviderSiappa::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    const std::string tag = "Sdt_ws_002_out_canc_nfse_token";
    ProcessarMensagemErros(Raiz, Response, tag, "ws_002");
    TVexaXmlNode* r = Filho(Raiz, tag);
    if (!r) return AdicionarErroSemRegistro(Response, tag, Raiz);
    const bool ok = LerStr(r, "ws_002_out_status_retorno") == "S";
    Response.Sucesso = ok;
    // The message is stored for a refusal as well, so the caller can show the reason.
    Response.RetCancelamento().MsgCanc = LerStr(r, "ws_002_out_msg_retorno");
    // The time is taken from the local clock, as today's date without a time of day, and not from
    // the answer. A refused cancellation leaves it untouched.
    if (ok) Response.RetCancelamento().DataHora = Date();
  });
}

void TVexaNFSeProviderSiappa::TratarRetornoGerarToken(TNFSeGerarTokenResponse& Response) {
  // The answer element is looked up below as a child of the root, so it needs a parent; without
  // this wrapper it would be the root itself and Filho would not find it. An empty answer stays
  // empty instead of becoming an empty "retorno".
  if (!Response.ArquivoRetorno.empty()) Response.ArquivoRetorno = "<retorno>" + Response.ArquivoRetorno.Texto() + "</retorno>";
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    const std::string tag = "ws_gera_token.ExecuteResponse";
    ProcessarMensagemErros(Raiz, Response, tag, "Ws_000");
    TVexaXmlNode* r = Filho(Raiz, tag);
    if (!r) return AdicionarErro(Response, Cod203, Desc203);
    Response.Token = LerStr(r, "Ws_000_out_token");
    Response.DataExpiracao = EncodeDataHora(LerStr(r, "Ws_000_out_data_expiracao"), "DD/MM/YYYY");
    // The token decides success here, not the status row.
    Response.Sucesso = !Response.Token.empty();
    // Cod213 is added only when nothing explains the missing token yet. A record with status "S"
    // and no token gets it; a record with neither row was already recorded as an error by
    // ProcessarMensagemErros, so it does not.
    if (!Response.Sucesso && Response.Erros().Count() == 0) AdicionarErro(Response, Cod213, Desc213);
  });
}

}  // namespace vexa
