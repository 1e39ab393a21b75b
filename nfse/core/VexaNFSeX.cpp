/*
 * Fronts the service invoice operations: it loads the provider for the configured city system,
 * fills the request records owned by FWebService and passes control to the provider. An operation
 * typically checks the provider, clears its record, copies the arguments into it and calls a
 * provider method that takes no arguments, so the record is the channel between the two. Anything
 * left in a record is therefore lost when the next operation of that kind starts. SetProvider must
 * have loaded a provider beforehand, otherwise the operations raise EVexaNFSeException. Sending
 * can go on to situation and lot queries and then to printing, and cancelling can go on to a query
 * of the note.
 */
#include "VexaNFSeX.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConversao.Servicos.hpp"
#include "VexaNFSeXDANFSeClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

const char* const SMsgNenhumProvedor = "Nenhum provedor selecionado";

// Motives travel on one line and without accents.
std::string TextoLimpo(const std::string& Texto) { return TiraAcentos(ChangeLineBreak(Texto, ";")); }

// Initial value of Aguardar, through which the waits after sending go. It blocks the calling
// thread for the given milliseconds.
void DormirDeFato(uint32_t Milissegundos) {
  std::this_thread::sleep_for(std::chrono::milliseconds(Milissegundos));
}

}  // namespace

TVexaNFSeX::TVexaNFSeX() : Aguardar(DormirDeFato), FWebService(std::make_unique<TWebServices>()) {
  FNotasFiscais = std::make_unique<TNotasFiscais>(this);
}

TVexaNFSeX::~TVexaNFSeX() {
  // The provider goes first: it refers to the component while it lives.
  FProvider.reset();
}

std::unique_ptr<TConfiguracoes> TVexaNFSeX::CreateConfiguracoes() {
  return std::make_unique<TConfiguracoesNFSe>(this);
}

// Forgetting the printout here keeps FDANFSE from dangling when the printout is destroyed before
// the component.
void TVexaNFSeX::Notification(TVexaComponent* AComponent, TOperation Operation) {
  TVexaDFe::Notification(AComponent, Operation);
  // The removed printout is being destroyed: recognised by its address only.
  if (Operation == TOperation::opRemove && FDANFSE && AComponent == static_cast<TVexaComponent*>(FDANFSE))
    FDANFSE = nullptr;
}

// Keeps the link the same on both sides: the old printout lets go of this component and the new
// one is pointed at it. FDANFSE changes before either SetVexaNFSe call, so if one of them calls
// back with the value already stored, the first test ends the loop. Passing null only detaches.
void TVexaNFSeX::SetDANFSE(TVexaNFSeXDANFSeClass* Value) {
  if (Value == FDANFSE) return;

  TVexaNFSeXDANFSeClass* Antigo = FDANFSE;
  if (Antigo) Antigo->RemoveFreeNotification(this);
  FDANFSE = Value;
  if (Antigo && Antigo->VexaNFSe()) Antigo->SetVexaNFSe(nullptr);

  if (Value) {
    Value->FreeNotification(this);
    Value->SetVexaNFSe(this);
  }
}

// The handler runs after FStatus has changed, so it can read the new status, and it is not called
// when the status stays the same.
void TVexaNFSeX::SetStatus(TStatusVexaNFSe stNewStatus) {
  if (stNewStatus == FStatus) return;
  FStatus = stNewStatus;
  if (OnStatusChange) OnStatusChange(*this);
}

void TVexaNFSeX::LerCidades() { LerParamsIni(true); }

IVexaNFSeXProvider& TVexaNFSeX::ProviderObrigatorio() const {
  // Operations that ask for the provider before touching their record leave the previous response
  // intact when this raises.
  if (!FProvider) throw EVexaNFSeException(SMsgNenhumProvedor);
  return *FProvider;
}

// Unlike ProviderObrigatorio this does not raise: the result is null while no provider is loaded,
// and the caller must test it. The pointer is into the provider, so it is no longer valid after
// SetProvider runs again.
TConfigGeral* TVexaNFSeX::ConfigGeralProvedor() { return FProvider ? &FProvider->ConfigGeral() : nullptr; }

void TVexaNFSeX::SetProvider() {
  // The old provider is destroyed before the new one is created, so references taken from it end
  // here. If the manager returns none, FProvider stays null and the configuration keeps the
  // capabilities mirrored earlier.
  FProvider.reset();
  TGeralConfNFSe& Geral = Configuracoes().Geral();
  FProvider = TVexaNFSeXProviderManager::GetProvider(this, Geral.Provedor, Geral.Versao);
  if (!FProvider) return;

  TConfigGeral& cg = FProvider->ConfigGeral();
  // This one setting goes the other way, from the configuration to the provider.
  cg.TabServicosExt = Configuracoes().Arquivos().TabServicosExt();

  // The provider's capability records, as far as the configuration mirrors them.
  Geral.Autenticacao() = cg.Autenticacao();
  // ObterDANFSE belongs to the configuration, while the other service flags come from the
  // provider. The copy below replaces the whole record, so the value is saved and put back: true
  // here stays true even when the provider has false.
  const bool obterDANFSE = Geral.ServicosDisponibilizados().ObterDANFSE;
  Geral.ServicosDisponibilizados() = cg.ServicosDisponibilizados();
  Geral.ServicosDisponibilizados().ObterDANFSE = obterDANFSE;
  Geral.Particularidades() = cg.Particularidades();
  // Runs after the mirroring, so the configuration already holds this provider's capabilities.
  FProvider->PrepararEmissao();
}

void TVexaNFSeX::SetProvedor(TnfseProvedor aProvedor, TVersaoNFSe aVersao) {
  // Both values must be stored first, because SetProvider reads the choice from the configuration
  // and takes no arguments.
  Configuracoes().Geral().Provedor = aProvedor;
  Configuracoes().Geral().Versao = aVersao;
  if (aProvedor != proNenhum) SetProvider();
}

void TVexaNFSeX::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                             const std::vector<std::string>* sMensagem, const std::vector<std::string>* sCC,
                             const std::vector<std::string>* Anexos, TStream* StreamNFSe, const std::string& NomeArq,
                             const std::vector<std::string>* sReplyTo, const std::vector<std::string>* sBCC) {
  SetStatus(stNFSeEmail);
  // The status returns to idle whether the message goes out or fails, and a failure still reaches
  // the caller because the exception is raised again.
  try {
    TVexaDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, StreamNFSe, NomeArq, sReplyTo, sBCC);
  } catch (...) {
    SetStatus(stNFSeIdle);
    throw;
  }
  SetStatus(stNFSeIdle);
}

// ---------------------------------------------------------------------------------------
// Identifiers, integrity and links

std::string TVexaNFSeX::GetNumID(const TNFSe* ANFSe) {
  if (ANFSe == nullptr) throw EVexaNFSeException("Não foi informado o objeto TNFSe para gerar a chave!");

  std::string Numero, Serie;
  // Number and series are taken as a pair from the same source. Once the note has its own number
  // that pair is used; before that, the RPS pair identifies it.
  if (!ANFSe->Numero.empty()) {
    Numero = ANFSe->Numero;
    Serie = ANFSe->SeriePrestacao;
  } else {
    Numero = ANFSe->IdentificacaoRps.Numero;
    Serie = ANFSe->IdentificacaoRps.Serie;
  }

  // For this provider the digits of the note's ID take precedence over the long and short names.
  // An ID without any digit falls through to the rules below.
  if (Configuracoes().Geral().Provedor == proPadraoNacional) {
    std::string id = OnlyNumber(ANFSe->infNFSe.ID);
    if (!id.empty()) return id;
  }

  // The long name replaces the series with the state code, the issue date and the issuer's CNPJ
  // digits. A number that cannot be read as an integer enters it as 0.
  if (Configuracoes().Arquivos().NomeLongoNFSe) {
    const std::string CNPJ = OnlyNumber(ANFSe->Prestador.IdentificacaoPrestador.CpfCnpj);
    return GerarNomeNFSe(Configuracoes().WebServices().UFCodigo(), ANFSe->DataEmissao, CNPJ,
                         StrToInt64Def(Numero, 0), 56);
  }
  // Short form, with no separator: number "123" and series "A" give "123A", and an empty series
  // gives just the number.
  return Numero + Serie;
}

std::string TVexaNFSeX::GerarIntegridade(const std::string& axml) {
  // Only the printable ASCII characters count: bytes of multi-byte characters are all
  // above 127 and are dropped with them.
  std::string Texto;
  // The range used, 33 to 126, also leaves out spaces, tabs and line breaks, so indenting the XML
  // does not change the hash. For example, "<a> b </a>" counts as "<a>b</a>".
  Texto.reserve(axml.size());
  for (unsigned char c : axml)
    if (c >= 33 && c <= 126) Texto += static_cast<char>(c);
  // The access key is added after the filter, so it enters the hash exactly as configured,
  // including characters the loop would have dropped.
  Texto += Configuracoes().Geral().Emitente().WSChaveAcesso;

  // A SHA-512 digest has 64 bytes, so the result is 128 hexadecimal digits, in lower case.
  return LowerCase(SSL().CalcHash(NativeStringToAnsi(Texto), dgstSHA512, outHexa, false));
}

std::string TVexaNFSeX::LinkNFSe(const std::string& ANumNFSe, const std::string& ACodVerificacao,
                                 const std::string& AChaveAcesso, const std::string& AValorServico,
                                 const std::string& aID) {
  IVexaNFSeXProvider& p = ProviderObrigatorio();

  TLinkNFSeParam Param;
  // Shifts the environment code to start from zero: 1 becomes 0 and 2 becomes 1.
  Param.Ambiente = Configuracoes().WebServices().AmbienteCodigo() - 1;
  // Both addresses are passed along with the environment; the choice between them is not made in
  // this method.
  Param.ProLinkURL = p.ConfigWebServices().Producao().LinkURL;
  Param.HomLinkURL = p.ConfigWebServices().Homologacao().LinkURL;
  Param.NumNFSe = ANumNFSe;
  Param.CodVerificacao = ACodVerificacao;
  Param.ChaveAcesso = AChaveAcesso;
  Param.ValorServico = AValorServico;
  Param.ID = aID;
  Param.CNPJ = Configuracoes().Geral().Emitente().CNPJ;
  Param.InscMun = Configuracoes().Geral().Emitente().InscMun;
  Param.xMunicipio = Configuracoes().Geral().xMunicipio();

  // Empty arguments are filled from the first invoice of the list; without one the
  // link is built over an empty document.
  if (FNotasFiscais->Count() > 0) return FNotasFiscais->Items(0)->NFSe().LinkNFSe(&Param);
  TNFSe Vazia;
  return Vazia.LinkNFSe(&Param);
}

// ---------------------------------------------------------------------------------------
// Sending

void TVexaNFSeX::GerarLote(const std::string& aLote, int32_t aqMaxRps, TmodoEnvio aModoEnvio) {
  IVexaNFSeXProvider& p = ProviderObrigatorio();
  // Generating has a record of its own, apart from the one Emitir uses, so preparing a lot does
  // not erase the response of the last sending.
  TNFSeEmiteResponse& r = FWebService->Gerar();
  r.Clear();
  r.NumeroLote = aLote;
  r.MaxRps = aqMaxRps;
  r.ModoEnvio = aModoEnvio;
  p.GeraLote();
}

// Sends the lot, then runs the follow-up queries and the printing, in that order, so that notes
// are tested for confirmation only after the queries have run. The queries depend on the
// configuration and the sending mode, the printing on a linked printout.
void TVexaNFSeX::Emitir(const std::string& aLote, TmodoEnvio aModoEnvio, bool aImprimir) {
  IVexaNFSeXProvider& p = ProviderObrigatorio();
  TNFSeEmiteResponse& r = FWebService->Emite();
  r.Clear();
  r.NumeroLote = aLote;
  r.ModoEnvio = aModoEnvio;
  p.Emite();

  // Any error in the response ends the operation here: no follow-up query is made and nothing is
  // printed.
  if (r.Erros().Count() > 0) return;

  // The mode is read from the record and not from the argument, so a mode settled by the provider
  // during Emite is the one that counts. Either a protocol or a lot number is enough to query by.
  if (Configuracoes().Geral().ConsultaLoteAposEnvio && r.ModoEnvio == meLoteAssincrono &&
      (!r.Protocolo.empty() || !r.NumeroLote.empty()))
    ConsultasAposEnvio();

  // The status passes through stNFSeImprimir and back to idle even when aImprimir is false. With
  // it true, only confirmed notes are printed and the others are skipped.
  if (FDANFSE) {
    SetStatus(stNFSeImprimir);
    // A failing printout leaves the status at stNFSeImprimir for the caller to see.
    for (int i = 0; i < FNotasFiscais->Count(); ++i) {
      TNotaFiscal* Nota = FNotasFiscais->Items(i);
      if (aImprimir && Nota->Confirmada) Nota->Imprimir();
    }
    SetStatus(stNFSeIdle);
  }
}

// Must be called after a successful Emite: it uses FProvider without testing it and reads the
// protocol and lot number from the sending record. That record is held by reference, so it must
// not be cleared while the queries run.
void TVexaNFSeX::ConsultasAposEnvio() {
  IVexaNFSeXProvider& p = *FProvider;
  const TNFSeEmiteResponse& env = FWebService->Emite();
  TWebServicesConf& ws = Configuracoes().WebServices();
  const bool ConsultaSitLote = p.ConfigGeral().ConsultaSitLote;
  const bool ConsultaLote = p.ConfigGeral().ConsultaLote;
  // At least one situation query is made, at most Tentativas: those are the attempts.
  // The lot query that follows reads the result and is told as attempt 0.
  const int Total = ConsultaSitLote ? std::max<int32_t>(1, ws.Tentativas()) : 0;
  int Feitas = 0;
  // Called before each situation query goes out, so the handler hears 1 of Total before the first
  // answer is known.
  auto avisar = [&] {
    ++Feitas;
    if (OnConsultaAposEnvio) OnConsultaAposEnvio(Feitas, Total);
  };

  if (ConsultaSitLote) {
    TNFSeConsultaSituacaoResponse& sit = FWebService->ConsultaSituacao();
    sit.Clear();
    sit.Protocolo = env.Protocolo;
    sit.NumeroLote = env.NumeroLote;
    Aguardar(ws.AguardarConsultaRet);
    // Intervals below one second are raised to it: 200 becomes 1000, while 5000 stays as it is.
    const uint32_t Intervalo = std::max<uint32_t>(1000, ws.IntervaloTentativas());
    int32_t Tentativas = 0;
    // The limit is tested after the query, so one query is made even when Tentativas is 0. With 3
    // attempts and a lot that is never finished there are three queries and two waits, with no
    // wait after the last.
    for (;;) {
      avisar();
      p.ConsultaSituacao();
      ++Tentativas;
      // sit is the record ConsultaSituacao works on, so it is judged again after each query.
      // Running out of attempts is not an error, and the lot query below still follows.
      if (p.SituacaoLoteConcluida(sit) || Tentativas >= ws.Tentativas()) break;
      Aguardar(Intervalo);
    }
  }

  if (ConsultaLote) {
    TNFSeConsultaLoteRpsResponse& lote = FWebService->ConsultaLoteRps();
    lote.Clear();
    // The situation record is handed over only when it was queried in this run; otherwise null is
    // passed, so an answer left from an earlier sending is not used.
    lote.Protocolo = p.ProtocoloConsultaLote(env, ConsultaSitLote ? &FWebService->ConsultaSituacao() : nullptr);
    // Providers that do not query by lot number get an empty one, even though the sending has it.
    lote.NumeroLote = p.ConfigMsgDados().UsarNumLoteConsLote ? env.NumeroLote : std::string();
    // The initial wait happens once per sending. If the situation query ran, it has already been
    // served there.
    if (!ConsultaSitLote) Aguardar(ws.AguardarConsultaRet);
    if (OnConsultaAposEnvio) OnConsultaAposEnvio(0, Total);
    p.ConsultaLoteRps();
  }
}

// ---------------------------------------------------------------------------------------
// Queries

void TVexaNFSeX::ConsultarSituacao(const std::string& AProtocolo, const std::string& ANumLote) {
  IVexaNFSeXProvider& p = ProviderObrigatorio();
  // This is the same record the follow-up queries of Emitir use, so a call here replaces their
  // result.
  TNFSeConsultaSituacaoResponse& r = FWebService->ConsultaSituacao();
  r.Clear();
  r.Protocolo = AProtocolo;
  r.NumeroLote = ANumLote;
  p.ConsultaSituacao();
}

void TVexaNFSeX::ConsultarLoteRps(const std::string& AProtocolo, const std::string& ANumLote) {
  IVexaNFSeXProvider& p = ProviderObrigatorio();
  TNFSeConsultaLoteRpsResponse& r = FWebService->ConsultaLoteRps();
  r.Clear();
  r.Protocolo = AProtocolo;
  r.NumeroLote = ANumLote;
  p.ConsultaLoteRps();
}

void TVexaNFSeX::ConsultarNFSePorRps(const std::string& ANumRPS, const std::string& ASerie,
                                     const std::string& ATipo, const std::string& ACodVerificacao,
                                     const std::string& ACNPJTomador, const std::string& ANumLote) {
  IVexaNFSeXProvider& p = ProviderObrigatorio();
  TNFSeConsultaNFSeporRpsResponse& r = FWebService->ConsultaNFSeporRps();
  r.Clear();
  r.NumeroRps = ANumRPS;
  r.SerieRps = ASerie;
  r.TipoRps = ATipo;
  r.CodigoVerificacao = ACodVerificacao;
  r.CNPJCPFTomador = ACNPJTomador;
  r.NumeroLote = ANumLote;
  p.ConsultaNFSeporRps();
}

void TVexaNFSeX::ConsultarDPSPorChave(const std::string& aChave) {
  IVexaNFSeXProvider& p = ProviderObrigatorio();
  TNFSeConsultaNFSeporRpsResponse& r = FWebService->ConsultaNFSeporRps();
  r.Clear();
  // A query by key borrows the RPS query: the key travels in NumeroRps and the other criteria stay
  // as Clear left them. The provider receives it through ConsultaNFSeporRps, just like an RPS
  // number.
  r.NumeroRps = aChave;
  p.ConsultaNFSeporRps();
}

// Clears nothing, because the record is the input here. NovaConsultaNFSe or ConsultarNFSeGenerico
// must have filled it; a direct call sends whatever criteria it currently holds.
void TVexaNFSeX::ConsultarNFSe() { ProviderObrigatorio().ConsultaNFSe(); }

void TVexaNFSeX::ConsultarLinkNFSe(const TInfConsultaLinkNFSe& AInf) {
  IVexaNFSeXProvider& p = ProviderObrigatorio();
  TNFSeConsultaLinkNFSeResponse& r = FWebService->ConsultaLinkNFSe();
  r.Clear();
  TInfConsultaLinkNFSe& inf = r.InfConsultaLinkNFSe();
  // The criteria are copied one by one, so a field added to TInfConsultaLinkNFSe reaches the
  // provider only once it is copied here too.
  inf.Competencia = AInf.Competencia;
  inf.DtEmissao = AInf.DtEmissao;
  inf.NumeroNFSe = AInf.NumeroNFSe;
  inf.SerieNFSe = AInf.SerieNFSe;
  inf.NumeroRps = AInf.NumeroRps;
  inf.SerieRps = AInf.SerieRps;
  inf.TipoRps = AInf.TipoRps;
  inf.Pagina = AInf.Pagina;
  inf.CnpjCpfToma = AInf.CnpjCpfToma;
  p.ConsultaLinkNFSe();
}

// ---------------------------------------------------------------------------------------
// Cancellation and substitution

void TVexaNFSeX::CancelarNFSe(TInfCancelamento& aInf) {
  IVexaNFSeXProvider& p = ProviderObrigatorio();
  TNFSeCancelaNFSeResponse& r = FWebService->CancelaNFSe();
  r.Clear();
  TInfCancelamento& inf = r.InfCancelamento();
  inf.NumeroNFSe = aInf.NumeroNFSe;
  inf.SerieNFSe = aInf.SerieNFSe;
  inf.ChaveNFSe = aInf.ChaveNFSe;
  inf.DataEmissaoNFSe = aInf.DataEmissaoNFSe;
  inf.CodCancelamento = aInf.CodCancelamento;
  // A reason written on two lines, "Emissão" and "duplicada", is sent as "Emissao;duplicada".
  inf.MotCancelamento = TextoLimpo(aInf.MotCancelamento);
  inf.NumeroLote = aInf.NumeroLote;
  inf.NumeroRps = aInf.NumeroRps;
  inf.SerieRps = aInf.SerieRps;
  inf.ValorNFSe = aInf.ValorNFSe;
  inf.CodVerificacao = aInf.CodVerificacao;
  inf.email = aInf.email;
  inf.NumeroNFSeSubst = aInf.NumeroNFSeSubst;
  inf.SerieNFSeSubst = aInf.SerieNFSeSubst;
  inf.CodServ = aInf.CodServ;
  inf.CNPJCPFTomador = aInf.CNPJCPFTomador;
  // Zero means not given. The default is written back to the caller's aInf as well, which is why
  // the parameter is not const.
  if (aInf.CodMunicipio == 0) aInf.CodMunicipio = Configuracoes().Geral().CodigoMunicipio();
  inf.CodMunicipio = aInf.CodMunicipio;
  // The number of the note is inside its national access key.
  if (!inf.ChaveNFSe.empty() && inf.NumeroNFSe.empty()) inf.NumeroNFSe = Copy(inf.ChaveNFSe, 22, 9);

  p.CancelaNFSe();

  // Needs both the user's setting and a provider able to query notes. The answer goes to the
  // ConsultaNFSe record, so the cancellation response stays available.
  if (Configuracoes().Geral().ConsultaAposCancelar && p.ConfigGeral().ConsultaNFSe) {
    TNFSeConsultaNFSeResponse& c = FWebService->ConsultaNFSe();
    c.Clear();
    TInfConsultaNFSe& ic = c.InfConsultaNFSe();
    // A provider that queries by range gets a range of one note: for note 150 both ends are 150,
    // which also serves the query by number.
    ic.tpConsulta = p.ConfigGeral().ConsultaPorFaixa ? tcPorFaixa : tcPorNumero;
    // Read from inf and not from aInf, so a number extracted from the access key is used in the
    // query as well.
    ic.NumeroIniNFSe = inf.NumeroNFSe;
    ic.NumeroFinNFSe = inf.NumeroNFSe;
    ic.NumeroLote = inf.NumeroLote;
    ic.Pagina = 1;
    p.ConsultaNFSe();
  }
}

// Runs before the provider is checked and before the record is cleared, so a refused call leaves
// the previous response alone. The list must hold an RPS because a substitution issues a new
// document in place of the old one. Only the first fault found is raised.
void TVexaNFSeX::ChecarSubstituicao(const std::string& NumeroNFSe, const std::string& CodCancelamento) {
  if (NumeroNFSe.empty()) GerarException("ERRO: Numero da NFS-e não informada");
  if (CodCancelamento.empty()) GerarException("ERRO: Código de Cancelamento não informado");
  if (FNotasFiscais->Count() == 0) GerarException("ERRO: Nenhum RPS adicionado ao Lote");
}

// Shared last step of both SubstituirNFSe forms, which must have called ChecarSubstituicao first.
// It carries fewer fields than a cancellation: the access key, the value and the service code, for
// instance, are not copied even when the caller filled them.
void TVexaNFSeX::SubstituirComum(const TInfCancelamento& aInf) {
  IVexaNFSeXProvider& p = ProviderObrigatorio();
  TNFSeSubstituiNFSeResponse& r = FWebService->SubstituiNFSe();
  r.Clear();
  TInfCancelamento& inf = r.InfCancelamento();
  inf.NumeroNFSe = aInf.NumeroNFSe;
  inf.SerieNFSe = aInf.SerieNFSe;
  inf.CodCancelamento = aInf.CodCancelamento;
  inf.MotCancelamento = TextoLimpo(aInf.MotCancelamento);
  inf.NumeroLote = aInf.NumeroLote;
  inf.CodVerificacao = aInf.CodVerificacao;
  inf.NumeroNFSeSubst = aInf.NumeroNFSeSubst;
  // The default city goes only into the record; unlike in CancelarNFSe, the caller's data is left
  // unchanged.
  inf.CodMunicipio = aInf.CodMunicipio != 0 ? aInf.CodMunicipio : Configuracoes().Geral().CodigoMunicipio();
  p.SubstituiNFSe();
}

void TVexaNFSeX::SubstituirNFSe(const std::string& ANumNFSe, const std::string& ASerieNFSe,
                                const std::string& ACodCancelamento, const std::string& AMotCancelamento,
                                const std::string& ANumLote, const std::string& ACodVerificacao,
                                const std::string& ANumNFSeSub) {
  ChecarSubstituicao(ANumNFSe, ACodCancelamento);
  TInfCancelamento inf;
  inf.NumeroNFSe = ANumNFSe;
  inf.SerieNFSe = ASerieNFSe;
  inf.CodCancelamento = ACodCancelamento;
  // Passed on as written, since SubstituirComum does the cleaning of the text.
  inf.MotCancelamento = AMotCancelamento;
  inf.NumeroLote = ANumLote;
  inf.CodVerificacao = ACodVerificacao;
  inf.NumeroNFSeSubst = ANumNFSeSub;
  inf.CodMunicipio = Configuracoes().Geral().CodigoMunicipio();
  SubstituirComum(inf);
}

void TVexaNFSeX::SubstituirNFSe(TInfCancelamento& aInf) {
  ChecarSubstituicao(aInf.NumeroNFSe, aInf.CodCancelamento);
  SubstituirComum(aInf);
}

// ---------------------------------------------------------------------------------------
// Token, events, documents, parameters

void TVexaNFSeX::GerarToken() {
  IVexaNFSeXProvider& p = ProviderObrigatorio();
  FWebService->GerarToken().Clear();
  p.GerarToken();
}

void TVexaNFSeX::EnviarEvento(const TInfEvento& aInfEvento) {
  IVexaNFSeXProvider& p = ProviderObrigatorio();
  TNFSeEnviarEventoResponse& r = FWebService->EnviarEvento();
  r.Clear();
  const TpedRegEvento& de = aInfEvento.pedRegEvento();
  TpedRegEvento& para = r.InfEvento().pedRegEvento();
  // Only the fields copied here reach the provider; anything else set in the caller's event is
  // ignored. xMotivo is the one value changed on the way.
  para.tpAmb = de.tpAmb;
  para.verAplic = de.verAplic;
  para.dhEvento = de.dhEvento;
  para.chNFSe = de.chNFSe;
  para.nPedRegEvento = de.nPedRegEvento;
  para.tpEvento = de.tpEvento;
  para.cMotivo = de.cMotivo;
  para.xMotivo = TextoLimpo(de.xMotivo);
  para.chSubstituta = de.chSubstituta;
  p.EnviarEvento();
}

// The three public forms end here. A criterion the caller did not give arrives as teNenhum for the
// type or 0 for the sequence number.
void TVexaNFSeX::ConsultarEventoComum(const std::string& aChave, TtpEvento atpEvento, int32_t nSeqEvento) {
  IVexaNFSeXProvider& p = ProviderObrigatorio();
  TNFSeConsultarEventoResponse& r = FWebService->ConsultarEvento();
  r.Clear();
  r.ChaveNFSe = aChave;
  r.tpEvento = atpEvento;
  r.nSeqEvento = nSeqEvento;
  p.ConsultarEvento();
}

void TVexaNFSeX::ConsultarEvento(const std::string& aChave) { ConsultarEventoComum(aChave, teNenhum, 0); }

void TVexaNFSeX::ConsultarEvento(const std::string& aChave, TtpEvento atpEvento) {
  ConsultarEventoComum(aChave, atpEvento, 0);
}

// Asking with a sequence number sends at least 1: 0 and -3 both become 1, and 3 stays 3. That
// keeps this form distinct from the one without a number, which sends 0.
void TVexaNFSeX::ConsultarEvento(const std::string& aChave, TtpEvento atpEvento, int32_t aNumSeq) {
  ConsultarEventoComum(aChave, atpEvento, aNumSeq > 0 ? aNumSeq : 1);
}

// NSU and key are alternatives sharing one record, and both fields are filled each time. A query
// by NSU has an empty key, and a query by key has NSU -1.
void TVexaNFSeX::ConsultarDFeComum(int64_t aNSU, const std::string& aChave) {
  IVexaNFSeXProvider& p = ProviderObrigatorio();
  TNFSeConsultarDFeResponse& r = FWebService->ConsultarDFe();
  r.Clear();
  r.NSU = aNSU;
  r.ChaveNFSe = aChave;
  p.ConsultarDFe();
}

void TVexaNFSeX::ConsultarDFe(int64_t aNSU) { ConsultarDFeComum(aNSU, ""); }

void TVexaNFSeX::ConsultarDFe(const std::string& aChave) { ConsultarDFeComum(-1, aChave); }

void TVexaNFSeX::ConsultarParametros(TParamMunic ATipoParamMunic, const std::string& ACodigoServico,
                                     TDateTime ACompetencia, const std::string& ANumeroBeneficio) {
  IVexaNFSeXProvider& p = ProviderObrigatorio();
  TNFSeConsultarParamResponse& r = FWebService->ConsultarParam();
  r.Clear();
  r.tpParamMunic = ATipoParamMunic;
  // The city comes from the configuration and cannot be chosen by the caller.
  r.CodigoMunicipio = Configuracoes().Geral().CodigoMunicipio();
  r.CodigoServico = ACodigoServico;
  r.Competencia = ACompetencia;
  r.NumeroBeneficio = ANumeroBeneficio;
  p.ConsultarParam();
}

void TVexaNFSeX::ConsultarSeqRps() {
  IVexaNFSeXProvider& p = ProviderObrigatorio();
  FWebService->ConsultarSeqRps().Clear();
  p.ConsultarSeqRps();
}

void TVexaNFSeX::ObterDANFSE(const std::string& aChave) {
  IVexaNFSeXProvider& p = ProviderObrigatorio();
  TNFSeObterDANFSEResponse& r = FWebService->ObterDANFSE();
  r.Clear();
  r.ChaveNFSe = aChave;
  p.ObterDANFSE();
}

// ---------------------------------------------------------------------------------------
// NFS-e queries by kind

TInfConsultaNFSe& TVexaNFSeX::NovaConsultaNFSe(TtpConsulta tpConsulta) {
  TNFSeConsultaNFSeResponse& r = FWebService->ConsultaNFSe();
  // Clearing first keeps the criteria of an earlier query, such as a period or a CNPJ, from
  // narrowing the new one.
  r.Clear();
  TInfConsultaNFSe& inf = r.InfConsultaNFSe();
  inf.tpRetorno = trXml;
  inf.tpConsulta = tpConsulta;
  // The reference is into the shared record. Fill it and call ConsultarNFSe before starting
  // another query, because the next call here clears the same object.
  return inf;
}

namespace {
// Sets the dates together with the kind of period that says how to read them, so that none is left
// without the others.
void Periodo(TInfConsultaNFSe& inf, TDateTime aDataInicial, TDateTime aDataFinal, TtpPeriodo aTipoPeriodo) {
  inf.DataInicial = aDataInicial;
  inf.DataFinal = aDataFinal;
  inf.tpPeriodo = aTipoPeriodo;
}
}  // namespace

void TVexaNFSeX::ConsultarNFSeGenerico(const TInfConsultaNFSe& aInf) {
  TNFSeConsultaNFSeResponse& r = FWebService->ConsultaNFSe();
  r.Clear();
  TInfConsultaNFSe& inf = r.InfConsultaNFSe();
  // The caller's criteria replace the whole block, including tpRetorno, which the other queries
  // set to trXml. aInf must not be the record's own block, because the record is cleared before
  // the copy.
  inf = aInf;
  ConsultarNFSe();
}

void TVexaNFSeX::ConsultarNFSePorChave(const std::string& aChave) {
  NovaConsultaNFSe(tcPorChave).ChaveNFSe = aChave;
  ConsultarNFSe();
}

void TVexaNFSeX::ConsultarNFSePorFaixa(const std::string& aNumeroInicial, const std::string& aNumeroFinal,
                                       int32_t aPagina) {
  TInfConsultaNFSe& inf = NovaConsultaNFSe(tcPorFaixa);
  inf.NumeroIniNFSe = aNumeroInicial;
  inf.NumeroFinNFSe = aNumeroFinal;
  inf.Pagina = aPagina;
  ConsultarNFSe();
}

void TVexaNFSeX::ConsultarNFSePorNumero(const std::string& aNumero, int32_t aPagina) {
  TInfConsultaNFSe& inf = NovaConsultaNFSe(tcPorNumero);
  // A single number is given as both ends: "150" is sent as 150 to 150, the same fields a range
  // uses.
  inf.NumeroIniNFSe = aNumero;
  inf.NumeroFinNFSe = aNumero;
  inf.Pagina = aPagina;
  ConsultarNFSe();
}

// The lot number is an extra criterion next to the period and is passed on as given, even when
// empty.
void TVexaNFSeX::ConsultarNFSePorPeriodo(TDateTime aDataInicial, TDateTime aDataFinal, int32_t aPagina,
                                         const std::string& aNumeroLote, TtpPeriodo aTipoPeriodo) {
  TInfConsultaNFSe& inf = NovaConsultaNFSe(tcPorPeriodo);
  Periodo(inf, aDataInicial, aDataFinal, aTipoPeriodo);
  inf.Pagina = aPagina;
  inf.NumeroLote = aNumeroLote;
  ConsultarNFSe();
}

// Common to services provided and services taken; tpConsulta tells the two apart. The number fills
// both ends, as in ConsultarNFSePorNumero, and the period goes along with it.
void TVexaNFSeX::ConsultarServicoPorNumero(TtpConsulta tpConsulta, const std::string& aNumero, int32_t aPagina,
                                           TDateTime aDataInicial, TDateTime aDataFinal, TtpPeriodo aTipoPeriodo) {
  TInfConsultaNFSe& inf = NovaConsultaNFSe(tpConsulta);
  inf.NumeroIniNFSe = aNumero;
  inf.NumeroFinNFSe = aNumero;
  inf.Pagina = aPagina;
  Periodo(inf, aDataInicial, aDataFinal, aTipoPeriodo);
  ConsultarNFSe();
}

// The two member pointers choose which party's fields receive aCNPJ and aInscMun, so one method
// serves every party. With CNPJTomador and IMTomador, for example, the values land in
// inf.CNPJTomador and inf.IMTomador and the other parties stay as cleared.
void TVexaNFSeX::ConsultarServicoPorParte(TtpConsulta tpConsulta, std::string TInfConsultaNFSe::*CampoCNPJ,
                                          std::string TInfConsultaNFSe::*CampoIM, const std::string& aCNPJ,
                                          const std::string& aInscMun, int32_t aPagina, TDateTime aDataInicial,
                                          TDateTime aDataFinal, TtpPeriodo aTipoPeriodo) {
  TInfConsultaNFSe& inf = NovaConsultaNFSe(tpConsulta);
  // A null CampoCNPJ means a query by period alone. Only this pointer is tested, so the two must
  // be given together or both be null.
  if (CampoCNPJ != nullptr) {
    inf.*CampoCNPJ = aCNPJ;
    inf.*CampoIM = aInscMun;
  }
  inf.Pagina = aPagina;
  Periodo(inf, aDataInicial, aDataFinal, aTipoPeriodo);
  ConsultarNFSe();
}

void TVexaNFSeX::ConsultarNFSeServicoPrestadoPorNumero(const std::string& aNumero, int32_t aPagina,
                                                       TDateTime aDataInicial, TDateTime aDataFinal,
                                                       TtpPeriodo aTipoPeriodo) {
  ConsultarServicoPorNumero(tcServicoPrestado, aNumero, aPagina, aDataInicial, aDataFinal, aTipoPeriodo);
}

void TVexaNFSeX::ConsultarNFSeServicoPrestadoPorPeriodo(TDateTime aDataInicial, TDateTime aDataFinal,
                                                        int32_t aPagina, TtpPeriodo aTipoPeriodo) {
  // With no party chosen, the two empty texts are not used, and period and page are the only
  // criteria besides the kind.
  ConsultarServicoPorParte(tcServicoPrestado, nullptr, nullptr, "", "", aPagina, aDataInicial, aDataFinal,
                           aTipoPeriodo);
}

void TVexaNFSeX::ConsultarNFSeServicoPrestadoPorTomador(const std::string& aCNPJ, const std::string& aInscMun,
                                                        int32_t aPagina, TDateTime aDataInicial,
                                                        TDateTime aDataFinal, TtpPeriodo aTipoPeriodo) {
  // Services provided, narrowed to one customer: the kind of query and the party filter are
  // independent of each other.
  ConsultarServicoPorParte(tcServicoPrestado, &TInfConsultaNFSe::CNPJTomador, &TInfConsultaNFSe::IMTomador, aCNPJ,
                           aInscMun, aPagina, aDataInicial, aDataFinal, aTipoPeriodo);
}

void TVexaNFSeX::ConsultarNFSeServicoPrestadoPorIntermediario(const std::string& aCNPJ,
                                                              const std::string& aInscMun, int32_t aPagina,
                                                              TDateTime aDataInicial, TDateTime aDataFinal,
                                                              TtpPeriodo aTipoPeriodo) {
  ConsultarServicoPorParte(tcServicoPrestado, &TInfConsultaNFSe::CNPJInter, &TInfConsultaNFSe::IMInter, aCNPJ,
                           aInscMun, aPagina, aDataInicial, aDataFinal, aTipoPeriodo);
}

void TVexaNFSeX::ConsultarNFSeServicoTomadoPorNumero(const std::string& aNumero, int32_t aPagina,
                                                     TDateTime aDataInicial, TDateTime aDataFinal,
                                                     TtpPeriodo aTipoPeriodo) {
  ConsultarServicoPorNumero(tcServicoTomado, aNumero, aPagina, aDataInicial, aDataFinal, aTipoPeriodo);
}

void TVexaNFSeX::ConsultarNFSeServicoTomadoPorPeriodo(TDateTime aDataInicial, TDateTime aDataFinal,
                                                      int32_t aPagina, TtpPeriodo aTipoPeriodo) {
  // Same as the query by period for services provided, except for the kind.
  ConsultarServicoPorParte(tcServicoTomado, nullptr, nullptr, "", "", aPagina, aDataInicial, aDataFinal,
                           aTipoPeriodo);
}

void TVexaNFSeX::ConsultarNFSeServicoTomadoPorPrestador(const std::string& aCNPJ, const std::string& aInscMun,
                                                        int32_t aPagina, TDateTime aDataInicial,
                                                        TDateTime aDataFinal, TtpPeriodo aTipoPeriodo) {
  // For services taken, the party that narrows the search is the one that provided them.
  ConsultarServicoPorParte(tcServicoTomado, &TInfConsultaNFSe::CNPJPrestador, &TInfConsultaNFSe::IMPrestador,
                           aCNPJ, aInscMun, aPagina, aDataInicial, aDataFinal, aTipoPeriodo);
}

void TVexaNFSeX::ConsultarNFSeServicoTomadoPorTomador(const std::string& aCNPJ, const std::string& aInscMun,
                                                      int32_t aPagina, TDateTime aDataInicial,
                                                      TDateTime aDataFinal, TtpPeriodo aTipoPeriodo) {
  // Uses the same pair of fields as the query of services provided by customer, so tcServicoTomado
  // is what makes the two requests differ.
  ConsultarServicoPorParte(tcServicoTomado, &TInfConsultaNFSe::CNPJTomador, &TInfConsultaNFSe::IMTomador, aCNPJ,
                           aInscMun, aPagina, aDataInicial, aDataFinal, aTipoPeriodo);
}

void TVexaNFSeX::ConsultarNFSeServicoTomadoPorIntermediario(const std::string& aCNPJ,
                                                            const std::string& aInscMun, int32_t aPagina,
                                                            TDateTime aDataInicial, TDateTime aDataFinal,
                                                            TtpPeriodo aTipoPeriodo) {
  ConsultarServicoPorParte(tcServicoTomado, &TInfConsultaNFSe::CNPJInter, &TInfConsultaNFSe::IMInter, aCNPJ,
                           aInscMun, aPagina, aDataInicial, aDataFinal, aTipoPeriodo);
}

}  // namespace vexa
