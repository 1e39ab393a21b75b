#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "VexaClock.hpp"
#include "VexaWindow.hpp"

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
