// The graphic window under a private Xvfb server: banner and log are drawn, the one-shot
// timer fires through the toolkit's loop. Skips when Xvfb is not installed.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "VexaWindow.Fltk.hpp"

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
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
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

}  // namespace

TEST(VexaWindowFltk, ShowsBannerAndLogAndFiresTheTimer) {
  TXvfb xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb not available";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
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
  unsetenv("DISPLAY");
}
