// A small band report engine: pages of bands holding labels, memos, images, lines,
// frames and page-number fields, laid out top to bottom and written as PDF.
//
// Units: positions and sizes in pixels at 96 dpi (controls relative to their band,
// bands span the printable width); page size and margins in millimetres; font sizes
// in points. "Arial", "Times New Roman" and "Courier New" are drawn with the
// metric-compatible Liberation fonts.
//
// How a report prints: its BeforePrint runs once; then the page-header bands open
// every page, the title bands follow once, the column-header bands open every page
// while records print, the detail bands and sub-details print once per record
// (NeedData; one record by default), the summary bands once at the end and the
// page-footer bands close every page. A band that does not fit in what is left of
// the page goes to the next one; a growing band taller than a whole page goes on
// over the next pages instead, cut between lines of its AutoSize memos. Each band's
// BeforePrint runs just before it is placed and may fill its controls or cancel it.
// A frame whose sides go on into the next band (a band framed left or right without
// a bottom line, or a slice of a band cut at the page's end) is closed at the bottom
// of its page when that band is on the next one.
// Page numbers and the last page number are known only once a run of pages (a report
// and the chained ones that go on numbering) is laid out, so each run is laid out,
// then drawn, before the next one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace vexa {
class TStream;
}

namespace vexa::report {

inline constexpr double kPixelsPerInch = 96.0;

struct TFont {
  std::string Name = "Arial";
  double Size = 10;  // points
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  uint32_t Color = 0x000000;  // 0xRRGGBB
};

enum class TAlign { Left, Center, Right, Justify };
enum class TVAlign { Top, Middle, Bottom };

struct TBorders {
  bool Left = false;
  bool Top = false;
  bool Right = false;
  bool Bottom = false;
  double Width = 1;
  uint32_t Color = 0x000000;
  void All(bool AOn) { Left = Top = Right = Bottom = AOn; }
  bool Any() const { return Left || Top || Right || Bottom; }
};

// A decoded picture (PNG or JPEG) or a drawn one (pixels, QR code), shared by the
// images that show it.
class TPicture {
public:
  // nullptr when the bytes are not a PNG or JPEG picture that can be decoded, or are
  // larger than the engine takes (50 megapixels, 32767 pixels a side).
  static std::shared_ptr<TPicture> FromBytes(const std::string& ABytes);
  static std::shared_ptr<TPicture> FromFile(const std::string& AFileName);
  // A picture of AWidth x AHeight pixels given row by row as 0xRRGGBB values.
  static std::shared_ptr<TPicture> FromPixels(int AWidth, int AHeight, const std::vector<uint32_t>& ARGB);
  // The text (UTF-8) as a QR code with the encoder's default error correction and a
  // light quiet zone of AQuietZone modules around it (four by default, as ISO/IEC 18004
  // asks): one pixel per module, dark modules black, light ones white. nullptr for an
  // empty text or one too long for a QR code.
  static std::shared_ptr<TPicture> FromQRCode(const std::string& AText, int AQuietZone = 4);

  ~TPicture();
  int Width() const;
  int Height() const;

  struct Impl;
  Impl& Data() const { return *FImpl; }

private:
  explicit TPicture(std::unique_ptr<Impl> AImpl);
  std::unique_ptr<Impl> FImpl;
};

class TControl {
public:
  virtual ~TControl() = default;
  std::string Name;
  double Left = 0;
  double Top = 0;
  double Width = 0;
  double Height = 0;
  bool Visible = true;
  TBorders Borders;
  // Background fill; transparent by default.
  bool Transparent = true;
  uint32_t Color = 0xFFFFFF;

  void SetBounds(double ALeft, double ATop, double AWidth, double AHeight) {
    Left = ALeft;
    Top = ATop;
    Width = AWidth;
    Height = AHeight;
  }
};

// A rectangle: its borders (all on by default) and optional fill.
class TFrame : public TControl {
public:
  TFrame() { Borders.All(true); }
};

// A line from the top-left to the bottom-right corner of its rectangle: a Height of
// 0 draws a horizontal line, a Width of 0 a vertical one.
class TLine : public TControl {
public:
  double Thickness = 1;
  uint32_t LineColor = 0x000000;
};

class TTextControl : public TControl {
public:
  std::string Text;
  TFont Font;
  TAlign Alignment = TAlign::Left;
  TVAlign Layout = TVAlign::Top;
  // Label: the width follows the text. Memo: the height grows to the wrapped text.
  bool AutoSize = false;
  // Above 0 (and not AutoSize): a text that does not fit its box at the font's size is
  // drawn smaller, down to MinFontSize points, until it fits (a label's line its width,
  // a memo's wrapped lines its height); what still does not fit is clipped.
  double MinFontSize = 0;
};

// One line of text, clipped to its rectangle unless AutoSize.
class TLabel : public TTextControl {};

// Text wrapped to its width; line breaks ('\n', "\r\n") start new lines.
class TMemo : public TTextControl {
public:
  void Clear() { Text.clear(); }
  // Appends a line.
  void Add(const std::string& ALine) { Text += (Text.empty() ? "" : "\n") + ALine; }
};

// A label that shows a page field after its Text: the page number, the last page
// number of the report (of its run of chained reports without page-number restart),
// or both as "n/m".
class TSystemInfo : public TLabel {
public:
  enum class TInfo { PageNumber, LastPageNumber, PageOfPages };
  TInfo Info = TInfo::PageNumber;
};

class TImage : public TControl {
public:
  // Stretch to the rectangle; with Scaled keeping the proportions.
  bool Stretch = false;
  // Scale down to fit, keeping the proportions.
  bool Scaled = false;
  bool Center = false;
  // Smooth scaling; off draws every pixel as a sharp square (codes, bitmaps).
  bool Smooth = true;
  std::shared_ptr<TPicture> Picture;

  void Clear() { Picture.reset(); }
  bool Empty() const { return !Picture; }
  // False (and the picture cleared) when the data cannot be decoded.
  bool LoadFromBytes(const std::string& ABytes);
  bool LoadFromFile(const std::string& AFileName);
};

enum class TBandType { PageHeader, Title, ColumnHeader, Detail, Summary, PageFooter };

class TBand {
public:
  TBand(std::string AName, TBandType AType, double AHeight, const TFont* ADefaultFont = nullptr);
  TBand(const TBand&) = delete;
  TBand& operator=(const TBand&) = delete;

  std::string Name;
  TBandType Type;
  double Height;
  bool Visible = true;
  // Grows by as much as its AutoSize memos grow, and down to its lowest visible
  // control.
  bool AutoExpand = false;
  // Starts a new page before it (unless the page is still empty).
  bool PageBreak = false;
  TBorders Borders;
  // Runs before the band is placed; PrintIt false (or Visible false) leaves it out.
  std::function<void(TBand& ABand, bool& PrintIt)> BeforePrint;

  // A new control owned by the band; text controls start with the report's font.
  template <class T>
  T& Add(const std::string& AName = "") {
    auto p = std::make_unique<T>();
    p->Name = AName;
    if constexpr (std::is_base_of_v<TTextControl, T>) {
      if (FDefaultFont) p->Font = *FDefaultFont;
    }
    T& r = *p;
    FControls.push_back(std::move(p));
    return r;
  }
  const std::vector<std::unique_ptr<TControl>>& Controls() const { return FControls; }
  // The control of that name, or nullptr.
  TControl* Find(const std::string& AName) const;

private:
  const TFont* FDefaultFont;
  std::vector<std::unique_ptr<TControl>> FControls;
};

// Rows printed inside each record of the report: its column-header bands before the
// first row (and again at the top of each page its rows go on to), its detail bands
// once per row, its summary bands after the last row.
class TSubDetail {
public:
  explicit TSubDetail(std::string AName, const TFont* ADefaultFont = nullptr);
  TSubDetail(const TSubDetail&) = delete;
  TSubDetail& operator=(const TSubDetail&) = delete;

  std::string Name;
  bool Visible = true;
  // Asked for row ARecNo (from 1) before it prints; false ends the rows. Without it
  // there are no rows.
  std::function<bool(int ARecNo)> DataRecord;

  TBand& AddBand(const std::string& AName, TBandType AType, double AHeight);
  const std::vector<std::unique_ptr<TBand>>& Bands() const { return FBands; }

private:
  const TFont* FDefaultFont;
  std::vector<std::unique_ptr<TBand>> FBands;
};

class TReport {
public:
  TReport();
  ~TReport();
  TReport(const TReport&) = delete;
  TReport& operator=(const TReport&) = delete;

  std::string Title;
  // Font given to the text controls added afterwards.
  TFont Font;
  double PageWidth = 210;   // mm (A4 portrait)
  double PageHeight = 297;  // mm
  double TopMargin = 10;
  double BottomMargin = 10;
  double LeftMargin = 10;
  double RightMargin = 10;
  // Every position, size and font size is multiplied by it (margins are not).
  double Scale = 1;
  // In a chain, page numbers start again at 1 on this report's first page.
  bool PageNumberRestart = false;
  // Settings for whoever shows or prints the report; the engine only keeps them.
  bool ShowProgress = false;
  bool ShowPrintDialog = false;
  // Runs once before anything is laid out; PrintIt false prints nothing (not even
  // a page).
  std::function<void(TReport& AReport, bool& PrintIt)> BeforePrint;
  // Asked before each record; the default gives exactly one record.
  std::function<bool()> NeedData;

  TBand& AddBand(const std::string& AName, TBandType AType, double AHeight);
  TSubDetail& AddSubDetail(const std::string& AName);
  TBand* FindBand(const std::string& AName) const;
  TSubDetail* FindSubDetail(const std::string& AName) const;

  // Bands and sub-details in design order.
  struct TElement {
    TBand* Band = nullptr;
    TSubDetail* SubDetail = nullptr;
  };
  const std::vector<TElement>& Elements() const { return FElements; }

  // Printable width and height in pixels.
  double ContentWidth() const;
  double ContentHeight() const;

private:
  std::vector<std::unique_ptr<TBand>> FBands;
  std::vector<std::unique_ptr<TSubDetail>> FSubDetails;
  std::vector<TElement> FElements;
};

// Document information of a PDF.
struct TPDFInfo {
  std::string Title;
  std::string Subject;
  std::string Author;
  std::string Keywords;
  std::string Creator;
};

// Lays out the reports in order (the handlers of each run once) and writes them as
// one PDF document. An empty chain raises vexa::Exception.
std::string RenderPDF(const std::vector<TReport*>& AChain, const TPDFInfo& AInfo);
// Number of pages each report of the chain takes (laid out, not drawn).
std::vector<int> CountPages(const std::vector<TReport*>& AChain);

// Width in pixels of one line of text in the font.
double TextWidth(const TFont& AFont, const std::string& AText);
// The non-empty parts joined by ASeparator into lines ('\n') no wider than AWidth
// pixels in the font, each line breaking between two parts, never inside one (a part
// wider than AWidth takes a line of its own).
std::string FitPartsToWidth(const std::vector<std::string>& AParts, const std::string& ASeparator,
                            const TFont& AFont, double AWidth);

// The export filter: where a PDF goes and what it says about itself.
struct TPDFFilter {
  std::string DisplayName = "Documento PDF";
  std::string FileName;
  bool ShowProgress = false;
  TPDFInfo DocumentInfo;

  // Writes the chain to FileName (new files get mode 0600).
  void Save(const std::vector<TReport*>& AChain) const;
  // Appends the chain as one PDF document to the stream.
  void Save(const std::vector<TReport*>& AChain, TStream& AStream) const;
};

}  // namespace vexa::report
