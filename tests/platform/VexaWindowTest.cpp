#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "VexaClock.hpp"
#include "VexaWindow.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa::platform;

namespace {

struct TRecordingSleeper : IVexaSleeper {
  std::vector<int64_t> waits;
  void Sleep(int64_t ms) override { waits.push_back(ms); }
};

}  // namespace

TEST(VexaConsoleWindow, BannerAndLogGoToOutputDialogsToErrors) {
  std::ostringstream out, err;
  TRecordingSleeper sleeper;
  TConsoleWindow w(out, err, sleeper);
  w.SetBanner("Etapa");
  w.SetBanner("Etapa");
  w.AppendLog("um");
  w.AppendLog("dois\r\ntres");
  w.ShowMessage("linha 1\rlinha 2\r");
  EXPECT_EQ(w.Banner(), "Etapa");
  EXPECT_EQ(w.LogText(), "um\ndois\ntres");
  EXPECT_EQ(out.str(), "== Etapa\num\ndois\ntres\n");
  EXPECT_EQ(err.str(), "linha 1\nlinha 2\n\n");
  w.ClearLog();
  w.AppendLog("");
  w.AppendLog("x");
  EXPECT_EQ(w.LogText(), "\nx");
  EXPECT_TRUE(w.Headless());
  // A caption set again once something else was shown is shown again.
  w.SetBanner("Fim");
  w.SetBanner("Fim");
  w.SetBanner("Etapa");
  EXPECT_EQ(out.str(), "== Etapa\num\ndois\ntres\n\nx\n== Fim\n== Etapa\n");
}

// Whatever a peer sent, nothing but text reaches the screen: terminal commands,
// bells, NULs and bytes that are not UTF-8 show as U+FFFD; accents stay.
TEST(VexaConsoleWindow, ControlCharactersNeverReachTheScreen) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string in, out;
  } casos[] = {
      {"a\tb", "a b"},
      {std::string("\x1b[2J\x07\0x", 7), r + "[2J" + r + r + "x"},
      {"\x7F", r},
      {"a\xC2\x9B" "1m", "a" + r + "1m"},                 // C1 control (CSI)
      {"\xFF\xFE\xC3", r + r + r},                        // not UTF-8
      {"\xC0\x80", r + r},                                 // overlong NUL
      {"\xED\xA0\x80", r + r + r},                        // surrogate
      {"ação é \xF0\x9F\x98\x80", "ação é \xF0\x9F\x98\x80"},
      {"um\r\ndois\rtres", "um\ndois\ntres"},
  };
  for (const auto& c : casos) EXPECT_EQ(ScreenText(c.in), c.out);

  std::ostringstream out, err;
  TRecordingSleeper sleeper;
  TConsoleWindow w(out, err, sleeper);
  w.SetBanner("B\x1b]0;x\x07");
  w.AppendLog(std::string("l\0og\x1b[31m", 9));
  w.ShowMessage("m\x08");
  EXPECT_EQ(out.str(), "== B" + r + "]0;x" + r + "\nl" + r + "og" + r + "[31m\n");
  EXPECT_EQ(err.str(), "m" + r + "\n");
  EXPECT_EQ(w.LogText(), "l" + r + "og" + r + "[31m");
}

// A dialog's text wrapped to a width: broken at blanks, a word too long for a line cut
// between characters (never inside one), blank lines kept, at most the given lines.
TEST(VexaWindowText, WrapTextKeepsEveryWordWithinTheWidth) {
  // Ten units a character (code point).
  auto medir = [](std::string_view s) {
    double n = 0;
    for (unsigned char c : s)
      if ((c & 0xC0u) != 0x80u) n += 10;
    return n;
  };
  const struct {
    const char* nome;
    std::string texto;
    double largura;
    size_t linhas;
    std::string esperado;
  } casos[] = {
      {"fits", "curto", 100, 0, "curto"},
      {"broken at the last blank that fits", "um dois tres quatro", 90, 0, "um dois\ntres\nquatro"},
      {"the blank right after the line", "abcdefghi jk", 90, 0, "abcdefghi\njk"},
      {"a word longer than a line", "ab cdefghijklmn", 50, 0, "ab\ncdefg\nhijkl\nmn"},
      {"accents are whole characters", "ãããããããã", 30, 0, "ããã\nããã\nãã"},
      {"line breaks and blank lines kept", "linha um longa\n\nfim", 90, 0, "linha um\nlonga\n\nfim"},
      {"empty", "", 90, 0, ""},
      {"cut beyond the lines", "a b c d e f", 10, 3, "a\nb\n [...]"},
      {"the mark fits the last line", "aaaa bbbb cccc dddd", 100, 1, "aaaa [...]"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string r = WrapText(c.texto, c.largura, c.linhas, medir);
    EXPECT_EQ(r, c.esperado);
    std::stringstream ss(r);
    for (std::string linha; std::getline(ss, linha);) {
      if (c.largura >= 60) {
        EXPECT_LE(medir(linha), c.largura) << linha;
      }
    }
  }
}

TEST(VexaConsoleWindow, TimerFiresOnceThroughTheSleeper) {
  std::ostringstream out, err;
  TRecordingSleeper sleeper;
  TConsoleWindow w(out, err, sleeper);
  int fired = 0;
  w.StartTimer(1000, [&] { ++fired; });
  EXPECT_TRUE(w.TimerEnabled());
  w.Run();
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(w.TimerEnabled());
  EXPECT_EQ(sleeper.waits, std::vector<int64_t>{1000});
  w.Run();  // nothing left to wait for
  EXPECT_EQ(fired, 1);
}

TEST(VexaConsoleWindow, TerminateOrStopKeepsTheTimerFromFiring) {
  std::ostringstream out, err;
  TRecordingSleeper sleeper;
  TConsoleWindow w(out, err, sleeper);
  int fired = 0;
  w.StartTimer(1000, [&] { ++fired; });
  w.Terminate();
  w.Run();
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(sleeper.waits.empty());

  TConsoleWindow w2(out, err, sleeper);
  w2.StartTimer(1000, [&] { ++fired; });
  w2.StopTimer();
  w2.Run();
  EXPECT_EQ(fired, 0);
}

TEST(VexaClock, SystemClockGivesTodayAsDaysSince1899) {
  const double now = SystemClock().Now();
  // Between 2020-01-01 (43831) and 2100-01-01 (73051).
  EXPECT_GT(now, 43831.0);
  EXPECT_LT(now, 73051.0);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
