#include "uPrincipal.hpp"

#include <exception>

#include "VexaNFSeX.hpp"
#include "uDANFSe.hpp"
#include "VexaUtil.DateTime.hpp"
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
  auto igual = [CharCase](char a, char b) {
    if (CharCase) return a == b;
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    return up(a) == up(b);
  };
  std::string r;
  r.reserve(Texto.size());
  size_t i = 0;
  while (i < Texto.size()) {
    bool achou = i + Old.size() <= Texto.size();
    for (size_t k = 0; achou && k < Old.size(); ++k) achou = igual(Texto[i + k], Old[k]);
    if (achou) {
      r += New;
      i += Old.size();
    } else {
      r += Texto[i++];
    }
  }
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
    FJanela.ShowMessage(e.what());
  }
  FJanela.Run();
  const bool headless = FJanela.Headless();
  FormDestroy();
  if (!headless) return 0;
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
  // The branch's certificate password, portal password and access key never reach the
  // log, whatever line (the component's included) carries them.
  std::string s = AMsg;
  for (const std::string* segredo : {&vCertificadoSenhaNFSE, &vNFSE_PORTAL_SENHA, &vNFSE_CHAVE_ACESSO}) {
    const std::string t = vexa::Trim(*segredo);
    if (t.size() >= 3) s = StrTran(s, t, "********");
  }
  return s;
}

void TfrmPrincipal::AdicionarLog(const std::string& AMsg) {
  FJanela.AppendLog(vexa::FormatDateTimeBr(FClock.Now(), "dd/mm/yyyy hh:nn:ss") + " - " + MascararSegredos(AMsg));
  FJanela.ProcessMessages();
}

void TfrmPrincipal::VexaNFSeXGerarLog(const std::string& ALogLine, bool& Tratado) {
  AdicionarLog("[LOG] " + ALogLine);
  Tratado = false;
}

std::string TfrmPrincipal::ArquivoLog() const {
  return FPastaPrograma + kPastaLog + "/" + kArquivoLog;
}

void TfrmPrincipal::GravarArquivoLog() {
  // The memo's whole text as the only line of a fresh list: the text and one line end.
  vexa::WriteToFile(ArquivoLog(), FJanela.LogText() + "\n", true);
  LogGravado = true;
}

}  // namespace quorvane
