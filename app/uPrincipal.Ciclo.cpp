// The send and status cycle: one run for one note, by the provider name.
#include <exception>

#include "QuorvaneSql.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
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

}  // namespace

void TfrmPrincipal::pEnviaNotaPrefeitura(int ACodFilial, int ANotaServico, int ACodProfissional) {
  vCodFilial = ACodFilial;
  vNotaServico = ANotaServico;
  vCodProfissional = ACodProfissional;
  LogGravado = false;
  ExecucaoComSucesso = false;
  FNumeroMontado.clear();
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
  FJanela.AppendLog(MascararSegredos(AMensagem));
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
  if (!DataBase) throw EVexaDbError("Banco de dados não conectado");
  TVexaDbParams p{TVexaDbValue::Integer(vNotaServico)};
  if (Profissional()) p.push_back(TVexaDbValue::Integer(vCodProfissional));
  Sql = ComandoSqlCiclo(TComandoCiclo::SituacaoRps, Profissional());
  const TVexaDbResult r = DataBase->Query(Sql, p);
  if (r.Empty()) return false;
  AProtocolo = r.Field(0, "ASSINATURA").AsString();
  ARps = r.Field(0, "NumeroRPS").AsString();
  ATipoRps = r.Field(0, "TipoRPS").AsString();
  ASerieRps = vTipoNFSE == "ISSDSF" ? "99" : r.Field(0, "SerieRPS").AsString();
  return Trim(r.Field(0, "SITUACAO_NFSE").AsString()) == "2";
}

void TfrmPrincipal::Pausa(int64_t AMilissegundos) {
  if (AMilissegundos > 0) FSleeper.Sleep(AMilissegundos);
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
    ConsultarNotaEnviada(ACiclo, rps, serie, tipo);
    return;
  }

  vProtocolo.clear();
  vSituacao.clear();
  vNumeroNFSe.clear();
  FJanela.SetBanner(kBannerEnviandoRps);
  LerNumeroLote(ACiclo);
  MontarNota();

  if (ACiclo.Apos == TAposEmitir::CaminhoProprio) {
    EnviarCaminhoProprio();
    return;
  }

  EmitirNotas(IntToStr(vNumeroLote), ACiclo.Modo);
  Pausa(ACiclo.Pausa);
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

  EmitirNotas(IntToStr(vNumeroLote), meAutomatico);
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
    AdicionarLog("Erro: " + e.Codigo + " - " + e.Descricao);
  }

  ChecarResposta(tmRecepcionar);
  analisarEnvioVexa();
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
