#include "VexaWindow.hpp"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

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

namespace {

// The index after the UTF-8 sequence that starts at AIndex.
size_t NextCharacter(std::string_view AText, size_t AIndex) {
  ++AIndex;
  while (AIndex < AText.size() && (static_cast<unsigned char>(AText[AIndex]) & 0xC0u) == 0x80u) ++AIndex;
  return AIndex;
}

}  // namespace

std::string WrapText(std::string_view AText, double AMaxWidth, size_t AMaxLines,
                     const std::function<double(std::string_view)>& AMeasure) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(AText.find('\n', start), AText.size());
    std::string_view rest = AText.substr(start, end - start);
    bool used = false;  // the line was broken and nothing of it is left
    while (!used && AMeasure(rest) > AMaxWidth) {
      // The longest beginning that fits, whole characters; one character at least.
      size_t fit = NextCharacter(rest, 0);
      for (size_t i = fit; i < rest.size();) {
        const size_t next = NextCharacter(rest, i);
        if (AMeasure(rest.substr(0, next)) > AMaxWidth) break;
        fit = i = next;
      }
      // Broken at the last blank of that beginning, or at the blank right after it.
      const size_t blank = rest.substr(0, std::min(fit + 1, rest.size())).rfind(' ');
      if (blank != std::string_view::npos && blank > 0) {
        lines.emplace_back(rest.substr(0, blank));
        rest.remove_prefix(blank + 1);
      } else {
        lines.emplace_back(rest.substr(0, fit));
        rest.remove_prefix(fit);
      }
      used = rest.empty();
    }
    if (!used) lines.emplace_back(rest);
    if (end >= AText.size()) break;
    start = end + 1;
  }
  if (AMaxLines > 0 && lines.size() > AMaxLines) {
    lines.resize(AMaxLines);
    std::string& last = lines.back();
    while (!last.empty() && AMeasure(last + " [...]") > AMaxWidth) {
      size_t cut = last.size() - 1;
      while (cut > 0 && (static_cast<unsigned char>(last[cut]) & 0xC0u) == 0x80u) --cut;
      last.resize(cut);
    }
    last += " [...]";
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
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
  std::string text = ScreenText(AText);
  if (!FDialogoEscrito.empty() && text.rfind(FDialogoEscrito, 0) == 0) {
    // Written already: only what follows it, past the breaks that part them.
    text.erase(0, std::min(text.find_first_not_of('\n', FDialogoEscrito.size()), text.size()));
    FDialogoEscrito.clear();
    if (text.empty()) return;
  }
  FErr << text << '\n' << std::flush;
}

void TConsoleWindow::AppendLogDoDialogo(const std::string& ALinha, const std::string& ADialogo) {
  if (FHasLog || !FLog.empty()) FLog += '\n';
  FLog += ScreenText(ALinha);
  FHasLog = true;
  FDialogoEscrito = ScreenText(ADialogo);
  FOut << std::flush;  // what the log wrote before it, first
  FErr << FDialogoEscrito << '\n' << std::flush;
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
