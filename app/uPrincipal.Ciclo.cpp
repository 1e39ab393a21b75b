// The send and status cycle: one run for one note, by the provider name.
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <regex>
#include <utility>

#include "PadraoNacional.GravarXml.hpp"
#include "PadraoNacional.Provider.hpp"
#include "QuorvaneSql.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXLerXml.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Math.hpp"
#include "VexaUtil.Strings.hpp"
#include "uNotaServico.hpp"
#include "uPrincipal.hpp"

namespace quorvane {

using namespace vexa;
using namespace vexa::platform;

namespace {

// What follows Emitir on the common path.
enum class TAposEmitir {
  LerResposta,         // answer read for tmRecepcionar, memoLog to the log
  LerRespostaOuAviso,  // the same, or a reminder line when the analysis wrote nothing
  AnalisarEnvio,       // the follow-up analisarEnvioVexa
  CaminhoProprio,      // the own path of ISSRio and SAATRI
};

// The query of a note already sent.
enum class TConsultaEnviada {
  PorRps,            // ConsultarNFSePorRps with the note's RPS type
  PorRpsTipoMenos2,  // ConsultarNFSePorRps with the RPS type "-2"
  Lote,              // ConsultarLoteRps, the protocol also as lot number
  LoteComRps,        // ConsultarLoteRps, the RPS number as lot number (and the protocol, when known)
  Nacional,          // the national service: the DPS by its Id, then the NFS-e by the key it gives
};

}  // namespace

// Send mode, pause, follow-up and status query of one provider name.
struct TCicloProvedor {
  const char* Nome;
  TmodoEnvio Modo;
  int Pausa;          // ms after Emitir
  TAposEmitir Apos;
  TConsultaEnviada Consulta;
  bool LoteDaNota;    // the lot number is the note's code, not its RPS number
  // The check, before a send whose answer was never recorded is sent again, of what the
  // municipality holds: a query the provider offers that needs no protocol.
  TConsultaEnviada Conferencia;
};

namespace {

// Send mode, pause, follow-up, status query and check before a resend of each provider
// name served through the component ("BAUHAUS" has its own JSON path). The lot query of
// IPM, WEBISS, FIORILLI, ISS.NET and PUBLICA needs the protocol: a send without it is
// checked by its RPS.
const TCicloProvedor kCiclos[] = {
    {"BETHA", meLoteSincrono, 0, TAposEmitir::LerResposta, TConsultaEnviada::PorRps, false, TConsultaEnviada::PorRps},
    {"ISSDSF", meLoteAssincrono, 0, TAposEmitir::AnalisarEnvio, TConsultaEnviada::PorRps, false,
     TConsultaEnviada::PorRps},
    {"COPLAN", meLoteSincrono, 3000, TAposEmitir::LerResposta, TConsultaEnviada::PorRps, true, TConsultaEnviada::PorRps},
    {"IPM", meAutomatico, 2000, TAposEmitir::LerResposta, TConsultaEnviada::Lote, false, TConsultaEnviada::PorRps},
    {"AssessorPublico", meLoteAssincrono, 3000, TAposEmitir::LerRespostaOuAviso, TConsultaEnviada::LoteComRps, false,
     TConsultaEnviada::LoteComRps},
    {"WEBISS", meLoteAssincrono, 0, TAposEmitir::AnalisarEnvio, TConsultaEnviada::Lote, false,
     TConsultaEnviada::PorRps},
    {"FIORILLI", meLoteSincrono, 0, TAposEmitir::AnalisarEnvio, TConsultaEnviada::Lote, false,
     TConsultaEnviada::PorRps},
    {"AGILI", meUnitario, 3000, TAposEmitir::LerResposta, TConsultaEnviada::PorRpsTipoMenos2, false,
     TConsultaEnviada::PorRpsTipoMenos2},
    {"PUBLICA", meAutomatico, 0, TAposEmitir::LerResposta, TConsultaEnviada::Lote, false, TConsultaEnviada::PorRps},
    {"RLZ", meLoteSincrono, 2000, TAposEmitir::LerResposta, TConsultaEnviada::PorRps, false, TConsultaEnviada::PorRps},
    {"ISS.NET", meLoteAssincrono, 2000, TAposEmitir::LerResposta, TConsultaEnviada::Lote, false,
     TConsultaEnviada::PorRps},
    {"ISSRio", meAutomatico, 0, TAposEmitir::CaminhoProprio, TConsultaEnviada::PorRps, false, TConsultaEnviada::PorRps},
    {"SAATRI", meAutomatico, 0, TAposEmitir::CaminhoProprio, TConsultaEnviada::PorRps, false, TConsultaEnviada::PorRps},
};

const TCicloProvedor* CicloDoProvedor(const std::string& ANome) {
  for (const auto& c : kCiclos)
    if (ANome == c.Nome) return &c;
  return nullptr;
}

// A municipality on the national standard is served alike by every name: one signed DPS a
// send, answered at once with its NFS-e, and a note already sent asked for by its DPS.
TCicloProvedor CicloNacional(const TCicloProvedor& ANome) {
  TCicloProvedor c = ANome;
  c.Modo = meUnitario;
  c.Pausa = 0;
  c.Apos = TAposEmitir::LerResposta;
  c.Consulta = TConsultaEnviada::Nacional;
  c.Conferencia = TConsultaEnviada::Nacional;
  return c;
}

bool ComCodigo(const TNFSeEventoCollection& AErros, const std::function<bool(const std::string&)>& ACodigo) {
  for (int i = 0; i < AErros.Count(); ++i)
    if (ACodigo(AErros.Items(i).Codigo)) return true;
  return false;
}

// A send whose outcome is open: the exchange failed (X999) or its answer could not be
// read or spoke of another document (X201 to X216); the municipality may hold the invoice.
// An answer read that holds no list, NFS-e or RPS (X202, X203, X208) beside a message of
// the municipality's own (its code, as E160) is its refusal, which the answer states: no
// outcome is open. A server's failure (HTTP 5xx) is no refusal, whatever message comes
// with it: the service may have issued before it failed.
bool EnvioIncerto(const TNFSeWebserviceResponse& AResposta) {
  // An address that answered as no service does: the request reached none.
  if (AResposta.EnderecoSemServico) return false;
  const TNFSeEventoCollection& AErros = AResposta.Erros();
  const bool recusa = AResposta.StatusHttp < 500 &&
                      ComCodigo(AErros, [](const std::string& c) { return !c.empty() && c[0] != 'X'; });
  return ComCodigo(AErros, [&](const std::string& c) {
    if (recusa && (c == Cod202 || c == Cod203 || c == Cod208)) return false;
    return c == Cod999 || c.rfind("X2", 0) == 0;
  });
}

// A query that did not say whether the municipality has the NFS-e: any error of the
// component's own (not sent, not offered, failed, unreadable) except the answers that
// plainly hold no NFS-e (no list, no NFS-e, no RPS).
bool ConsultaSemResposta(const TNFSeEventoCollection& AErros) {
  return ComCodigo(AErros, [](const std::string& c) {
    return c.rfind('X', 0) == 0 && c != Cod202 && c != Cod203 && c != Cod208;
  });
}

// Whether a message of the municipality says what APadrao describes: its text (and the
// correction it suggests) compared in lower case without accents. Codes differ from one
// municipality to the next (ABRASF's E4 is "RPS unknown" at one, "not processed yet" at
// another): only the words count.
bool Diz(const TNFSeEventoCollection& AItens, const std::regex& APadrao) {
  for (int i = 0; i < AItens.Count(); ++i) {
    const auto& e = AItens.Items(i);
    if (std::regex_search(LowerCase(TiraAcentos(e.Descricao + " " + e.Correcao)), APadrao)) return true;
  }
  return false;
}

// The municipality holds the RPS or its lot but has not processed it yet.
bool DizNaoProcessado(const TNFSeWebserviceResponse& AResposta) {
  static const std::regex padrao(
      "nao (foi )?processad|em processamento|aguardando (o )?processamento|sendo processad|processamento pendente");
  return Diz(AResposta.Erros(), padrao) || Diz(AResposta.Alertas(), padrao);
}

// The municipality says that it does not know the RPS (or the lot it went in).
bool DizDesconhecido(const TNFSeWebserviceResponse& AResposta) {
  static const std::regex padrao(
      "\\b(rps|lote)\\b[^.;]{0,40}\\b(nao (foi )?(encontrad|localizad|recebid|enviad|cadastrad)|nao existe|"
      "inexistente|desconhecid)");
  return Diz(AResposta.Erros(), padrao);
}

// What the check before a resend learnt, when it found no NFS-e.
enum class TVeredito {
  Desconhecido,   // the municipality says it does not know the RPS: it may be sent again
  NaoProcessado,  // held, not processed yet
  Incerto,        // the query failed, its answer could not be read or does not say
  OutroNumero,    // the answer is about the RPS under another spelling than the one sent
};

// ARpsEnviado: the RPS number as the send carried it. A "not found" speaks only of the RPS
// the query carried (or the answer names): under another spelling ("1001" for the
// "0000001001" sent) it says nothing of the RPS sent.
TVeredito VereditoDaConsulta(const TNFSeWebserviceResponse& AResposta, const std::string& ARpsEnviado) {
  if (DizNaoProcessado(AResposta)) return TVeredito::NaoProcessado;
  if (!Empty(AResposta.NumeroNota) || ConsultaSemResposta(AResposta.Erros())) return TVeredito::Incerto;
  if (!DizDesconhecido(AResposta)) return TVeredito::Incerto;
  const auto* porRps = dynamic_cast<const TNFSeConsultaNFSeporRpsResponse*>(&AResposta);
  if (porRps && !Empty(porRps->NumeroRps) && Trim(porRps->NumeroRps) != Trim(ARpsEnviado))
    return TVeredito::OutroNumero;
  return TVeredito::Desconhecido;
}

// The national service's answer to a send: the DPS's series and number are issued already.
bool DpsJaExiste(const TNFSeWebserviceResponse& AResposta) {
  return ComCodigo(AResposta.Erros(), [](const std::string& c) {
    return c == TVexaNFSeProviderPadraoNacional::kCodigoDPSJaExiste;
  });
}

bool ConsultaOferecida(TVexaNFSeX& ANFSe, TConsultaEnviada AConsulta) {
  const TServicosDispobilizados& s = ANFSe.Configuracoes().Geral().ServicosDisponibilizados();
  switch (AConsulta) {
    case TConsultaEnviada::PorRps:
    case TConsultaEnviada::PorRpsTipoMenos2: return s.ConsultarRps;
    case TConsultaEnviada::Lote:
    case TConsultaEnviada::LoteComRps: return s.ConsultarLote;
    case TConsultaEnviada::Nacional: return s.ConsultarRps && s.ConsultarNfseChave;
  }
  return false;
}

// The RPS as a query of the kind AConsulta asks for it: number, series and type as the
// send carried them (AEnviado: the identification the note builder gives the invoice),
// never as the note row stores them. The type is written as the provider's writers write
// it; AGILI's query asks with the type "-2", and ISSDSF's names the RPS by the series of
// provision its builder sends. A lot query carries no type.
struct TRpsDaConsulta {
  std::string Numero;
  std::string Serie;
  std::string Tipo;
};

TRpsDaConsulta RpsDaConsulta(const TVexaNFSeX& ANFSe, const std::string& ATipoNFSE, const TIdentificacaoRps& AEnviado,
                             TConsultaEnviada AConsulta) {
  TRpsDaConsulta r{AEnviado.Numero, ATipoNFSE == "ISSDSF" ? std::string(kSeriePrestacaoDsf) : AEnviado.Serie, ""};
  switch (AConsulta) {
    case TConsultaEnviada::PorRps:
      // Without a provider the component refuses every query: the same error, before it.
      if (!ANFSe.Provider()) throw EVexaNFSeException(std::string(ERR_SEM_PROVEDOR));
      r.Tipo = ANFSe.Provider()->TipoRPSToStr(AEnviado.Tipo);
      break;
    case TConsultaEnviada::PorRpsTipoMenos2: r.Tipo = "-2"; break;
    case TConsultaEnviada::Lote:
    case TConsultaEnviada::LoteComRps:
    case TConsultaEnviada::Nacional: break;
  }
  return r;
}

// Marks the cycle as inside a send of the component for as long as it lives.
class TDuranteEnvio {
public:
  explicit TDuranteEnvio(bool& AFlag) : FFlag(AFlag) { FFlag = true; }
  ~TDuranteEnvio() { FFlag = false; }
  TDuranteEnvio(const TDuranteEnvio&) = delete;
  TDuranteEnvio& operator=(const TDuranteEnvio&) = delete;

private:
  bool& FFlag;
};

}  // namespace

void TfrmPrincipal::pEnviaNotaPrefeitura(int ACodFilial, int ANotaServico, int ACodProfissional) {
  vCodFilial = ACodFilial;
  vNotaServico = ANotaServico;
  vCodProfissional = ACodProfissional;
  LogGravado = false;
  FInicioExecucao = Agora();
  ExecucaoComSucesso = false;
  FNumeroMontado.clear();
  FMarcaEnvio = false;
  FEstadoEnvio = TEstadoEnvio::Nenhum;
  FRpsDaMarca.clear();
  FRegistroEnvio = {};
  FEnvio = {};
  FRegistroGravado = false;
  FSerieNota.clear();
  FNumeroRpsNota = 0;
  FCnpjPrestadorNota.clear();
  FFalhaDaMarca = nullptr;
  FProtocoloGravado = false;
  FJaEmitida = false;
  FConsultaRecusada = false;
  FOutraNFSe = false;
  FErroSemEspera = false;
  FRotaNacional = false;
  FIdDps.clear();
  FDeclarado = {};
  FNotaMontada.reset();
  FNaoMontada = false;
  FNotaAgora = {};
  FDataRpsMontada = 0;
  FAvisoJaRegistrada = false;
  FRespostaLida = nullptr;
  FAvisoArquivoLog = false;
  FFalhaArquivoLog.clear();
  FLogGravadoAte = 0;
  vSituacao.clear();
  vNumeroNFSe.clear();
  OutraExecucao = false;
  FJanela.ClearLog();
  try {
    // Nothing of the note is read before its locks are held: a second run of the same
    // note leaves it to the first. A lock that cannot be taken stops the run before
    // anything is read or sent.
    FEstadoEnvio = TEstadoEnvio::Preparando;
    const bool travada = TravarNota();  // false: another run holds the note, this one ends here
    if (travada) FEstadoEnvio = TEstadoEnvio::Nenhum;
    if (travada && vTipoNFSE == "BAUHAUS") {
      pEnviaNotaBAUHAUS();
    } else if (travada) {
      const TCicloProvedor* ciclo = CicloDoProvedor(vTipoNFSE);
      if (!ciclo) throw EVexaException("Provedor não atendido pelo emissor: " + vTipoNFSE);
      CaminhoComponente(*ciclo);
    }
  } catch (const EOutraExecucao& e) {
    DeixarParaOutraExecucao(e.what());
  } catch (const std::exception& e) {
    FalhaDoCiclo(e.what());
  }
  LiberarNota();
  MostrarResultado();
  // Every run leaves its entry in the log file, with whatever was logged after the
  // cycle's own write; a run that could not is told in a message, not only in the log.
  GravarArquivoLog();
  const std::string falhaLog = MsgFalhaArquivoLog();
  if (!falhaLog.empty()) FJanela.ShowMessage(falhaLog);
}

void TfrmPrincipal::MostrarResultado() {
  if (OutraExecucao) {
    FJanela.SetBanner(kBannerOutraExecucao);
    return;
  }
  // A note the JSON path did not find keeps the banner that says so.
  if (FJanela.Banner() == kBannerNenhumRps) return;
  if (FJaEmitida) {
    FJanela.SetBanner(kBannerJaEmitida);
    return;
  }
  const bool emitida = vTipoNFSE == "BAUHAUS" ? ExecucaoComSucesso && !Empty(vNumeroNFSe)
                                              : vSituacao == "4" && !Empty(vNumeroNFSe);
  if (emitida) {
    FJanela.SetBanner(kBannerEmitida);
    return;
  }
  // A query the local schema refused never goes out, however often the run is repeated;
  // an answer with another NFS-e than the note's is no wait either, nor an error that
  // waiting does not change.
  if (FConsultaRecusada || FOutraNFSe || FErroSemEspera) {
    FJanela.SetBanner(kBannerErro);
    return;
  }
  // BAUHAUS: the NFS-e's number is recorded and its validation code, which a later run
  // asks for, is not yet: the note waits for the service.
  if (vTipoNFSE == "BAUHAUS" && !Empty(vNumeroNFSe) && Empty(vCodigoVerificacao)) {
    FJanela.SetBanner(kBannerAguardando);
    return;
  }
  // Waiting is what the note row says: sent and awaiting the municipality (status 2).
  bool aguardando = FEstadoEnvio == TEstadoEnvio::Marcado;
  try {
    if (DataBase) {
      TVexaDbParams p{TVexaDbValue::Integer(vNotaServico)};
      if (Profissional()) p.push_back(TVexaDbValue::Integer(vCodProfissional));
      const TVexaDbResult r = DataBase->Query(ComandoSqlCiclo(TComandoCiclo::SituacaoRps, Profissional()), p);
      aguardando = !r.Empty() && Trim(r.Field(0, "SITUACAO_NFSE").AsString()) == "2";
    }
  } catch (const std::exception&) {
    // The database is what failed: what this run knows of its send stands.
  }
  FJanela.SetBanner(aguardando ? BannerAguardando() : kBannerErro);
}

std::string TfrmPrincipal::ChaveDaNota() const {
  return FIdentidadeBanco + "|filial " + std::to_string(vCodFilial) + "|nota " + std::to_string(vNotaServico) +
         "|profissional " + std::to_string(vCodProfissional);
}

std::string TfrmPrincipal::PastaTravas() const {
  return FPastaTravas.empty() ? FPastaPrograma + kPastaTravas : FPastaTravas;
}

std::string TfrmPrincipal::ArquivoTravaNota() const {
  return PastaTravas() + "/" + NomeArquivoTravaNota(ChaveDaNota(), vCodFilial, vNotaServico, vCodProfissional);
}

bool TfrmPrincipal::TravarNota() {
  LiberarNota();
  const std::string nota = "A nota " + IntToStr(vNotaServico);
  const std::string arquivo = ArquivoTravaNota();
  // The folder is made for whoever may write the database (its group's access); one that
  // cannot be made stops the run here, naming it, why and what to do.
  const unsigned modo = PrepararPastaTravas(PastaTravas(), FArquivoBanco);
  char host[256] = {0};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  const std::string dono = "processo " + std::to_string(::getpid()) + " em " + (host[0] ? host : "?") + ", desde " +
                           FormatDateTimeBr(Agora(), "dd/mm/yyyy hh:nn:ss");
  std::string outro;
  FTravaNota = TTravaArquivo::Tentar(arquivo, dono, outro, modo);
  if (!FTravaNota) {
    DeixarParaOutraExecucao(nota + " está sendo enviada por outra execução do emissor" +
                            (outro.empty() ? std::string() : " (" + outro + ")") + ": esta execução a deixou " +
                            "como estava, sem enviar nada. Aguarde o fim da outra execução.");
    return false;
  }
  if (!DataBase) return true;
  const std::string recurso = "quorvane|nota|" + std::to_string(vCodFilial) + "|" + std::to_string(vNotaServico) +
                              "|" + std::to_string(vCodProfissional);
  try {
    switch (TravarNotaNoBanco(*DataBase, recurso)) {
      case TTravaBanco::Tomada: FRecursoTravaBanco = recurso; break;
      case TTravaBanco::SemTrava: break;
      case TTravaBanco::OutraSessao:
        LiberarNota();
        DeixarParaOutraExecucao(nota + " está sendo enviada por outra execução do emissor, numa conexão ao mesmo " +
                                "banco de dados (outra máquina, ou outra pasta do programa): esta execução a deixou " +
                                "como estava, sem enviar nada. Aguarde o fim da outra execução.");
        return false;
    }
  } catch (const std::exception& e) {
    // Without it, runs of other machines are kept away by the send mark's claim only.
    AdicionarLog("ATENÇÃO: o banco de dados não guardou a trava da nota (" + UmaLinha(e.what()) +
                 "): só as execuções desta pasta do programa ficam impedidas de enviá-la ao mesmo tempo.");
  }
  return true;
}

void TfrmPrincipal::LiberarNota() {
  if (!FRecursoTravaBanco.empty() && DataBase) LiberarNotaNoBanco(*DataBase, FRecursoTravaBanco);
  FRecursoTravaBanco.clear();
  FTravaNota.reset();
}

void TfrmPrincipal::DeixarParaOutraExecucao(const std::string& AMensagem) {
  OutraExecucao = true;
  ExecucaoComSucesso = false;
  FEstadoEnvio = TEstadoEnvio::Nenhum;
  AdicionarLog(AMensagem);
}

void TfrmPrincipal::Encerrar(int64_t AMilissegundos) {
  MostrarResultado();
  Pausa(AMilissegundos);
  FJanela.Terminate();
}

std::string TfrmPrincipal::LoteAcompanhado() const {
  const std::string lote = NumeroLoteDoEnvio();
  if (!lote.empty()) return "o lote " + lote;
  return "o protocolo " + Trim(VexaNFSeX1->WebService().Emite().Protocolo);
}

void TfrmPrincipal::AvisarEspera(const std::string& AObjeto, int64_t AMilissegundos) {
  if (AMilissegundos <= 0) return;
  const int64_t segundos = (AMilissegundos + 999) / 1000;
  AdicionarLog("Aguardando a prefeitura processar " + AObjeto + " (" + std::to_string(segundos) + " s)…");
}

void TfrmPrincipal::AvisarConsulta(const std::string& AObjeto, int ATentativa, int ATotal) {
  // Attempt 0: the query that reads the result of the lot (after its situation said it
  // was processed, or the only one a provider makes), not an attempt of its own.
  if (ATentativa <= 0) {
    AdicionarLog("Lendo o resultado d" + AObjeto + " " + Destino() + "…");
    return;
  }
  AdicionarLog("Consultando " + AObjeto + " " + Destino() + " (tentativa " + std::to_string(ATentativa) + " de " +
               std::to_string(ATotal) + ")…");
}

std::string TfrmPrincipal::Destino() const { return FRotaNacional ? "no serviço nacional" : "na prefeitura"; }

const char* TfrmPrincipal::BannerVerificando() const {
  return FRotaNacional ? kBannerVerificandoDps : kBannerVerificandoRps;
}

const char* TfrmPrincipal::BannerEnviando() const { return FRotaNacional ? kBannerEnviandoDps : kBannerEnviandoRps; }

const char* TfrmPrincipal::BannerAguardando() const {
  return FRotaNacional ? kBannerAguardandoNacional : kBannerAguardando;
}

std::string TfrmPrincipal::MsgNadaEnviado() const {
  return (FRotaNacional ? kMsgNadaEnviadoNacional : kMsgNadaEnviado) + std::string(" A nota ") +
         IntToStr(vNotaServico) + " continua como estava.";
}

std::string TfrmPrincipal::MsgAguardando() const {
  return "A nota " + IntToStr(vNotaServico) + (FRotaNacional ? kMsgAguardandoNacional : kMsgAguardandoPrefeitura);
}

void TfrmPrincipal::FalhaDoCiclo(const std::string& AMensagem) {
  ExecucaoComSucesso = false;
  // The banner first, as for a stop before the cycle: then the lines that explain it.
  MostrarResultado();
  FJanela.AppendLog("ERRO");
  FJanela.AppendLog(UmaLinha(MascararSegredos(TextoDoErro(AMensagem))));
  // What the service answered is in its saved copy; the screen gets one line about it.
  if (vTipoNFSE == "BAUHAUS") FJanela.AppendLog(MascararSegredos(RespostaJsonBAUHAUS()));
  // What became of the note: untouched when nothing went out, waiting otherwise.
  if (FEstadoEnvio == TEstadoEnvio::Preparando || FEstadoEnvio == TEstadoEnvio::Armado)
    FJanela.AppendLog(MsgNadaEnviado());
  else if (FEstadoEnvio == TEstadoEnvio::Marcado && !FOutraNFSe)
    FJanela.AppendLog(MsgAguardando());
  if (!LogGravado) GravarArquivoLog();
}

bool TfrmPrincipal::checaSituacaoRps(std::string& AProtocolo, std::string& ARps, std::string& ATipoRps,
                                     std::string& ASerieRps) {
  AProtocolo.clear();
  ARps.clear();
  ATipoRps.clear();
  ASerieRps.clear();
  FNotaExiste = false;
  FSituacaoNota.clear();
  FNumeroNFSeNota.clear();
  FDataRpsNota = TVexaDbValue::Null();
  FLoteNota = 0;
  // Only read here: whatever stops the run (a column that cannot be read, as a lot number
  // with decimals) leaves the note as it was, and the failure handler says so.
  FEstadoEnvio = TEstadoEnvio::Preparando;
  if (!DataBase) throw EVexaDbError("Banco de dados não conectado");
  TVexaDbParams p{TVexaDbValue::Integer(vNotaServico)};
  if (Profissional()) p.push_back(TVexaDbValue::Integer(vCodProfissional));
  Sql = ComandoSqlCiclo(TComandoCiclo::SituacaoRps, Profissional());
  const TVexaDbResult r = DataBase->Query(Sql, p);
  if (r.Empty()) {
    FEstadoEnvio = TEstadoEnvio::Nenhum;
    return false;
  }
  FNotaExiste = true;
  AProtocolo = TextoDaColuna(r, 0, "ASSINATURA");
  ARps = TextoDaColuna(r, 0, "NumeroRPS");
  ATipoRps = TextoDaColuna(r, 0, "TipoRPS");
  FSerieNota = TextoDaColuna(r, 0, "SerieRPS");
  // The number the note goes out as ("1001.00", "01001" and "+1001" are 1001); a value
  // that is no whole number is none (the note builder says why it cannot go).
  try {
    FNumeroRpsNota = r.Field(0, "NumeroRPS").AsInteger();
  } catch (const std::exception&) {
    FNumeroRpsNota = 0;
  }
  FCnpjPrestadorNota = OnlyNumber(TextoDaColuna(r, 0, "CnpjPrestador"));
  ASerieRps = vTipoNFSE == "ISSDSF" ? "99" : FSerieNota;
  FSituacaoNota = Trim(r.Field(0, "SITUACAO_NFSE").AsString());
  // An empty text, blanks or zeros are no NFS-e, as for every guard of the statements.
  FNumeroNFSeNota = Trim(r.Field(0, "NumeroNFSe").AsString());
  if (!NotaTemNFSe(FNumeroNFSeNota)) FNumeroNFSeNota.clear();
  FDataRpsNota = r.Field(0, "DataEmissaoRPS");
  // The closed order whose COMANDA_RPS row the record replaces, as the note builder of
  // the name reads it: a note completed by a query, never built again, has the same.
  const TRegrasNota* regras = RegrasNota(vTipoNFSE);
  if (regras && regras->ComandaFechada)
    vCod_comanda_fechado = r.Field(0, "COD_COMANDA_FECH").AsInt32();
  FLoteNota = r.Field(0, "NUMERO_LOTE").AsInteger();
  // What the note states now, as its requests would write it (what a run that builds no
  // note compares the send with).
  FNotaAgora = {};
  FNotaAgora.Tomador = DocumentoTomadorDoEnvio(*this, TextoDaColuna(r, 0, "CnpjTomador"), FRotaNacional);
  try {
    if (!r.Field(0, "ValorServicos").IsNull()) FNotaAgora.ValorServicos = ValorEscrito(r.Field(0, "ValorServicos").AsFloat());
  } catch (const std::exception&) {
    // An amount that is no number states nothing.
  }
  LerRegistroEnvio();
  FEstadoEnvio = TEstadoEnvio::Nenhum;
  return FSituacaoNota == "2";
}

std::string TfrmPrincipal::MsgNotaJaEmitida() const {
  return "Nota " + IntToStr(vNotaServico) + " já emitida" + (Empty(FNumeroNFSeNota) ? "" : ": NFS-e " + FNumeroNFSeNota) +
         ".";
}

bool TfrmPrincipal::NotaJaEmitida(const std::string& AAssinatura) const {
  return FNotaExiste && !Empty(AAssinatura) && (FSituacaoNota == "4" || !Empty(FNumeroNFSeNota));
}

void TfrmPrincipal::InformarNotaJaEmitida() {
  FJaEmitida = true;
  ExecucaoComSucesso = true;
  AdicionarLog(MsgNotaJaEmitida());
  GravarArquivoLog();
  Encerrar(3000);
}

void TfrmPrincipal::NotaNaoEncontrada() {
  const std::string nota = "Nota " + IntToStr(vNotaServico);
  if (!FNotaExiste) throw EVexaException(nota + " não encontrada.");
  if (FSituacaoNota == "4" || !Empty(FNumeroNFSeNota)) throw EVexaException(MsgNotaJaEmitida());
  // The one condition of the note builders' statement that the note fails, named.
  TVexaDbParams p{TVexaDbValue::Integer(vNotaServico)};
  if (Profissional()) p.push_back(TVexaDbValue::Integer(vCodProfissional));
  const TVexaDbResult r = DataBase->Query(ComandoSqlCiclo(TComandoCiclo::CondicoesDaNota, Profissional()), p);
  const std::string tabela = Profissional() ? "NOTA_SERVICO_PROFISSIONAL" : "NOTA_SERVICO";
  if (!r.Empty()) {
    const std::string protocolo = Trim(r.Field(0, "ASSINATURA").AsString());
    if (!r.Field(0, "ASSINATURA").IsNull())
      throw EVexaException(nota + " não pode ser enviada: ela já tem protocolo (" + tabela + ".Assinatura tem \"" +
                           protocolo + "\") sem estar marcada como enviada (SITUACAO_NFSE 2), e uma nota com " +
                           "protocolo não é enviada de novo. Confira no portal da prefeitura o envio daquele " +
                           "protocolo: se ele não gerou NFS-e, " + LiberarANota(true) + ".");
    if (r.Field(0, "COD_FILIAL").AsInteger() != vCodFilial)
      throw EVexaException(nota + " não pode ser enviada pela filial " + IntToStr(vCodFilial) + ": ela é da filial " +
                           Trim(r.Field(0, "COD_FILIAL").AsString()) + " (" + tabela + ".COD_FILIAL). Confira a " +
                           "filial com que o sistema de gestão chamou o emissor.");
    if (r.Field(0, "PESSOAS").AsInteger() == 0)
      throw EVexaException(nota + " não pode ser enviada: o cliente dela (" + tabela + ".COD_PESSOA tem \"" +
                           Trim(r.Field(0, "COD_PESSOA").AsString()) + "\") não está cadastrado em PESSOA. " +
                           "Cadastre o cliente (ou corrija COD_PESSOA) e execute de novo.");
    if (r.Field(0, "CNAES").AsInteger() == 0)
      throw EVexaException(nota + " não pode ser enviada: o CNAE dela (" + tabela + ".CodigoCNAE tem \"" +
                           Trim(r.Field(0, "CodigoCNAE").AsString()) + "\") não está cadastrado em CNAE. " +
                           "Cadastre o CNAE (ou corrija CodigoCNAE) e execute de novo.");
  }
  throw EVexaException(nota + " não pode ser enviada: ela não foi encontrada como nota a enviar.");
}

// ---------------------------------------------------------------------------
// The record of an open send

std::string TfrmPrincipal::TextoDoErro(const std::string& AMensagem) const {
  const std::string texto = ComColunaDoEmitente(AMensagem);
  return FRotaNacional ? ComColunaDaNotaNacional(texto, Profissional()) : texto;
}

TNotaDoEnvio TfrmPrincipal::NotaDoEnvio() const {
  return {vCodFilial, vNotaServico, Profissional() ? vCodProfissional : 0};
}

std::string TfrmPrincipal::RotaDoEnvio() const {
  return FRotaNacional ? TRegistroEnvio::kNacional : TRegistroEnvio::kMunicipal;
}

void TfrmPrincipal::LerRegistroEnvio() { FRegistroEnvio = TRegistroEnvio::Ler(*DataBase, NotaDoEnvio()); }

void TfrmPrincipal::ApagarRegistroEnvio() {
  // Nothing to remove where no record was read nor written by this run.
  if (!FRegistroEnvio.Existe && !FRegistroGravado) return;
  EmTransacao([&] { TRegistroEnvio::Apagar(*DataBase, NotaDoEnvio()); });
  FRegistroEnvio = {};
}

// ---------------------------------------------------------------------------
// What the send stated, against the NFS-e an answer brings

void TfrmPrincipal::DeclararNotaMontada() {
  FNotaMontada.reset();
  FDataRpsMontada = 0;
  const TNotasFiscais& notas = VexaNFSeX1->NotasFiscais();
  if (notas.Count() == 0) return;
  FNotaMontada = TRegistroEnvio::DaNota(notas.Items(0)->NFSe(), FIdDps);
  FDataRpsMontada = notas.Items(0)->NFSe().DataEmissaoRps;
  FNaoMontada = false;
  FDeclarado = *FNotaMontada;
}

void TfrmPrincipal::DeclararEnvio(const TIdentificacaoRps& AEnviado, const std::string& AIdDps) {
  // The record states the send; a record of an earlier form that knows no taker or amount
  // leaves them unknown (the note as it is now never stands for what went out). A mark
  // without record is asked for by what the note says now.
  FDeclarado = FRegistroEnvio.Existe ? FRegistroEnvio : FNotaMontada.value_or(TRegistroEnvio());
  FDeclarado.NumeroRps = Trim(AEnviado.Numero);
  FDeclarado.SerieRps = Trim(AEnviado.Serie);
  FDeclarado.IdDps = Trim(AIdDps);
}

TNFSeLida TfrmPrincipal::NFSeLida(const TNotaFiscal& ANota) const {
  return TNFSeLida::DaNota(ANota, FRotaNacional, ServicosIlegiveis(ANota.NFSe()), FDataRpsMontada);
}

std::string TfrmPrincipal::DiferencasDoEnvio(const TNFSeLida& ALida) const { return FDeclarado.Diferencas(ALida); }

std::string TfrmPrincipal::AvisoNotaAlterada(const TNFSeLida& ALida) const {
  // Only a send the program recorded (or this run's) says what went out.
  if (!FDeclarado.Existe) return {};
  std::string alteracoes;
  if (FNaoMontada) {
    alteracoes = " de modo que ela não pode mais ser enviada como está";
  } else {
    // The note as built now, or, in a run that built none, as its row states it.
    alteracoes = FDeclarado.Alteracoes(FNotaMontada.value_or(FNotaAgora), ALida, Profissional());
    if (alteracoes.empty()) return {};
    alteracoes = " (" + alteracoes + ")";
  }
  const std::string diz = ALida.OQueDiz();
  return "ATENÇÃO: a nota " + IntToStr(vNotaServico) + " foi alterada depois do envio" + alteracoes + ": a NFS-e " +
         Trim(ALida.Numero) + " gravada nela é a daquele envio" + (diz.empty() ? "" : ", com " + diz) +
         ". Se a nota precisa dizer outra coisa, cancele ou substitua a NFS-e no portal " +
         (FRotaNacional ? "nacional da NFS-e." : "da prefeitura.");
}

void TfrmPrincipal::ConferirNFSeDeOutraNota(const TNFSeLida& ALida) {
  TNFSeLida lida = ALida;
  // An NFS-e an answer brought for this send without stating its RPS is of the RPS the
  // send went out as (the answer of the send, or of the query that named it).
  if (lida.NumeroRps.empty()) {
    lida.NumeroRps = FDeclarado.NumeroRps;
    lida.SerieRps = FDeclarado.SerieRps;
  }
  const TOutraNota outra = TRegistroEnvio::OutraNotaComNFSe(*DataBase, NotaDoEnvio(), FCnpjPrestadorNota, lida);
  if (outra.Tipo == TOutraNota::TTipo::Nenhuma) return;
  // Nothing of it is recorded, and waiting changes nothing: the run ends in error.
  FOutraNFSe = true;
  vSituacao.clear();
  const std::string nota = IntToStr(vNotaServico);
  const std::string quem = FRotaNacional ? "o serviço nacional" : "a prefeitura";
  const std::string portal = FRotaNacional ? "no portal nacional da NFS-e" : "no portal da prefeitura";
  const std::string registrar = "registre-a na nota " + nota + " com o comando da seção 3.4 do guia de instalação " +
                                "(Registrar à mão a NFS-e de uma nota)";
  if (outra.Tipo == TOutraNota::TTipo::Mesma)
    throw EVexaException("Uma NFS-e é de uma nota só: a " + ALida.Nome() + ", que " + quem + " informou para a nota " +
                         nota + ", já está registrada na nota " + outra.Nota + " (" + outra.Achado +
                         "): é o mesmo documento, e nada foi gravado na nota " + nota + ". Confira as duas notas " +
                         portal + ": se a venda da nota " + nota + " tem outra NFS-e, " + registrar +
                         "; só se ela não tem nenhuma, libere a nota " + nota + " (seção 3.4), informe outro " +
                         ColunaDaNota(Profissional(), "NumeroRPS") + " e execute de novo.");
  throw EVexaException("A " + ALida.Nome() + ", que " + quem + " informou para a nota " + nota +
                       ", tem o número que a nota " + outra.Nota + " registra (" + outra.Achado +
                       "), e nada diz se é o mesmo documento (a resposta não traz o código de verificação nem o RPS " +
                       "dela): nada foi gravado na nota " + nota + ". Confira a NFS-e " + Trim(ALida.Numero) + " " +
                       portal + ": se ela é da venda da nota " + nota + ", " + registrar + "; se é a da nota " +
                       outra.Nota + ", confira a nota " + nota + " no portal antes de qualquer outro envio.");
}

bool TfrmPrincipal::ServicosIlegiveis(const TNFSe& ALida) const {
  const TWebServices& ws = VexaNFSeX1->WebService();
  const std::string numero = Trim(ALida.Numero);
  for (const TNFSeEventoCollection* alertas :
       {&ws.Emite().Alertas(), &ws.ConsultaLoteRps().Alertas(), &ws.ConsultaNFSeporRps().Alertas(),
        &ws.ConsultaNFSe().Alertas(), &ws.ConsultaSituacao().Alertas()})
    for (int i = 0; i < alertas->Count(); ++i)
      if (AlertaDeValorIlegivel(alertas->Items(i).Descricao, "ValorServicos", numero)) return true;
  return false;
}

void TfrmPrincipal::NFSeDeOutroEnvio(const std::string& ANumero, const std::string& ADiferencas) {
  // Nothing of it is recorded, and waiting changes nothing: the run ends in error.
  FOutraNFSe = true;
  vSituacao.clear();
  const std::string portal = FRotaNacional ? "no portal nacional da NFS-e" : "no portal da prefeitura";
  throw ENFSeDeOutroEnvio(
      "A NFS-e " + Trim(ANumero) + " que " + (FRotaNacional ? "o serviço nacional" : "a prefeitura") +
          " informou para o envio da nota " + IntToStr(vNotaServico) + " não diz o que a nota enviou: ela tem " +
          ADiferencas + ". Nada foi gravado na nota. Confira a NFS-e " + portal + ": se ela é desta nota " +
          "(alterada depois do envio), registre-a na nota com o comando da seção 3.4 do guia de instalação " +
          "(Registrar à mão a NFS-e de uma nota); se não é, confira se alguma NFS-e desta nota foi emitida: se " +
          "foi, registre-a do mesmo modo; só se nenhuma foi, libere a nota (seção 3.4), informe outro " +
          ColunaDaNota(Profissional(), "NumeroRPS") + " e execute de novo.",
      ADiferencas);
}

TIdentificacaoRps TfrmPrincipal::IdentificacaoDaNota() const {
  const int64_t numero = FNumeroRpsNota;
  if (!FRotaNacional) return IdentificacaoRpsDoEnvio(vTipoNFSE, numero, FSerieNota, vNotaServico);
  TIdentificacaoRps id;
  id.Numero = IntToStr(numero >= 1 ? numero : vNotaServico);
  id.Serie = Trim(FSerieNota);
  return id;
}

TIdentificacaoRps TfrmPrincipal::IdentificacaoEnviada(const TIdentificacaoRps& ADaNota) {
  if (!FRegistroEnvio.Existe) return ADaNota;
  TIdentificacaoRps r = ADaNota;
  r.Numero = FRegistroEnvio.NumeroRps;
  r.Serie = FRegistroEnvio.SerieRps;
  const std::string doc = FRotaNacional ? "a DPS " : "o RPS ";
  const std::string como = FRotaNacional ? "como DPS " : "como RPS ";
  if (Trim(r.Numero) != Trim(ADaNota.Numero) || Trim(r.Serie) != Trim(ADaNota.Serie))
    AdicionarLog("A nota " + IntToStr(vNotaServico) + " foi enviada " + como + r.Numero + " (série " + r.Serie +
                 ") e hoje tem " + doc + Trim(ADaNota.Numero) + " (série " + Trim(ADaNota.Serie) +
                 "): ela é consultada como foi enviada, e não é enviada com o número novo antes que " +
                 (FRotaNacional ? "o serviço nacional" : "a prefeitura") +
                 " responda sobre aquele envio. Se a espera se prolongar, confira " + doc +
                 (FRotaNacional && !FRegistroEnvio.IdDps.empty() ? FRegistroEnvio.IdDps : r.Numero) +
                 (FRotaNacional ? " no portal nacional da NFS-e." : " no portal da prefeitura."));
  return r;
}

void TfrmPrincipal::NotaComNFSeNaoEnviada(bool AConsultada, const std::string& ARps) {
  // The note holds an NFS-e that no run recorded with its protocol (the management system
  // wrote it), and the municipality was not asked or does not know its RPS: a note that
  // has an NFS-e is never sent again (the send mark's guard says the same). Waiting
  // changes nothing: the run ends in error, whatever the note's status.
  FEstadoEnvio = TEstadoEnvio::Preparando;
  FErroSemEspera = true;
  const std::string nfse = FNumeroNFSeNota;
  throw EVexaException(
      "A nota " + IntToStr(vNotaServico) + " já tem a NFS-e " + nfse + " em NumeroNFSe, sem protocolo " +
      "(Assinatura): " +
      (AConsultada ? (FRotaNacional ? "o serviço nacional não tem NFS-e para a DPS " + FIdDps
                                    : "a prefeitura não tem NFS-e para o RPS " + Trim(ARps)) +
                         ", e uma nota com NFS-e não é enviada de novo. Confira a NFS-e " + nfse + " no portal " +
                         (FRotaNacional ? "nacional da NFS-e" : "da prefeitura") + ": se ela é desta nota, não " +
                         "execute o emissor para esta nota; se não é, apague NumeroNFSe no sistema de gestão e " +
                         "execute de novo."
                   : "uma nota com NFS-e não é enviada de novo. Se a nota não tem NFS-e, apague NumeroNFSe no " +
                         std::string("sistema de gestão e execute de novo.")));
}

std::string TfrmPrincipal::MsgEnvioSemRegistro() {
  return "um envio de que o emissor não tem registro (de uma versão anterior do emissor, ou uma marca feita à mão)";
}

bool TfrmPrincipal::EnvioDestaRota(const TCicloProvedor& ACiclo) {
  const std::string rota = RotaDoEnvio();
  if (FRegistroEnvio.Existe && FRegistroEnvio.Rota == rota) return true;
  FJanela.SetBanner(BannerVerificando());
  const std::string nota = "A nota " + IntToStr(vNotaServico);
  std::string envio, resposta;
  if (!FRegistroEnvio.Existe) {
    // A mark nobody recorded (an earlier version's, or half of a clearing by hand): nothing
    // says what went out. The service is asked by what the note says now; its NFS-e is
    // recorded, but its "unknown" is no leave to send: the number may have changed since.
    FEstadoEnvio = TEstadoEnvio::Preparando;
    TIdentificacaoRps agora;
    if (FRotaNacional) {
      MontarNotaDoEnvio(ACiclo);
    } else {
      // Asked for by the note's RPS even when the note no longer builds.
      try {
        agora = MontarNotaDoEnvio(ACiclo).IdentificacaoRps;
      } catch (const std::exception&) {
        VexaNFSeX1->NotasFiscais().Clear();
        FNotaMontada.reset();
        FNaoMontada = true;
        agora = IdentificacaoDaNota();
        DeclararEnvio(agora, "");
      }
    }
    FEstadoEnvio = TEstadoEnvio::Nenhum;
    const std::string objeto = FRotaNacional ? "a DPS " + FIdDps : "o RPS " + Trim(agora.Numero);
    AdicionarLog(nota + " está marcada como enviada (SITUACAO_NFSE 2, sem protocolo), sem registro de como foi " +
                 "enviada: consultando " + (FRotaNacional ? "o serviço nacional" : "a prefeitura") + " pel" + objeto +
                 ", como a nota está agora.");
    if (FRotaNacional ? ConsultarDpsAberta(FIdDps) != TDpsNacional::Desconhecida
                      : !ConferirEnvioSemResposta(ACiclo, agora, true))
      return false;
    // A note that holds an NFS-e says so first: it is never sent again whatever the mark.
    if (FNotaExiste && !Empty(FNumeroNFSeNota)) NotaComNFSeNaoEnviada(true, agora.Numero);
    resposta = (FRotaNacional ? "o serviço nacional" : "a prefeitura") + std::string(" não tem NFS-e para ") + objeto;
    envio = MsgEnvioSemRegistro();
  } else if (FRegistroEnvio.Rota == TRegistroEnvio::kNacional) {
    envio = "um envio ao serviço nacional (DPS " + FRegistroEnvio.IdDps + ", em " + FRegistroEnvio.DataEnvio + ")";
  } else {
    envio = "um envio ao serviço da prefeitura (provedor " + FRegistroEnvio.Provedor + ", RPS " +
            FRegistroEnvio.NumeroRps + (FRegistroEnvio.SerieRps.empty() ? "" : " série " + FRegistroEnvio.SerieRps) +
            ", em " + FRegistroEnvio.DataEnvio + ")";
  }
  MarcaNaoEnviada(envio, resposta);
  return false;
}

std::string TfrmPrincipal::LiberarANota(bool AProtocolo) const {
  // What holds the note, as it stands: each is cleared by the guide's release block.
  std::vector<std::string> prende;
  const std::string tabela = Profissional() ? "NOTA_SERVICO_PROFISSIONAL" : "NOTA_SERVICO";
  if (AProtocolo) prende.push_back("o protocolo " + tabela + ".Assinatura");
  if (FSituacaoNota == "2") prende.push_back("a marca " + tabela + ".SITUACAO_NFSE");
  if (FRegistroEnvio.Existe) prende.push_back("a linha dela na tabela " + std::string(kTabelaEnvio));
  std::string lista;
  for (size_t i = 0; i < prende.size(); ++i)
    lista += (i == 0 ? "" : i + 1 == prende.size() ? " e " : ", ") + prende[i];
  return "libere a nota (" + lista + ") com os comandos da seção 3.4 do guia de instalação (Liberar uma nota " +
         "pendente) e execute de novo";
}

void TfrmPrincipal::MarcaNaoEnviada(const std::string& AEnvio, const std::string& AResposta) {
  FErroSemEspera = true;
  const std::string motivo =
      !FRegistroEnvio.Existe
          ? "nada diz como aquele envio saiu, e " +
                std::string(FRotaNacional ? "a prefeitura ou o serviço nacional" : "a prefeitura") +
                " pode já ter emitido a NFS-e dele"
          : std::string(FRegistroEnvio.Rota == TRegistroEnvio::kNacional ? "o serviço nacional" : "a prefeitura") +
                " pode já ter emitido a NFS-e daquele envio";
  const bool daPrefeitura = !FRegistroEnvio.Existe || FRegistroEnvio.Rota != TRegistroEnvio::kNacional;
  // What holds the note is said as it stands: the mark, or (the mark cleared by hand) the
  // record of the send alone.
  const std::string nota = "A nota " + IntToStr(vNotaServico);
  const std::string estado =
      FSituacaoNota == "2"
          ? nota + " está marcada como enviada (SITUACAO_NFSE 2, sem protocolo) por " + AEnvio +
                ", cuja resposta não foi gravada"
          : nota + " não está marcada como enviada, mas a linha dela na tabela " + kTabelaEnvio + " registra " +
                AEnvio + ", ainda sem resposta gravada";
  AdicionarLog(estado + (AResposta.empty() ? "" : ", e " + AResposta) + ": ela não é enviada " +
               (!FRegistroEnvio.Existe ? "de novo"
                                       : FRotaNacional ? "pelo padrão nacional" : "ao serviço da prefeitura") +
               ", porque " + motivo + ". Confira a nota no portal " +
               (daPrefeitura ? "da prefeitura" : "nacional da NFS-e") +
               ": se a NFS-e foi emitida, registre-a na nota pelo sistema de gestão; se não foi, " +
               LiberarANota(false) + ".");
  GravarArquivoLog();
}

void TfrmPrincipal::MarcarEnvio(const std::string& ANumeroRps) {
  if (!DataBase) throw EVexaDbError("Banco de dados não conectado");
  const bool prof = Profissional();
  TVexaDbParams chave{TVexaDbValue::Integer(vCodFilial), TVexaDbValue::Integer(vNotaServico)};
  if (prof) chave.push_back(TVexaDbValue::Integer(vCodProfissional));
  EmTransacao([&] {
    Sql = ComandoSqlCiclo(TComandoCiclo::EstadoAntesDoEnvio, prof);
    const TVexaDbResult antes = DataBase->Query(Sql, chave);
    FAntesDaMarca.clear();
    if (!antes.Empty()) {
      FAntesDaMarca = antes.Rows[0];
      // The mark of a run that ended without the answer: the municipality has just
      // said that it does not know this RPS, so the note was never sent.
      if (Trim(FAntesDaMarca[0].AsString()) == "2") FAntesDaMarca[0] = TVexaDbValue::Null();
    }
    // Taken only as the already-sent test found it: a run that marked it (or got its
    // protocol) meanwhile has it.
    TVexaDbParams p{TVexaDbValue::Integer(vNumeroLote), TVexaDbValue::Integer(StrToInt64Def(Trim(ANumeroRps), 0)),
                    TVexaDbValue::Integer(StrToInt64Def(FSituacaoNota, 0))};
    p.insert(p.end(), chave.begin(), chave.end());
    Sql = ComandoSqlCiclo(TComandoCiclo::MarcarEnvio, prof);
    if (DataBase->Execute(Sql, p) == 0)
      throw EOutraExecucao("A nota " + IntToStr(vNotaServico) + " foi marcada como enviada por outra execução do " +
                           "emissor depois que esta a conferiu: esta execução a deixou como estava, sem enviar nada.");
    // What the send goes out as, beside the mark: where the management system never writes.
    FEnvio.DataEnvio = TRegistroEnvio::DataDoEnvio(Agora(), Fuso());
    // The national DPS as it was signed for this request: its NFS-e carries it.
    if (FRotaNacional && VexaNFSeX1 && VexaNFSeX1->NotasFiscais().Count() > 0) {
      const TDpsAssinada dps = TDpsAssinada::Da(VexaNFSeX1->NotasFiscais().Items(0)->XmlRps);
      if (dps.Conhecida() && dps.Id == FEnvio.IdDps) {
        FEnvio.AnotarDps(dps, FRegistroEnvio);
        FDeclarado.DataRps = FEnvio.DataRps;
        FDeclarado.AssinaturaDps = FEnvio.AssinaturaDps;
      }
    }
    FEnvio.Gravar(*DataBase, NotaDoEnvio());
    FRegistroGravado = true;
    FMarcaEnvio = true;
  }, [&](const std::exception& e) {
    // The database refused the mark or its record, at the writes or at their commit (a full
    // disk): both are undone, and the request does not go out.
    FMarcaEnvio = false;
    if (dynamic_cast<const EVexaDbError*>(&e))
      throw EVexaException("Não foi possível gravar a marca de envio da nota " + IntToStr(vNotaServico) +
                           " (SITUACAO_NFSE 2) nem o registro do envio na tabela " + kTabelaEnvio +
                           " do banco de dados (" + UmaLinha(e.what()) + "): o banco desfez as duas gravações. " +
                           "Corrija o que o banco diz (um disco cheio: libere espaço no disco do banco de dados; " +
                           "uma gravação negada: dê ao usuário do banco a permissão de gravar na nota) e execute " +
                           "de novo.");
  });
}

void TfrmPrincipal::ArmarMarcaEnvio(const TRegistroEnvio& AEnvio) {
  FEnvio = AEnvio;
  FEnvio.Existe = true;
  if (FEnvio.NumeroLote.empty()) FEnvio.NumeroLote = IntToStr(vNumeroLote);
  FEnvio.Rota = RotaDoEnvio();
  FEnvio.Provedor = vTipoNFSE;
  // Whatever answers this send is compared with what it states.
  FDeclarado = FEnvio;
  FRpsDaMarca = AEnvio.NumeroRps;
  FFalhaDaMarca = nullptr;
  FEstadoEnvio = TEstadoEnvio::Armado;
}

void TfrmPrincipal::AntesDeEnviar() {
  if (FEstadoEnvio != TEstadoEnvio::Armado) return;
  try {
    MarcarEnvio(FRpsDaMarca);
  } catch (...) {
    // Nothing goes out: the request ends here, and the cycle reports this error.
    FFalhaDaMarca = std::current_exception();
    throw;
  }
  FEstadoEnvio = TEstadoEnvio::Marcado;
  // Only a request that goes out is said to be sent: not when the mark failed or another
  // run took the note.
  FJanela.SetBanner(BannerEnviando());
}

void TfrmPrincipal::ConferirMarcaEnvio() {
  if (FFalhaDaMarca) std::rethrow_exception(std::exchange(FFalhaDaMarca, nullptr));
  if (FEstadoEnvio != TEstadoEnvio::Armado) return;
  FEstadoEnvio = TEstadoEnvio::Nenhum;
  // The cause is named here: not every provider name's answer analysis lists the errors
  // of the send.
  std::string motivo;
  const TNFSeEventoCollection& erros = VexaNFSeX1->WebService().Emite().Erros();
  if (erros.Count() > 0) motivo = " Motivo: " + UmaLinha(TextoDoErro(erros.Items(0).Descricao));
  AdicionarLog(MsgNadaEnviado() + motivo);
}

void TfrmPrincipal::ConcluirMarcaEnvio() {
  if (!FMarcaEnvio) return;
  FMarcaEnvio = false;
  const TNFSeEmiteResponse& emite = VexaNFSeX1->WebService().Emite();
  const bool emitida = vSituacao == "4" && !Empty(vNumeroNFSe);
  if (emitida) FEstadoEnvio = TEstadoEnvio::Nenhum;
  // The national service refusing a DPS whose series and number it issued already may hold
  // this very DPS: the send stays open, and is completed by its Id.
  const bool dpsNoServico = FRotaNacional && (DpsJaExiste(emite) || !Empty(emite.Link));
  if (emitida || FProtocoloGravado || emite.Sucesso || !Empty(emite.Protocolo) || EnvioIncerto(emite) ||
      DizNaoProcessado(emite) || dpsNoServico)
    return;
  // Refused: nothing of this send is held by the municipality.
  DesfazerMarcaEnvio();
  if (emite.EnderecoSemServico)
    AdicionarLog("A nota " + IntToStr(vNotaServico) + " não chegou a um serviço da prefeitura (o endereço do " +
                 "catálogo de municípios não é de um serviço dela, acima): ela continua como estava, sem a marca de " +
                 "envio. Corrija o endereço e execute de novo.");
}

bool TfrmPrincipal::ConsultaSemServico(const TNFSeWebserviceResponse& AResposta, const std::string& AObjeto) {
  if (!AResposta.EnderecoSemServico) return false;
  // Waiting changes nothing: the address is what is wrong.
  FErroSemEspera = true;
  AdicionarLog("A consulta d" + AObjeto + " não chegou a um serviço da prefeitura (o endereço do catálogo de " +
               "municípios não é de um serviço dela, acima): a nota " + IntToStr(vNotaServico) + " continua marcada " +
               "como enviada. Corrija o endereço e execute de novo: a nota será consultada antes de qualquer novo " +
               "envio.");
  GravarArquivoLog();
  return true;
}

void TfrmPrincipal::DesfazerMarcaEnvio() {
  if (FAntesDaMarca.size() != 3) return;
  FEstadoEnvio = TEstadoEnvio::Desfeito;
  TVexaDbParams p = FAntesDaMarca;
  p.push_back(TVexaDbValue::Integer(vCodFilial));
  p.push_back(TVexaDbValue::Integer(vNotaServico));
  if (Profissional()) p.push_back(TVexaDbValue::Integer(vCodProfissional));
  EmTransacao([&] {
    Sql = ComandoSqlCiclo(TComandoCiclo::DesfazerMarcaEnvio, Profissional());
    DataBase->Execute(Sql, p);
    // Refused: the send is resolved, nothing of it is held by the municipality.
    ApagarRegistroEnvio();
  });
}

void TfrmPrincipal::AguardarComponente(uint32_t AMilissegundos) {
  // The component waits before it queries the lot it just sent: the protocol of the
  // accepted send is written back before the wait.
  if (FEnviando && !FProtocoloGravado) {
    const TNFSeEmiteResponse& emite = VexaNFSeX1->WebService().Emite();
    if (emite.Erros().Count() == 0 && !Empty(emite.Protocolo)) {
      try {
        atualizarStatusVerificarSituacao(emite.Protocolo);
      } catch (const std::exception& e) {
        // The note stays marked as sent: the next run asks the municipality first.
        AdicionarLog(UmaLinha(e.what()));
      }
    }
  }
  AvisarEspera(LoteAcompanhado(), AMilissegundos);
  Pausa(AMilissegundos);
}

bool TfrmPrincipal::ConferirEnvioSemResposta(const TCicloProvedor& ACiclo, TIdentificacaoRps AEnviado,
                                             bool ASemRegistro, bool ANaoMontada) {
  if (ACiclo.Conferencia == TConsultaEnviada::Nacional) return ConferirDpsSemResposta(!ANaoMontada);
  FJanela.SetBanner(BannerVerificando());
  const std::string& ARps = AEnviado.Numero;  // as it was sent
  if (!ConsultaOferecida(*VexaNFSeX1, ACiclo.Conferencia)) {
    AdicionarLog("O RPS " + ARps + " foi enviado sem que a resposta fosse gravada, e o provedor " + vTipoNFSE +
                 " não oferece consulta que diga se a prefeitura o recebeu: a nota continua aguardando; confira a " +
                 "situação do RPS no portal da prefeitura.");
    GravarArquivoLog();
    return false;
  }
  // A note that holds an NFS-e is never sent again: the query only looks for it.
  const bool comNFSe = !Empty(FNumeroNFSeNota);
  // Sent again only where the record says what went out and the note can go as it is.
  const bool reenvio = !comNFSe && !ASemRegistro && !ANaoMontada;
  // A mark without record was said already, with the RPS the note has now.
  if (!ASemRegistro)
    AdicionarLog("O RPS " + ARps + " foi enviado sem que a resposta fosse gravada: consultando a prefeitura" +
                 (reenvio ? " antes de enviá-lo de novo." : "."));
  const TWebServices& ws = VexaNFSeX1->WebService();
  const TNFSeWebserviceResponse* resposta = nullptr;
  if (ACiclo.Conferencia == TConsultaEnviada::LoteComRps) {
    AvisarConsulta("o lote " + ARps, 1, 1);
    ConsultarLoteRps(vProtocolo, ARps);
    ChecarResposta(tmConsultarLote);
    resposta = &ws.ConsultaLoteRps();
  } else {
    AvisarConsulta("o RPS " + ARps, 1, 1);
    const TRpsDaConsulta consulta = RpsDaConsulta(*VexaNFSeX1, vTipoNFSE, AEnviado, ACiclo.Conferencia);
    ConsultarNFSePorRps(consulta.Numero, consulta.Serie, consulta.Tipo, "");
    ChecarResposta(tmConsultarNFSePorRps);
    resposta = &ws.ConsultaNFSeporRps();
  }
  AnexarMemoLog();
  if (!Empty(vNumeroNFSe) && vSituacao == "4") {
    ExecucaoComSucesso = true;
    GravarArquivoLog();
    Encerrar(4000);
    return false;
  }
  if (ConsultaSemServico(*resposta, ACiclo.Conferencia == TConsultaEnviada::LoteComRps ? "o lote " + ARps
                                                                                     : "o RPS " + ARps))
    return false;
  if (ConsultaRecusadaPeloSchema(*resposta, "o RPS " + ARps)) {
    GravarArquivoLog();
    return false;
  }
  switch (VereditoDaConsulta(*resposta, ARps)) {
    case TVeredito::Desconhecido:
      // A provider that says which RPS it received last tells whether this one got there
      // (its lot may not be processed yet, when the query by RPS cannot see it).
      if (RpsRecebido(ARps)) break;
      // The caller refuses a note that holds an NFS-e, saying why.
      if (reenvio) AdicionarLog("A prefeitura não tem NFS-e para o RPS " + ARps + ": ele será enviado de novo.");
      return true;
    case TVeredito::OutroNumero:
      AdicionarLog("A prefeitura respondeu sobre o RPS " +
                   Trim(static_cast<const TNFSeConsultaNFSeporRpsResponse*>(resposta)->NumeroRps) +
                   ", não sobre o RPS " + ARps + " como foi enviado" + kAguardando);
      break;
    case TVeredito::NaoProcessado:
      AdicionarLog("A prefeitura recebeu o RPS " + ARps + " mas ainda não o processou" + kAguardando);
      break;
    case TVeredito::Incerto:
      AdicionarLog("Não foi possível confirmar se a prefeitura já gerou a NFS-e do RPS " + ARps + kAguardando);
      break;
  }
  GravarArquivoLog();
  return false;
}

void TfrmPrincipal::ConfirmarNFSeDaNota(const TNFSeWebserviceResponse& AResposta) {
  // The NFS-e numbers as numbers: leading zeros aside.
  const std::string nota = RemoveZerosEsquerda(Trim(FNumeroNFSeNota));
  const int64_t n = StrToInt64Def(nota, 0);
  if (n <= 0 || !AResposta.Sucesso || AResposta.Erros().Count() > 0 ||
      RemoveZerosEsquerda(Trim(AResposta.NumeroNota)) != nota)
    return;
  TVexaDbParams p{TVexaDbValue::Integer(vCodFilial), TVexaDbValue::Integer(vNotaServico)};
  if (Profissional()) p.push_back(TVexaDbValue::Integer(vCodProfissional));
  p.push_back(TVexaDbValue::Integer(n));
  int64_t linhas = 0;
  EmTransacao([&] {
    linhas = DataBase->Execute(ComandoSqlCiclo(TComandoCiclo::ConfirmarNFSe, Profissional()), p);
    if (linhas > 0) ApagarRegistroEnvio();
  });
  if (linhas == 0) return;
  vSituacao = "4";
  vNumeroNFSe = FNumeroNFSeNota;
  AdicionarLog("A prefeitura confirmou a NFS-e " + FNumeroNFSeNota + ", que a nota " + IntToStr(vNotaServico) +
               " já tinha: a nota voltou a constar como emitida.");
}

bool TfrmPrincipal::ConsultaRecusadaPeloSchema(const TNFSeWebserviceResponse& AResposta, const std::string& AObjeto) {
  for (int i = 0; i < AResposta.Erros().Count(); ++i) {
    const auto& e = AResposta.Erros().Items(i);
    if (e.Codigo != Cod800) continue;
    FConsultaRecusada = true;
    ExecucaoComSucesso = false;
    AdicionarLog("A consulta d" + AObjeto + " não saiu: o schema local (pasta NFSeSchemas) recusou a mensagem (" +
                 UmaLinha(e.Descricao) + "). Corrija o campo apontado no cadastro (ou o arquivo de schema) e execute " +
                 "de novo; até lá a nota continua aguardando a prefeitura, que não foi consultada.");
    return true;
  }
  return false;
}

void TfrmPrincipal::Pausa(int64_t AMilissegundos) {
  if (AMilissegundos <= 0) return;
  FJanela.ProcessMessages();
  if (FJanela.Headless()) {
    FSleeper.Sleep(AMilissegundos);
    return;
  }
  // The window goes on being painted (and a click on its close button is taken) while
  // the cycle waits.
  constexpr int64_t kFatia = 100;
  for (int64_t falta = AMilissegundos; falta > 0; falta -= kFatia) {
    FSleeper.Sleep(std::min(falta, kFatia));
    FJanela.ProcessMessages();
  }
}

void TfrmPrincipal::AnexarMemoLog() {
  if (!memoLog || memoLog->empty()) return;
  std::string texto;
  for (const auto& l : *memoLog) {
    if (!texto.empty()) texto += '\n';
    texto += l;
  }
  FJanela.AppendLog(texto);
}

void TfrmPrincipal::CaminhoComponente(const TCicloProvedor& ANome) {
  // A failure of the set-up (a certificate that cannot be loaded) comes before anything
  // is built or sent: the note stays as it was, and the failure handler says so.
  FEstadoEnvio = TEstadoEnvio::Preparando;
  ConfigurarComponenteVexa();
  CarregarCertificadoDoProvedor();
  FEstadoEnvio = TEstadoEnvio::Nenhum;
  // The catalogue's choice of the national standard decides the cycle, whatever the name.
  const TCicloProvedor ACiclo = FRotaNacional ? CicloNacional(ANome) : ANome;
  vProtocolo.clear();
  std::string rps, tipo, serie;
  const bool marcada = checaSituacaoRps(vProtocolo, rps, tipo, serie);
  // A note issued before has nothing to send; one that holds its NFS-e while its send's
  // record is open is asked for, so that the record is resolved by that NFS-e.
  if (!marcada && !FRegistroEnvio.Existe && NotaJaEmitida(vProtocolo)) {
    InformarNotaJaEmitida();
    return;
  }
  // A send is open while the note is marked as sent, or while the program's record of
  // it stands (the management system may have set the note back meanwhile).
  const bool enviada = marcada || FRegistroEnvio.Existe;
  if (enviada) {
    if (!Empty(vProtocolo)) {
      // Asked for as it went out: the municipality knows the RPS by the identification
      // the send carried (the record of the send; before it, the one the builder gives
      // the invoice: ISSRio and SAATRI send ten digits, IPM its own series, every builder
      // the type of an RPS), and may know nothing of what the note row stores now. The
      // note, which has a protocol, is not built again.
      const TIdentificacaoRps enviado = IdentificacaoEnviada(IdentificacaoDaNota());
      DeclararEnvio(enviado, FRotaNacional ? Trim(vProtocolo) : std::string());
      ConsultarNotaEnviada(ACiclo, enviado);
      return;
    }
    // Asked for as it was sent, by the route that sent it: by the record of the send (a
    // mark without one is asked for by what the note says now, and never sent again).
    if (!EnvioDestaRota(ACiclo)) return;
    // The invoice is built again: an NFS-e a query finds is loaded into it (the invoice of
    // the component's list that has its RPS, which is the one sent) and must state what
    // it states. A note that no longer builds is asked for all the same, by its record:
    // its fault stops it only where the municipality has nothing of the send.
    std::exception_ptr naoMontada;
    TIdentificacaoRps enviado;
    FEstadoEnvio = TEstadoEnvio::Preparando;
    try {
      enviado = MontarNotaDoEnvio(ACiclo).IdentificacaoRps;
    } catch (const std::exception&) {
      naoMontada = std::current_exception();
      VexaNFSeX1->NotasFiscais().Clear();
      FNotaMontada.reset();
      FNaoMontada = true;
      enviado = IdentificacaoDaNota();
    }
    FEstadoEnvio = TEstadoEnvio::Nenhum;
    enviado = IdentificacaoEnviada(enviado);
    FIdDps = FRegistroEnvio.IdDps;
    if (VexaNFSeX1->NotasFiscais().Count() > 0) {
      TIdentificacaoRps& lista = VexaNFSeX1->NotasFiscais().Items(0)->NFSe().IdentificacaoRps;
      lista.Numero = enviado.Numero;
      lista.Serie = enviado.Serie;
    }
    DeclararEnvio(enviado, FIdDps);
    rps = enviado.Numero;
    if (!ConferirEnvioSemResposta(ACiclo, std::move(enviado), false, naoMontada != nullptr)) return;
    if (naoMontada) {
      // Nothing of the send is at the municipality, and the note cannot go as it is now.
      FErroSemEspera = true;
      std::rethrow_exception(naoMontada);
    }
  }
  if (FNotaExiste && !Empty(FNumeroNFSeNota)) NotaComNFSeNaoEnviada(enviada, rps);

  vProtocolo.clear();
  vSituacao.clear();
  vNumeroNFSe.clear();
  // A note that no invoice may carry stops here: nothing was sent.
  FEstadoEnvio = TEstadoEnvio::Preparando;
  const TRegistroEnvio envio = TRegistroEnvio::DaNota(MontarNotaDoEnvio(ACiclo), FIdDps);
  // The note is marked as sent, and the banner says it is being sent, by the first request
  // of the send that goes out: a refusal inside the component before it (the schema, a
  // missing address or login) never shows it. The mark records what the send goes out as.
  ArmarMarcaEnvio(envio);

  if (ACiclo.Apos == TAposEmitir::CaminhoProprio) {
    EnviarCaminhoProprio();
    return;
  }

  {
    TDuranteEnvio envio(FEnviando);
    EmitirNotas(IntToStr(vNumeroLote), ACiclo.Modo);
  }
  ConferirMarcaEnvio();
  // The answer is read, and an issued invoice written back, before the pause.
  switch (ACiclo.Apos) {
    case TAposEmitir::LerResposta:
      ChecarResposta(tmRecepcionar);
      AnexarMemoLog();
      if (FRotaNacional) CompletarDpsJaRecebida();
      break;
    case TAposEmitir::LerRespostaOuAviso:
      ChecarResposta(tmRecepcionar);
      if (memoLog->empty())
        FJanela.AppendLog(kMsgVerifiqueSituacao);
      else
        AnexarMemoLog();
      break;
    case TAposEmitir::AnalisarEnvio: {
      // A send that did not succeed (a schema refusal, a failed exchange, the lot's
      // errors) shows its errors as every other name does: the follow-up reads a query
      // this run did not make.
      const TNFSeEmiteResponse& emite = VexaNFSeX1->WebService().Emite();
      if (!emite.Sucesso && emite.Erros().Count() > 0) {
        ListaDeErros(emite.Erros());
        ListaDeAlertas(emite.Alertas());
      }
      analisarEnvioVexa();
      break;
    }
    case TAposEmitir::CaminhoProprio: break;
  }
  ConcluirMarcaEnvio();
  // The outcome is known: the banner says it now, not after the pause. Nothing follows
  // the pause but the end of the run, so no line announces it; a note left waiting is
  // said so.
  MostrarResultado();
  if (FJanela.Banner() == BannerAguardando()) {
    const TNFSeEmiteResponse& emite = VexaNFSeX1->WebService().Emite();
    // The request went out and its answer never came (or could not be read): the note
    // waits for that answer, which the next run asks for.
    if (Empty(emite.Protocolo) && EnvioIncerto(emite))
      AdicionarLog(MsgAguardando());
    else
      AdicionarLog("A NFS-e d" + (FRotaNacional ? "a DPS " + FIdDps : LoteAcompanhado()) + " ainda não foi confirmada " +
                   (FRotaNacional ? "pelo serviço nacional" : "pela prefeitura") + kAguardando);
  }
  Pausa(ACiclo.Pausa);

  if (!Empty(vNumeroNFSe) && vSituacao == "4") {
    ExecucaoComSucesso = true;
    GravarArquivoLog();
    Encerrar(3000);
  }
}

void TfrmPrincipal::ConsultarNotaEnviada(const TCicloProvedor& ACiclo, const TIdentificacaoRps& AEnviado) {
  if (ACiclo.Consulta == TConsultaEnviada::Nacional) {
    ConsultarNotaEnviadaNacional();
    return;
  }
  FJanela.SetBanner(BannerVerificando());
  const std::string& ARps = AEnviado.Numero;  // as it was sent
  const TWebServices& ws = VexaNFSeX1->WebService();
  const TNFSeWebserviceResponse* resposta = nullptr;
  switch (ACiclo.Consulta) {
    case TConsultaEnviada::PorRps:
    case TConsultaEnviada::PorRpsTipoMenos2: {
      AvisarConsulta("o RPS " + ARps, 1, 1);
      const TRpsDaConsulta consulta = RpsDaConsulta(*VexaNFSeX1, vTipoNFSE, AEnviado, ACiclo.Consulta);
      ConsultarNFSePorRps(consulta.Numero, consulta.Serie, consulta.Tipo, vProtocolo);
      ChecarResposta(tmConsultarNFSePorRps);
      resposta = &ws.ConsultaNFSeporRps();
      break;
    }
    case TConsultaEnviada::Lote:
    case TConsultaEnviada::LoteComRps:
      AvisarConsulta(ACiclo.Consulta == TConsultaEnviada::Lote ? "o protocolo " + vProtocolo : "o lote " + ARps, 1, 1);
      ConsultarLoteRps(vProtocolo, ACiclo.Consulta == TConsultaEnviada::Lote ? vProtocolo : ARps);
      ChecarResposta(tmConsultarLote);
      resposta = &ws.ConsultaLoteRps();
      break;
    case TConsultaEnviada::Nacional: return;  // asked for by its DPS, above
  }
  AnexarMemoLog();
  const auto Emitida = [&] { return !Empty(vNumeroNFSe) && vSituacao == "4"; };
  if (!Emitida()) ConfirmarNFSeDaNota(*resposta);
  const bool emitida = Emitida();
  ExecucaoComSucesso = resposta->Sucesso || emitida;
  if (!emitida && ConsultaSemServico(*resposta, ACiclo.Consulta == TConsultaEnviada::Lote
                                                    ? "o protocolo " + vProtocolo
                                                    : ACiclo.Consulta == TConsultaEnviada::LoteComRps ? "o lote " + ARps
                                                                                                     : "o RPS " + ARps))
    return;
  if (!emitida && ConsultaRecusadaPeloSchema(*resposta, ACiclo.Consulta == TConsultaEnviada::Lote
                                                            ? "o protocolo " + vProtocolo
                                                            : "o RPS " + ARps)) {
    GravarArquivoLog();
    return;
  }
  if (!emitida && DizNaoProcessado(*resposta))
    AdicionarLog("A prefeitura recebeu o RPS " + ARps + " mas ainda não o processou" + kAguardando);
  else if (!emitida && vSituacao != "3")
    AdicionarLog("A NFS-e do RPS " + ARps + " ainda não foi confirmada pela prefeitura" + kAguardando);
  GravarArquivoLog();
  if (vSituacao != "3") Encerrar(4000);
}

void TfrmPrincipal::LerNumeroLote(const TCicloProvedor& ACiclo) {
  if (!DataBase) throw EVexaDbError("Banco de dados não conectado");
  Sql = ComandoSqlCiclo(TComandoCiclo::NumeroLote, false);
  const TVexaDbResult r = DataBase->Query(Sql, {TVexaDbValue::Integer(vNotaServico)});
  // Like the RPS number, a lot without number of its own takes the note's code: never 0.
  vNumeroLote = vNotaServico;
  if (r.Empty()) return;
  const int64_t lote = r.Field(0, ACiclo.LoteDaNota ? "COD_NOTA_SERVICO" : "NumeroRPS").AsInteger();
  if (lote >= 1) vNumeroLote = lote;
}

const TNFSe& TfrmPrincipal::MontarNotaDoEnvio(const TCicloProvedor& ACiclo) {
  LerNumeroLote(ACiclo);
  MontarNota();
  if (VexaNFSeX1->NotasFiscais().Count() == 0) NotaNaoEncontrada();
  return VexaNFSeX1->NotasFiscais().Items(0)->NFSe();
}

void TfrmPrincipal::MontarNota() {
  TVexaNFSeX& nfse = *VexaNFSeX1;
  nfse.NotasFiscais().Clear();
  TWebServicesConf& ws = nfse.Configuracoes().WebServices();
  TVexaTipoAmbiente ambiente = ws.Ambiente;
  MontarNotaServico(
      *this, [&nfse]() -> TNFSe& { return nfse.NotasFiscais().New()->NFSe(); }, ambiente,
      nfse.Configuracoes().Geral().Provedor);
  FNumeroMontado = nfse.NotasFiscais().Count() > 0 ? nfse.NotasFiscais().Items(0)->NFSe().Numero : "";
  // The Id of the national DPS is the writer's, made of what the builder stated.
  FIdDps = FRotaNacional && nfse.NotasFiscais().Count() > 0
               ? TNFSeW_PadraoNacional::IdDPS(nfse.NotasFiscais().Items(0)->NFSe())
               : std::string();
  DeclararNotaMontada();
  // The builders of ISSRio and SAATRI take the environment from the branch.
  ws.Ambiente = ambiente;
}

void TfrmPrincipal::EnviarCaminhoProprio() {
  TVexaNFSeX& nfse = *VexaNFSeX1;
  AdicionarLog("=== DADOS DE ENVIO ===");
  AdicionarLog(std::string("Ambiente: ") +
               (nfse.Configuracoes().WebServices().Ambiente == taHomologacao ? "Homologação" : "Produção"));
  // The certificate was loaded at set-up when the provider uses it; reading the serial
  // number loads it otherwise, and one that cannot be loaded stops the run here.
  AdicionarLog("Certificado: " + nfse.SSL().CertNumeroSerie());

  {
    TDuranteEnvio envio(FEnviando);
    EmitirNotas(IntToStr(vNumeroLote), meAutomatico);
  }
  ConferirMarcaEnvio();
  const TNFSeEmiteResponse& emite = nfse.WebService().Emite();
  if (!emite.Sucesso) {
    ListaDeErros(emite.Erros());
    ListaDeAlertas(emite.Alertas());
    FJanela.ShowMessage(kMsgVerifiqueErros);
  }
  AdicionarLog("=== RESULTADO DO ENVIO ===");
  AdicionarLog(std::string("Sucesso: ") + SimNao(emite.Sucesso));
  AdicionarLog("Protocolo: " + emite.Protocolo);
  for (int i = 0; i < emite.Erros().Count(); ++i) {
    const auto& e = emite.Erros().Items(i);
    AdicionarLog("Erro: " + e.Codigo + " - " + UmaLinha(TextoDoErro(e.Descricao)));
  }

  ChecarResposta(tmRecepcionar);
  // The follow-up shows the summary (memoLog) itself.
  analisarEnvioVexa();
  ConcluirMarcaEnvio();
  GravarArquivoLog();
  if (!Empty(vNumeroNFSe) && vSituacao == "4") {
    ExecucaoComSucesso = true;
    Encerrar(3000);
  }
}

void TfrmPrincipal::EmitirNotas(const std::string& ALote, TmodoEnvio AModoEnvio) {
  VexaNFSeX1->Emitir(ALote, AModoEnvio, false);
}

// ---------------------------------------------------------------------------
// The national standard

namespace {

// "DPS" and the 42 digits of a DPS key.
bool IdDpsValido(const std::string& AId) {
  if (AId.size() != 45 || AId.rfind("DPS", 0) != 0) return false;
  return std::all_of(AId.begin() + 3, AId.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool TfrmPrincipal::ConsultarNFSeNacional(const std::string& AChave, const std::string& AIdDps) {
  // The NFS-e is recorded with its DPS as the send's protocol, unless the note holds one.
  vProtocolo = AIdDps;
  AvisarConsulta("a NFS-e de chave " + AChave, 1, 1);
  ConsultarNFSePorChave(AChave);
  ChecarResposta(tmConsultarNFSePorChave);
  AnexarMemoLog();
  return vSituacao == "4" && !Empty(vNumeroNFSe);
}

TfrmPrincipal::TDpsNacional TfrmPrincipal::ConsultarDpsNacional(const std::string& AIdDps) {
  const TWebServices& ws = VexaNFSeX1->WebService();
  AvisarConsulta("a DPS " + AIdDps, 1, 1);
  ConsultarDps(AIdDps);
  const TNFSeConsultaNFSeporRpsResponse& dps = ws.ConsultaNFSeporRps();
  const std::string chave = Trim(dps.idNota);
  if (!dps.Sucesso || chave.empty()) {
    ListaDeErros(dps.Erros());
    ListaDeAlertas(dps.Alertas());
    // The service's own "not found" of the Id: it issued no NFS-e for that DPS. Anything
    // else (a gateway's page, a failed exchange, an answer that cannot be read) says nothing.
    return dps.StatusHttp == 404 && ErroDoServico(dps.Erros()) ? TDpsNacional::Desconhecida
                                                                : TDpsNacional::Incerta;
  }
  return ConsultarNFSeNacional(chave, AIdDps) ? TDpsNacional::Emitida : TDpsNacional::Incerta;
}

TfrmPrincipal::TDpsNacional TfrmPrincipal::ConsultarDpsAberta(const std::string& AIdDps) {
  const TDpsNacional r = ConsultarDpsNacional(AIdDps);
  if (r == TDpsNacional::Emitida) {
    ExecucaoComSucesso = true;
    GravarArquivoLog();
    Encerrar(4000);
  } else if (r == TDpsNacional::Incerta) {
    AdicionarLog("Não foi possível confirmar se o serviço nacional já gerou a NFS-e da DPS " + AIdDps + kAguardando);
    GravarArquivoLog();
  }
  return r;
}

bool TfrmPrincipal::ConferirDpsSemResposta(bool AReenvio) {
  FJanela.SetBanner(BannerVerificando());
  const std::string id = FIdDps;
  // A note that holds an NFS-e is never sent again: the query only looks for it.
  const bool comNFSe = !Empty(FNumeroNFSeNota);
  const bool reenvio = AReenvio && !comNFSe;
  AdicionarLog("A DPS " + id + " foi enviada sem que a resposta fosse gravada: consultando o serviço nacional" +
               (reenvio ? " antes de enviá-la de novo." : "."));
  if (ConsultarDpsAberta(id) != TDpsNacional::Desconhecida) return false;
  // The caller refuses a note that holds an NFS-e, or that no longer builds, saying why.
  if (reenvio) AdicionarLog("O serviço nacional não tem NFS-e para a DPS " + id + ": ela será enviada de novo.");
  return true;
}

void TfrmPrincipal::ConsultarNotaEnviadaNacional() {
  FJanela.SetBanner(BannerVerificando());
  // A send through the national service has its DPS's Id for protocol. Any other protocol
  // is of a send to the municipality's own service, before it moved to the national
  // standard: the national service knows nothing of it, and the note is not sent again.
  const std::string id = Trim(vProtocolo);
  if (!IdDpsValido(id)) {
    FErroSemEspera = true;
    AdicionarLog("A nota " + IntToStr(vNotaServico) + " tem o protocolo " + id + ", de um envio ao serviço da " +
                 "prefeitura de antes do padrão nacional: o serviço nacional não a conhece, e ela não é enviada de " +
                 "novo. Confira a nota no portal da prefeitura; se ela não foi emitida, " + LiberarANota(true) + ".");
    GravarArquivoLog();
    return;
  }
  const TDpsNacional r = ConsultarDpsNacional(id);
  ExecucaoComSucesso = r == TDpsNacional::Emitida;
  if (r == TDpsNacional::Desconhecida)
    AdicionarLog("O serviço nacional não tem NFS-e para a DPS " + id + ", que a nota tem por protocolo" + kAguardando);
  else if (r == TDpsNacional::Incerta)
    AdicionarLog("Não foi possível confirmar se o serviço nacional já gerou a NFS-e da DPS " + id + kAguardando);
  GravarArquivoLog();
  Encerrar(4000);
}

void TfrmPrincipal::CompletarDpsJaRecebida() {
  const TNFSeEmiteResponse& emite = VexaNFSeX1->WebService().Emite();
  // The service refused the DPS as one whose series and number it issued already (naming
  // the NFS-e's key, which the component gives as the answer's link, or not).
  if (emite.Sucesso || !DpsJaExiste(emite) || (vSituacao == "4" && !Empty(vNumeroNFSe))) return;
  std::string chave = Trim(emite.Link);
  // Another note of the database that holds that NFS-e, or sent that DPS.
  const auto outraNota = [&] {
    TNFSeLida lida;
    lida.Nacional = true;
    lida.Chave = chave;
    const TOutraNota outra = TRegistroEnvio::OutraNotaComNFSe(*DataBase, NotaDoEnvio(), "", lida);
    return outra.Tipo != TOutraNota::TTipo::Nenhuma ? outra.Nota
                                                     : TRegistroEnvio::OutraNotaDaDps(*DataBase, NotaDoEnvio(), FIdDps);
  };
  // Whether an earlier run of this note sent that DPS. Either way the NFS-e the service
  // has for the Id is this note's only when it carries a DPS this note signed: this very
  // request may have issued it (received twice, the answer of the first lost).
  const bool primeiro = !(FRegistroEnvio.Existe && !FRegistroEnvio.IdDps.empty() && FRegistroEnvio.IdDps == FIdDps);
  if (const std::string outra = chave.empty() ? std::string() : outraNota(); !outra.empty())
    DpsDeOutraNota(chave, outra, "", primeiro);
  if (chave.empty()) {
    // Its key asked for by the DPS. Until the service tells it the send stays open.
    AdicionarLog("O serviço nacional recusou a DPS " + FIdDps + " como uma que ele já tem (" +
                 std::string(TVexaNFSeProviderPadraoNacional::kCodigoDPSJaExiste) +
                 "), sem dizer a chave da NFS-e dela: consultando o serviço nacional pela DPS.");
    AvisarConsulta("a DPS " + FIdDps, 1, 1);
    ConsultarDps(FIdDps);
    const TNFSeConsultaNFSeporRpsResponse& dps = VexaNFSeX1->WebService().ConsultaNFSeporRps();
    chave = dps.Sucesso ? Trim(dps.idNota) : std::string();
    if (chave.empty()) {
      ListaDeErros(dps.Erros());
      ListaDeAlertas(dps.Alertas());
      AdicionarLog("Não foi possível confirmar se o serviço nacional já gerou a NFS-e da DPS " + FIdDps + kAguardando);
      return;
    }
    // Another note holds it, or sent it: its series and number are that note's, and this
    // one's DPS was never issued.
    if (const std::string outra = outraNota(); !outra.empty()) DpsDeOutraNota(chave, outra, "", primeiro);
  }
  AdicionarLog("O serviço nacional já tinha a DPS " + FIdDps + ", com a NFS-e de chave " + chave +
               ": a NFS-e é consultada, e gravada na nota se leva a DPS que a nota assinou, sem enviar a DPS de novo.");
  try {
    ConsultarNFSeNacional(chave, FIdDps);
  } catch (const ENFSeDeOutroEnvio& e) {
    DpsDeOutraNota(chave, "", e.Diferencas(), primeiro);
  }
}

void TfrmPrincipal::DpsDeOutraNota(const std::string& AChave, const std::string& ANota,
                                   const std::string& ADiferenca, bool APrimeiro) {
  FOutraNFSe = false;
  FErroSemEspera = true;
  vSituacao.clear();
  DesfazerMarcaEnvio();
  const std::string nfse = AChave.empty() ? "por uma NFS-e (o serviço nacional não disse a chave dela)"
                                          : "pela NFS-e de chave " + AChave;
  const std::string dela = !ANota.empty() ? ", da nota " + ANota
                           : APrimeiro    ? ", que esta nota não enviou (nenhum envio desta DPS estava aberto" +
                                             (ADiferenca.empty() ? std::string(")") : "; ela tem " + ADiferenca + ")")
                                          : ", que não é desta nota (ela tem " + ADiferenca + ")";
  throw EVexaException("A série " + FEnvio.SerieRps + " e o número " + FEnvio.NumeroRps + " da DPS " + FIdDps +
                       " já foram usados " + nfse + dela + ": o serviço nacional não aceita outra DPS com eles, e " +
                       "nada desta nota foi emitido nem gravado. Informe outro " +
                       ColunaDaNota(Profissional(), "NumeroRPS") + " (ou outra SerieRPS) para a nota " +
                       IntToStr(vNotaServico) + " no sistema de gestão e execute de novo" +
                       (ANota.empty() && APrimeiro
                            ? "; se aquela NFS-e é desta nota (emitida antes, e o registro dela desfeito no sistema " +
                                  std::string("de gestão), registre-a na nota pelo sistema de gestão em vez disso, ") +
                                  "com o comando da seção 3.4 do guia de instalação (Registrar à mão a NFS-e de uma nota)."
                            : "."));
}

void TfrmPrincipal::ConsultarDps(const std::string& AIdDps) { VexaNFSeX1->ConsultarDPSPorChave(AIdDps); }

void TfrmPrincipal::ConsultarSeqRps() { VexaNFSeX1->ConsultarSeqRps(); }

void TfrmPrincipal::ConsultarNFSePorChave(const std::string& AChave) { VexaNFSeX1->ConsultarNFSePorChave(AChave); }

void TfrmPrincipal::ConsultarLoteRps(const std::string& AProtocolo, const std::string& ALote) {
  VexaNFSeX1->ConsultarLoteRps(AProtocolo, ALote);
}

void TfrmPrincipal::ConsultarNFSePorRps(const std::string& ANumRps, const std::string& ASerie,
                                        const std::string& ATipo, const std::string& ACodVerificacao) {
  VexaNFSeX1->ConsultarNFSePorRps(ANumRps, ASerie, ATipo, ACodVerificacao, "", "");
}

}  // namespace quorvane
