// The send and status cycle: one run for one note, by the provider name.
#include <algorithm>
#include <exception>
#include <functional>

#include "QuorvaneSql.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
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

// The status query of a note already sent.
enum class TConsultaEnviada {
  PorRps,            // ConsultarNFSePorRps with the note's RPS type
  PorRpsTipoMenos2,  // ConsultarNFSePorRps with the RPS type "-2"
  Lote,              // ConsultarLoteRps, the protocol also as lot number
  LoteComRps,        // ConsultarLoteRps, the RPS number as lot number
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
};

namespace {

// Send mode, pause, follow-up and status query of each provider name served through the
// component ("BAUHAUS" has its own JSON path).
const TCicloProvedor kCiclos[] = {
    {"BETHA", meLoteSincrono, 0, TAposEmitir::LerResposta, TConsultaEnviada::PorRps, false},
    {"ISSDSF", meLoteAssincrono, 0, TAposEmitir::AnalisarEnvio, TConsultaEnviada::PorRps, false},
    {"COPLAN", meLoteSincrono, 3000, TAposEmitir::LerResposta, TConsultaEnviada::PorRps, true},
    {"IPM", meAutomatico, 2000, TAposEmitir::LerResposta, TConsultaEnviada::Lote, false},
    {"AssessorPublico", meLoteAssincrono, 3000, TAposEmitir::LerRespostaOuAviso, TConsultaEnviada::LoteComRps, false},
    {"WEBISS", meLoteAssincrono, 0, TAposEmitir::AnalisarEnvio, TConsultaEnviada::Lote, false},
    {"FIORILLI", meLoteSincrono, 0, TAposEmitir::AnalisarEnvio, TConsultaEnviada::Lote, false},
    {"AGILI", meUnitario, 3000, TAposEmitir::LerResposta, TConsultaEnviada::PorRpsTipoMenos2, false},
    {"PUBLICA", meAutomatico, 0, TAposEmitir::LerResposta, TConsultaEnviada::Lote, false},
    {"RLZ", meLoteSincrono, 2000, TAposEmitir::LerResposta, TConsultaEnviada::PorRps, false},
    {"ISS.NET", meLoteAssincrono, 2000, TAposEmitir::LerResposta, TConsultaEnviada::Lote, false},
    {"ISSRio", meAutomatico, 0, TAposEmitir::CaminhoProprio, TConsultaEnviada::PorRps, false},
    {"SAATRI", meAutomatico, 0, TAposEmitir::CaminhoProprio, TConsultaEnviada::PorRps, false},
};

const TCicloProvedor* CicloDoProvedor(const std::string& ANome) {
  for (const auto& c : kCiclos)
    if (ANome == c.Nome) return &c;
  return nullptr;
}

bool ComCodigo(const TNFSeEventoCollection& AErros, const std::function<bool(const std::string&)>& ACodigo) {
  for (int i = 0; i < AErros.Count(); ++i)
    if (ACodigo(AErros.Items(i).Codigo)) return true;
  return false;
}

// A send whose outcome is open: the exchange failed (X999) or its answer could not be
// read (X201 to X214); the municipality may hold the invoice.
bool EnvioIncerto(const TNFSeEventoCollection& AErros) {
  return ComCodigo(AErros, [](const std::string& c) { return c == Cod999 || c.rfind("X2", 0) == 0; });
}

// A query that did not say whether the municipality has the NFS-e: any error of the
// component's own (not sent, not offered, failed, unreadable) except the answers that
// plainly hold no NFS-e (no list, no NFS-e, no RPS).
bool ConsultaSemResposta(const TNFSeEventoCollection& AErros) {
  return ComCodigo(AErros, [](const std::string& c) {
    return c.rfind('X', 0) == 0 && c != Cod202 && c != Cod203 && c != Cod208;
  });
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
  ExecucaoComSucesso = false;
  FNumeroMontado.clear();
  FMarcaEnvio = false;
  FProtocoloGravado = false;
  FJanela.ClearLog();
  try {
    if (vTipoNFSE == "BAUHAUS") {
      pEnviaNotaBAUHAUS();
      return;
    }
    const TCicloProvedor* ciclo = CicloDoProvedor(vTipoNFSE);
    if (!ciclo) throw EVexaException("Provedor não atendido pelo emissor: " + vTipoNFSE);
    CaminhoComponente(*ciclo);
  } catch (const std::exception& e) {
    FalhaDoCiclo(e.what());
  }
}

void TfrmPrincipal::FalhaDoCiclo(const std::string& AMensagem) {
  ExecucaoComSucesso = false;
  FJanela.AppendLog("ERRO");
  FJanela.AppendLog(UmaLinha(MascararSegredos(AMensagem)));
  // What the service answered is in its saved copy; the screen gets one line about it.
  if (vTipoNFSE == "BAUHAUS") FJanela.AppendLog(MascararSegredos(RespostaJsonBAUHAUS()));
  if (!LogGravado) {
    try {
      GravarArquivoLog();
    } catch (const std::exception& e) {
      FJanela.AppendLog("Não foi possível gravar o arquivo de log: " + std::string(e.what()));
    }
  }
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
  if (!DataBase) throw EVexaDbError("Banco de dados não conectado");
  TVexaDbParams p{TVexaDbValue::Integer(vNotaServico)};
  if (Profissional()) p.push_back(TVexaDbValue::Integer(vCodProfissional));
  Sql = ComandoSqlCiclo(TComandoCiclo::SituacaoRps, Profissional());
  const TVexaDbResult r = DataBase->Query(Sql, p);
  if (r.Empty()) return false;
  FNotaExiste = true;
  AProtocolo = TextoDaColuna(r, 0, "ASSINATURA");
  ARps = TextoDaColuna(r, 0, "NumeroRPS");
  ATipoRps = TextoDaColuna(r, 0, "TipoRPS");
  ASerieRps = vTipoNFSE == "ISSDSF" ? "99" : TextoDaColuna(r, 0, "SerieRPS");
  FSituacaoNota = Trim(r.Field(0, "SITUACAO_NFSE").AsString());
  FNumeroNFSeNota = Trim(r.Field(0, "NumeroNFSe").AsString());
  return FSituacaoNota == "2";
}

void TfrmPrincipal::NotaNaoEncontrada() const {
  const std::string nota = "Nota " + IntToStr(vNotaServico);
  if (!FNotaExiste) throw EVexaException(nota + " não encontrada.");
  if (FSituacaoNota == "4" || !Empty(FNumeroNFSeNota))
    throw EVexaException(nota + " já emitida" + (Empty(FNumeroNFSeNota) ? "" : ": NFS-e " + FNumeroNFSeNota) + ".");
  throw EVexaException(nota + " não pode ser enviada: ela já tem protocolo (Assinatura) ou o cliente ou o CNAE " +
                       "dela não estão cadastrados.");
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
      // said that it holds no NFS-e for this RPS, so the note was never sent.
      if (Trim(FAntesDaMarca[0].AsString()) == "2") FAntesDaMarca[0] = TVexaDbValue::Null();
    }
    TVexaDbParams p{TVexaDbValue::Integer(vNumeroLote), TVexaDbValue::Integer(StrToInt64Def(Trim(ANumeroRps), 0))};
    p.insert(p.end(), chave.begin(), chave.end());
    Sql = ComandoSqlCiclo(TComandoCiclo::MarcarEnvio, prof);
    FMarcaEnvio = DataBase->Execute(Sql, p) > 0;
  });
}

void TfrmPrincipal::ConcluirMarcaEnvio() {
  if (!FMarcaEnvio) return;
  FMarcaEnvio = false;
  const TNFSeEmiteResponse& emite = VexaNFSeX1->WebService().Emite();
  const bool emitida = vSituacao == "4" && !Empty(vNumeroNFSe);
  if (emitida || FProtocoloGravado || emite.Sucesso || !Empty(emite.Protocolo) || EnvioIncerto(emite.Erros()) ||
      FAntesDaMarca.size() != 3)
    return;
  // Refused: nothing of this send is held by the municipality.
  TVexaDbParams p = FAntesDaMarca;
  p.push_back(TVexaDbValue::Integer(vCodFilial));
  p.push_back(TVexaDbValue::Integer(vNotaServico));
  if (Profissional()) p.push_back(TVexaDbValue::Integer(vCodProfissional));
  EmTransacao([&] {
    Sql = ComandoSqlCiclo(TComandoCiclo::DesfazerMarcaEnvio, Profissional());
    DataBase->Execute(Sql, p);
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
        AdicionarLog("Não foi possível gravar o protocolo " + emite.Protocolo + ": " + e.what());
      }
    }
  }
  Pausa(AMilissegundos);
}

bool TfrmPrincipal::ConferirEnvioSemResposta(const TCicloProvedor& ACiclo, const std::string& ARps,
                                             const std::string& ASerie, const std::string& ATipo) {
  FJanela.SetBanner(kBannerVerificandoRps);
  AdicionarLog("O RPS " + ARps + " foi enviado sem que a resposta fosse gravada: consultando a prefeitura antes " +
               "de enviá-lo de novo.");
  ConsultarNFSePorRps(ARps, ASerie, ACiclo.Consulta == TConsultaEnviada::PorRpsTipoMenos2 ? "-2" : ATipo, "");
  ChecarResposta(tmConsultarNFSePorRps);
  AnexarMemoLog();
  if (!Empty(vNumeroNFSe) && vSituacao == "4") {
    ExecucaoComSucesso = true;
    GravarArquivoLog();
    Pausa(4000);
    FJanela.Terminate();
    return false;
  }
  const TNFSeConsultaNFSeporRpsResponse& r = VexaNFSeX1->WebService().ConsultaNFSeporRps();
  if (!Empty(r.NumeroNota) || ConsultaSemResposta(r.Erros())) {
    AdicionarLog("Não foi possível confirmar se a prefeitura já gerou a NFS-e do RPS " + ARps +
                 ": a nota continua aguardando e será consultada de novo na próxima execução.");
    GravarArquivoLog();
    return false;
  }
  AdicionarLog("A prefeitura não tem NFS-e para o RPS " + ARps + ": ele será enviado de novo.");
  return true;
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

void TfrmPrincipal::CaminhoComponente(const TCicloProvedor& ACiclo) {
  ConfigurarComponenteVexa();
  vProtocolo.clear();
  std::string rps, tipo, serie;
  if (checaSituacaoRps(vProtocolo, rps, tipo, serie)) {
    if (!Empty(vProtocolo)) {
      ConsultarNotaEnviada(ACiclo, rps, serie, tipo);
      return;
    }
    // Asked for as it was sent: the invoice is built again for its RPS identification.
    const TIdentificacaoRps& enviado = MontarNotaDoEnvio(ACiclo).IdentificacaoRps;
    if (!ConferirEnvioSemResposta(ACiclo, enviado.Numero, vTipoNFSE == "ISSDSF" ? serie : enviado.Serie, tipo))
      return;
  }

  vProtocolo.clear();
  vSituacao.clear();
  vNumeroNFSe.clear();
  FJanela.SetBanner(kBannerEnviandoRps);
  MarcarEnvio(MontarNotaDoEnvio(ACiclo).IdentificacaoRps.Numero);

  if (ACiclo.Apos == TAposEmitir::CaminhoProprio) {
    EnviarCaminhoProprio();
    return;
  }

  {
    TDuranteEnvio envio(FEnviando);
    EmitirNotas(IntToStr(vNumeroLote), ACiclo.Modo);
  }
  // The answer is read, and an issued invoice written back, before the pause.
  switch (ACiclo.Apos) {
    case TAposEmitir::LerResposta:
      ChecarResposta(tmRecepcionar);
      AnexarMemoLog();
      break;
    case TAposEmitir::LerRespostaOuAviso:
      ChecarResposta(tmRecepcionar);
      if (memoLog->empty())
        FJanela.AppendLog(kMsgVerifiqueSituacao);
      else
        AnexarMemoLog();
      break;
    case TAposEmitir::AnalisarEnvio: analisarEnvioVexa(); break;
    case TAposEmitir::CaminhoProprio: break;
  }
  ConcluirMarcaEnvio();
  Pausa(ACiclo.Pausa);

  if (!Empty(vNumeroNFSe) && vSituacao == "4") {
    ExecucaoComSucesso = true;
    GravarArquivoLog();
    Pausa(3000);
    FJanela.Terminate();
  }
}

void TfrmPrincipal::ConsultarNotaEnviada(const TCicloProvedor& ACiclo, const std::string& ARps,
                                         const std::string& ASerie, const std::string& ATipo) {
  FJanela.SetBanner(kBannerVerificandoRps);
  const TWebServices& ws = VexaNFSeX1->WebService();
  bool sucesso = false;
  switch (ACiclo.Consulta) {
    case TConsultaEnviada::PorRps:
    case TConsultaEnviada::PorRpsTipoMenos2:
      ConsultarNFSePorRps(ARps, ASerie, ACiclo.Consulta == TConsultaEnviada::PorRps ? ATipo : "-2", vProtocolo);
      ChecarResposta(tmConsultarNFSePorRps);
      sucesso = ws.ConsultaNFSeporRps().Sucesso;
      break;
    case TConsultaEnviada::Lote:
    case TConsultaEnviada::LoteComRps:
      ConsultarLoteRps(vProtocolo, ACiclo.Consulta == TConsultaEnviada::Lote ? vProtocolo : ARps);
      ChecarResposta(tmConsultarLote);
      sucesso = ws.ConsultaLoteRps().Sucesso;
      break;
  }
  AnexarMemoLog();
  ExecucaoComSucesso = sucesso || (!Empty(vNumeroNFSe) && vSituacao == "4");
  GravarArquivoLog();
  if (vSituacao != "3") {
    Pausa(4000);
    FJanela.Terminate();
  }
}

void TfrmPrincipal::LerNumeroLote(const TCicloProvedor& ACiclo) {
  if (!DataBase) throw EVexaDbError("Banco de dados não conectado");
  Sql = ComandoSqlCiclo(TComandoCiclo::NumeroLote, false);
  const TVexaDbResult r = DataBase->Query(Sql, {TVexaDbValue::Integer(vNotaServico)});
  if (r.Empty()) return;
  vNumeroLote = static_cast<int>(r.Field(0, ACiclo.LoteDaNota ? "COD_NOTA_SERVICO" : "NumeroRPS").AsInteger());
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
  // The builders of ISSRio and SAATRI take the environment from the branch.
  ws.Ambiente = ambiente;
}

void TfrmPrincipal::EnviarCaminhoProprio() {
  TVexaNFSeX& nfse = *VexaNFSeX1;
  AdicionarLog("=== DADOS DE ENVIO ===");
  AdicionarLog(std::string("Ambiente: ") +
               (nfse.Configuracoes().WebServices().Ambiente == taHomologacao ? "Homologação" : "Produção"));
  // Reading the serial number loads the configured certificate; one that cannot be
  // loaded stops the run here.
  AdicionarLog("Certificado: " + nfse.SSL().CertNumeroSerie());

  {
    TDuranteEnvio envio(FEnviando);
    EmitirNotas(IntToStr(vNumeroLote), meAutomatico);
  }
  const TNFSeEmiteResponse& emite = nfse.WebService().Emite();
  if (!emite.Sucesso) {
    ListaDeErros(emite.Erros());
    ListaDeAlertas(emite.Alertas());
    FJanela.ShowMessage(kMsgVerifiqueErros);
  }
  AdicionarLog("=== RESULTADO DO ENVIO ===");
  AdicionarLog(std::string("Sucesso: ") + (emite.Sucesso ? "True" : "False"));
  AdicionarLog("Protocolo: " + emite.Protocolo);
  for (int i = 0; i < emite.Erros().Count(); ++i) {
    const auto& e = emite.Erros().Items(i);
    AdicionarLog("Erro: " + e.Codigo + " - " + UmaLinha(e.Descricao));
  }

  ChecarResposta(tmRecepcionar);
  analisarEnvioVexa();
  ConcluirMarcaEnvio();
  AnexarMemoLog();
  GravarArquivoLog();
  if (!Empty(vNumeroNFSe) && vSituacao == "4") {
    ExecucaoComSucesso = true;
    Pausa(3000);
    FJanela.Terminate();
  }
}

void TfrmPrincipal::EmitirNotas(const std::string& ALote, TmodoEnvio AModoEnvio) {
  VexaNFSeX1->Emitir(ALote, AModoEnvio, false);
}

void TfrmPrincipal::ConsultarLoteRps(const std::string& AProtocolo, const std::string& ALote) {
  VexaNFSeX1->ConsultarLoteRps(AProtocolo, ALote);
}

void TfrmPrincipal::ConsultarNFSePorRps(const std::string& ANumRps, const std::string& ASerie,
                                        const std::string& ATipo, const std::string& ACodVerificacao) {
  VexaNFSeX1->ConsultarNFSePorRps(ANumRps, ASerie, ATipo, ACodVerificacao, "", "");
}

}  // namespace quorvane
