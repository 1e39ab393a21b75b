// The program's one window: a banner with the current step, a read-only log below it,
// modal message dialogs, a one-shot timer and the message loop.
//
// Two forms exist: the graphic window (FLTK, platform/ui) when a display is available,
// and the console form here, which runs the same steps headless: banner and log lines
// go to standard output, dialogs to standard error, and the timer waits through the
// injectable sleeper. Message texts may end their lines with CR, LF or CR LF; control
// characters never reach the screen (ScreenText).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace vexa::platform {

class IVexaSleeper;

class IVexaWindow {
public:
  virtual ~IVexaWindow() = default;

  // Makes the window visible (the console form does nothing).
  virtual void Show() = 0;
  // The banner's caption; setting it repaints the banner at once.
  virtual void SetBanner(const std::string& ACaption) = 0;
  virtual std::string Banner() const = 0;
  // Appends a text to the log; a text holding line breaks shows as several lines.
  // The last line is scrolled into view and drawn at once, without waiting for the
  // message loop.
  virtual void AppendLog(const std::string& AText) = 0;
  virtual void ClearLog() = 0;
  // The log's whole text, lines separated by '\n' (no break after the last one).
  virtual std::string LogText() const = 0;
  // A modal message dialog; returns when the user closed it (console: at once). Every
  // dialog of the program tells of a problem: the window shows it with the error icon,
  // over the window.
  virtual void ShowMessage(const std::string& AText) = 0;
  // The log line of a failure (ALinha) that the dialog shown next tells in full (ADialogo,
  // which ShowMessage then gets, alone or followed by more): the window appends ALinha to
  // the log as any line. The console form keeps ALinha in the log but writes it to the
  // screen once: ADialogo goes to standard error, where its dialogs go, in its place among
  // the log's lines, and that dialog then writes only what follows ADialogo.
  virtual void AppendLogDoDialogo(const std::string& ALinha, const std::string& /*ADialogo*/) { AppendLog(ALinha); }
  // Lets the window repaint and handle pending events.
  virtual void ProcessMessages() = 0;

  // One-shot timer: after AIntervalMs the message loop calls AOnTimer once, unless
  // the timer was stopped or the program was asked to end before.
  virtual void StartTimer(int64_t AIntervalMs, std::function<void()> AOnTimer) = 0;
  virtual void StopTimer() = 0;
  virtual bool TimerEnabled() const = 0;

  // Asks the message loop to end; a running step finishes first.
  virtual void Terminate() = 0;
  virtual bool Terminated() const = 0;
  // The message loop: returns when the program was asked to end or the window was
  // closed; the console form also returns when no timer is left to wait for.
  virtual void Run() = 0;
  // True for the console form.
  virtual bool Headless() const = 0;
};

// Headless form of the window.
class TConsoleWindow : public IVexaWindow {
public:
  // Output streams and sleeper are borrowed; they must outlive the window.
  TConsoleWindow(std::ostream& AOut, std::ostream& AErr, IVexaSleeper& ASleeper);

  void Show() override {}
  void SetBanner(const std::string& ACaption) override;
  std::string Banner() const override { return FBanner; }
  void AppendLog(const std::string& AText) override;
  void ClearLog() override {
    FLog.clear();
    FHasLog = false;
  }
  std::string LogText() const override { return FLog; }
  void ShowMessage(const std::string& AText) override;
  void AppendLogDoDialogo(const std::string& ALinha, const std::string& ADialogo) override;
  void ProcessMessages() override;
  void StartTimer(int64_t AIntervalMs, std::function<void()> AOnTimer) override;
  void StopTimer() override;
  bool TimerEnabled() const override { return static_cast<bool>(FOnTimer); }
  void Terminate() override { FTerminated = true; }
  bool Terminated() const override { return FTerminated; }
  void Run() override;
  bool Headless() const override { return true; }

private:
  std::ostream& FOut;
  std::ostream& FErr;
  IVexaSleeper& FSleeper;
  std::string FBanner;
  bool FBannerShown = false;
  std::string FLog;
  bool FHasLog = false;
  // A dialog's text already written among the log's lines (AppendLogDoDialogo).
  std::string FDialogoEscrito;
  std::function<void()> FOnTimer;
  int64_t FInterval = 0;
  bool FTerminated = false;
};

// A text with every CR LF and every lone CR turned into LF.
std::string NormalizeLineBreaks(std::string_view AText);
// The text as the window shows it (banner, log, dialogs): line breaks normalised, a tab
// as a blank, and every other control character (C0, DEL, C1) and every byte that is
// not well-formed UTF-8 as U+FFFD, so that nothing a peer sent can command a terminal.
std::string ScreenText(std::string_view AText);

// AText (lines separated by '\n') broken into lines no wider than AMaxWidth as AMeasure
// gives the width of a text: each line is broken at its last blank that fits (the blank
// dropped), and a word wider than AMaxWidth alone is cut between two characters (UTF-8
// sequences are kept whole). Beyond AMaxLines lines the text is cut and its last line
// ends in " [...]". Nothing else of the text changes: every word is kept in its order.
std::string WrapText(std::string_view AText, double AMaxWidth, size_t AMaxLines,
                     const std::function<double(std::string_view)>& AMeasure);

}  // namespace vexa::platform
