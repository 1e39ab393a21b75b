// The graphic window under a private Xvfb server: banner and log are drawn, each log line
// as it is written, the one-shot timer fires through the toolkit's loop, and the summary of
// an issued invoice shows during the pause before the window closes, with the alerts of the
// answer that brought it (end to end, beside the console). Skips when Xvfb is not
// installed.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "BaseGestaoTeste.hpp"
#include "EmissaoPontaAPontaTeste.hpp"
#include "TestSupport.hpp"
#include "VexaClock.hpp"
#include "VexaDatabase.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaWindow.Fltk.hpp"
#include "uPrincipal.hpp"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>

// Last: the X headers define macros (Status) that the project's headers use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

class TXvfb {
public:
  TXvfb() {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      // -noreset: the server stays up between one client's last connection and the
      // next (a reset in between refuses the next program's window).
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string num;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 5000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      num += c;
    }
    close(fds[0]);
    if (!num.empty()) display_ = ":" + num;
  }
  ~TXvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

private:
  pid_t pid_ = -1;
  std::string display_;
};

// One server for the whole test program: the toolkit keeps its first display connection
// for the life of the process. DISPLAY names it while a test uses it.
class TTelaTeste {
public:
  TTelaTeste() {
    static TXvfb xvfb;
    display_ = xvfb.display();
    if (!display_.empty()) setenv("DISPLAY", display_.c_str(), 1);
  }
  ~TTelaTeste() { unsetenv("DISPLAY"); }
  const std::string& display() const { return display_; }

private:
  std::string display_;
};

// Dark pixels (text) in a rectangle of the screen.
int DarkPixels(Display* d, int x, int y, int w, int h) {
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                          ZPixmap);
  if (!img) return -1;
  int dark = 0;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      unsigned long px = XGetPixel(img, i, j);
      int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
      if (r + g + b < 150) ++dark;
    }
  XDestroyImage(img);
  return dark;
}

// The pixels of a rectangle of the screen once the server has drawn what it was sent
// (two equal captures in a row), without running the window's loop.
std::string Captura(Display* d, int x, int y, int w, int h) {
  std::string anterior;
  for (int i = 0; i < 50; ++i) {
    XSync(d, False);
    XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            AllPlanes, ZPixmap);
    if (!img) return {};
    std::string atual(img->data, static_cast<size_t>(img->bytes_per_line) * static_cast<size_t>(h));
    XDestroyImage(img);
    if (atual == anterior) return atual;
    anterior = std::move(atual);
    usleep(20000);
  }
  return anterior;
}

// Waits, with the window's loop, until the window is up on the screen.
bool JanelaNaTela(vexa::platform::IVexaWindow& w, Display* d, int x0, int y0) {
  for (int i = 0; i < 300; ++i) {
    w.ProcessMessages();
    XSync(d, False);
    const int banner = DarkPixels(d, x0 + 2, y0 + 2, 967, 44);
    if (banner > 50 && banner < 967 * 44 / 4) return true;
    usleep(10000);
  }
  return false;
}

}  // namespace

TEST(VexaWindowFltk, ShowsBannerAndLogAndFiresTheTimer) {
  TTelaTeste xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb not available";
  auto w = vexa::platform::CreateFltkWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->Headless());
  w->Show();
  Display* d = XOpenDisplay(xvfb.display().c_str());
  ASSERT_NE(d, nullptr);
  const int x0 = (1280 - 971) / 2, y0 = (800 - 435) / 2;
  w->SetBanner("Enviando RPS para prefeitura, aguarde...");
  w->AppendLog("07/03/2025 09:05:03 - x");
  w->AppendLog("07/03/2025 09:05:03 - [LOG] abc");
  // The server draws asynchronously: look until the window is up (the empty part of the
  // log is light, the screen behind is black) and the text shows (at most about 3 s).
  int banner = 0, memo = 0, semTexto = -1;
  auto pronto = [&] {
    return semTexto == 0 && banner > 50 && banner < 967 * 44 / 4 && memo > 50 && memo < 900 * 40 / 4;
  };
  for (int i = 0; i < 300 && !pronto(); ++i) {
    w->ProcessMessages();
    XSync(d, False);
    banner = DarkPixels(d, x0 + 2, y0 + 2, 967, 44);
    memo = DarkPixels(d, x0 + 2, y0 + 50, 900, 40);
    semTexto = DarkPixels(d, x0 + 2, y0 + 300, 900, 100);  // below the two log lines
    if (!pronto()) usleep(10000);
  }
  EXPECT_GT(banner, 50);
  EXPECT_LT(banner, 967 * 44 / 4);  // text on a light banner, not a dark screen
  EXPECT_GT(memo, 50);
  EXPECT_LT(memo, 900 * 40 / 4);
  EXPECT_EQ(semTexto, 0);
  XCloseDisplay(d);

  EXPECT_EQ(w->Banner(), "Enviando RPS para prefeitura, aguarde...");
  EXPECT_EQ(w->LogText(), "07/03/2025 09:05:03 - x\n07/03/2025 09:05:03 - [LOG] abc");

  int fired = 0;
  w->StartTimer(5, [&] {
    ++fired;
    w->Terminate();
  });
  w->Run();
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(w->Terminated());
  w.reset();
}

// A log line shows as soon as it is written, even when the step that follows keeps the
// window's loop from running.
TEST(VexaWindowFltk, LogLineIsDrawnWhenWrittenWithoutTheLoop) {
  TTelaTeste xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb not available";
  auto w = vexa::platform::CreateFltkWindow();
  ASSERT_NE(w, nullptr);
  w->SetBanner("Enviando RPS para prefeitura, aguarde...");
  w->Show();
  Display* d = XOpenDisplay(xvfb.display().c_str());
  ASSERT_NE(d, nullptr);
  const int x0 = (1280 - 971) / 2, y0 = (800 - 435) / 2;
  ASSERT_TRUE(JanelaNaTela(*w, d, x0, y0));
  const std::string vazio = Captura(d, x0 + 2, y0 + 50, 900, 60);
  EXPECT_EQ(DarkPixels(d, x0 + 2, y0 + 50, 900, 60), 0);

  w->AppendLog("07/03/2025 09:05:03 - Nota Fiscal gerada com sucesso");
  // No ProcessMessages from here on: what the screen shows is what was drawn already.
  const std::string depois = Captura(d, x0 + 2, y0 + 50, 900, 60);
  EXPECT_NE(depois, vazio);
  EXPECT_GT(DarkPixels(d, x0 + 2, y0 + 50, 900, 60), 50);
  XCloseDisplay(d);
  w.reset();
}

// A log line longer than the log's width wraps: its start stays in view and the rest
// shows on the next rows, with no horizontal scroll.
TEST(VexaWindowFltk, LongLogLineWrapsWithItsStartInView) {
  TTelaTeste xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb not available";
  auto w = vexa::platform::CreateFltkWindow();
  ASSERT_NE(w, nullptr);
  w->SetBanner(quorvane::kBannerErro);
  w->Show();
  Display* d = XOpenDisplay(xvfb.display().c_str());
  ASSERT_NE(d, nullptr);
  const int x0 = (1280 - 971) / 2, y0 = (800 - 435) / 2;
  ASSERT_TRUE(JanelaNaTela(*w, d, x0, y0));
  w->AppendLog("ERRO");
  w->AppendLog(quorvane::kMsgProvedorNaoAceito);
  for (int i = 0; i < 20; ++i) w->ProcessMessages();
  Captura(d, x0 + 2, y0 + 50, 950, 120);
  // Rows of about 17 pixels from the top of the log: "ERRO", then the long line on two.
  const int altura = 17;
  EXPECT_GT(DarkPixels(d, x0 + 2, y0 + 50, 40, altura), 20) << "the first line shows from its start";
  EXPECT_GT(DarkPixels(d, x0 + 2, y0 + 50 + altura, 100, altura), 20) << "the long line shows from its start";
  EXPECT_GT(DarkPixels(d, x0 + 2, y0 + 50 + 2 * altura, 100, altura), 20) << "the long line goes on below";
  XCloseDisplay(d);
  w.reset();
}

namespace {

struct TRelogio : vexa::platform::IVexaClock {
  double Now() override { return 45723.5; }
};

// Every wait of the cycle looks at the screen instead of sleeping.
struct TOlharTela : vexa::platform::IVexaSleeper {
  std::function<void()> aoEsperar;
  int64_t esperado = 0;
  void Sleep(int64_t ms) override {
    esperado += ms;
    if (aoEsperar) aoEsperar();
  }
};

// The main window over a scripted component: what the send answers decides the outcome.
class TJanelaRoteiro : public quorvane::TfrmPrincipal {
public:
  using TfrmPrincipal::TfrmPrincipal;
  enum class TResposta { Emitida, Recusada, Aguardando } Resposta = TResposta::Emitida;
  void ConfigurarComponenteVexa() override {}

protected:
  void EmitirNotas(const std::string&, vexa::TmodoEnvio) override {
    auto& emite = VexaNFSeX1->WebService().Emite();
    emite.Clear();
    vexa::TNotaFiscal& n = *VexaNFSeX1->NotasFiscais().Items(0);
    switch (Resposta) {
      case TResposta::Emitida:
        emite.Sucesso = true;
        emite.Protocolo = "PROT-1";
        n.NFSe().Numero = "2025000123";
        n.NFSe().CodigoVerificacao = "ABC-123";
        n.NomeArq = "/nfse/2025000123-nfse.xml";
        break;
      case TResposta::Recusada: {
        emite.Sucesso = false;
        auto& e = emite.Erros().New();
        e.Codigo = "E160";
        e.Descricao = "CNPJ do tomador inválido";
        break;
      }
      case TResposta::Aguardando:
        emite.Sucesso = true;
        emite.Protocolo = "PROT-2";
        break;
    }
  }
};


// Branch 1's note 10 (COPLAN, Cuiaba) in a fresh management database, and the main window
// over it with the scripted send, shown.
struct TCicloNaTela {
  testsupport::TempDir dir;
  bool pastas = std::filesystem::create_directories(dir / "LogNotaFiscalEletronica");
  testsupport::TBaseGestao base{dir / "velmor.db"};
  std::unique_ptr<vexa::platform::IVexaWindow> w = vexa::platform::CreateFltkWindow();
  TRelogio relogio;
  TOlharTela olhar;
  TJanelaRoteiro frm{*w, relogio, olhar, dir.str()};

  explicit TCicloNaTela(TJanelaRoteiro::TResposta AResposta) {
    base.Filial(1, 5103403, 2, "", "", "");
    base.Nota(1, 10);
    frm.Resposta = AResposta;
    frm.DataBase = vexa::platform::OpenSQLiteDatabase(base.Arquivo().string());
    frm.FormCreate({"1", "10", "0"});
    frm.vTipoNFSE = "COPLAN";
    frm.vMunicipioIBGE = 5103403;
    frm.vRegime = "1";
    w->SetBanner(quorvane::kBannerInicial);
    w->Show();
  }
};

}  // namespace

// After an issued invoice the summary shows during the pause before the window closes.
TEST(VexaWindowFltk, IssuedSummaryStaysOnScreenDuringThePauseBeforeTheEnd) {
  TTelaTeste xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb not available";
  TCicloNaTela t(TJanelaRoteiro::TResposta::Emitida);
  auto& w = t.w;
  auto& frm = t.frm;
  auto& olhar = t.olhar;
  Display* d = XOpenDisplay(xvfb.display().c_str());
  ASSERT_NE(d, nullptr);
  const int x0 = (1280 - 971) / 2, y0 = (800 - 435) / 2;
  ASSERT_TRUE(JanelaNaTela(*w, d, x0, y0));

  // What the log area shows at the last wait of the run, the loop not running.
  std::string naEspera;
  olhar.aoEsperar = [&] { naEspera = Captura(d, x0 + 2, y0 + 50, 950, 380); };
  frm.pEnviaNotaPrefeitura(1, 10, 0);
  EXPECT_TRUE(w->Terminated());
  EXPECT_EQ(olhar.esperado, 6000);  // COPLAN's pause after the send, then the one before the end
  EXPECT_NE(w->LogText().find("Nota Fiscal gerada com sucesso"), std::string::npos) << w->LogText();

  // The same log area once the loop has drawn everything: nothing was missing.
  for (int i = 0; i < 20; ++i) w->ProcessMessages();
  const std::string desenhado = Captura(d, x0 + 2, y0 + 50, 950, 380);
  EXPECT_GT(DarkPixels(d, x0 + 2, y0 + 50, 950, 380), 500);
  EXPECT_TRUE(naEspera == desenhado) << "the log area at the last wait differs from the log drawn whole";
  EXPECT_EQ(w->Banner(), quorvane::kBannerEmitida);
  XCloseDisplay(d);
}

namespace {

// The labels of the buttons of the dialogs open beside the main window; the dialogs are
// then closed. Looked for from the toolkit's loop while a modal dialog runs it.
struct TDialogos {
  std::vector<std::string> botoes;
  // Each dialog's size and the longest label it shows (the message).
  std::vector<std::pair<int, int>> tamanhos;
  std::vector<std::string> textos;
  // Each dialog's place on the screen and the icon it shows: "erro" (a red "X"),
  // "informação" (the toolkit's "i") or "".
  std::vector<std::pair<int, int>> posicoes;
  std::vector<std::string> icones;
  int voltas = 0;
  static std::string Icone(Fl_Group* g) {
    for (int i = 0; i < g->children(); ++i) {
      Fl_Widget* c = g->child(i);
      if (!c->visible() || !c->label() || dynamic_cast<Fl_Button*>(c)) continue;
      const std::string rotulo = c->label();
      if (rotulo == "X" && c->color() == FL_RED) return "erro";
      if (rotulo == "i") return "informação";
    }
    return "";
  }
  static void MaiorRotulo(Fl_Group* g, std::string& r) {
    for (int i = 0; i < g->children(); ++i) {
      Fl_Widget* c = g->child(i);
      if (c->label() && std::string(c->label()).size() > r.size()) r = c->label();
      if (auto* sub = c->as_group()) MaiorRotulo(sub, r);
    }
  }
  static void Botoes(Fl_Group* g, std::vector<std::string>& r) {
    for (int i = 0; i < g->children(); ++i) {
      Fl_Widget* c = g->child(i);
      if (auto* b = dynamic_cast<Fl_Button*>(c); b && b->visible() && b->label()) r.emplace_back(b->label());
      if (auto* sub = c->as_group()) Botoes(sub, r);
    }
  }
  static void Olhar(void* p) {
    auto* self = static_cast<TDialogos*>(p);
    // Hiding a window changes the toolkit's list: the dialogs are taken first.
    std::vector<Fl_Window*> modais;
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
      if (w->modal()) modais.push_back(w);
    const bool achou = !modais.empty();
    for (Fl_Window* w : modais) {
      Botoes(w, self->botoes);
      self->tamanhos.emplace_back(w->w(), w->h());
      self->posicoes.emplace_back(w->x(), w->y());
      self->icones.push_back(Icone(w));
      self->textos.emplace_back();
      MaiorRotulo(w, self->textos.back());
      w->hide();
    }
    // The dialog may not be up yet; never wait for ever.
    if (!achou && ++self->voltas < 200) Fl::repeat_timeout(0.02, &TDialogos::Olhar, p);
  }
};

}  // namespace

// A message dialog of the program closes with "Fechar", in the user's language.
TEST(VexaWindowFltk, MessageDialogClosesWithFechar) {
  TTelaTeste xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb not available";
  auto w = vexa::platform::CreateFltkWindow();
  ASSERT_NE(w, nullptr);
  w->Show();
  TDialogos dialogos;
  Fl::add_timeout(0.05, &TDialogos::Olhar, &dialogos);
  w->ShowMessage(quorvane::kMsgVerifiqueErros);
  EXPECT_EQ(dialogos.botoes, std::vector<std::string>{"Fechar"});
  w.reset();
}

// A message dialog tells of a problem: it shows the error icon and stands over the
// program's window, wherever that window is (not where the pointer happens to be), kept
// on the screen; its text shows whole, an '@' included.
TEST(VexaWindowFltk, MessageDialogShowsTheErrorIconOverTheWindow) {
  TTelaTeste xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb not available";
  auto w = vexa::platform::CreateFltkWindow();
  ASSERT_NE(w, nullptr);
  w->Show();
  Fl_Window* principal = Fl::first_window();
  ASSERT_NE(principal, nullptr);
  const std::string texto = "Filial 1 não encontrada: avise suporte@salao.com.br";
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{20, 30}, {300, 360}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    principal->position(x, y);
    for (int i = 0; i < 20; ++i) w->ProcessMessages();
    TDialogos dialogos;
    Fl::add_timeout(0.05, &TDialogos::Olhar, &dialogos);
    w->ShowMessage(texto);
    ASSERT_EQ(dialogos.posicoes.size(), 1u);
    EXPECT_EQ(dialogos.icones[0], "erro");
    const auto [dx, dy] = dialogos.posicoes[0];
    const auto [dw, dh] = dialogos.tamanhos[0];
    // Centred over the window (the toolkit may round by a pixel).
    EXPECT_NEAR(dx + dw / 2, principal->x() + principal->w() / 2, 2);
    EXPECT_NEAR(dy + dh / 2, principal->y() + principal->h() / 2, 2);
    EXPECT_GE(dx, 0);
    EXPECT_GE(dy, 0);
    EXPECT_LE(dx + dw, 1280);
    EXPECT_LE(dy + dh, 800);
    // The label doubles the '@' so that the toolkit draws it as a character.
    EXPECT_EQ(dialogos.textos[0], "Filial 1 não encontrada: avise suporte@@salao.com.br");
  }
  w.reset();
}

// Every message dialog fits a 1024 x 768 screen: a long message is wrapped (every word
// kept, in order), a word longer than a line is cut, and a message of very many lines is
// cut short.
TEST(VexaWindowFltk, MessageDialogsFitTheSmallestScreen) {
  TTelaTeste xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb not available";
  auto w = vexa::platform::CreateFltkWindow();
  ASSERT_NE(w, nullptr);
  w->Show();
  std::string odbc = "[unixODBC][FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does "
                     "not exist";
  for (int i = 0; i < 6; ++i) odbc += " (servidor sqlserver.salao.local, porta 1433, instância VELMOR" + std::to_string(i) + ")";
  std::string muitasLinhas;
  for (int i = 0; i < 120; ++i) muitasLinhas += "linha " + std::to_string(i) + "\n";
  const struct {
    const char* nome;
    std::string texto;
    bool inteiro;  // every word shows
  } casos[] = {
      {"provider name refused", quorvane::kMsgProvedorNaoAceito, true},
      {"database", std::string(quorvane::kMsgErroConexao) + odbc, true},
      {"branch missing", quorvane::MsgFilialNaoEncontrada(123456), true},
      {"a path without blanks", "O banco de dados /" + std::string(300, 'p') + "/velmor.db não existe", false},
      {"many lines", muitasLinhas, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TDialogos dialogos;
    Fl::add_timeout(0.05, &TDialogos::Olhar, &dialogos);
    w->ShowMessage(c.texto);
    ASSERT_EQ(dialogos.tamanhos.size(), 1u);
    EXPECT_LE(dialogos.tamanhos[0].first, 1024);
    EXPECT_LE(dialogos.tamanhos[0].second, 768);
    if (c.inteiro) {
      // The words of the message, in order, whatever the line breaks.
      auto palavras = [](std::string t) {
        for (char& ch : t)
          if (ch == '\n' || ch == '\r') ch = ' ';
        std::vector<std::string> r;
        std::stringstream ss(t);
        for (std::string p; ss >> p;) r.push_back(p);
        return r;
      };
      EXPECT_EQ(palavras(dialogos.textos[0]), palavras(c.texto)) << dialogos.textos[0];
    }
  }
  w.reset();
}

// The banner the window shows at the end of a run says what became of the note: issued,
// refused (the errors below it), or left waiting for the municipality; each drawn.
TEST(VexaWindowFltk, BannerStatesTheOutcomeOfTheRun) {
  TTelaTeste xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb not available";
  using R = TJanelaRoteiro::TResposta;
  const struct {
    R resposta;
    const char* banner;
    const char* linha;  // a line of the log that explains it
  } casos[] = {{R::Emitida, quorvane::kBannerEmitida, "Nota Fiscal gerada com sucesso"},
               {R::Recusada, quorvane::kBannerErro, "Mensagem: CNPJ do tomador inválido"},
               {R::Aguardando, quorvane::kBannerAguardando, "A NFS-e do lote 10 ainda não foi confirmada pela prefeitura"}};
  std::vector<std::string> desenhos;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.banner);
    TCicloNaTela t(c.resposta);
    auto& w = t.w;
    Display* d = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(d, nullptr);
    const int x0 = (1280 - 971) / 2, y0 = (800 - 435) / 2;
    ASSERT_TRUE(JanelaNaTela(*w, d, x0, y0));
    const std::string inicial = Captura(d, x0 + 2, y0 + 2, 967, 44);
    t.frm.pEnviaNotaPrefeitura(1, 10, 0);
    for (int i = 0; i < 20; ++i) w->ProcessMessages();
    EXPECT_EQ(w->Banner(), c.banner);
    EXPECT_NE(w->LogText().find(c.linha), std::string::npos) << w->LogText();
    const std::string banner = Captura(d, x0 + 2, y0 + 2, 967, 44);
    EXPECT_NE(banner, inicial) << "the banner was not drawn again";
    EXPECT_GT(DarkPixels(d, x0 + 2, y0 + 2, 967, 44), 50);
    desenhos.push_back(banner);
    XCloseDisplay(d);
  }
  // Three outcomes, three different banners on the screen.
  ASSERT_EQ(desenhos.size(), 3u);
  EXPECT_NE(desenhos[0], desenhos[1]);
  EXPECT_NE(desenhos[1], desenhos[2]);
  EXPECT_NE(desenhos[0], desenhos[2]);
}

// An NFS-e whose amount of services is no number (a stray byte inside it) holds its net
// amount, another value: the alert of the answer that brought it says so under the summary,
// with every name the municipality can bring such an NFS-e to, on the console and in the
// window: the block "Alerta(s):" after the issue date, naming the element, the NFS-e, the
// text as it came and the amount the note holds in its place.
TEST(PontaAPontaAlertas, UnreadableServicesAmountIsAlertedUnderTheSummaryOnConsoleAndWindow) {
  QV_REQUIRE_FAMILIAS();
  TTelaTeste xvfb;
  for (const char* provedor : {"COPLAN", "FIORILLI", "SAATRI", "RLZ", "BETHA"}) {
    for (const bool naJanela : {false, true}) {
      SCOPED_TRACE(std::string(provedor) + (naJanela ? ", window" : ", console"));
      if (naJanela && xvfb.display().empty()) continue;
      pontaaponta::TEmissor e(provedor);
      e.m.Modo("servicos-ilegivel");
      std::unique_ptr<vexa::platform::IVexaWindow> janela;
      // A run that did not end by itself (the window stays open) is ended, not waited for.
      auto encerrar = [](void* w) { static_cast<vexa::platform::IVexaWindow*>(w)->Terminate(); };
      if (naJanela) {
        janela = vexa::platform::CreateFltkWindow();
        ASSERT_NE(janela, nullptr);
        e.janelaGrafica = janela.get();
        Fl::add_timeout(120, encerrar, janela.get());
      }
      e.Executar();
      if (naJanela) Fl::remove_timeout(encerrar, janela.get());
      const auto n = e.NotaDb();
      EXPECT_EQ(n.at("SITUACAO_NFSE"), "4") << e.memo;
      // What the console printed; what the window's log holds.
      const std::string mostrado = naJanela ? janela->LogText() : e.tela;
      const size_t resumo = mostrado.rfind(quorvane::kMsgNotaGerada);
      ASSERT_NE(resumo, std::string::npos) << mostrado;
      const std::string depois = mostrado.substr(resumo);
      const size_t data = depois.find("Data de Emissão.: ");
      const size_t alertas = depois.find("\nAlerta(s):\n");
      ASSERT_NE(alertas, std::string::npos) << mostrado;
      EXPECT_GT(alertas, data) << mostrado;
      const std::regex alerta("\nMensagem: Valor ilegível em Valores/ValorServicos da NFS-e " + n.at("NumeroNFSe") +
                              ": \"[0-9]\xC3\xBF[0-9.]+\" \\(tomado de ValoresNfse/ValorLiquidoNfse: "
                              "[0-9.]+,[0-9]{2}\\)\n");
      EXPECT_TRUE(std::regex_search(depois.substr(alertas), alerta)) << mostrado;
    }
  }
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb not available: the console was checked, not the window";
}
