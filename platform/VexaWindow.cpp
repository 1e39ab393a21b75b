#include "VexaWindow.hpp"

#include <ostream>

#include "VexaClock.hpp"

namespace vexa::platform {

std::string NormalizeLineBreaks(std::string_view AText) {
  std::string out;
  out.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] == '\r') {
      out += '\n';
      if (i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
    } else {
      out += AText[i];
    }
  }
  return out;
}

TConsoleWindow::TConsoleWindow(std::ostream& AOut, std::ostream& AErr, IVexaSleeper& ASleeper)
    : FOut(AOut), FErr(AErr), FSleeper(ASleeper) {}

void TConsoleWindow::SetBanner(const std::string& ACaption) {
  FBanner = ACaption;
  FOut << "== " << NormalizeLineBreaks(ACaption) << '\n' << std::flush;
}

void TConsoleWindow::AppendLog(const std::string& AText) {
  const std::string text = NormalizeLineBreaks(AText);
  if (FHasLog || !FLog.empty()) FLog += '\n';
  FLog += text;
  FHasLog = true;
  FOut << text << '\n' << std::flush;
}

void TConsoleWindow::ShowMessage(const std::string& AText) {
  FErr << NormalizeLineBreaks(AText) << '\n' << std::flush;
}

void TConsoleWindow::ProcessMessages() { FOut.flush(); }

void TConsoleWindow::StartTimer(int64_t AIntervalMs, std::function<void()> AOnTimer) {
  FInterval = AIntervalMs;
  FOnTimer = std::move(AOnTimer);
}

void TConsoleWindow::StopTimer() { FOnTimer = nullptr; }

void TConsoleWindow::Run() {
  while (!FTerminated && FOnTimer) {
    FSleeper.Sleep(FInterval);
    if (FTerminated || !FOnTimer) break;
    // One-shot: the handler is taken before it runs, so it never fires twice.
    auto handler = std::move(FOnTimer);
    FOnTimer = nullptr;
    handler();
  }
}

}  // namespace vexa::platform
