#include "VexaWindow.hpp"

#include <cstdint>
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

std::string ScreenText(std::string_view AText) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  const std::string text = NormalizeLineBreaks(AText);
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      if (c == '\n' || (c >= 0x20 && c != 0x7F))
        out += static_cast<char>(c);
      else
        out += c == '\t' ? std::string_view(" ") : kReplacement;
      ++i;
      continue;
    }
    // A well-formed UTF-8 sequence (no overlong form, no surrogate, at most U+10FFFF).
    size_t len = 0;
    uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07u;
    }
    bool ok = len > 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      ok = (p[i + k] & 0xC0u) == 0x80u;
      cp = (cp << 6) | (p[i + k] & 0x3Fu);
    }
    ok = ok && !(len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) && !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF));
    if (!ok) {
      out += kReplacement;
      ++i;
      continue;
    }
    // The C1 controls (U+0080 to U+009F) are terminal commands too.
    if (cp >= 0x80 && cp <= 0x9F)
      out += kReplacement;
    else
      out.append(text, i, len);
    i += len;
  }
  return out;
}

TConsoleWindow::TConsoleWindow(std::ostream& AOut, std::ostream& AErr, IVexaSleeper& ASleeper)
    : FOut(AOut), FErr(AErr), FSleeper(ASleeper) {}

void TConsoleWindow::SetBanner(const std::string& ACaption) {
  // The banner is a state, as on the window: the same caption set again shows nothing new.
  if (FBannerShown && ACaption == FBanner) return;
  FBanner = ACaption;
  FBannerShown = true;
  FOut << "== " << ScreenText(ACaption) << '\n' << std::flush;
}

void TConsoleWindow::AppendLog(const std::string& AText) {
  const std::string text = ScreenText(AText);
  if (FHasLog || !FLog.empty()) FLog += '\n';
  FLog += text;
  FHasLog = true;
  FOut << text << '\n' << std::flush;
}

void TConsoleWindow::ShowMessage(const std::string& AText) {
  FErr << ScreenText(AText) << '\n' << std::flush;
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
