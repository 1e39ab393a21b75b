#include "VexaReportEngine.hpp"

#include <cairo-pdf.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "VexaBase.hpp"
#include "VexaReportEngine.Impl.hpp"
#include "VexaStreams.hpp"
#include "VexaUtil.FilesIO.hpp"

namespace vexa::report {

// ---------------------------------------------------------------------------
// Model

TBand::TBand(std::string AName, TBandType AType, double AHeight, const TFont* ADefaultFont)
    : Name(std::move(AName)), Type(AType), Height(AHeight), FDefaultFont(ADefaultFont) {}

TControl* TBand::Find(const std::string& AName) const {
  for (const auto& c : FControls)
    if (c->Name == AName) return c.get();
  return nullptr;
}

TSubDetail::TSubDetail(std::string AName, const TFont* ADefaultFont)
    : Name(std::move(AName)), FDefaultFont(ADefaultFont) {}

TBand& TSubDetail::AddBand(const std::string& AName, TBandType AType, double AHeight) {
  FBands.push_back(std::make_unique<TBand>(AName, AType, AHeight, FDefaultFont));
  return *FBands.back();
}

TReport::TReport() = default;
TReport::~TReport() = default;

TBand& TReport::AddBand(const std::string& AName, TBandType AType, double AHeight) {
  FBands.push_back(std::make_unique<TBand>(AName, AType, AHeight, &Font));
  FElements.push_back({FBands.back().get(), nullptr});
  return *FBands.back();
}

TSubDetail& TReport::AddSubDetail(const std::string& AName) {
  FSubDetails.push_back(std::make_unique<TSubDetail>(AName, &Font));
  FElements.push_back({nullptr, FSubDetails.back().get()});
  return *FSubDetails.back();
}

TBand* TReport::FindBand(const std::string& AName) const {
  for (const auto& b : FBands)
    if (b->Name == AName) return b.get();
  for (const auto& s : FSubDetails)
    for (const auto& b : s->Bands())
      if (b->Name == AName) return b.get();
  return nullptr;
}

TSubDetail* TReport::FindSubDetail(const std::string& AName) const {
  for (const auto& s : FSubDetails)
    if (s->Name == AName) return s.get();
  return nullptr;
}

namespace {
double MmParaPx(double mm) { return mm / 25.4 * kPixelsPerInch; }
double MmParaPt(double mm) { return mm / 25.4 * 72.0; }
}  // namespace

double TReport::ContentWidth() const { return MmParaPx(PageWidth - LeftMargin - RightMargin); }
double TReport::ContentHeight() const { return MmParaPx(PageHeight - TopMargin - BottomMargin); }

// ---------------------------------------------------------------------------
// Text through pango

namespace {

template <class T, void (*F)(T*)>
struct Liberar {
  void operator()(T* p) const {
    if (p) F(p);
  }
};
void LiberarGObject(void* p) { g_object_unref(p); }
using ContextoPtr = std::unique_ptr<PangoContext, Liberar<void, LiberarGObject>>;
using LayoutPtr = std::unique_ptr<PangoLayout, Liberar<void, LiberarGObject>>;
using FonteDescPtr = std::unique_ptr<PangoFontDescription, Liberar<PangoFontDescription, pango_font_description_free>>;
using SuperficiePtr = std::unique_ptr<cairo_surface_t, Liberar<cairo_surface_t, cairo_surface_destroy>>;
using CairoPtr = std::unique_ptr<cairo_t, Liberar<cairo_t, cairo_destroy>>;

std::string Minusculas(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The Windows families the layouts name, drawn with their metric-compatible twins.
std::string FamiliaInstalada(const std::string& nome) {
  const std::string n = Minusculas(nome);
  if (n == "arial" || n == "helvetica") return "Liberation Sans";
  if (n == "times new roman" || n == "times") return "Liberation Serif";
  if (n == "courier new" || n == "courier") return "Liberation Mono";
  return nome;
}

// Positions are computed in pixels at 96 dpi with unhinted metrics, so what is
// measured is exactly what the PDF shows.
ContextoPtr NovoContexto() {
  ContextoPtr ctx(pango_font_map_create_context(pango_cairo_font_map_get_default()));
  pango_cairo_context_set_resolution(ctx.get(), kPixelsPerInch);
  cairo_font_options_t* op = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(op, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(op, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(ctx.get(), op);
  cairo_font_options_destroy(op);
  return ctx;
}

std::string TextoValido(const std::string& s) {
  std::string t;
  t.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      t += '\n';
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      t += s[i];
    }
  }
  if (g_utf8_validate(t.data(), static_cast<gssize>(t.size()), nullptr)) return t;
  gchar* v = g_utf8_make_valid(t.data(), static_cast<gssize>(t.size()));
  std::string r(v);
  g_free(v);
  return r;
}

// wrapWidth < 0: one paragraph per line, no wrapping.
LayoutPtr NovoLayout(PangoContext* ctx, const TFont& f, double escala, const std::string& texto, double wrapWidth,
                     TAlign al) {
  LayoutPtr l(pango_layout_new(ctx));
  FonteDescPtr d(pango_font_description_new());
  pango_font_description_set_family(d.get(), FamiliaInstalada(f.Name).c_str());
  pango_font_description_set_size(d.get(), static_cast<gint>(std::lround(f.Size * escala * PANGO_SCALE)));
  pango_font_description_set_weight(d.get(), f.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d.get(), f.Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(l.get(), d.get());
  const std::string t = TextoValido(texto);
  pango_layout_set_text(l.get(), t.data(), static_cast<int>(t.size()));
  if (f.Underline) {
    PangoAttrList* at = pango_attr_list_new();
    pango_attr_list_insert(at, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(l.get(), at);
    pango_attr_list_unref(at);
  }
  if (wrapWidth >= 0) {
    pango_layout_set_width(l.get(), static_cast<int>(std::max(1.0, wrapWidth) * PANGO_SCALE));
    pango_layout_set_wrap(l.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(l.get(), al == TAlign::Center  ? PANGO_ALIGN_CENTER
                                        : al == TAlign::Right ? PANGO_ALIGN_RIGHT
                                                              : PANGO_ALIGN_LEFT);
    pango_layout_set_justify(l.get(), al == TAlign::Justify);
  }
  return l;
}

void Medir(PangoLayout* l, double& w, double& h) {
  PangoRectangle logico;
  pango_layout_get_extents(l, nullptr, &logico);
  w = static_cast<double>(logico.width) / PANGO_SCALE;
  h = static_cast<double>(logico.height) / PANGO_SCALE;
}

// ---------------------------------------------------------------------------
// Laying out: bands become drawing operations on pages.

struct Operacao {
  enum class Tipo { Texto, Info, Imagem, Linha, Preenchimento, Bordas } K;
  explicit Operacao(Tipo k) : K(k) {}
  double X = 0, Y = 0, W = 0, H = 0;
  // Text and page fields
  std::string Texto;
  TFont Fonte;
  TAlign Al = TAlign::Left;
  TVAlign VAl = TVAlign::Top;
  bool Quebra = false;  // wraps to W
  bool Recorta = true;
  TSystemInfo::TInfo Info = TSystemInfo::TInfo::PageNumber;
  // Images
  std::shared_ptr<TPicture> Figura;
  bool Esticar = false, Proporcional = false, Centro = false, Suave = true;
  // Nothing is drawn outside the band the operation belongs to.
  double BandaY = 0, BandaH = 0;
  // Lines, fills and borders
  double Espessura = 1;
  uint32_t Cor = 0;
  TBorders Bordas;
};

struct Pagina {
  const TReport* Relatorio = nullptr;
  std::vector<Operacao> Ops;
  int Numero = 0;
  int Ultima = 0;
};

class Diagramador {
public:
  Diagramador(PangoContext* ctx, TReport& r, std::vector<Pagina>& paginas)
      : FCtx(ctx), R(r), FPaginas(paginas), E(r.Scale > 0 ? r.Scale : 1) {}

  void Executar() {
    bool imprimir = true;
    if (R.BeforePrint) R.BeforePrint(R, imprimir);
    if (!imprimir) return;
    NovaPagina();
    Fase(TBandType::Title);
    FEmDetalhe = true;
    Fase(TBandType::ColumnHeader);
    std::function<bool()> dados = R.NeedData;
    bool umRegistro = true;
    while (dados ? dados() : std::exchange(umRegistro, false)) {
      for (const auto& el : R.Elements()) {
        if (el.Band && el.Band->Type == TBandType::Detail) Colocar(*el.Band);
        if (el.SubDetail) SubDetalhe(*el.SubDetail);
      }
    }
    FEmDetalhe = false;
    Fase(TBandType::Summary);
    FecharPagina();
  }

private:
  PangoContext* FCtx;
  TReport& R;
  std::vector<Pagina>& FPaginas;
  double E;
  double FY = 0;
  double FFimCorpo = 0;
  // Where the body of the last page started, below its header bands.
  double FInicioCorpo = 0;
  bool FCorpoIniciado = false;
  bool FEmDetalhe = false;

  Pagina& Atual() { return FPaginas.back(); }

  void Fase(TBandType tipo) {
    for (const auto& el : R.Elements())
      if (el.Band && el.Band->Type == tipo) Colocar(*el.Band);
  }

  void SubDetalhe(TSubDetail& s) {
    if (!s.Visible || !s.DataRecord) return;
    auto faseSub = [&](TBandType tipo) {
      for (const auto& b : s.Bands())
        if (b->Type == tipo) Colocar(*b);
    };
    int n = 1;
    for (; s.DataRecord(n); ++n) {
      if (n == 1) faseSub(TBandType::ColumnHeader);
      faseSub(TBandType::Detail);
    }
    if (n > 1) faseSub(TBandType::Summary);
  }

  double AlturaRodapes() const {
    double h = 0;
    for (const auto& el : R.Elements())
      if (el.Band && el.Band->Type == TBandType::PageFooter && el.Band->Visible) h += el.Band->Height * E;
    return h;
  }

  void NovaPagina() {
    if (!FPaginas.empty() && Atual().Relatorio == &R) FecharPagina();
    FPaginas.push_back(Pagina{&R, {}, 0, 0});
    FY = 0;
    FCorpoIniciado = false;
    FFimCorpo = R.ContentHeight() - AlturaRodapes();
    Fase(TBandType::PageHeader);
    if (FEmDetalhe) Fase(TBandType::ColumnHeader);
    FInicioCorpo = FY;
  }

  void FecharPagina() {
    FY = FFimCorpo;
    for (const auto& el : R.Elements()) {
      TBand* b = el.Band;
      if (!b || b->Type != TBandType::PageFooter || !b->Visible) continue;
      bool imprimir = true;
      if (b->BeforePrint) b->BeforePrint(*b, imprimir);
      if (imprimir && b->Visible) Emitir(*b, b->Height * E);
    }
  }

  // The band's height once its AutoSize memos have grown, and at least down to the
  // bottom of its lowest visible control.
  double AlturaBanda(TBand& b) {
    double h = b.Height * E;
    if (!b.AutoExpand) return h;
    double cresce = 0, fundo = 0;
    for (const auto& c : b.Controls()) {
      if (!c->Visible) continue;
      double altura = c->Height * E;
      auto* m = dynamic_cast<TMemo*>(c.get());
      if (m && m->AutoSize) {
        altura = AlturaMemo(*m);
        cresce = std::max(cresce, altura - m->Height * E);
      }
      fundo = std::max(fundo, c->Top * E + altura);
    }
    return std::max(h + cresce, fundo);
  }

  double AlturaMemo(const TMemo& m) {
    LayoutPtr l = NovoLayout(FCtx, m.Font, E, m.Text, m.Width * E, m.Alignment);
    double w, h;
    Medir(l.get(), w, h);
    return std::max(h, m.Height * E);
  }

  void Colocar(TBand& b) {
    if (!b.Visible) return;
    bool imprimir = true;
    if (b.BeforePrint) b.BeforePrint(b, imprimir);
    if (!imprimir || !b.Visible) return;
    const double h = AlturaBanda(b);
    const bool cabecalho = b.Type == TBandType::PageHeader || b.Type == TBandType::ColumnHeader;
    if (!cabecalho) {
      if (FCorpoIniciado && b.PageBreak) NovaPagina();
      if (FY + h > FFimCorpo + 1e-6) {
        // A band that does not fit moves to the next page whole; one taller than a
        // page body goes on from where it is, in slices cut between lines of text.
        const std::vector<double> cortes = Cortes(b);
        if ((cortes.empty() || h <= FFimCorpo - FInicioCorpo + 1e-6) && FCorpoIniciado) NovaPagina();
        if (!cortes.empty() && FY + h > FFimCorpo + 1e-6) {
          ColocarEmFatias(b, h, cortes);
          FCorpoIniciado = true;
          return;
        }
      }
    }
    Emitir(b, h);
    if (!cabecalho) FCorpoIniciado = true;
  }

  // Where a growing band may be cut between pages: under each line of its AutoSize
  // memos (band coordinates, ascending, ending with the band's height). Empty for a
  // band that cannot be cut.
  std::vector<double> Cortes(TBand& b) {
    std::vector<double> r;
    if (!b.AutoExpand) return r;
    for (const auto& c : b.Controls()) {
      auto* m = dynamic_cast<TMemo*>(c.get());
      if (!m || !m->Visible || !m->AutoSize) continue;
      LayoutPtr l = NovoLayout(FCtx, m->Font, E, m->Text, m->Width * E, m->Alignment);
      PangoLayoutIter* it = pango_layout_get_iter(l.get());
      do {
        PangoRectangle linha;
        pango_layout_iter_get_line_extents(it, nullptr, &linha);
        r.push_back(m->Top * E + static_cast<double>(linha.y + linha.height) / PANGO_SCALE);
      } while (pango_layout_iter_next_line(it));
      pango_layout_iter_free(it);
    }
    if (r.empty()) return r;
    r.push_back(AlturaBanda(b));
    std::sort(r.begin(), r.end());
    return r;
  }

  // The band in slices, one per page, each ending under a whole line of text.
  void ColocarEmFatias(TBand& b, double h, const std::vector<double>& cortes) {
    double feito = 0;
    while (true) {
      const double disponivel = FFimCorpo - FY;
      double fim = feito + disponivel;
      if (fim >= h - 1e-6 || disponivel < 1) {
        // The rest fits (or nothing can: a page body without room prints what it can).
        Emitir(b, h - feito, feito, true);
        return;
      }
      auto it = std::upper_bound(cortes.begin(), cortes.end(), fim + 1e-6);
      if (it != cortes.begin() && *(it - 1) > feito + 1e-6) fim = *(it - 1);
      Emitir(b, fim - feito, feito, false);
      feito = fim;
      NovaPagina();
    }
  }

  // The band (or, from ADesde on, a slice of AAltura of it) at the current position.
  void Emitir(TBand& b, double AAltura, double ADesde = 0, bool AUltima = true) {
    const double largura = R.ContentWidth();
    const size_t primeira = Atual().Ops.size();
    for (const auto& c : b.Controls())
      if (c->Visible) EmitirControle(*c, FY - ADesde);
    for (size_t i = primeira; i < Atual().Ops.size(); ++i) {
      Atual().Ops[i].BandaY = FY;
      Atual().Ops[i].BandaH = AAltura;
    }
    if (b.Borders.Any()) {
      Operacao o{Operacao::Tipo::Bordas};
      o.X = 0;
      o.Y = FY;
      o.W = largura;
      o.H = AAltura;
      o.Bordas = b.Borders;
      // A slice continued from or on another page is open there.
      if (ADesde > 0) o.Bordas.Top = false;
      if (!AUltima) o.Bordas.Bottom = false;
      o.Bordas.Width *= E;
      // Half the line would fall outside the band.
      o.BandaY = FY - o.Bordas.Width;
      o.BandaH = AAltura + 2 * o.Bordas.Width;
      Atual().Ops.push_back(std::move(o));
    }
    FY += AAltura;
  }

  void EmitirControle(TControl& c, double topoBanda) {
    Operacao base{Operacao::Tipo::Preenchimento};
    base.X = c.Left * E;
    base.Y = topoBanda + c.Top * E;
    base.W = c.Width * E;
    base.H = c.Height * E;

    if (auto* t = dynamic_cast<TTextControl*>(&c)) {
      Operacao o = base;
      o.Texto = t->Text;
      o.Fonte = t->Font;
      o.Fonte.Size *= E;
      o.Al = t->Alignment;
      o.VAl = t->Layout;
      if (dynamic_cast<TMemo*>(t)) {
        o.Quebra = true;
        if (t->AutoSize) o.H = AlturaMemo(static_cast<TMemo&>(*t));
      } else if (t->AutoSize) {
        LayoutPtr l = NovoLayout(FCtx, o.Fonte, 1, dynamic_cast<TSystemInfo*>(t) ? t->Text + "99/99" : t->Text, -1,
                                 t->Alignment);
        double w, h;
        Medir(l.get(), w, h);
        if (t->Alignment == TAlign::Right)
          o.X += o.W - w;
        else if (t->Alignment == TAlign::Center)
          o.X += (o.W - w) / 2;
        o.W = w;
        o.H = std::max(o.H, h);
        o.Recorta = false;
      }
      base.X = o.X;
      base.W = o.W;
      base.H = o.H;
      EmitirFundo(c, base);
      if (auto* si = dynamic_cast<TSystemInfo*>(t)) {
        o.K = Operacao::Tipo::Info;
        o.Info = si->Info;
      } else {
        o.K = Operacao::Tipo::Texto;
      }
      Atual().Ops.push_back(std::move(o));
      EmitirBordas(c, base);
      return;
    }

    EmitirFundo(c, base);
    if (auto* img = dynamic_cast<TImage*>(&c)) {
      if (img->Picture) {
        Operacao o = base;
        o.K = Operacao::Tipo::Imagem;
        o.Figura = img->Picture;
        o.Esticar = img->Stretch;
        o.Proporcional = img->Scaled;
        o.Centro = img->Center;
        o.Suave = img->Smooth;
        Atual().Ops.push_back(std::move(o));
      }
    } else if (auto* ln = dynamic_cast<TLine*>(&c)) {
      Operacao o = base;
      o.K = Operacao::Tipo::Linha;
      o.Espessura = ln->Thickness * E;
      o.Cor = ln->LineColor;
      Atual().Ops.push_back(std::move(o));
    }
    EmitirBordas(c, base);
  }

  void EmitirFundo(const TControl& c, const Operacao& base) {
    if (c.Transparent) return;
    Operacao o = base;
    o.K = Operacao::Tipo::Preenchimento;
    o.Cor = c.Color;
    Atual().Ops.push_back(std::move(o));
  }

  void EmitirBordas(const TControl& c, const Operacao& base) {
    if (!c.Borders.Any()) return;
    Operacao o = base;
    o.K = Operacao::Tipo::Bordas;
    o.Bordas = c.Borders;
    o.Bordas.Width *= E;
    Atual().Ops.push_back(std::move(o));
  }
};

// Lays out the chain and numbers the pages: a report with PageNumberRestart (and the
// first one) starts a run; numbers and the last number count within the run.
std::vector<Pagina> Diagramar(PangoContext* ctx, const std::vector<TReport*>& cadeia) {
  std::vector<Pagina> paginas;
  size_t inicioSerie = 0;
  auto fecharSerie = [&](size_t fim) {
    for (size_t i = inicioSerie; i < fim; ++i) {
      paginas[i].Numero = static_cast<int>(i - inicioSerie + 1);
      paginas[i].Ultima = static_cast<int>(fim - inicioSerie);
    }
    inicioSerie = fim;
  };
  for (TReport* r : cadeia) {
    if (!r) continue;
    if (r->PageNumberRestart) fecharSerie(paginas.size());
    Diagramador(ctx, *r, paginas).Executar();
  }
  fecharSerie(paginas.size());
  return paginas;
}

// ---------------------------------------------------------------------------
// Drawing

void DefinirCor(cairo_t* cr, uint32_t cor) {
  cairo_set_source_rgb(cr, ((cor >> 16) & 0xFF) / 255.0, ((cor >> 8) & 0xFF) / 255.0, (cor & 0xFF) / 255.0);
}

void DesenharTexto(cairo_t* cr, PangoContext* ctx, const Operacao& o, const std::string& texto) {
  LayoutPtr l = NovoLayout(ctx, o.Fonte, 1, texto, o.Quebra ? o.W : -1, o.Al);
  double w, h;
  Medir(l.get(), w, h);
  double x = o.X;
  if (!o.Quebra) {
    if (o.Al == TAlign::Right)
      x += o.W - w;
    else if (o.Al == TAlign::Center)
      x += (o.W - w) / 2;
  }
  double y = o.Y;
  if (o.VAl == TVAlign::Middle)
    y += (o.H - h) / 2;
  else if (o.VAl == TVAlign::Bottom)
    y += o.H - h;
  cairo_save(cr);
  if (o.Recorta) {
    cairo_rectangle(cr, o.X, o.Y, o.W, o.H);
    cairo_clip(cr);
  }
  DefinirCor(cr, o.Fonte.Color);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, l.get());
  cairo_restore(cr);
}

void DesenharImagem(cairo_t* cr, const Operacao& o) {
  cairo_surface_t* s = o.Figura->Data().Surface;
  const double iw = o.Figura->Width(), ih = o.Figura->Height();
  double sx = 1, sy = 1;
  if (o.Esticar) {
    sx = o.W / iw;
    sy = o.H / ih;
    if (o.Proporcional) sx = sy = std::min(sx, sy);
  } else if (o.Proporcional && (iw > o.W || ih > o.H)) {
    sx = sy = std::min(o.W / iw, o.H / ih);
  }
  double x = o.X, y = o.Y;
  if (o.Centro) {
    x += (o.W - iw * sx) / 2;
    y += (o.H - ih * sy) / 2;
  }
  cairo_save(cr);
  cairo_rectangle(cr, o.X, o.Y, o.W, o.H);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, sx, sy);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), o.Suave ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
}

void DesenharBordas(cairo_t* cr, const Operacao& o) {
  const TBorders& b = o.Bordas;
  cairo_save(cr);
  DefinirCor(cr, b.Color);
  cairo_set_line_width(cr, b.Width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  const double x0 = o.X, y0 = o.Y, x1 = o.X + o.W, y1 = o.Y + o.H;
  if (b.Left && b.Top && b.Right && b.Bottom) {
    cairo_rectangle(cr, x0, y0, o.W, o.H);
  } else {
    if (b.Top) cairo_move_to(cr, x0, y0), cairo_line_to(cr, x1, y0);
    if (b.Bottom) cairo_move_to(cr, x0, y1), cairo_line_to(cr, x1, y1);
    if (b.Left) cairo_move_to(cr, x0, y0), cairo_line_to(cr, x0, y1);
    if (b.Right) cairo_move_to(cr, x1, y0), cairo_line_to(cr, x1, y1);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

std::string TextoInfo(const Operacao& o, const Pagina& p) {
  switch (o.Info) {
    case TSystemInfo::TInfo::PageNumber: return o.Texto + std::to_string(p.Numero);
    case TSystemInfo::TInfo::LastPageNumber: return o.Texto + std::to_string(p.Ultima);
    case TSystemInfo::TInfo::PageOfPages: return o.Texto + std::to_string(p.Numero) + "/" + std::to_string(p.Ultima);
  }
  return o.Texto;
}

void DesenharPagina(cairo_t* cr, PangoContext* ctx, const Pagina& p) {
  const TReport& r = *p.Relatorio;
  cairo_save(cr);
  cairo_translate(cr, MmParaPt(r.LeftMargin), MmParaPt(r.TopMargin));
  cairo_scale(cr, 72.0 / kPixelsPerInch, 72.0 / kPixelsPerInch);
  // Frames on the edge of the printable area are drawn whole: their lines may reach
  // a little into the margins.
  constexpr double kFolga = 2;
  cairo_rectangle(cr, -kFolga, -kFolga, r.ContentWidth() + 2 * kFolga, r.ContentHeight() + 2 * kFolga);
  cairo_clip(cr);
  const double largura = r.ContentWidth();
  for (const Operacao& o : p.Ops) {
    cairo_save(cr);
    cairo_rectangle(cr, -o.Bordas.Width, o.BandaY, largura + 2 * o.Bordas.Width, o.BandaH);
    cairo_clip(cr);
    switch (o.K) {
      case Operacao::Tipo::Texto: DesenharTexto(cr, ctx, o, o.Texto); break;
      case Operacao::Tipo::Info: DesenharTexto(cr, ctx, o, TextoInfo(o, p)); break;
      case Operacao::Tipo::Imagem: DesenharImagem(cr, o); break;
      case Operacao::Tipo::Linha:
        cairo_save(cr);
        DefinirCor(cr, o.Cor);
        cairo_set_line_width(cr, o.Espessura);
        cairo_move_to(cr, o.X, o.Y);
        cairo_line_to(cr, o.X + o.W, o.Y + o.H);
        cairo_stroke(cr);
        cairo_restore(cr);
        break;
      case Operacao::Tipo::Preenchimento:
        cairo_save(cr);
        DefinirCor(cr, o.Cor);
        cairo_rectangle(cr, o.X, o.Y, o.W, o.H);
        cairo_fill(cr);
        cairo_restore(cr);
        break;
      case Operacao::Tipo::Bordas: DesenharBordas(cr, o); break;
    }
    cairo_restore(cr);
  }
  cairo_restore(cr);
}

cairo_status_t EscreverPdf(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::vector<int> CountPages(const std::vector<TReport*>& AChain) {
  ContextoPtr ctx = NovoContexto();
  std::vector<Pagina> paginas = Diagramar(ctx.get(), AChain);
  std::vector<int> r;
  for (TReport* rel : AChain) {
    if (!rel) continue;
    r.push_back(static_cast<int>(
        std::count_if(paginas.begin(), paginas.end(), [&](const Pagina& p) { return p.Relatorio == rel; })));
  }
  return r;
}

std::string RenderPDF(const std::vector<TReport*>& AChain, const TPDFInfo& AInfo) {
  ContextoPtr ctx = NovoContexto();
  std::vector<Pagina> paginas = Diagramar(ctx.get(), AChain);
  if (paginas.empty()) throw Exception("Nenhuma página para gerar o PDF.");

  std::string saida;
  const TReport& primeiro = *paginas.front().Relatorio;
  SuperficiePtr s(cairo_pdf_surface_create_for_stream(EscreverPdf, &saida, MmParaPt(primeiro.PageWidth),
                                                      MmParaPt(primeiro.PageHeight)));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS)
    throw Exception(std::string("Erro ao gerar PDF: ") + cairo_status_to_string(cairo_surface_status(s.get())));
  auto meta = [&](cairo_pdf_metadata_t m, const std::string& v) {
    if (!v.empty()) cairo_pdf_surface_set_metadata(s.get(), m, TextoValido(v).c_str());
  };
  meta(CAIRO_PDF_METADATA_TITLE, AInfo.Title);
  meta(CAIRO_PDF_METADATA_SUBJECT, AInfo.Subject);
  meta(CAIRO_PDF_METADATA_AUTHOR, AInfo.Author);
  meta(CAIRO_PDF_METADATA_KEYWORDS, AInfo.Keywords);
  meta(CAIRO_PDF_METADATA_CREATOR, AInfo.Creator);

  CairoPtr cr(cairo_create(s.get()));
  for (const Pagina& p : paginas) {
    cairo_pdf_surface_set_size(s.get(), MmParaPt(p.Relatorio->PageWidth), MmParaPt(p.Relatorio->PageHeight));
    DesenharPagina(cr.get(), ctx.get(), p);
    cairo_show_page(cr.get());
  }
  const cairo_status_t st = cairo_status(cr.get());
  cr.reset();
  cairo_surface_finish(s.get());
  const cairo_status_t fim = cairo_surface_status(s.get());
  if (st != CAIRO_STATUS_SUCCESS || fim != CAIRO_STATUS_SUCCESS)
    throw Exception(std::string("Erro ao gerar PDF: ") +
                    cairo_status_to_string(st != CAIRO_STATUS_SUCCESS ? st : fim));
  return saida;
}

double TextWidth(const TFont& AFont, const std::string& AText) {
  ContextoPtr ctx = NovoContexto();
  LayoutPtr l = NovoLayout(ctx.get(), AFont, 1, AText, -1, TAlign::Left);
  double w, h;
  Medir(l.get(), w, h);
  return w;
}

void TPDFFilter::Save(const std::vector<TReport*>& AChain) const {
  if (FileName.empty()) throw Exception("Erro ao gerar PDF. Arquivo não informado");
  WriteToFile(FileName, RenderPDF(AChain, DocumentInfo));
}

void TPDFFilter::Save(const std::vector<TReport*>& AChain, TStream& AStream) const {
  AStream.WriteString(RenderPDF(AChain, DocumentInfo));
}

}  // namespace vexa::report
