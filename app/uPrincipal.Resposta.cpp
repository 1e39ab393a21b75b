// Answer analysis: the component's responses turned into the summary in the log, the
// run's protocol, situation and NFS-e number, and the write-back into the note.
#include <exception>
#include <utility>

#include "QuorvaneSql.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderBase.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "uPrincipal.hpp"

namespace quorvane {

using namespace vexa;
using namespace vexa::platform;

namespace {

// Stored copies of an XML document have every "<br>" (any letter case) as "\n" text.
std::string ComQuebrasMarcadas(const std::string& AXml) { return fReplace(AXml, "<br>", "\\n", false); }

// The NFS-e XML with markers replaced, or the RPS as stored (ARps) when there is no
// NFS-e XML.
std::string XmlDaNota(const TNotaFiscal& ANota, const std::string& ARps) {
  const std::string nfse = ANota.GetXmlNfse();
  return ComQuebrasMarcadas(nfse.empty() ? ARps : nfse);
}

// The NFS-e number as the integer the note's column holds. Anything but 1 to 18
// digits is an answer the program cannot record.
int64_t NumeroNFSeGravavel(const std::string& ANumero) {
  const std::string n = Trim(ANumero);
  bool digitos = !n.empty() && n.size() <= 18;
  for (char c : n) digitos = digitos && c >= '0' && c <= '9';
  if (!digitos) throw EVexaException("Número da NFS-e inválido na resposta da prefeitura: \"" + ANumero + "\"");
  return std::stoll(n);
}

bool ComItens(const TNFSeEventoCollection& AItens) { return AItens.Count() > 0; }

// The lines of an errors or alerts block: nothing for an empty list. Each message as the
// run's log shows it (TextoDoErro).
std::vector<std::string> LinhasDoBloco(const char* ATitulo, const TNFSeEventoCollection& AItens,
                                       const TfrmPrincipal& AFrm) {
  std::vector<std::string> l;
  if (!ComItens(AItens)) return l;
  l.push_back(" ");
  l.push_back(ATitulo);
  for (int i = 0; i < AItens.Count(); ++i) {
    const auto& e = AItens.Items(i);
    l.push_back("Código  : " + UmaLinha(e.Codigo));
    l.push_back("Mensagem: " + UmaLinha(AFrm.TextoDoErro(e.Descricao)));
    l.push_back("Correção: " + UmaLinha(e.Correcao));
    l.push_back("---------");
  }
  return l;
}

}  // namespace

void TfrmPrincipal::EmTransacao(const std::function<void()>& AAcao,
                                const std::function<void(const std::exception&)>& AFalha) {
  // What failed is told to AFalha, which may raise its own error in its place.
  auto falhou = [&] {
    if (!AFalha) return;
    try {
      throw;
    } catch (const std::exception& e) {
      AFalha(e);
    }
  };
  if (FEmTransacao) {
    try {
      AAcao();
    } catch (...) {
      falhou();
      throw;
    }
    return;
  }
  if (!DataBase) throw EVexaDbError("Banco de dados não conectado");
  DataBase->BeginTransaction();
  FEmTransacao = true;
  try {
    AAcao();
    FEmTransacao = false;
    DataBase->Commit();
  } catch (...) {
    FEmTransacao = false;
    try {
      DataBase->Rollback();
    } catch (const std::exception&) {
      // The original error is the one to report.
    }
    falhou();
    throw;
  }
}

bool TfrmPrincipal::NotaEmitida(const TNotaFiscal& ANota) const {
  const std::string& numero = ANota.NFSe().Numero;
  if (Empty(numero)) return false;
  return numero != FNumeroMontado || !ANota.GetXmlNfse().empty();
}

// ---------------------------------------------------------------------------
// Summary blocks

void TfrmPrincipal::BlocoErros(const TNFSeEventoCollection& AErros) {
  for (auto& l : LinhasDoBloco("Erro(s):", AErros, *this)) memoLog->push_back(std::move(l));
}

void TfrmPrincipal::BlocoAlertas(const TNFSeEventoCollection& AAlertas) {
  for (auto& l : LinhasDoBloco("Alerta(s):", AAlertas, *this)) memoLog->push_back(std::move(l));
  GuardarAlertasDaResposta(AAlertas);
}

void TfrmPrincipal::GuardarAlertasDaResposta(const TNFSeEventoCollection& AAlertas) {
  // What the answer said, for the summary of an NFS-e recorded (the writer's notes on the
  // message sent are no news once the municipality took it).
  TNFSeEventoCollection daResposta;
  for (int i = 0; i < AAlertas.Count(); ++i)
    if (!AAlertas.Items(i).DaEscrita) daResposta.New() = AAlertas.Items(i);
  for (auto& l : LinhasDoBloco("Alerta(s):", daResposta, *this))
    FAlertasDaResposta.push_back(std::move(l));
}

std::vector<std::string> LinhasNotaEmitida(const std::string& AProtocoloLote, const std::string& ANumero,
                                           const std::string& ACodigoVerificacao, TDateTime ADataEmissao) {
  const bool codigo = !Trim(AProtocoloLote).empty() && Trim(AProtocoloLote) == Trim(ACodigoVerificacao);
  return {kMsgNotaGerada,
          " ",
          "Protocolo/Lote..: " + AProtocoloLote + (codigo ? kProtocoloECodigo : ""),
          "NFS-e Número....: " + ANumero,
          "Cod. Verificação: " + ACodigoVerificacao,
          "Data de Emissão.: " + (ADataEmissao > 0 ? FormatDateTimeBr(ADataEmissao, "dd/mm/yyyy") : std::string()),
          " "};
}

std::string TfrmPrincipal::NumeroLoteDoEnvio() const {
  const std::string lote = Trim(VexaNFSeX1->WebService().Emite().NumeroLote);
  if (!lote.empty() && lote != "0") return lote;
  if (vNumeroLote > 0) return IntToStr(vNumeroLote);
  // A run that only queries a note sent before: the lot its send mark recorded.
  return FLoteNota > 0 ? IntToStr(FLoteNota) : std::string();
}

void TfrmPrincipal::BlocoEmitida(const TNotaFiscal& ANota, const TNFSeLida& ALida) {
  const TNFSe& n = ANota.NFSe();
  // What the note records as its protocol; where it records none, the lot the RPS went
  // in, said so.
  std::string protocolo = Trim(vProtocolo);
  if (protocolo.empty()) {
    protocolo = Trim(n.NumeroLote);
    if (protocolo.empty() || protocolo == "0") protocolo = NumeroLoteDoEnvio();
    if (!protocolo.empty()) protocolo += " (o lote do envio: a nota não guarda protocolo)";
  }
  for (auto& l : LinhasNotaEmitida(protocolo, n.Numero, n.CodigoVerificacao, n.DataEmissao))
    memoLog->push_back(std::move(l));
  // What the answer warned of (an amount it states that is no number, an NFS-e listed
  // twice) still stands under the NFS-e recorded; so does a change of the note since its
  // send, which the NFS-e does not state.
  memoLog->insert(memoLog->end(), FAlertasDaResposta.begin(), FAlertasDaResposta.end());
  if (const std::string aviso = AvisoNotaAlterada(ALida); !aviso.empty()) memoLog->push_back(aviso);
}

void TfrmPrincipal::ProtocoloAGravar(const TNotaFiscal& ANota) {
  if (Empty(vProtocolo)) vProtocolo = VexaNFSeX1->WebService().Emite().Protocolo;
  vCodigoVerificacao = ANota.NFSe().CodigoVerificacao;
  vNumeroNFSe = ANota.NFSe().Numero;
  if (Empty(vProtocolo)) vProtocolo = vCodigoVerificacao;
}

void TfrmPrincipal::ListaDeErros(const TNFSeEventoCollection& aErros) {
  for (const auto& l : LinhasDoBloco("Erro(s):", aErros, *this)) FJanela.AppendLog(l);
}

void TfrmPrincipal::ListaDeAlertas(const TNFSeEventoCollection& aAlertas) {
  for (const auto& l : LinhasDoBloco("Alerta(s):", aAlertas, *this)) FJanela.AppendLog(l);
}

// ---------------------------------------------------------------------------
// Write-back

void TfrmPrincipal::atualizarStatusVerificarSituacao(const std::string& Protocolo) {
  EmTransacao([&] {
    TVexaDbParams p{TVexaDbValue::Text(Protocolo), TVexaDbValue::Integer(vCodFilial),
                    TVexaDbValue::Integer(vNotaServico)};
    if (Profissional()) p.push_back(TVexaDbValue::Integer(vCodProfissional));
    Sql = ComandoSqlCiclo(TComandoCiclo::GravarProtocolo, Profissional());
    int64_t linhas = 0;
    try {
      linhas = DataBase->Execute(Sql, p);
    } catch (const EVexaDbError& e) {
      throw EVexaDbError("Não foi possível gravar o protocolo " + Protocolo + " na nota " + IntToStr(vNotaServico) +
                         ": " + e.what());
    }
    // Said once: every later write of the run's protocol meets the same record.
    if (linhas == 0 && !std::exchange(FAvisoJaRegistrada, true))
      AdicionarLog("A nota " + IntToStr(vNotaServico) + " já está registrada como emitida (por outra execução do " +
                   "emissor): o protocolo " + Protocolo + " desta execução não foi gravado, e a nota continua como " +
                   "está.");
    // Held either way: the outcome of this send is with the municipality.
    FProtocoloGravado = true;

    // The first answer document, kept once.
    const TNotasFiscais& notas = VexaNFSeX1->NotasFiscais();
    if (notas.Count() == 0) return;
    try {
      const TNotaFiscal& nota = *notas.Items(0);
      TVexaDbParams x{TVexaDbValue::Text(XmlDaNota(nota, RpsGuardado(nota))),
                      TVexaDbValue::Integer(vNotaServico),
                      TVexaDbValue::Integer(vCodFilial)};
      if (Profissional()) x.push_back(TVexaDbValue::Integer(vCodProfissional));
      DataBase->Execute(ComandoSqlCiclo(TComandoCiclo::GravarPrimeiroRetorno, Profissional()), x);
    } catch (const std::exception& e) {
      AdicionarLog("Não foi possível gravar o XML de retorno da nota: " + std::string(e.what()));
    }
  });
}

std::string TfrmPrincipal::RpsGuardado(const TNotaFiscal& ANota) const {
  auto* provedor = VexaNFSeX1 ? dynamic_cast<vexa::TVexaNFSeXProvider*>(VexaNFSeX1->Provider().get()) : nullptr;
  return provedor && !ANota.XmlRps.empty() ? provedor->TextoArquivoRps(ANota) : ANota.XmlRps;
}

void TfrmPrincipal::RegistroFalhou(const std::exception& AErro, const std::string& ANumero) {
  // Nothing of the NFS-e is recorded: the run did not issue it as far as the note says.
  vSituacao.clear();
  if (dynamic_cast<const EVexaDbError*>(&AErro))
    throw EVexaException("Não foi possível gravar a NFS-e " + Trim(ANumero) + " na nota " + IntToStr(vNotaServico) +
                         ": " + AErro.what());
  throw;
}

void TfrmPrincipal::ProtocoloDaNota() {
  TVexaDbParams p{TVexaDbValue::Integer(vNotaServico)};
  if (Profissional()) p.push_back(TVexaDbValue::Integer(vCodProfissional));
  const TVexaDbResult r = DataBase->Query(ComandoSqlCiclo(TComandoCiclo::SituacaoRps, Profissional()), p);
  if (r.Empty()) return;
  const std::string protocolo = TextoDaColuna(r, 0, "ASSINATURA");
  if (!Empty(protocolo)) vProtocolo = protocolo;
}

void TfrmPrincipal::GravarNotaEmitida(const TNotaFiscal& ANota, const TNFSeLida& ALida, int64_t ACodFilialComanda,
                                      const std::string& AXmlRps, bool APorFilial) {
  const int64_t numero = NumeroNFSeGravavel(vNumeroNFSe);
  // An NFS-e is one note's: the document another note holds is not recorded on this one.
  ConferirNFSeDeOutraNota(ALida);
  const bool prof = Profissional();
  auto chave = [&](TVexaDbParams& p, TChaveNota k) {
    switch (k) {
      case TChaveNota::Nota: p.push_back(TVexaDbValue::Integer(vNotaServico)); break;
      case TChaveNota::FilialENota:
        p.push_back(TVexaDbValue::Integer(vCodFilial));
        p.push_back(TVexaDbValue::Integer(vNotaServico));
        break;
      case TChaveNota::NotaEFilial:
        p.push_back(TVexaDbValue::Integer(vNotaServico));
        p.push_back(TVexaDbValue::Integer(vCodFilial));
        break;
    }
    if (prof) p.push_back(TVexaDbValue::Integer(vCodProfissional));
  };

  // The closed order's RPS row is replaced.
  const TVexaDbParams comanda{TVexaDbValue::Integer(ACodFilialComanda), TVexaDbValue::Integer(vNotaServico),
                              TVexaDbValue::Integer(vCod_comanda_fechado)};
  DataBase->Execute(ComandoSqlCiclo(TComandoCiclo::ApagarComandaRps, prof), comanda);
  TVexaDbParams insere = comanda;
  insere.push_back(TVexaDbValue::Text(vProtocolo));
  insere.push_back(TVexaDbValue::Text(AXmlRps));
  DataBase->Execute(ComandoSqlCiclo(TComandoCiclo::InserirComandaRps, prof), insere);

  const TChaveNota k7 = APorFilial ? TChaveNota::FilialENota : TChaveNota::Nota;
  TVexaDbParams nota{TVexaDbValue::Integer(numero), TVexaDbValue::Text(vProtocolo),
                     TVexaDbValue::Text(vCodigoVerificacao), TVexaDbValue::Text(ANota.NomeArq)};
  chave(nota, k7);
  nota.push_back(TVexaDbValue::Integer(numero));
  Sql = ComandoSqlCiclo(TComandoCiclo::GravarNFSe, prof, k7);
  if (DataBase->Execute(Sql, nota) == 0) {
    // The note holds another NFS-e (or is gone): nothing of this answer is recorded.
    TVexaDbParams p{TVexaDbValue::Integer(vNotaServico)};
    if (prof) p.push_back(TVexaDbValue::Integer(vCodProfissional));
    const TVexaDbResult r = DataBase->Query(ComandoSqlCiclo(TComandoCiclo::SituacaoRps, prof), p);
    const std::string gravado = r.Empty() ? std::string() : Trim(r.Field(0, "NumeroNFSe").AsString());
    if (!NotaTemNFSe(gravado))
      throw EVexaException("A nota " + IntToStr(vNotaServico) + " não foi encontrada para gravar a NFS-e " +
                           vNumeroNFSe + " informada pela prefeitura.");
    // The note holds its NFS-e: whatever this run's send mark was, the note does not wait.
    FOutraNFSe = true;
    throw EVexaException("A nota " + IntToStr(vNotaServico) + " já tem a NFS-e " + gravado + "; a NFS-e " +
                         vNumeroNFSe + " informada agora pela prefeitura não foi gravada. Confira as duas no " +
                         "portal da prefeitura.");
  }
  // The note holds its NFS-e: its send is resolved.
  ApagarRegistroEnvio();

  // The XML columns: a failure here does not undo the recorded invoice, it is logged.
  try {
    const TChaveNota k8 = APorFilial ? TChaveNota::NotaEFilial : TChaveNota::Nota;
    // A document this answer did not bring (a query brings no RPS) leaves the column as
    // it is: the first answer an earlier run kept stays. Each as it is: the NFS-e as the
    // service issued it, the RPS with only the places that carry a credential masked.
    auto documento = [&](const std::string& AXml) {
      return AXml.empty() ? TVexaDbValue::Null() : TVexaDbValue::Text(AXml);
    };
    // An NFS-e document a provider assembled from an RPS this run built and did not send
    // states what the note says now, not what the municipality issued: the answer that
    // brought it is kept in its place.
    const bool montadaAgora = ANota.NFSeMontadaDoRps && FEstadoEnvio != TEstadoEnvio::Marcado && FRespostaLida;
    const std::string rps = RpsGuardado(ANota);
    TVexaDbParams xml{montadaAgora ? TVexaDbValue::Null() : documento(rps),
                      documento(montadaAgora ? ComQuebrasMarcadas(FRespostaLida->ArquivoRetorno.Texto())
                                             : XmlDaNota(ANota, rps))};
    chave(xml, k8);
    DataBase->Execute(ComandoSqlCiclo(TComandoCiclo::GravarXmls, prof, k8), xml);
  } catch (const std::exception& e) {
    AdicionarLog("Não foi possível gravar os XML da nota: " + std::string(e.what()));
  }
}

// ---------------------------------------------------------------------------
// Analysis

void TfrmPrincipal::ChecarResposta(TMetodo aMetodo) {
  FJanela.ProcessMessages();
  memoLog->clear();
  FAlertasDaResposta.clear();
  TVexaNFSeX& nfse = *VexaNFSeX1;
  const TWebServices& ws = nfse.WebService();
  const TNFSeEmiteResponse& emite = ws.Emite();

  bool registrando = false;  // the NFS-e's record began
  std::string numeroOutra, outra;  // an NFS-e that does not state what the note sent
  switch (aMetodo) {
    case tmConsultarLote: FRespostaLida = &ws.ConsultaLoteRps(); break;
    case tmConsultarNFSePorRps: FRespostaLida = &ws.ConsultaNFSeporRps(); break;
    case tmConsultarNFSePorChave: FRespostaLida = &ws.ConsultaNFSe(); break;
    default: FRespostaLida = &emite; break;
  }
  EmTransacao([&] {
    switch (aMetodo) {
      case tmRecepcionar: {
        vNumeroNFSe = emite.NumeroNota;
        vSituacao = emite.Situacao;
        // The send's own verification code, or the one the base response got.
        const std::string codigo = !Empty(emite.CodigoVerificacao)
                                       ? emite.CodigoVerificacao
                                       : static_cast<const TNFSeWebserviceResponse&>(emite).CodigoVerificacao;
        if (!Empty(emite.Protocolo))
          vProtocolo = emite.Protocolo;
        else if (FRotaNacional && !Empty(FIdDps))
          // The national service gives no protocol: the send is known by its DPS.
          vProtocolo = FIdDps;
        else if (vTipoNFSE == "COPLAN" && !Empty(codigo))
          vProtocolo = codigo;
        else
          vProtocolo = emite.NumeroLote;
        if (emite.Sucesso) atualizarStatusVerificarSituacao(vProtocolo);
        BlocoErros(emite.Erros());
        if (vTipoNFSE == "IPM" && ComItens(emite.Alertas())) {
          memoLog->push_back(" ");
          memoLog->push_back("Alerta(s):");
          for (int i = 0; i < emite.Alertas().Count(); ++i) {
            const auto& a = emite.Alertas().Items(i);
            if (AnsiUpperCase(a.Descricao) == "SUCESSO") {
              memoLog->push_back("Mensagem: Favor verificar situação do RPS");
            } else {
              memoLog->push_back("Código  : " + UmaLinha(a.Codigo));
              memoLog->push_back("Mensagem: " + UmaLinha(a.Descricao));
              memoLog->push_back("Correção: " + UmaLinha(a.Correcao));
            }
            memoLog->push_back("---------");
          }
        } else {
          BlocoAlertas(emite.Alertas());
        }
        const TConsultasDoEnvio consultas = ConsultasDoEnvio();
        if (const auto* sit = consultas.Situacao) {
          memoLog->insert(memoLog->end(), {" ", " ", " "});
          memoLog->push_back("Numero do Protocolo: " + sit->Protocolo);
          memoLog->push_back("Situação RPS : " + sit->Situacao);
          memoLog->push_back(std::string("Enviado      : ") + SimNao(sit->Sucesso));
          vSituacao = sit->Situacao;
          BlocoErros(sit->Erros());
          BlocoAlertas(sit->Alertas());
        }
        if (const auto* lote = consultas.Lote) {
          vSituacao = lote->Situacao;
          vProtocolo = !Empty(lote->Protocolo) ? lote->Protocolo : lote->NumeroLote;
          BlocoErros(lote->Erros());
          BlocoAlertas(lote->Alertas());
        }
        break;
      }
      case tmConsultarLote: {
        const auto& lote = ws.ConsultaLoteRps();
        vSituacao = lote.Situacao;
        vProtocolo = !Empty(lote.Protocolo) ? lote.Protocolo : lote.NumeroLote;
        BlocoErros(lote.Erros());
        BlocoAlertas(lote.Alertas());
        break;
      }
      case tmConsultarNFSePorRps: {
        const auto& rps = ws.ConsultaNFSeporRps();
        vSituacao = rps.Situacao;
        vProtocolo = !Empty(rps.Protocolo) ? rps.Protocolo : rps.NumeroLote;
        if (vTipoNFSE == "ISSDSF" && rps.Sucesso && Empty(vSituacao)) vSituacao = "2";
        if (rps.Sucesso) vNumeroNFSe = rps.NumeroNota;
        BlocoErros(rps.Erros());
        BlocoAlertas(rps.Alertas());
        break;
      }
      case tmConsultarNFSePorChave: {
        // The national service's NFS-e by its key: the protocol stays the DPS's.
        const auto& nfse = ws.ConsultaNFSe();
        vSituacao = nfse.Situacao;
        BlocoErros(nfse.Erros());
        BlocoAlertas(nfse.Alertas());
        break;
      }
      default: break;
    }

    // Recording: only when the reader put an issued NFS-e into the first invoice.
    const TNotasFiscais& notas = nfse.NotasFiscais();
    if (notas.Count() == 0 || !NotaEmitida(*notas.Items(0))) return;
    const TNotaFiscal& nota = *notas.Items(0);
    const TNFSeLida lida = NFSeLida(nota);
    // Recorded only when it is this send's NFS-e (what came before it, the protocol of an
    // accepted send, stays).
    outra = DiferencasDoEnvio(lida);
    if (!outra.empty()) {
      numeroOutra = nota.NFSe().Numero;
      return;
    }

    ProtocoloDaNota();
    if (Empty(vProtocolo)) {
      if (!Empty(emite.Protocolo))
        vProtocolo = emite.Protocolo;
      else if (!Empty(nota.NFSe().NumeroLote))
        vProtocolo = nota.NFSe().NumeroLote;
    }

    // Another note that holds this very document is found by the record itself
    // (GravarNotaEmitida): the same number and protocol on another note is no such proof.
    NumeroNFSeGravavel(nota.NFSe().Numero);

    Sql = ComandoSqlCiclo(TComandoCiclo::FilialDaNota, false);
    const TVexaDbResult filial = DataBase->Query(Sql, {TVexaDbValue::Integer(vNotaServico)});
    // A professional's note may lack its NOTA_SERVICO row: the run's branch then.
    const int64_t codFilial = filial.Empty() ? vCodFilial : filial.Field(0, "COD_FILIAL").AsInteger();
    vSituacao = "4";
    memoLog->clear();
    ProtocoloAGravar(nota);
    BlocoEmitida(nota, lida);

    const std::string xmlRps = ComQuebrasMarcadas(nota.XmlRps.empty() ? nota.GetXmlNfse() : RpsGuardado(nota));
    registrando = true;
    GravarNotaEmitida(nota, lida, codFilial, xmlRps, false);
  }, [&](const std::exception& e) {
    if (registrando) RegistroFalhou(e, vNumeroNFSe);
  });
  if (!outra.empty()) NFSeDeOutroEnvio(numeroOutra, outra);

  // Recorded: the run ends once the cycle is done.
  if (vSituacao == "4" && !Empty(vNumeroNFSe)) FJanela.Terminate();
}

TfrmPrincipal::TConsultasDoEnvio TfrmPrincipal::ConsultasDoEnvio() const {
  TVexaNFSeX& nfse = *VexaNFSeX1;
  const TWebServices& ws = nfse.WebService();
  TConsultasDoEnvio r;
  if (!nfse.Configuracoes().Geral().ConsultaLoteAposEnvio || ws.Emite().Protocolo.empty() || !nfse.Provider())
    return r;
  const TConfigGeral& cg = nfse.Provider()->ConfigGeral();
  if (cg.ConsultaSitLote) r.Situacao = &ws.ConsultaSituacao();
  if (cg.ConsultaLote) r.Lote = &ws.ConsultaLoteRps();
  return r;
}

void TfrmPrincipal::AlertasDoEnvio() {
  const TNFSeEmiteResponse& emite = VexaNFSeX1->WebService().Emite();
  FAlertasDaResposta.clear();
  GuardarAlertasDaResposta(emite.Alertas());
  const TConsultasDoEnvio consultas = ConsultasDoEnvio();
  if (consultas.Situacao) GuardarAlertasDaResposta(consultas.Situacao->Alertas());
  if (consultas.Lote) GuardarAlertasDaResposta(consultas.Lote->Alertas());
}

void TfrmPrincipal::analisarEnvioVexa() {
  TVexaNFSeX& nfse = *VexaNFSeX1;
  const TNFSeEmiteResponse& emite = nfse.WebService().Emite();
  vProtocolo = emite.Protocolo;
  if (nfse.NotasFiscais().Count() == 0)
    throw EVexaException("Nenhum RPS na lista de notas do componente para analisar o envio.");
  const TNotaFiscal& nota = *nfse.NotasFiscais().Items(0);
  const bool semNumero = !NotaEmitida(nota);
  const bool porLote = vTipoNFSE == "WEBISS" || vTipoNFSE == "FIORILLI";

  if (emite.Sucesso && semNumero && !Empty(vProtocolo)) {
    // Sent but not issued yet: stored as awaiting, then queried once.
    atualizarStatusVerificarSituacao(vProtocolo);
    // The query's own refusal by the local schema (X800) is said as on every later run.
    const TNFSeWebserviceResponse* consulta = nullptr;
    std::string objeto;
    if (porLote) {
      objeto = LoteAcompanhado();
      AvisarEspera(objeto, 3000);
      Pausa(3000);
      AvisarConsulta(objeto, 1, 1);
      ConsultarLoteRps(vProtocolo, vProtocolo);
      ChecarResposta(tmConsultarLote);
      consulta = &nfse.WebService().ConsultaLoteRps();
    } else if (vTipoNFSE == "ISSDSF" || vTipoNFSE == "ISSRio" || vTipoNFSE == "SAATRI") {
      const std::string numRps = nota.NFSe().IdentificacaoRps.Numero;
      const std::string serie = vTipoNFSE == "ISSDSF" ? "99" : nota.NFSe().IdentificacaoRps.Serie;
      objeto = "o RPS " + numRps;
      AvisarEspera(objeto, 3000);
      Pausa(3000);
      AvisarConsulta(objeto, 1, 1);
      ConsultarNFSePorRps(numRps, serie, "1", vProtocolo);
      ChecarResposta(tmConsultarNFSePorRps);
      consulta = &nfse.WebService().ConsultaNFSeporRps();
    }
    AnexarMemoLog();
    if (consulta && !(vSituacao == "4" && !Empty(vNumeroNFSe))) ConsultaRecusadaPeloSchema(*consulta, objeto);
    return;
  }

  if (semNumero) {
    ChecarResposta(porLote ? tmConsultarLote : tmConsultarNFSePorRps);
    AnexarMemoLog();
    Pausa(2000);
    return;
  }

  // Issued with the send.
  NumeroNFSeGravavel(nota.NFSe().Numero);
  FRespostaLida = &emite;
  const TNFSeLida lida = NFSeLida(nota);
  if (const std::string outra = DiferencasDoEnvio(lida); !outra.empty()) NFSeDeOutroEnvio(nota.NFSe().Numero, outra);
  vSituacao = "4";
  ProtocoloDaNota();
  if (Empty(vProtocolo)) {
    if (!Empty(emite.Protocolo))
      vProtocolo = emite.Protocolo;
    else if (!Empty(nota.NFSe().NumeroLote))
      vProtocolo = nota.NFSe().NumeroLote;
  }
  memoLog->clear();
  AlertasDoEnvio();
  ProtocoloAGravar(nota);
  BlocoEmitida(nota, lida);
  EmTransacao([&] { GravarNotaEmitida(nota, lida, vCodFilial, ComQuebrasMarcadas(RpsGuardado(nota)), true); },
              [&](const std::exception& e) { RegistroFalhou(e, vNumeroNFSe); });
  AnexarMemoLog();
}

}  // namespace quorvane
