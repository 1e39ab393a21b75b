#include "uPrincipal.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>

#include "VexaBase.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "uDANFSe.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"

namespace quorvane {

using namespace vexa::platform;

bool Empty(const std::string& inString) {
  for (char c : inString)
    if (c != ' ') return false;
  return true;
}

std::string StrTran(const std::string& nChave1, const std::string& nChave2, const std::string& nChave3) {
  if (nChave2.empty()) return nChave1;
  std::string s = nChave1;
  size_t i = 0;
  while (i < s.size()) {
    if (s.compare(i, nChave2.size(), nChave2) == 0) {
      s.replace(i, nChave2.size(), nChave3);
      // The scan stays here after a removal; it steps over a replacement text so that a
      // replacement holding the searched text cannot loop for ever.
      i += nChave3.size();
    } else {
      ++i;
    }
  }
  return s;
}

std::string fReplace(const std::string& Texto, const std::string& Old, const std::string& New, bool CharCase) {
  if (Old.empty()) return Texto;
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  auto igual = [&](char a, char b) { return CharCase ? a == b : up(a) == up(b); };
  // A match starts with Old's first character, in either letter case when CharCase is
  // off; the text between matches is copied whole.
  const char primeiro = Old[0];
  char outro = primeiro;
  if (!CharCase && primeiro >= 'a' && primeiro <= 'z') outro = up(primeiro);
  if (!CharCase && primeiro >= 'A' && primeiro <= 'Z') outro = static_cast<char>(primeiro - 'A' + 'a');
  std::string r;
  r.reserve(Texto.size());
  size_t i = 0, copiado = 0;
  while (i + Old.size() <= Texto.size()) {
    bool achou = Texto[i] == primeiro || Texto[i] == outro;
    for (size_t k = 1; achou && k < Old.size(); ++k) achou = igual(Texto[i + k], Old[k]);
    if (!achou) {
      ++i;
      continue;
    }
    r.append(Texto, copiado, i - copiado);
    r += New;
    i += Old.size();
    copiado = i;
  }
  r.append(Texto, copiado, std::string::npos);
  return r;
}

std::string UmaLinha(std::string_view ATexto) {
  std::string r;
  r.reserve(ATexto.size());
  size_t i = 0;
  while (i < ATexto.size()) {
    const char c = ATexto[i];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      r += c;
      ++i;
      continue;
    }
    // A run of blanks: kept as it is unless it breaks the line.
    size_t fim = i;
    bool quebra = false;
    while (fim < ATexto.size() && (ATexto[fim] == ' ' || ATexto[fim] == '\t' || ATexto[fim] == '\r' || ATexto[fim] == '\n')) {
      quebra = quebra || ATexto[fim] != ' ';
      ++fim;
    }
    if (quebra)
      r += ' ';
    else
      r.append(ATexto.substr(i, fim - i));
    i = fim;
  }
  r = vexa::Trim(r);
  const size_t corte = vexa::Utf8ByteOffset(r, kLimiteLinhaDeTela);
  if (corte < r.size()) r = r.substr(0, corte) + " [...]";
  return r;
}

std::string fRetiraCaracter(const std::string& nTexto, const std::vector<std::string>& nCar) {
  std::string s = nTexto;
  for (const auto& c : nCar) s = StrTran(s, c, "");
  return s;
}

TfrmPrincipal::TfrmPrincipal(IVexaWindow& AWindow, IVexaClock& AClock, IVexaSleeper& ASleeper,
                             std::string APastaPrograma)
    : FJanela(AWindow),
      FClock(AClock),
      FSleeper(ASleeper),
      FPastaPrograma(APastaPrograma.empty() ? vexa::ProgramHomePath() : vexa::PathWithDelim(APastaPrograma)) {
  AbrirSqlServer = [](const TVexaSqlServerLogin& login) {
    return OpenOdbcDatabase(OdbcSqlServerConnectionString(login));
  };
  VexaNFSeX1 = std::make_unique<vexa::TVexaNFSeX>();
  VexaNFSeX1->OnGerarLog = [this](const std::string& ALogLine, bool& Tratado) { VexaNFSeXGerarLog(ALogLine, Tratado); };
  // The component's own waits (before and between the queries of a lot) go through the
  // window's sleeper like the cycle's pauses.
  VexaNFSeX1->Aguardar = [this](uint32_t AMilissegundos) { AguardarComponente(AMilissegundos); };
  // Each query of the component's follow-up of a sent lot gets its line in the log.
  VexaNFSeX1->OnConsultaAposEnvio = [this](int ATentativa, int ATotal) {
    AvisarConsulta(LoteAcompanhado(), ATentativa, ATotal);
  };
  // A request of the component about to go out: the send mark is made then.
  VexaNFSeX1->SetOnAntesDeEnviar([this] { AntesDeEnviar(); });
  VexaNFSeXDANFSe1 = std::make_unique<TDANFSeQuorvane>();
  VexaNFSeXDANFSe1->SetVexaNFSe(VexaNFSeX1.get());
}

TfrmPrincipal::~TfrmPrincipal() = default;

int TfrmPrincipal::Executar(const std::vector<std::string>& AArgs) {
  FormCreate(AArgs);
  FJanela.SetBanner(kBannerInicial);
  FJanela.Show();
  try {
    FormShow();
  } catch (const std::exception& e) {
    // Like an error that reaches the window's default handler: shown, timer not armed.
    FJanela.StopTimer();
    FalhaNaPartida(e.what());
  }
  FJanela.Run();
  const bool headless = FJanela.Headless();
  FormDestroy();
  if (!headless) return 0;
  if (OutraExecucao) return kSaidaOutraExecucao;
  return ExecucaoComSucesso ? 0 : 1;
}

void TfrmPrincipal::FormCreate(const std::vector<std::string>& AArgs) {
  auto arg = [&](size_t i) { return i < AArgs.size() ? vexa::StrToIntDef(AArgs[i], 0) : 0; };
  vCodFilial = arg(0);
  vNotaServico = arg(1);
  vCodProfissional = arg(2);
  memoLog = std::make_unique<std::vector<std::string>>();
}

void TfrmPrincipal::FormShow() {
  if (!pConectBD()) return;
  if (!ConfigurarComponente()) return;
  FJanela.StartTimer(1000, [this] { Timer1Timer(); });
}

void TfrmPrincipal::Timer1Timer() {
  FJanela.StopTimer();
  pEnviaNotaPrefeitura(vCodFilial, vNotaServico, vCodProfissional);
}

void TfrmPrincipal::FormDestroy() { memoLog.reset(); }

std::string TfrmPrincipal::MascararSegredos(const std::string& AMsg) const {
  // The branch's secrets, by whole token only: a short or common one (a password "2026")
  // never masks a part of a date, a number or a name.
  std::vector<std::string> valores =
      vexa::SegredosDoEmitente(vNFSE_PORTAL_USUARIO, vNFSE_PORTAL_SENHA, vNFSE_CHAVE_ACESSO, "", "");
  valores.push_back(vCertificadoSenhaNFSE);
  if (!FSegredos || valores != FValoresSegredos) {
    FSegredos = std::make_shared<const vexa::TSegredosMascarados>(valores);
    FValoresSegredos = std::move(valores);
  }
  return FSegredos->Mascarar(AMsg);
}

void TfrmPrincipal::DefinirFusoDoEmissor(const TQuorvaneConfig& AConfig) {
  FDeslocamento = AConfig.DeslocamentoFusoHorario;
  FUFEmissor = vMunicipioIBGE > 0 ? vexa::CodigoUFparaUF(vMunicipioIBGE / 100000) : std::string();
  if (FUFEmissor.empty()) FUFEmissor = vexa::AnsiUpperCase(vexa::Trim(vPrestadorUF));
}

std::string TfrmPrincipal::Fuso() const {
  if (!FDeslocamento.empty()) return FDeslocamento;
  const TDateTime local = FClock.Now();
  if (!FUFEmissor.empty())
    return vexa::GetUTCMunicipio(vexa::TTimeZoneConf(), vMunicipioIBGE, FUFEmissor, vexa::LocalParaUTC(local));
  return vexa::GetUTCSistema(local);
}

TDateTime TfrmPrincipal::Agora() const {
  const TDateTime local = FClock.Now();
  if (FUFEmissor.empty() && FDeslocamento.empty()) return local;
  // The instant on the issuer's clock: its municipality's legal time (the state's where
  // the municipality keeps no other), or the offset the settings fix.
  return vexa::UTCParaFuso(vexa::LocalParaUTC(local), Fuso());
}

void TfrmPrincipal::AdicionarLog(const std::string& AMsg) {
  FJanela.AppendLog(vexa::FormatDateTimeBr(Agora(), "dd/mm/yyyy hh:nn:ss") + " - " + MascararSegredos(AMsg));
  FJanela.ProcessMessages();
}

void TfrmPrincipal::VexaNFSeXGerarLog(const std::string& ALogLine, bool& Tratado) {
  AdicionarLog("[LOG] " + ALogLine);
  Tratado = false;
}

std::string TfrmPrincipal::ArquivoLog() const {
  return FPastaPrograma + kPastaLog + "/" + kArquivoLog;
}

namespace {

// The file AArquivo, when it is there as a regular file, set to mode 0600.
void ArquivoSoDoDono(const std::string& AArquivo) {
  struct stat st {};
  if (::lstat(AArquivo.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 07777) == 0600) return;
  if (::chmod(AArquivo.c_str(), 0600) != 0)
    throw vexa::Exception("Não foi possível restringir o acesso ao arquivo de log " + AArquivo + ": " +
                          vexa::MotivoDoErroDoSistema(errno));
}

// The log folder held for one run's write (an exclusive flock on the folder, let go of
// when the object ends or the process dies). A folder that cannot be locked is written
// all the same.
class TVezNaPasta {
public:
  explicit TVezNaPasta(const std::string& APasta) : FFd(::open(APasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (FFd < 0) return;
    while (::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~TVezNaPasta() {
    if (FFd >= 0) ::close(FFd);
  }
  TVezNaPasta(const TVezNaPasta&) = delete;
  TVezNaPasta& operator=(const TVezNaPasta&) = delete;

private:
  int FFd;
};

}  // namespace

void CriarPasta(const std::string& APasta, const std::string& AQual) {
  std::error_code ec;
  if (vexa::ForceDirectories(APasta, ec)) return;
  const int erro = ec.value();
  const bool permissao = erro == EACCES || erro == EPERM || erro == EROFS;
  throw vexa::Exception("Não foi possível criar a pasta " + (AQual.empty() ? std::string() : AQual + " ") + APasta +
                        ": " + vexa::MotivoDoErroDoSistema(erro) + "." +
                        (permissao ? " Dê ao usuário que roda o emissor permissão de gravação na pasta do programa "
                                     "(e nas pastas dentro dela que ele cria), ou crie a pasta com essa permissão."
                                   : erro == ENOTDIR ? " Há um arquivo no lugar de uma das pastas do caminho: tire-o "
                                                       "de lá para que o emissor crie a pasta."
                                                     : std::string()));
}

void AnexarArquivoLog(const std::string& AArquivo, const std::string& ATexto, uintmax_t ALimite, int AArquivos,
                      const std::function<void()>& AAposEtapa) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path pasta = fs::path(AArquivo).parent_path();
  // A folder that cannot be made is named, with its own reason (not the file's "missing").
  if (!pasta.empty()) CriarPasta(pasta.string(), "do arquivo de log");
  // Runs writing their entries at once take turns: no run renames a generation while
  // another one counts or renames them.
  const TVezNaPasta vez(pasta.empty() ? std::string(".") : pasta.string());
  // The log and its older copies, whatever an older version left them at, are the
  // owner's only before any of them is renamed: a rename keeps the mode.
  ArquivoSoDoDono(AArquivo);
  for (int i = 1; i < AArquivos; ++i) ArquivoSoDoDono(AArquivo + "." + std::to_string(i));
  const uintmax_t tamanho = fs::file_size(AArquivo, ec);
  if (!ec && tamanho > 0 && tamanho + ATexto.size() > ALimite) {
    AArquivos = std::max(AArquivos, 1);
    auto nome = [&](int i) { return i == 0 ? AArquivo : AArquivo + "." + std::to_string(i); };
    // The generations below the first free number move one number up, the current file
    // becoming .1; when none is free the oldest goes first. Every rename goes to a free
    // name, so a run stopped between two of them leaves each generation under a name of
    // its own, and the next rotation goes on from there.
    int livre = 1;
    while (livre < AArquivos && fs::exists(nome(livre), ec)) ++livre;
    if (livre >= AArquivos) {
      livre = AArquivos - 1;
      fs::remove(nome(livre), ec);
      if (AAposEtapa) AAposEtapa();
    }
    for (int i = livre; i >= 1; --i) {
      fs::rename(nome(i - 1), nome(i), ec);
      if (AAposEtapa) AAposEtapa();
    }
  }
  const int fd = ::open(AArquivo.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) throw vexa::Exception("Não foi possível abrir o arquivo de log " + AArquivo + ": " + vexa::MotivoDoErroDoSistema(errno));
  // A file made by an older version may be readable by others: it holds CNPJ and numbers.
  bool ok = ::fchmod(fd, 0600) == 0;
  for (size_t feito = 0; ok && feito < ATexto.size();) {
    const ssize_t n = ::write(fd, ATexto.data() + feito, ATexto.size() - feito);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) feito += static_cast<size_t>(n);
  }
  const int erro = errno;
  ::close(fd);
  if (!ok) throw vexa::Exception("Não foi possível gravar o arquivo de log " + AArquivo + ": " + vexa::MotivoDoErroDoSistema(erro));
}

std::string TfrmPrincipal::CabecalhoLog() const {
  const TDateTime inicio = FInicioExecucao > 0 ? FInicioExecucao : Agora();
  return "=== " + vexa::FormatDateTimeBr(inicio, "dd/mm/yyyy hh:nn:ss") + " UTC" + Fuso() + " | filial " +
         std::to_string(vCodFilial) +
         " | nota " + std::to_string(vNotaServico) + " | profissional " + std::to_string(vCodProfissional) +
         " | provedor " + (vTipoNFSE.empty() ? "(não informado)" : vTipoNFSE) + " ===";
}

void TfrmPrincipal::FalhaNaPartida(const std::string& AMensagem) {
  // Shown before the dialog, which waits for the user: the window behind it tells the
  // outcome and the log file has the entry even if the dialog is never closed.
  FJanela.SetBanner(kBannerErro);
  FJanela.AppendLog("ERRO");
  // Said once on the console, where the dialog is a text too.
  FJanela.AppendLogDoDialogo(UmaLinha(MascararSegredos(AMensagem)), AMensagem);
  // The start-up reads only: the note is as it was, whatever stopped it.
  if (vNotaServico > 0)
    FJanela.AppendLog(MsgNadaEnviado());
  GravarArquivoLog();
  // The dialog says it too when the entry could not go to the log file.
  const std::string falhaLog = MsgFalhaArquivoLog();
  FJanela.ShowMessage(falhaLog.empty() ? AMensagem : AMensagem + "\r\r" + falhaLog);
}

void TfrmPrincipal::GravarArquivoLog() {
  // Said once: the run goes on, and later writes try again without repeating it.
  auto avisar = [this](const std::string& AMotivo) {
    FFalhaArquivoLog = AMotivo;
    if (FAvisoArquivoLog) return;
    FAvisoArquivoLog = true;
    FJanela.AppendLog(AMotivo);
  };
  try {
    AnexarEntradaLog();
    FFalhaArquivoLog.clear();
  } catch (const vexa::Exception& e) {
    avisar(e.what());  // names the file and the cause
  } catch (const std::exception& e) {
    avisar("Não foi possível gravar o arquivo de log " + ArquivoLog() + ": " + e.what());
  }
}

std::string TfrmPrincipal::MsgFalhaArquivoLog() const {
  if (FFalhaArquivoLog.empty()) return {};
  return "O registro desta execução não foi gravado no arquivo de log " + ArquivoLog() + ". " +
         FFalhaArquivoLog + (FFalhaArquivoLog.empty() || FFalhaArquivoLog.back() == '.' ? "" : ".") +
         " Libere espaço no disco ou corrija a permissão da pasta " + kPastaLog +
         "; o resultado da nota é o que a janela mostra.";
}

void TfrmPrincipal::AnexarEntradaLog() {
  // This run's entry: its header once, then the log lines the file does not have yet.
  const std::string texto = FJanela.LogText();
  std::string novo;
  if (!LogGravado) {
    novo = CabecalhoLog() + "\n";
    FLogGravadoAte = 0;
  }
  if (texto.size() > FLogGravadoAte) {
    // Lines are separated by '\n' and the last has none: the next part starts with it.
    size_t inicio = FLogGravadoAte;
    if (LogGravado && texto[inicio] == '\n') ++inicio;
    novo += texto.substr(inicio) + "\n";
  }
  if (novo.empty()) return;
  AnexarArquivoLog(ArquivoLog(), MascararSegredos(novo));
  FLogGravadoAte = texto.size();
  LogGravado = true;
}

}  // namespace quorvane
