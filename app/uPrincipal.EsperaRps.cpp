// Whether an RPS the municipality has no NFS-e for may still be in a lot it received (the
// providers that say the last RPS they received), and how long the note waits for it.
#include <optional>
#include <string>

#include "QuorvaneSql.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "uPrincipal.hpp"

namespace quorvane {

using namespace vexa;
using namespace vexa::platform;

namespace {

// How long after its send an RPS that the municipality may hold unprocessed (it received a
// later one) waits for it.
constexpr int kHorasEsperaRpsRecebido = 24;

}  // namespace

bool TfrmPrincipal::RpsRecebido(const std::string& ARps) {
  if (!VexaNFSeX1->Configuracoes().Geral().ServicosDisponibilizados().ConsultarSeqRps) return false;
  AvisarConsulta("o último RPS recebido", 1, 1);
  ConsultarSeqRps();
  const TNFSeConsultarSeqRpsResponse& seq = VexaNFSeX1->WebService().ConsultarSeqRps();
  const int64_t rps = StrToInt64Def(Trim(ARps), 0);
  if (!seq.Sucesso || seq.Erros().Count() > 0) {
    ListaDeErros(seq.Erros());
    if (ConsultaSemServico(seq, "o último RPS recebido")) return true;
    AdicionarLog("Não foi possível confirmar se a prefeitura recebeu o RPS " + ARps + kAguardando);
    return true;
  }
  if (seq.NroUltimoRps < rps) return false;
  const std::string semNFSe = "A prefeitura não tem NFS-e para o RPS " + ARps;
  const std::string ultimo = "já recebeu RPS até o número " + IntToStr(seq.NroUltimoRps);
  // A later RPS received says only that this one may be in a lot not processed yet, or
  // that it never got there: the wait has an end, counted from the send's date as its
  // record keeps it, on this run's clock. A send whose date nothing states waits no more.
  const std::optional<TDateTime> envio = FRegistroEnvio.Existe ? FRegistroEnvio.InstanteDoEnvio() : std::nullopt;
  const TDateTime desvio = UTCParaFuso(0, Fuso());
  auto noLog = [&](TDateTime AUtc) { return FormatDateTimeBr(AUtc + desvio, "dd/mm/yyyy hh:nn:ss"); };
  const TDateTime enviado = envio.value_or(0);
  const TDateTime limite = enviado + kHorasEsperaRpsRecebido / 24.0;
  const std::string horas = IntToStr(kHorasEsperaRpsRecebido) + " horas";
  if (envio && Agora() - desvio < limite) {
    AdicionarLog(semNFSe + ", mas " + ultimo + " (o lote dele pode estar aguardando processamento): a nota " +
                 "continua aguardando, e o RPS não é enviado de novo. O RPS " + ARps + " foi enviado em " +
                 noLog(enviado) + ": confira no " +
                 "portal da prefeitura se ele está num lote que ela recebeu. Execute o envio de novo mais tarde; a " +
                 "nota aguarda até " + noLog(limite) + " (" + horas + " depois do envio), e depois disso a " +
                 "execução termina em erro.");
    return true;
  }
  std::string quando;
  if (envio)
    quando = "o RPS " + ARps + " foi enviado em " + noLog(enviado) + ", há mais de " + horas;
  else if (!FRegistroEnvio.Existe)
    quando = "nada diz quando o RPS " + ARps + " foi enviado (a nota não tem registro do envio)";
  else if (Trim(FRegistroEnvio.DataEnvio).empty())
    quando = "nada diz quando o RPS " + ARps + " foi enviado (o registro do envio, na tabela " + kTabelaEnvio +
             ", não tem a data)";
  else
    quando = "nada diz quando o RPS " + ARps + " foi enviado (a data do registro do envio, na tabela " + kTabelaEnvio +
             ", é \"" + FRegistroEnvio.DataEnvio + "\", que não é uma data do emissor)";
  FErroSemEspera = true;
  AdicionarLog(semNFSe + ", e " + ultimo + ", e " + quando + ": a nota não aguarda mais, e não é enviada de novo, " +
               "porque a prefeitura pode ter recebido o lote dele. Confira o RPS " + ARps + " no portal da " +
               "prefeitura: se ele tem NFS-e, registre-a na nota pelo sistema de gestão; se a prefeitura não o " +
               "recebeu, libere a nota (a marca SITUACAO_NFSE e a linha dela na tabela " + kTabelaEnvio + ") com " +
               "os comandos da seção 3.4 do guia de instalação e execute de novo.");
  return true;
}

}  // namespace quorvane
