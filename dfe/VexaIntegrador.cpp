/*
 * Sends commands to the integrator by exchanging XML files in two folders and returns its answers.
 * TVexaIntegrador draws a session number, builds the XML from Parametros or from a request object,
 * and hands it to TComandoIntegrador::EnviaComando. That call blocks, polling the output folder
 * until an answer with the same session number turns up, and keeps the raw answer and its parsed
 * header for the getters. Both classes log through TVexaIntegrador::DoLog, which masks the texts
 * in Segredos, so these must be set before a command is logged.
 */
#include "VexaIntegrador.hpp"

#include <chrono>
#include <filesystem>
#include <thread>

#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace fs = std::filesystem;

namespace {

constexpr int CTimeoutMinimo = 25;       // seconds
constexpr int CIntervaloReenvio = 5;     // seconds before an untaken command is replaced
constexpr int CIntervaloBusca = 100;     // ms between searches of the output folder
constexpr int CPausaListagem = 50;       // ms after listing the output folder
constexpr int CTentativasLeitura = 5;
constexpr int CPausaLeitura = 500;       // ms between read attempts of an answer file

// The error_code overload makes a path that cannot be examined count as absent instead of
// throwing.
bool Existe(const std::string& AArquivo) {
  std::error_code ec;
  return fs::exists(AArquivo, ec);
}

}  // namespace

// ---------------------------------------------------------------------------
// TComandoIntegrador

TComandoIntegrador::TComandoIntegrador(TVexaIntegrador& AOwner)
    : Agora([] { return Now(); }),
      Aguardar([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }),
      FOwner(AOwner),
      FPastaInput(ApplicationPath() + "Integrador/Input/"),
      FPastaOutput(ApplicationPath() + "Integrador/Output/") {}

// The closing delimiter matters because file names are appended directly to the folder text.
void TComandoIntegrador::SetPastaInput(std::string_view AValue) {
  if (AValue != FPastaInput) FPastaInput = PathWithDelim(Trim(AValue));
}

void TComandoIntegrador::SetPastaOutput(std::string_view AValue) {
  if (AValue != FPastaOutput) FPastaOutput = PathWithDelim(Trim(AValue));
}

// Segredos is left alone: Executar fills it before EnviaComando calls this, and the masks are
// still needed for the log lines that follow.
void TComandoIntegrador::Clear() {
  FErro.clear();
  FErroTimeout = false;
  FResposta.clear();
  FIntegradorResposta.Clear();
}

// Empty entries are skipped, as a request without an access key puts an empty string in Segredos.
std::string TComandoIntegrador::Mascarar(std::string ATexto) const {
  for (const auto& segredo : Segredos)
    if (!segredo.empty()) ATexto = FastStringReplace(ATexto, segredo, "****", rfReplaceAll);
  return ATexto;
}

void TComandoIntegrador::Erro(const std::string& AMensagem) {
  FOwner.DoLog("EComandoIntegradorException: " + AMensagem);
  throw EComandoIntegradorException(VexaStr(AMensagem));
}

// Blocks until the answer arrives or the time limit passes, which raises. Resposta() afterwards
// holds the whole answer, while the return value may be just the payload.
std::string TComandoIntegrador::EnviaComando(int32_t numeroSessao, const std::string& Nome,
                                             const std::string& Comando, int32_t TimeOutComando) {
  Clear();
  const std::string nome = SafeFileName(LowerCase(Nome));
  const std::string sessao = std::to_string(numeroSessao);
  std::string arquivo = CriarXml(FPastaInput + nome + "-" + sessao, Comando);

  // A command time-out of 0 or less falls back to Timeout, and the minimum applies to both: 0 with
  // Timeout 30 waits 30 s, 10 waits 25 s.
  int timeout = TimeOutComando > 0 ? TimeOutComando : Timeout;
  if (timeout <= CTimeoutMinimo) timeout = CTimeoutMinimo;
  TDateTime agora = Agora();
  const TDateTime limite = IncSecond(agora, timeout);
  TDateTime reenvio = IncSecond(agora, CIntervaloReenvio);

  std::string resposta = AguardaArqResposta(numeroSessao);
  while (resposta.empty() && agora < limite) {
    Aguardar(CIntervaloBusca);
    resposta = AguardaArqResposta(numeroSessao);
    // The clock is read after the search, so an answer found in the last round still counts even
    // when the limit has passed meanwhile.
    agora = Agora();
    // A command still in the input folder was not taken: write it again under a new name.
    if (resposta.empty() && agora > reenvio) {
      // The timer restarts whether or not the file is still there, so the input folder is checked
      // about once per interval.
      reenvio = IncSecond(agora, CIntervaloReenvio);
      if (Existe(arquivo)) {
        FOwner.DoLog("Apagando arquivo não processado: " + arquivo);
        std::error_code ec;
        fs::remove(arquivo, ec);
        // The session number stays the same, so an answer to either file matches; only the name
        // changes, for example from "x-1234.xml" to "x-1234-101530.xml".
        arquivo = CriarXml(FPastaInput + nome + "-" + sessao + "-" + FormatDateTime("hhnnss", agora), Comando);
      }
    }
  }

  // A command still lying here must not be picked up after the caller has stopped waiting for it.
  if (Existe(arquivo)) {
    FOwner.DoLog("Apagando arquivo: " + arquivo);
    std::error_code ec;
    fs::remove(arquivo, ec);
  }

  if (resposta.empty()) {
    // Set before raising, so that ErroTimeout() tells a time-out from other failures once the
    // exception is caught.
    FErroTimeout = true;
    Erro("Sem Resposta do Integrador");
  }

  BackupArquivo(Nome + "-resposta-" + sessao + ".xml", resposta);
  FOwner.DoLog("RespostaIntegrador: " + resposta);
  FResposta = resposta;
  FIntegradorResposta.LerResposta(resposta);
  // An error answer skips PegaResposta, so Erro() stays empty and the caller gets the full XML.
  if (FIntegradorResposta.Codigo == "EE") return resposta;
  return PegaResposta(resposta);
}

// Returns the final ".xml" path, which EnviaComando keeps to see whether the command was taken.
// Failures to create or rename the file raise through Erro, which logs them first.
std::string TComandoIntegrador::CriarXml(const std::string& ANomeBase, const std::string& AComando) {
  const std::string tmp = ANomeBase + ".tmp";
  const std::string xml = ANomeBase + ".xml";
  FOwner.DoLog("Criando arquivo: " + tmp);
  try {
    WriteToFile(tmp, AComando);
  } catch (const Exception&) {
    // reported below
  }
  if (!Existe(tmp)) Erro("Erro ao criar o arquivo: " + tmp);
  BackupArquivo(tmp, AComando);
  FOwner.DoLog("Renomeando arquivo: " + tmp + " para: " + xml);
  std::error_code ec;
  fs::rename(tmp, xml, ec);
  if (ec) Erro("Erro ao renomear o arquivo: " + tmp + " para: " + xml);
  return xml;
}

// Makes one pass over the output folder and returns the trimmed answer for this session, or an
// empty string. Files of other sessions stay where they are.
std::string TComandoIntegrador::AguardaArqResposta(int32_t numeroSessao) {
  FOwner.DoLog(DateTimeToStr(Agora()) + " - AguardaArqResposta, sessao: " + std::to_string(numeroSessao));
  std::vector<std::string> arquivos;
  FindFiles(FPastaOutput + "*.xml", arquivos, true);
  Aguardar(CPausaListagem);

  for (const auto& arquivo : arquivos) {
    TLeitor leitor;
    // Up to five attempts with four pauses of 500 ms, so an unreadable file delays the pass by
    // about 2 s. Its text is then cleared, no Identificador is found in it, and the file stays for
    // the next pass.
    for (int tentativa = 1;; ++tentativa) {
      try {
        leitor.CarregarArquivo(arquivo);
        break;
      } catch (const Exception&) {
        if (tentativa >= CTentativasLeitura) {
          leitor.Arquivo.clear();
          break;
        }
        Aguardar(CPausaLeitura);
      }
    }
    leitor.Grupo = leitor.Arquivo;
    // Narrowing to Identificador first matters, because IntegradorResposta has a Valor of its own.
    if (leitor.rExtrai(1, "Identificador").empty()) continue;
    if (leitor.rCampo(tcInt, "Valor").AsInteger() != numeroSessao) continue;
    std::error_code ec;
    fs::remove(arquivo, ec);
    return Trim(leitor.Arquivo);
  }
  return {};
}

// Looks for the payload in "retorno", then in "Resposta". An answer with only an Erro group gives
// an empty string, which Enviar turns into an exception carrying that text.
std::string TComandoIntegrador::PegaResposta(const std::string& AResposta) {
  FLeitor.Arquivo = AResposta;
  FLeitor.Grupo = AResposta;
  std::string carga = FLeitor.rCampo(tcEsp, "retorno").AsString();
  if (carga.empty()) carga = FLeitor.rCampo(tcEsp, "Resposta").AsString();
  FErro = FLeitor.rExtrai(1, "Erro");
  if (carga.empty() && FErro.empty()) return AResposta;
  return carga;
}

// Only the copy is masked; the command file itself carries the real key. The folder part of ANome
// is dropped and the extension becomes ".xml", so "in/x-1234.tmp" is kept as "x-1234.xml" under
// the day's folder.
void TComandoIntegrador::BackupArquivo(const std::string& ANome, const std::string& ATexto) {
  if (PastaBackup.empty()) return;
  const std::string pasta = PathWithDelim(PastaBackup) + FormatDateTime("yyyymmdd", Agora()) + "/";
  std::error_code ec;
  ForceDirectories(pasta, ec);
  fs::path nome = fs::path(ANome).filename();
  nome.replace_extension(".xml");
  WriteToFile(pasta + nome.string(), Mascarar(ATexto));
}

// ---------------------------------------------------------------------------
// TVexaIntegrador

TVexaIntegrador::TVexaIntegrador()
    : FComandoIntegrador(std::make_unique<TComandoIntegrador>(*this)),
      FParametro(FGerador),
      FMetodo(FGerador),
      FAleatorio(std::random_device{}()) {
  Clear();
}

TVexaIntegrador::~TVexaIntegrador() = default;

void TVexaIntegrador::Clear() {
  FNumeroSessao = 0;
  FNomeMetodo.clear();
  NomeComponente.clear();
  Parametros.clear();
}

void TVexaIntegrador::SetNomeMetodo(std::string_view ANomeMetodo, bool Homologacao) {
  FNomeMetodo = (Homologacao ? "H" : "") + std::string(ANomeMetodo);
}

// The drawn number is kept aside as the fallback: with 1234 drawn, a handler that sets -1 still
// leaves 1234.
int32_t TVexaIntegrador::GerarNumeroSessao() {
  const int32_t aleatorio = std::uniform_int_distribution<int32_t>(0, 999998)(FAleatorio);
  FNumeroSessao = aleatorio;
  if (OnGetNumeroSessao) OnGetNumeroSessao(FNumeroSessao);
  if (FNumeroSessao <= 0) FNumeroSessao = aleatorio;
  return FNumeroSessao;
}

// Masking comes before the handler is called, so OnGravarLog receives the masked line too.
void TVexaIntegrador::DoLog(const std::string& AString) {
  const std::string linha = FComandoIntegrador->Mascarar(AString);
  bool tratado = false;
  if (OnGravarLog) OnGravarLog(linha, tratado);
  if (tratado || ArqLOG.empty()) return;
  WriteLog(ArqLOG, FormatDateTime("dd/mm/yy hh:nn:ss:zzz", FComandoIntegrador->Agora()) + " - " + linha);
}

void TVexaIntegrador::Erro(const std::string& AMensagem) {
  DoLog("EIntegradorException: " + AMensagem);
  throw EIntegradorException(VexaStr(AMensagem));
}

std::string TVexaIntegrador::Enviar(bool AdicionarNumeroSessao) {
  TComandoIntegrador& comando = *FComandoIntegrador;
  Respostas.clear();
  comando.Clear();
  // Drops the access key left by an earlier payment operation, as a generic command sets no masks.
  comando.Segredos.clear();
  GerarNumeroSessao();
  const std::string sessao = std::to_string(FNumeroSessao);
  if (AdicionarNumeroSessao) Parametros.insert(Parametros.begin(), "numeroSessao=" + sessao);

  if (FNomeMetodo.empty()) Erro("NomeMetodo não definido");
  // FMetodo and FParametro write into this one generator, so its text is emptied before the method
  // is opened, filled and closed in that order.
  FGerador.ArquivoFormatoXML.clear();
  FGerador.ListaDeAlertas.clear();
  FMetodo.AdicionarParametros = true;
  FMetodo.GerarMetodo(FNumeroSessao, NomeComponente, FNomeMetodo);
  for (const auto& linha : Parametros) {
    // Splits at the first '=' only: "a=b=c" gives the name "a" and the value "b=c". A line without
    // '=' becomes a name with an empty value.
    const size_t igual = linha.find('=');
    const std::string nome = linha.substr(0, igual);
    const std::string valor = igual == std::string::npos ? std::string() : linha.substr(igual + 1);
    FParametro.GerarParametro(nome, valor, tcStr, valor.find("<![CDATA[") == std::string::npos);
  }
  FMetodo.FinalizarMetodo();
  const std::string mensagem = FGerador.ArquivoFormatoXML;

  const std::string nome = FNomeMetodo + "-" + FormatDateTime("yyyymmddhhnnss", comando.Agora());
  DoLog("Sessão: " + sessao + ", Dados: " + mensagem);
  std::string resposta = comando.EnviaComando(FNumeroSessao, nome, mensagem, 0);
  DoLog("Sessão: " + sessao + ", Resposta: " + resposta);

  if (resposta.empty()) Erro(comando.Erro().empty() ? std::string("Sem resposta do Integrador") : comando.Erro());
  // Removes a leading backslash and quote, two characters, before the answer is split.
  if (StartsStr("\\\"", resposta)) resposta.erase(0, 2);

  // Empty pieces are kept so that positions hold: "a||b" gives "a", "" and "b". Without a '|' the
  // whole answer is the single item.
  size_t inicio = 0;
  for (;;) {
    size_t barra = resposta.find('|', inicio);
    Respostas.push_back(resposta.substr(inicio, barra == std::string::npos ? std::string::npos : barra - inicio));
    if (barra == std::string::npos) break;
    inicio = barra + 1;
  }
  return resposta;
}

// The number asked about travels as a parameter, while Enviar draws a new session number for the
// query itself. Earlier method, component and parameters are lost.
std::string TVexaIntegrador::ConsultarNumeroSessaoIntegrador(int32_t ANumeroSessao) {
  DoLog("ConsultarNumeroSessaoIntegrador( " + std::to_string(ANumeroSessao) + " )");
  Clear();
  NomeComponente = "ConsultaNumeroSessao";
  FNomeMetodo = "numeroSessao";
  Parametros.push_back("numeroSessao=" + std::to_string(ANumeroSessao));
  return Enviar(false);
}

// Identificador must be set before the XML is produced, since the answer is matched by that
// number; the caller's request object is changed by this. The answer object is filled from the
// whole answer, not from the payload EnviaComando returns.
template <class Resposta, class Requisicao>
std::unique_ptr<Resposta> TVexaIntegrador::Executar(const char* Operacao, Requisicao& ARequisicao) {
  auto resposta = std::make_unique<Resposta>();
  ARequisicao.Identificador = GerarNumeroSessao();
  const std::string comando = ARequisicao.AsXMLString();
  FComandoIntegrador->Segredos = {ARequisicao.ChaveAcessoValidador};
  DoLog(std::string(Operacao) + "( " + comando + " )");
  FComandoIntegrador->EnviaComando(FNumeroSessao, Operacao, comando, 0);
  resposta->SetAsXMLString(FComandoIntegrador->Resposta());
  return resposta;
}

std::unique_ptr<TRespostaPagamento> TVexaIntegrador::EnviarPagamento(TEnviarPagamento& Pagamento) {
  return Executar<TRespostaPagamento>("EnviarPagamento", Pagamento);
}

std::unique_ptr<TRespostaStatusPagamento> TVexaIntegrador::EnviarStatusPagamento(TStatusPagamento& StatusPagamento) {
  return Executar<TRespostaStatusPagamento>("EnviarStatusPagamento", StatusPagamento);
}

std::unique_ptr<TRespostaVerificarStatusValidador> TVexaIntegrador::VerificarStatusValidador(
    TVerificarStatusValidador& AVerificarStatusValidador) {
  return Executar<TRespostaVerificarStatusValidador>("VerificarStatusValidador", AVerificarStatusValidador);
}

std::unique_ptr<TRetornoRespostaFiscal> TVexaIntegrador::RespostaFiscal(TRespostaFiscal& ARespostaFiscal) {
  return Executar<TRetornoRespostaFiscal>("RespostaFiscal", ARespostaFiscal);
}

}  // namespace vexa
