// Steps every operation of the provider base shares: schema validation of the
// message and the re-tagging of an RPS for its lot.
#include <functional>
#include <memory>

#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXConversao.Servicos.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderBase.hpp"
#include "VexaXmlDocument.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXItemEvento.hpp"
#include "VexaPaginaHtml.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlWriter.Decimal.hpp"

namespace vexa {

// Runs provider operations through one fixed sequence: catalogue check, preparation, signing,
// schema validation, web-service call and reading of the answer. The operations fill a
// TPassosOperacao with callbacks and hand it to ExecutarPassos, directly or through
// ExecutarOperacao, which sets the opening status first. GeraLote instead repeats the steps up to
// validation and saves the lot without sending it. Steps report trouble in the response's Erros,
// and the sequence stops after the first step that leaves an entry there. Alerts, the invoices
// being read and the building and reading flags live in the provider's own fields, so two
// operations on one provider must not overlap.
std::string TVexaNFSeXProvider::NomeSchemaDoMetodo(TMetodo aMetodo) const {
  const TConfigSchemas& s = ConfigSchemas();
  switch (aMetodo) {
    case tmRecepcionar: return s.Recepcionar;
    case tmConsultarSituacao: return s.ConsultarSituacao;
    case tmConsultarLote: return s.ConsultarLote;
    case tmConsultarNFSePorRps: return s.ConsultarNFSeRps;
    case tmConsultarNFSe: return s.ConsultarNFSe;
    case tmConsultarNFSePorFaixa: return s.ConsultarNFSePorFaixa;
    case tmConsultarNFSeServicoPrestado: return s.ConsultarNFSeServicoPrestado;
    case tmConsultarNFSeServicoTomado: return s.ConsultarNFSeServicoTomado;
    case tmCancelarNFSe: return s.CancelarNFSe;
    case tmGerar: return s.GerarNFSe;
    case tmRecepcionarSincrono: return s.RecepcionarSincrono;
    case tmSubstituirNFSe: return s.SubstituirNFSe;
    case tmAbrirSessao: return s.AbrirSessao;
    case tmFecharSessao: return s.FecharSessao;
    case tmGerarToken: return s.GerarToken;
    case tmEnviarEvento: return s.EnviarEvento;
    case tmConsultarEvento: return s.ConsultarEvento;
    case tmConsultarDFe: return s.ConsultarDFe;
    case tmConsultarParam: return s.ConsultarParam;
    case tmConsultarSeqRps: return s.ConsultarSeqRps;
    case tmConsultarLinkNFSe: return s.ConsultarLinkNFSe;
    case tmConsultarNFSePorChave: return s.ConsultarNFSePorChave;
    case tmObterDANFSE: return s.ObterDANFSE;
    case tmTeste:
    case tmGerarLote:
    case tmTodos: return s.Teste;
  }
  return s.Teste;
}

// With validation switched off this returns before SetNameSpaceURI as well, so no later step may
// count on that call having been made. A schema name of "***" ends in Cod001 without reaching the
// validator.
void TVexaNFSeXProvider::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  if (!ConfigSchemas().Validar) return;

  SetNameSpaceURI(aMetodo);
  const std::string Schema = NomeSchemaDoMetodo(aMetodo);
  if (Schema == "***") {
    TNFSeEventoCollectionItem& erro = Response.Erros().New();
    erro.Codigo = std::string(Cod001);
    erro.Descricao = VexaStr(Desc001);
    return;
  }

  // The returned verdict is dropped on purpose of the flow: callers of this method look at
  // Response.Erros, where the schema errors have been added.
  ValidarContraSchema(Response, Response.ArquivoEnvio, PastaSchemas() + Schema);
}

// Each schema error becomes its own Cod800 entry. AQual tells apart documents checked under one
// response: with AQual "Rps 12" and the error text "x" the description is Desc800 followed by "Rps
// 12: x"; with AQual empty it is Desc800 followed by "x". If the validator throws, there is a
// single entry with the exception's message and the result is false.
bool TVexaNFSeXProvider::ValidarContraSchema(TNFSeWebserviceResponse& Response, const std::string& AXml,
                                             const std::string& ASchema, const std::string& AQual,
                                             const std::string& AOrigem) {
  std::vector<TErroSchema> Erros;
  bool valido = false;
  try {
    valido = FAOwner->SSL().ValidarErros(AXml, ASchema, Erros, AOrigem);
  } catch (const std::exception& E) {
    // Not about the document: the file is named, without the document's name.
    AdicionarErro(Response, Cod800, std::string(Desc800) + E.what());
    return false;
  }
  const std::string qual = AQual.empty() ? std::string() : AQual + ": ";
  for (const TErroSchema& e : Erros) AdicionarErro(Response, Cod800, std::string(Desc800) + qual + e.Texto());
  return valido;
}

// The caller appends the schema name directly, so the folder must end in a separator. One built by
// GetSchemaPath gets its '/' here when it lacks one ("a/b" becomes "a/b/"); the configured path is
// returned just as PathSchemas gives it.
std::string TVexaNFSeXProvider::PastaSchemas() {
  const TConfiguracoesNFSe* cfg = ConfiguracoesNFSe();
  if (cfg == nullptr || !cfg->Geral().MontarPathSchema) return FAOwner->Configuracoes().Arquivos().PathSchemas();
  std::string Pasta = GetSchemaPath();
  if (Pasta.empty() || Pasta.back() != '/') Pasta += '/';
  return Pasta;
}

// Replaces everything up to the first '>' with a bare opening tag, which drops the attributes and
// namespace declarations of the old one. With prefix "tc", <tc:Rps xmlns="u"><tc:A/></tc:Rps>
// becomes <tc:Rps><tc:A/></tc:Rps>. The text must therefore start with the Rps element itself, not
// an XML declaration, and its closing tag must already carry the same prefix because it is left
// untouched.
std::string TVexaNFSeXProvider::PrepararRpsParaLote(const std::string& aXml) {
  const std::string& ts = ConfigMsgDados().PrefixoTS;
  const std::string Prefixo = ts.empty() ? std::string() : ts + ":";
  const size_t p = aXml.find('>');
  const std::string Resto = p == std::string::npos ? aXml : aXml.substr(p + 1);
  return "<" + Prefixo + "Rps>" + Resto;
}

}  // namespace vexa

// ---------------------------------------------------------------------------------------
// The operation template

namespace vexa {

namespace {

// A dynamic_cast of a null pointer gives null, so a missing owner and an owner of another type end
// in the same exception.
TVexaNFSeX& ComponenteNFSe(TVexaDFe* Owner) {
  auto* c = dynamic_cast<TVexaNFSeX*>(Owner);
  if (c == nullptr) throw EVexaNFSeException("Componente VexaNFSeX não informado");
  return *c;
}

// The component hands out its response objects by reference and they outlive a call, so what the
// previous run left has to go first: a leftover error would stop ExecutarPassos at its first
// check. Fields other than these four keep their values, among them the inputs the caller has set.
// It must run before AlertasDaCarga, whose entries it would otherwise erase.
void IniciarResposta(TNFSeWebserviceResponse& r) {
  r.Sucesso = false;
  r.Erros().Clear();
  r.Alertas().Clear();
  r.Resumos().Clear();
}

// What the loads of the invoices an emission takes met (their readers' alerts: codes the
// documents stated that the tables do not hold) opens its answer's Alertas.
void AlertasDaCarga(TVexaNFSeX& c, TNFSeWebserviceResponse& r) {
  // The texts are copied and stay on the invoices, so a second emission of the same loaded
  // invoices reports them again.
  TNotasFiscais& notas = c.NotasFiscais();
  for (int i = 0; i < notas.Count(); ++i)
    for (const std::string& a : notas.Items(i)->AlertasCarga) r.Alertas().New().Descricao = a;
}

using TChamada = std::function<std::string(TVexaNFSeXWebservice&, const std::string&, const std::string&)>;

}  // namespace

// The steps of one operation after its preparation-specific set-up.
struct TVexaNFSeXProvider::TPassosOperacao {
  // Many operations fill this struct by position, so the order of the fields matters: a new one
  // belongs at the end, with a default. Preparar, Assinar and Tratar are called without a test,
  // and an empty std::function throws when called, so an operation with nothing to do in a step
  // still needs a callback for it.
  std::function<void()> Preparar;
  std::function<void()> Assinar;
  // Selects the schema, the service client and the address looked up in the catalogue check. It
  // may still be filled in by Preparar, as ConsultaNFSe does.
  TMetodo Metodo = tmTodos;
  TStatusVexaNFSe StatusChamada = stNFSeEnvioWebService;
  // Given to the client just before the call. Path goes the same way, but an empty Path means
  // SetPath is not called at all.
  std::string Prefixo;
  std::string Path;
  // May stay empty until AntesDaChamada has run, since it is not used before that.
  TChamada Chamar;
  bool CopiarHtml = false;
  std::function<void()> Tratar;
  // Run in the web-service step before the client is created.
  std::function<void()> AntesDaChamada = {};
};

// The response must already have been through IniciarResposta, because ExecutarPassos takes any
// entry in Erros as a reason to stop.
void TVexaNFSeXProvider::ExecutarOperacao(TNFSeWebserviceResponse& r, TStatusVexaNFSe Inicio,
                                          const TPassosOperacao& p) {
  TVexaNFSeX& c = ComponenteNFSe(FAOwner);
  c.SetStatus(Inicio);
  ExecutarPassos(r, p);
}

void TVexaNFSeXProvider::RegistrarFalta(TNFSeWebserviceResponse& Response, const TFaltaCatalogo& AFalta) {
  // The code of an operation that did not reach its answer (a caller leaves its outcome
  // open by it); the text names the key, never a failure of the connection.
  TNFSeEventoCollectionItem& erro = Response.Erros().New();
  erro.Codigo = std::string(Cod999);
  erro.Descricao = VexaStr(AFalta.Descricao);
  erro.Correcao = VexaStr(AFalta.Correcao);
}

void TVexaNFSeXProvider::RegistrarFalhaDaChamada(TNFSeWebserviceResponse& Response, const std::exception& E) {
  // A value the catalogue lacks (the operation's address, a namespace the client needs)
  // is recorded with what the installation must add. An answer that came empty is one the
  // operation could not read (X201, its message saying what came). The municipality's own
  // fault, an answer that is none, an operation the client does not offer or a value the
  // issuer lacks is not a failure of the connection: its message stands alone. All keep
  // the code of an operation that did not reach its answer.
  if (dynamic_cast<const EVexaNFSeRespostaVazia*>(&E) != nullptr) return AdicionarErro(Response, Cod201, E.what());
  // These three keep their own message: "x" is recorded as "x", while any other failure that is no
  // catalogue gap is recorded as Desc999 followed by "x".
  const bool semConexao = dynamic_cast<const EVexaNFSeRespostaPrefeitura*>(&E) != nullptr ||
                          dynamic_cast<const EVexaNFSeServicoNaoOferecido*>(&E) != nullptr ||
                          dynamic_cast<const EVexaNFSeFaltaEmitente*>(&E) != nullptr;
  if (const auto* falta = dynamic_cast<const EVexaNFSeFaltaCatalogo*>(&E))
    RegistrarFalta(Response, falta->Falta);
  else
    AdicionarErro(Response, Cod999, semConexao ? std::string(E.what()) : std::string(Desc999) + E.what());
}

// Returns true when it has added at least one error. An address missing on its own is not reported
// here, because the method returns before looking at it when FaltasNoCatalogo is empty.
bool TVexaNFSeXProvider::ConferirCatalogo(TNFSeWebserviceResponse& Response, TMetodo AMetodo) {
  const std::vector<TFaltaCatalogo> faltas = FaltasNoCatalogo();
  if (faltas.empty()) return false;
  // Everything the installation must add, at once: the address too, when the operation
  // has one and the catalogue lacks it.
  TWebserviceInfo marcado;
  // Every address field is filled with a marker so that EnderecoDoMetodo answers a different
  // question: a non-empty result means the method has an address field at all, whatever the
  // catalogue holds. Only then does an empty GetWebServiceURL count as a gap, and a method without
  // an address is not reported as lacking one.
  for (const auto& campo : CamposEnderecoWebservice()) marcado.*campo.Campo = "*";
  bool endereco = false;
  if (!EnderecoDoMetodo(marcado, AMetodo).empty() && GetWebServiceURL(AMetodo).empty()) {
    RegistrarFalta(Response, FaltaEnderecoCatalogo(AMetodo));
    endereco = true;
  }
  // A value taken from the address (a namespace on its host) is that address, named once.
  for (const TFaltaCatalogo& f : faltas)
    if (!(endereco && f.Endereco)) RegistrarFalta(Response, f);
  return true;
}

// Runs one building step with FMontando set and turns three kinds of exception into entries of
// Response.Erros, so the caller only has to check that list. Anything else thrown by the step
// passes through to the caller. Alerts collected in FAlertasEscrita during the step are handed to
// the response on each of these paths.
void TVexaNFSeXProvider::MontarSemFaltas(TNFSeWebserviceResponse& Response, const std::function<void()>& APasso) {
  // Puts back the earlier flag value instead of false, so a step run inside another leaves the
  // outer one still marked as building. Being a destructor, it also acts when the step throws.
  struct TMontando {
    TVexaNFSeXProvider& P;
    bool Antes;
    ~TMontando() {
      P.FMontando = Antes;
      P.FAlertasEscrita.clear();
    }
  } montando{*this, FMontando};
  FMontando = true;
  FAlertasEscrita.clear();
  // Has to run before montando is destroyed, since that empties the list. DaEscrita marks these
  // entries as coming from the writing of the request, which tells them from the alerts of loaded
  // invoices and of the answer.
  auto EntregarAlertas = [&] {
    for (std::string& alerta : FAlertasEscrita) {
      TNFSeEventoCollectionItem& item = Response.Alertas().New();
      item.Descricao = std::move(alerta);
      item.DaEscrita = true;
    }
    FAlertasEscrita.clear();
  };
  try {
    APasso();
  } catch (const EVexaNFSeFaltaCatalogo& E) {
    RegistrarFalta(Response, E.Falta);
  } catch (const EVexaNFSeCamposRecusados& E) {
    // One exception can carry several refused fields; each gets its own entry, so they can all be
    // corrected in one go.
    for (const std::string& erro : E.Erros) AdicionarErro(Response, Cod800, std::string(Desc800) + erro);
  } catch (const EVexaValorForaDoCampo& E) {
    // An amount no document of the layout can hold: the request is not made.
    AdicionarErro(Response, Cod800, std::string(Desc800) + E.what());
  } catch (...) {
    // The exception is about to leave the method and the guard would clear the alerts while the
    // stack unwinds, so they are delivered first.
    EntregarAlertas();
    throw;
  }
  EntregarAlertas();
}

// Keep p a reference and read its fields at the point of use. ConsultaNFSe and EnviarEvento change
// Metodo, Prefixo or Chamar of the same object from inside their callbacks, while this method
// runs; a copy taken at the start would miss those changes.
void TVexaNFSeXProvider::ExecutarPassos(TNFSeWebserviceResponse& r, const TPassosOperacao& p) {
  TVexaNFSeX& c = ComponenteNFSe(FAOwner);
  // Checked after each step: true means errors were recorded, the status is back to idle and the
  // caller must return. Alerts alone do not stop the operation.
  auto Parar = [&] {
    if (r.Erros().Count() == 0) return false;
    c.SetStatus(stNFSeIdle);
    return true;
  };
  IniciarOperacao();
  // The result can be ignored because Parar sees the entries it adds. For ConsultaNFSe the method
  // is still tmTodos at this point, as its preparation has not run yet.
  ConferirCatalogo(r, p.Metodo);
  if (Parar()) return;
  MontarSemFaltas(r, p.Preparar);
  if (Parar()) return;
  MontarSemFaltas(r, p.Assinar);
  if (Parar()) return;
  // Comes after signing, so what is validated is the same ArquivoEnvio that is sent. It runs as a
  // building step too, so a catalogue gap thrown on the way becomes an error entry instead of
  // leaving the method.
  MontarSemFaltas(r, [&] { ValidarSchema(r, p.Metodo); });
  if (Parar()) return;

  // Declared outside the try so that the handler can still recover from the client what was sent
  // and received.
  std::unique_ptr<TVexaNFSeXWebservice> Cliente;
  try {
    c.SetStatus(p.StatusChamada);
    // May set Prefixo and Chamar, so it has to precede the SetPrefixo and Chamar lines below.
    if (p.AntesDaChamada) p.AntesDaChamada();
    Cliente = CriarServiceClient(p.Metodo);
    Cliente->SetPrefixo(p.Prefixo);
    if (!p.Path.empty()) Cliente->SetPath(p.Path);
    Cliente->SetManterAnalise(LeRespostaAnalisada());
    Cliente->SetFechadosNaAnalise(ElementosLidosUmAUm(p.Metodo));
    r.ArquivoRetorno = p.Chamar(*Cliente, ConfigMsgDados().DadosCabecalho, r.ArquivoEnvio);
    r.StatusHttp = Cliente->StatusHttp();
    r.ResumoRetorno = Cliente->ResumoRetorno();  // before the answer is taken from the client
    Cliente->TomarRetorno(r.EnvelopeRetorno);  // the answer is held once, where its kept parse reads it
    r.RespostaAnalisada = Cliente->TomarRespostaAnalisada();
    // The answer element the kept parse stands on is a part of the answer held above: it
    // is held there, not as a second text of the answer.
    if (r.RespostaAnalisada && r.RespostaAnalisada->Elemento)
      r.ArquivoRetorno.GuardarComoTrecho(r.RespostaAnalisada->Elemento->TrechoRecebido());
    // Provisional: it says only that the call came back. A refused login turns it off just below,
    // and after the answer is read it is computed again from Erros.
    r.Sucesso = true;
    r.EnvelopeEnvio = Cliente->Envio();
    if (p.CopiarHtml) r.HtmlRetorno = Cliente->HtmlRetorno();
    if (Cliente->LoginRecusado()) {
      // A refused login is no answer to read for a token.
      r.Sucesso = false;
      AdicionarItem(r.Erros(), Cod213,
                    std::string(Desc213) + " Login recusado pelo serviço: HTTP " +
                        std::to_string(Cliente->StatusHttp()) + ".",
                    TextoDaResposta(r.ArquivoRetorno));
    }
  } catch (const std::exception& E) {
    // The pointer is null when the failure came from AntesDaChamada or from creating the client;
    // there is then no exchange to record.
    if (Cliente) {
      r.EnvelopeEnvio = Cliente->Envio();
      r.EnvelopeRetorno = Cliente->TomarRetorno();
      r.StatusHttp = Cliente->StatusHttp();
    }
    r.Sucesso = false;
    if (const auto* semServico = dynamic_cast<const EVexaNFSeEnderecoSemServico*>(&E))
      RegistrarEnderecoSemServico(r, p.Metodo, semServico->what());
    else
      RegistrarFalhaDaChamada(r, E);
  }

  // Without a usable answer Tratar is not run; the reason is already in Erros.
  if (!r.Sucesso) {
    c.SetStatus(stNFSeIdle);
    return;
  }
  c.SetStatus(stNFSeAguardaProcesso);
  // The client's parse of the answer is let go once the answer is read.
  struct TSoltarAnalise {
    TNFSeWebserviceResponse& R;
    ~TSoltarAnalise() { R.RespostaAnalisada.reset(); }
  } soltar{r};
  // Emptied on entry as well as at the end, because an answer whose reading threw leaves them
  // filled.
  FAlertasResposta.clear();
  FCalculadosResposta.clear();
  // The NFS-e of this answer, each in one invoice, while it is read.
  struct TLeitura {
    TNfseDaResposta& Nfse;
    bool& Lendo;
    // Declared after soltar and so destroyed before it: the invoices of the answer are let go
    // while the kept parse still exists. It also runs when Tratar throws, so the reading flag
    // cannot stay on.
    ~TLeitura() {
      Lendo = false;
      Nfse.Limpar();
    }
  } leitura{FNfseDaResposta, FLendoResposta};
  FNfseDaResposta.Limpar();
  FMomentoResposta.Relogio = c.Relogio;
  // Starts at zero for each answer, so a moment taken while reading the previous one is not
  // carried over.
  FMomentoResposta.Momento = 0;
  FLendoResposta = true;
  try {
    p.Tratar();
  } catch (...) {
    // An answer that could not be read is no success.
    r.Sucesso = false;
    throw;
  }
  // What the documents of the answer state that their tables do not hold.
  for (std::string& alerta : FAlertasResposta) r.Alertas().New().Descricao = std::move(alerta);
  FAlertasResposta.clear();
  FCalculadosResposta.clear();
  c.SetStatus(stNFSeIdle);
  // Errors found in the answer make the operation fail even though the call itself went through;
  // alerts do not count.
  r.Sucesso = r.Erros().Count() == 0;
}

namespace {

// Modes not listed, meUnitario and meAutomatico among them, count as single generation. Emite
// picks the client call with a switch over the same modes, so a new mode has to be added in both
// places or the schema and the call will disagree.
TMetodo MetodoDoModo(TmodoEnvio Modo) {
  switch (Modo) {
    case meLoteAssincrono: return tmRecepcionar;
    case meLoteSincrono: return tmRecepcionarSincrono;
    case meTeste: return tmTeste;
    default: return tmGerar;
  }
}

}  // namespace

void TVexaNFSeXProvider::PrepararEmissao() {
  // The first lot of a process would otherwise compile the schema itself, which costs
  // several lots; a second component finds it compiled.
  if (!ConfigSchemas().Validar || FAOwner == nullptr) return;
  // The mode comes from the configuration, as no response is at hand yet. An emission that states
  // another mode validates against that mode's schema, which this call has not compiled.
  const std::string Schema = NomeSchemaDoMetodo(MetodoDoModo(ConfigGeral().ModoEnvio));
  if (Schema.empty() || Schema == "***") return;
  try {
    FAOwner->SSL().PrepararSchema(PastaSchemas() + Schema);
  } catch (const std::exception&) {
    // whatever fails here is met, and reported, by the lot's own validation
  }
}

// Does nothing at this level. SubstituiNFSe reaches it twice in one operation, once itself and
// once through ExecutarPassos, so whatever is put here must bear being repeated.
void TVexaNFSeXProvider::IniciarOperacao() {}

// Passed to the client as SetManterAnalise; false by default, so a provider has to ask for the
// parsed answer.
bool TVexaNFSeXProvider::LeRespostaAnalisada() const { return false; }

// Passed to the client as SetFechadosNaAnalise; by default no element is named.
std::vector<std::string> TVexaNFSeXProvider::ElementosLidosUmAUm(TMetodo) const { return {}; }

// Has to run before the mode is used to choose a method or a limit. With meAutomatico in the
// response and meLoteSincrono in the configuration, the response ends with meLoteSincrono and
// MaxRps equal to NumMaxRpsEnviar; only meUnitario takes NumMaxRpsGerar. The resolved mode is
// written back over meAutomatico.
void TVexaNFSeXProvider::AjustarEnvio(TNFSeEmiteResponse& r) {
  if (r.ModoEnvio == meAutomatico) r.ModoEnvio = ConfigGeral().ModoEnvio;
  r.MaxRps = r.ModoEnvio == meUnitario ? ConfigGeral().NumMaxRpsGerar : ConfigGeral().NumMaxRpsEnviar;
}

// Follows the order of ExecutarPassos up to validation, with its own copy of the stop check, since
// there is no call to make or answer to read. A change to the order of the building steps there
// has to be repeated here.
void TVexaNFSeXProvider::GeraLote() {
  TVexaNFSeX& c = ComponenteNFSe(FAOwner);
  TNFSeEmiteResponse& r = c.WebService().Gerar();
  IniciarResposta(r);
  AlertasDaCarga(c, r);
  c.SetStatus(stNFSeRecepcao);
  AjustarEnvio(r);

  auto Parar = [&] {
    if (r.Erros().Count() == 0) return false;
    c.SetStatus(stNFSeIdle);
    return true;
  };
  IniciarOperacao();
  ConferirCatalogo(r, MetodoDoModo(r.ModoEnvio));
  if (Parar()) return;
  MontarSemFaltas(r, [&] { PrepararEmitir(r); });
  if (Parar()) return;
  MontarSemFaltas(r, [&] { AssinarEmitir(r); });
  if (Parar()) return;
  MontarSemFaltas(r, [&] { ValidarSchema(r, MetodoDoModo(r.ModoEnvio)); });
  if (Parar()) return;

  // Gravar receives the bare name and the folder is put in front afterwards, so the response ends
  // with the full path: lot "15" is saved as "15-env-lot.xml" and reported as PathSalvar followed
  // by that name.
  r.NomeArq = r.NumeroLote + "-env-lot.xml";
  c.Gravar(r.NomeArq, TextoArquivoLote(r.ArquivoEnvio));
  r.NomeArq = c.Configuracoes().Arquivos().PathSalvar() + r.NomeArq;
  c.SetStatus(stNFSeIdle);
  r.Sucesso = r.Erros().Count() == 0;
}

void TVexaNFSeXProvider::Emite() {
  TVexaNFSeX& c = ComponenteNFSe(FAOwner);
  TNFSeEmiteResponse& r = c.WebService().Emite();
  IniciarResposta(r);
  AlertasDaCarga(c, r);
  c.SetStatus(stNFSeRecepcao);
  AjustarEnvio(r);
  r.MinRps = ConfigGeral().NumMinRpsEnviar;

  TPassosOperacao p;
  p.Preparar = [&] { PrepararEmitir(r); };
  p.Assinar = [&] { AssinarEmitir(r); };
  // Read after AjustarEnvio, so an automatic mode has already been replaced by the configured one.
  p.Metodo = MetodoDoModo(r.ModoEnvio);
  p.Prefixo = r.NumeroLote;
  switch (r.ModoEnvio) {
    case meLoteAssincrono:
      p.Chamar = [](TVexaNFSeXWebservice& w, const std::string& a, const std::string& m) { return w.Recepcionar(a, m); };
      break;
    case meLoteSincrono:
      p.Chamar = [](TVexaNFSeXWebservice& w, const std::string& a, const std::string& m) {
        return w.RecepcionarSincrono(a, m);
      };
      break;
    case meTeste:
      p.Chamar = [](TVexaNFSeXWebservice& w, const std::string& a, const std::string& m) { return w.TesteEnvio(a, m); };
      break;
    default:
      p.Chamar = [](TVexaNFSeXWebservice& w, const std::string& a, const std::string& m) { return w.GerarNFSe(a, m); };
      // Only single generation asks for the HTML of the answer; the lot and test calls leave
      // HtmlRetorno alone.
      p.CopiarHtml = true;
      break;
  }
  p.Tratar = [&] { TratarRetornoEmitir(r); };
  ExecutarPassos(r, p);
}

// Expands to a lambda without captures that forwards header and message to one client method. It
// serves the operations below and is undefined after the last of them.
#define QV_CHAMADA(Op) [](TVexaNFSeXWebservice& w, const std::string& a, const std::string& m) { return w.Op(a, m); }

void TVexaNFSeXProvider::ConsultaSituacao() {
  TNFSeConsultaSituacaoResponse& r = ComponenteNFSe(FAOwner).WebService().ConsultaSituacao();
  IniciarResposta(r);
  // The values here are read before the preparation runs, so the protocol must be in the response
  // when the operation is called. The callbacks hold r by reference and see later changes.
  TPassosOperacao p{[&] { PrepararConsultaSituacao(r); }, [&] { AssinarConsultaSituacao(r); },
                    tmConsultarSituacao, stNFSeEnvioWebService, r.Protocolo, "", QV_CHAMADA(ConsultarSituacao),
                    false, [&] { TratarRetornoConsultaSituacao(r); }};
  ExecutarOperacao(r, stNFSeConsultaSituacao, p);
}

void TVexaNFSeXProvider::ConsultaLoteRps() {
  TNFSeConsultaLoteRpsResponse& r = ComponenteNFSe(FAOwner).WebService().ConsultaLoteRps();
  IniciarResposta(r);
  TPassosOperacao p{[&] { PrepararConsultaLoteRps(r); }, [&] { AssinarConsultaLoteRps(r); }, tmConsultarLote,
                    stNFSeEnvioWebService, r.Protocolo, "", QV_CHAMADA(ConsultarLote), false,
                    [&] { TratarRetornoConsultaLoteRps(r); }};
  ExecutarOperacao(r, stNFSeConsulta, p);
}

void TVexaNFSeXProvider::ConsultaNFSeporRps() {
  TNFSeConsultaNFSeporRpsResponse& r = ComponenteNFSe(FAOwner).WebService().ConsultaNFSeporRps();
  IniciarResposta(r);
  // Number and series are joined without a separator: "12" and "A" give "12A".
  TPassosOperacao p{[&] { PrepararConsultaNFSeporRps(r); }, [&] { AssinarConsultaNFSeporRps(r); },
                    tmConsultarNFSePorRps, stNFSeEnvioWebService, r.NumeroRps + r.SerieRps, "",
                    QV_CHAMADA(ConsultarNFSePorRps), false, [&] { TratarRetornoConsultaNFSeporRps(r); }};
  ExecutarOperacao(r, stNFSeConsulta, p);
}

void TVexaNFSeXProvider::ConsultaNFSe() {
  TNFSeConsultaNFSeResponse& r = ComponenteNFSe(FAOwner).WebService().ConsultaNFSe();
  IniciarResposta(r);
  ComponenteNFSe(FAOwner).SetStatus(stNFSeConsulta);
  TPassosOperacao p;
  p.Assinar = [&] { AssinarConsultaNFSe(r); };
  p.Tratar = [&] { TratarRetornoConsultaNFSe(r); };
  p.CopiarHtml = true;
  // The method is known only after the preparation: the call is chosen late.
  p.Preparar = [&] {
    PrepararConsultaNFSe(r);
    p.Metodo = r.Metodo;
  };
  // By now the preparation has settled r.Metodo and the fields of the query, which both the prefix
  // and the call depend on.
  p.AntesDaChamada = [&] {
    TInfConsultaNFSe& inf = r.InfConsultaNFSe();
    // Both dates must be set for the period to be used: 1 to 31 January 2024 gives
    // "2024010120240131". Otherwise the prefix has 36 digits: numbers 5 and 9 on page 2 give 15
    // digits, 15 digits and 6 digits, ending in 5, 9 and 2. A number that is empty or not numeric
    // counts as 0.
    if (inf.DataInicial > 0 && inf.DataFinal > 0)
      p.Prefixo = FormatDateTime("yyyymmdd", inf.DataInicial) + FormatDateTime("yyyymmdd", inf.DataFinal);
    else
      p.Prefixo = FormatFloat("000000000000000", StrToInt64Def(inf.NumeroIniNFSe, 0)) +
                  FormatFloat("000000000000000", StrToInt64Def(inf.NumeroFinNFSe, 0)) +
                  FormatFloat("000000", inf.Pagina);
    // Also overwrites tpConsulta, so when the answer is read the kind of query agrees with the
    // call made. Any method not listed is treated as a query by number.
    switch (r.Metodo) {
      case tmConsultarNFSePorFaixa:
        inf.tpConsulta = tcPorFaixa;
        p.Chamar = QV_CHAMADA(ConsultarNFSePorFaixa);
        break;
      case tmConsultarNFSeServicoPrestado:
        inf.tpConsulta = tcServicoPrestado;
        p.Chamar = QV_CHAMADA(ConsultarNFSeServicoPrestado);
        break;
      case tmConsultarNFSeServicoTomado:
        inf.tpConsulta = tcServicoTomado;
        p.Chamar = QV_CHAMADA(ConsultarNFSeServicoTomado);
        break;
      case tmConsultarNFSePorChave:
        inf.tpConsulta = tcPorChave;
        p.Chamar = QV_CHAMADA(ConsultarNFSePorChave);
        break;
      default:
        inf.tpConsulta = tcPorNumero;
        p.Chamar = QV_CHAMADA(ConsultarNFSe);
        break;
    }
  };
  ExecutarPassos(r, p);
}

void TVexaNFSeXProvider::ConsultaLinkNFSe() {
  TNFSeConsultaLinkNFSeResponse& r = ComponenteNFSe(FAOwner).WebService().ConsultaLinkNFSe();
  IniciarResposta(r);
  // The method is copied from the response on entry, before the preparation, unlike in
  // ConsultaNFSe, where it is taken afterwards.
  TPassosOperacao p{[&] { PrepararConsultaLinkNFSe(r); }, [&] { AssinarConsultaLinkNFSe(r); }, r.Metodo,
                    stNFSeConsulta, r.Protocolo, "", QV_CHAMADA(ConsultarLinkNFSe), false,
                    [&] { TratarRetornoConsultaLinkNFSe(r); }};
  ExecutarOperacao(r, stNFSeConsulta, p);
}

void TVexaNFSeXProvider::CancelaNFSe() {
  TNFSeCancelaNFSeResponse& r = ComponenteNFSe(FAOwner).WebService().CancelaNFSe();
  IniciarResposta(r);
  const TInfCancelamento& inf = r.InfCancelamento();
  // The prefix is the invoice number, or the key when no number was given.
  TPassosOperacao p{[&] { PrepararCancelaNFSe(r); }, [&] { AssinarCancelaNFSe(r); }, tmCancelarNFSe,
                    stNFSeEnvioWebService, inf.NumeroNFSe.empty() ? inf.ChaveNFSe : inf.NumeroNFSe, "",
                    QV_CHAMADA(Cancelar), false, [&] { TratarRetornoCancelaNFSe(r); }};
  ExecutarOperacao(r, stNFSeCancelamento, p);
}

// Works in two stages. A cancellation request is prepared and signed in a temporary response,
// without being sent, and its text is kept in r.PedCanc; then the substitution goes through the
// usual steps with that text at hand.
void TVexaNFSeXProvider::SubstituiNFSe() {
  TVexaNFSeX& c = ComponenteNFSe(FAOwner);
  TNFSeSubstituiNFSeResponse& r = c.WebService().SubstituiNFSe();
  IniciarResposta(r);
  c.SetStatus(stNFSeSubstituicao);

  {
    // The cancellation request the substitution carries.
    TNFSeCancelaNFSeResponse Canc;
    IniciarResposta(Canc);
    const TInfCancelamento& de = r.InfCancelamento();
    TInfCancelamento& para = Canc.InfCancelamento();
    // Copied field by field: a field added to the cancellation data reaches the embedded request
    // only if it is copied here too.
    para.NumeroNFSe = de.NumeroNFSe;
    para.SerieNFSe = de.SerieNFSe;
    para.CodCancelamento = de.CodCancelamento;
    para.MotCancelamento = de.MotCancelamento;
    para.NumeroLote = de.NumeroLote;
    para.CodVerificacao = de.CodVerificacao;
    para.NumeroNFSeSubst = de.NumeroNFSeSubst;
    para.CodMunicipio = de.CodMunicipio;
    // Canc disappears at the end of the block, so its errors have to be moved to the response the
    // caller sees. Only code and description go across. True means the substitution must stop.
    auto CopiarErros = [&] {
      if (Canc.Erros().Count() == 0) return false;
      for (int i = 0; i < Canc.Erros().Count(); ++i) {
        TNFSeEventoCollectionItem& e = r.Erros().New();
        e.Codigo = Canc.Erros().Items(i).Codigo;
        e.Descricao = Canc.Erros().Items(i).Descricao;
      }
      c.SetStatus(stNFSeIdle);
      return true;
    };
    IniciarOperacao();
    // What the catalogue lacks is the substitution's own error, with its correction.
    if (ConferirCatalogo(r, tmSubstituirNFSe)) {
      c.SetStatus(stNFSeIdle);
      return;
    }
    MontarSemFaltas(Canc, [&] { PrepararCancelaNFSe(Canc); });
    if (CopiarErros()) return;
    MontarSemFaltas(Canc, [&] { AssinarCancelaNFSe(Canc); });
    if (CopiarErros()) return;
    // Has to be taken before Canc goes out of scope and before ExecutarPassos runs the preparation
    // of the substitution.
    r.PedCanc = SepararDados(Canc.ArquivoEnvio, "CancelarNfseEnvio", false, true);
  }

  TPassosOperacao p{[&] { PrepararSubstituiNFSe(r); }, [&] { AssinarSubstituiNFSe(r); }, tmSubstituirNFSe,
                    stNFSeEnvioWebService, r.InfCancelamento().NumeroNFSe, "", QV_CHAMADA(SubstituirNFSe), false,
                    [&] { TratarRetornoSubstituiNFSe(r); }};
  ExecutarPassos(r, p);
}

void TVexaNFSeXProvider::GerarToken() {
  TNFSeGerarTokenResponse& r = ComponenteNFSe(FAOwner).WebService().GerarToken();
  IniciarResposta(r);
  TPassosOperacao p{[&] { PrepararGerarToken(r); }, [&] { AssinarGerarToken(r); }, tmGerarToken,
                    stNFSeEnvioWebService, "", "", QV_CHAMADA(GerarToken), false,
                    [&] { TratarRetornoGerarToken(r); }};
  ExecutarOperacao(r, stNFSeGerarToken, p);
}

void TVexaNFSeXProvider::EnviarEvento() {
  TVexaNFSeX& c = ComponenteNFSe(FAOwner);
  TNFSeEnviarEventoResponse& r = c.WebService().EnviarEvento();
  IniciarResposta(r);
  TGeralConfNFSe& g = c.Configuracoes().Geral();
  // This is the one operation that gives the client a folder of its own, made from the issuer's
  // CNPJ and state registration.
  const std::string Pasta =
      c.Configuracoes().Arquivos().GetPathEvento(g.Emitente().CNPJ, g.Emitente().DadosEmitente().InscricaoEstadual);
  TPassosOperacao p{[&] { PrepararEnviarEvento(r); }, [&] { AssinarEnviarEvento(r); }, tmEnviarEvento,
                    stNFSeEnvioWebService, "", Pasta, QV_CHAMADA(EnviarEvento), false,
                    [&] { TratarRetornoEnviarEvento(r); }};
  // The identifier of the request is known after the preparation.
  p.AntesDaChamada = [&] { p.Prefixo = r.InfEvento().pedRegEvento().ID; };
  ExecutarOperacao(r, stNFSeGerarToken, p);
}

void TVexaNFSeXProvider::ConsultarEvento() {
  TNFSeConsultarEventoResponse& r = ComponenteNFSe(FAOwner).WebService().ConsultarEvento();
  IniciarResposta(r);
  TPassosOperacao p{[&] { PrepararConsultarEvento(r); }, [&] { AssinarConsultarEvento(r); }, tmConsultarEvento,
                    stNFSeEnvioWebService, r.ChaveNFSe, "", QV_CHAMADA(ConsultarEvento), false,
                    [&] { TratarRetornoConsultarEvento(r); }};
  ExecutarOperacao(r, stNFSeConsultarEvento, p);
}

void TVexaNFSeXProvider::ConsultarDFe() {
  TNFSeConsultarDFeResponse& r = ComponenteNFSe(FAOwner).WebService().ConsultarDFe();
  IniciarResposta(r);
  TPassosOperacao p{[&] { PrepararConsultarDFe(r); }, [&] { AssinarConsultarDFe(r); }, tmConsultarDFe,
                    stNFSeEnvioWebService, r.ChaveNFSe, "", QV_CHAMADA(ConsultarDFe), false,
                    [&] { TratarRetornoConsultarDFe(r); }};
  ExecutarOperacao(r, stNFSeConsultarDFe, p);
}

void TVexaNFSeXProvider::ConsultarParam() {
  TNFSeConsultarParamResponse& r = ComponenteNFSe(FAOwner).WebService().ConsultarParam();
  IniciarResposta(r);
  // The prefix joins the municipality code and the kind of parameter with a hyphen, so code
  // 1234567 gives "1234567-" followed by the text of tpParamMunic.
  TPassosOperacao p{[&] { PrepararConsultarParam(r); }, [&] { AssinarConsultarParam(r); }, tmConsultarParam,
                    stNFSeEnvioWebService, std::to_string(r.CodigoMunicipio) + "-" + ParamMunicToStr(r.tpParamMunic),
                    "", QV_CHAMADA(ConsultarParam), false, [&] { TratarRetornoConsultarParam(r); }};
  ExecutarOperacao(r, stNFSeConsultarParam, p);
}

void TVexaNFSeXProvider::ConsultarSeqRps() {
  TNFSeConsultarSeqRpsResponse& r = ComponenteNFSe(FAOwner).WebService().ConsultarSeqRps();
  IniciarResposta(r);
  TPassosOperacao p{[&] { PrepararConsultarSeqRps(r); }, [&] { AssinarConsultarSeqRps(r); }, tmConsultarSeqRps,
                    stNFSeEnvioWebService, "", "", QV_CHAMADA(ConsultarSeqRps), false,
                    [&] { TratarRetornoConsultarSeqRps(r); }};
  ExecutarOperacao(r, stNFSeConsultarSeqRps, p);
}

void TVexaNFSeXProvider::ObterDANFSE() {
  TNFSeObterDANFSEResponse& r = ComponenteNFSe(FAOwner).WebService().ObterDANFSE();
  IniciarResposta(r);
  TPassosOperacao p{[&] { PrepararObterDANFSE(r); }, [&] { AssinarObterDANFSE(r); }, tmObterDANFSE,
                    stNFSeEnvioWebService, "", "", QV_CHAMADA(ObterDANFSE), false,
                    [&] { TratarRetornoObterDANFSE(r); }};
  ExecutarOperacao(r, stNFSEObterDANFSE, p);
}

#undef QV_CHAMADA

}  // namespace vexa
