#include "VexaWindow.Fltk.hpp"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace vexa::platform {

namespace {

constexpr int kWidth = 971;
constexpr int kHeight = 435;
constexpr int kBannerHeight = 48;
// A message dialog's text: at most this wide and this many lines, so that the dialog
// (text, icon and button) fits a 1024 x 768 screen whatever the message.
constexpr int kMessageFontSize = 14;
constexpr double kMessageMaxWidth = 640;
constexpr size_t kMessageMaxLines = 30;
constexpr int kMargin = 10;
constexpr int kIconSize = 50;

// Every '@' of a label doubled: the toolkit takes a lone one for the start of a symbol.
std::string LabelText(const std::string& AText) {
  std::string r;
  for (char c : AText) {
    r += c;
    if (c == '@') r += '@';
  }
  return r;
}

// The program's message dialog: the error icon, the message and "Fechar", modal, centred
// over the main window (kept on its screen). The toolkit's own message box stands where
// the pointer is and shows the information icon.
class TDialogoErro {
public:
  TDialogoErro(const std::string& AText, Fl_Window& AOwner) : FText(LabelText(AText)) {
    fl_font(FL_HELVETICA, kMessageFontSize);
    int tw = 0, th = 0;
    fl_measure(FText.c_str(), tw, th);
    const int bw = std::max(static_cast<int>(fl_width(fl_close)) + 40, 90), bh = 25;
    tw = std::max(tw, 300);
    th = std::max(th, kIconSize);
    const int w = kMargin + kIconSize + kMargin + tw + kMargin, h = kMargin + th + kMargin + bh + kMargin;
    FWindow = std::make_unique<Fl_Double_Window>(w, h, "Quorvane");
    auto* icone = new Fl_Box(kMargin, kMargin, kIconSize, kIconSize, "X");
    icone->box(FL_OVAL_BOX);
    icone->color(FL_RED);
    icone->labelcolor(FL_WHITE);
    icone->labelfont(FL_HELVETICA_BOLD);
    icone->labelsize(30);
    auto* texto = new Fl_Box(2 * kMargin + kIconSize, kMargin, tw, th, FText.c_str());
    texto->labelfont(FL_HELVETICA);
    texto->labelsize(kMessageFontSize);
    texto->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE);
    auto* fechar = new Fl_Return_Button(w - kMargin - bw, h - kMargin - bh, bw, bh, fl_close);
    fechar->callback([](Fl_Widget* b, void*) { b->window()->hide(); });
    FWindow->end();
    FWindow->set_modal();
    // Over the main window when it shows, else at the centre of the screen.
    int sx, sy, sw, sh;
    if (AOwner.shown()) {
      Fl::screen_work_area(sx, sy, sw, sh, AOwner.x() + AOwner.w() / 2, AOwner.y() + AOwner.h() / 2);
    } else {
      Fl::screen_work_area(sx, sy, sw, sh);
    }
    int x = AOwner.shown() ? AOwner.x() + (AOwner.w() - w) / 2 : sx + (sw - w) / 2;
    int y = AOwner.shown() ? AOwner.y() + (AOwner.h() - h) / 2 : sy + (sh - h) / 2;
    x = std::max(sx, std::min(x, sx + sw - w));
    y = std::max(sy, std::min(y, sy + sh - h));
    FWindow->position(x, y);
  }

  // Shows the dialog and returns when the user closed it.
  void Run() {
    FWindow->show();
    while (FWindow->shown()) Fl::wait();
  }

private:
  std::string FText;  // the label's text, which the toolkit does not copy
  std::unique_ptr<Fl_Double_Window> FWindow;
};

class TFltkWindow : public IVexaWindow {
public:
  TFltkWindow() {
    FWindow = std::make_unique<Fl_Double_Window>(kWidth, kHeight, "Quorvane");
    FWindow->labelsize(11);
    FBanner = new Fl_Box(0, 0, kWidth, kBannerHeight);
    FBanner->box(FL_UP_BOX);
    FBanner->labelfont(FL_HELVETICA_BOLD);
    FBanner->labelsize(20);
    FBanner->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    FBuffer = std::make_unique<Fl_Text_Buffer>();
    FMemo = new Fl_Text_Display(0, kBannerHeight, kWidth, kHeight - kBannerHeight);
    FMemo->buffer(FBuffer.get());
    FMemo->textfont(FL_HELVETICA);
    FMemo->textsize(13);
    FMemo->scrollbar_align(FL_ALIGN_RIGHT);
    // Long lines wrap at the log's width: a line never hides its start behind a
    // horizontal scroll.
    FMemo->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
    FWindow->resizable(FMemo);
    FWindow->end();
    FWindow->position((Fl::w() - kWidth) / 2, (Fl::h() - kHeight) / 2);
    FWindow->callback(&TFltkWindow::OnClose, this);
  }

  ~TFltkWindow() override {
    StopTimer();
    FMemo->buffer(nullptr);
    FWindow->hide();
    Fl::check();
  }

  void Show() override {
    FWindow->show();
    Fl::check();
  }

  void SetBanner(const std::string& ACaption) override {
    FBannerText = ScreenText(ACaption);
    FBanner->copy_label(FBannerText.c_str());
    FBanner->redraw();
    Fl::check();
  }
  std::string Banner() const override { return FBannerText; }

  void AppendLog(const std::string& AText) override {
    const std::string text = ScreenText(AText);
    if (FHasLog) FBuffer->append("\n");
    FBuffer->append(text.c_str());
    FHasLog = true;
    FMemo->insert_position(FBuffer->length());
    FMemo->show_insert_position();
    FMemo->redraw();
    // Drawn now: the step that follows may keep the loop busy for a while.
    Fl::flush();
  }
  void ClearLog() override {
    FBuffer->text("");
    FHasLog = false;
    FMemo->redraw();
    Fl::flush();
  }
  std::string LogText() const override {
    char* t = FBuffer->text();
    std::string s = t ? t : "";
    std::free(t);
    return s;
  }

  void ShowMessage(const std::string& AText) override {
    fl_font(FL_HELVETICA, kMessageFontSize);
    const std::string text = WrapText(ScreenText(AText), kMessageMaxWidth, kMessageMaxLines, [](std::string_view s) {
      return fl_width(s.data(), static_cast<int>(s.size()));
    });
    TDialogoErro(text, *FWindow).Run();
  }

  void ProcessMessages() override { Fl::check(); }

  void StartTimer(int64_t AIntervalMs, std::function<void()> AOnTimer) override {
    StopTimer();
    FOnTimer = std::move(AOnTimer);
    Fl::add_timeout(static_cast<double>(AIntervalMs) / 1000.0, &TFltkWindow::OnTimeout, this);
  }
  void StopTimer() override {
    Fl::remove_timeout(&TFltkWindow::OnTimeout, this);
    FOnTimer = nullptr;
  }
  bool TimerEnabled() const override { return static_cast<bool>(FOnTimer); }

  void Terminate() override { FTerminated = true; }
  bool Terminated() const override { return FTerminated; }
  void Run() override {
    while (!FTerminated && FWindow->shown()) Fl::wait(0.2);
  }
  bool Headless() const override { return false; }

private:
  static void OnTimeout(void* self) {
    auto* w = static_cast<TFltkWindow*>(self);
    if (w->FTerminated || !w->FOnTimer) return;
    auto handler = std::move(w->FOnTimer);
    w->FOnTimer = nullptr;
    handler();
  }
  static void OnClose(Fl_Widget*, void* self) {
    // Escape does not close the window; only the close button does.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    static_cast<TFltkWindow*>(self)->FWindow->hide();
  }

  std::unique_ptr<Fl_Double_Window> FWindow;
  Fl_Box* FBanner = nullptr;          // owned by FWindow
  Fl_Text_Display* FMemo = nullptr;   // owned by FWindow
  std::unique_ptr<Fl_Text_Buffer> FBuffer;
  std::string FBannerText;
  bool FHasLog = false;
  std::function<void()> FOnTimer;
  bool FTerminated = false;
};

}  // namespace

bool DisplayAvailable() {
  const char* d = std::getenv("DISPLAY");
  if (!d || !*d) return false;
  if (fl_display) return true;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return false;
  XCloseDisplay(dpy);
  return true;
}

std::unique_ptr<IVexaWindow> CreateFltkWindow() {
  if (!DisplayAvailable()) return nullptr;
  Fl::scheme("gtk+");
  // The toolkit's dialogs speak the user's language: a message closes with "Fechar".
  fl_close = "Fechar";
  fl_ok = "OK";
  fl_cancel = "Cancelar";
  fl_yes = "Sim";
  fl_no = "Não";
  return std::make_unique<TFltkWindow>();
}

std::unique_ptr<IVexaWindow> CreateMainWindow(bool AConsole, IVexaSleeper& ASleeper) {
  if (!AConsole) {
    if (auto w = CreateFltkWindow()) return w;
  }
  return std::make_unique<TConsoleWindow>(std::cout, std::cerr, ASleeper);
}

}  // namespace vexa::platform
