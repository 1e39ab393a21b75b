#include "VexaReportEngine.hpp"

#include <cairo-pdf.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <unordered_map>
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
using AtributosPtr = std::unique_ptr<PangoAttrList, Liberar<PangoAttrList, pango_attr_list_unref>>;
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

// The text as pango takes it: "\r\n" and a lone '\r' become '\n', broken UTF-8 is
// replaced. Points into ATexto when it needs no change, else into AAuxiliar.
std::string_view TextoValido(const std::string& ATexto, std::string& AAuxiliar) {
  const bool cr = ATexto.find('\r') != std::string::npos;
  if (!cr && g_utf8_validate(ATexto.data(), static_cast<gssize>(ATexto.size()), nullptr)) return ATexto;
  std::string t;
  t.reserve(ATexto.size());
  for (size_t i = 0; i < ATexto.size(); ++i) {
    if (ATexto[i] == '\r') {
      t += '\n';
      if (i + 1 < ATexto.size() && ATexto[i + 1] == '\n') ++i;
    } else {
      t += ATexto[i];
    }
  }
  if (g_utf8_validate(t.data(), static_cast<gssize>(t.size()), nullptr)) {
    AAuxiliar = std::move(t);
  } else {
    gchar* v = g_utf8_make_valid(t.data(), static_cast<gssize>(t.size()));
    AAuxiliar = v;
    g_free(v);
  }
  return AAuxiliar;
}

// A text laid out in a font, shared by whoever measures or draws it; never changed once
// laid out.
using LayoutCompartilhado = std::shared_ptr<PangoLayout>;

// One font of a document: its description, made once, and the texts laid out in it.
struct Fonte {
  TFont Base;  // size already scaled
  FonteDescPtr Descricao;
  AtributosPtr Atributos;  // underline, or none

  // A text laid out at one width (below 0: none) and alignment, and the round of use
  // (Fontes::Varrer) it was last asked for in.
  struct Texto {
    double Quebra;
    TAlign Alinhamento;
    LayoutCompartilhado Layout;
    unsigned Uso;
  };
  struct HashTexto {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  mutable std::unordered_map<std::string, std::vector<Texto>, HashTexto, std::equal_to<>> Textos;
};

// The fonts of one document (or of one thread's measurements) and the texts laid out in
// them. A text is laid out once in its font, width and alignment, and that layout is
// measured and drawn wherever the same text comes again, as the captions of every page
// of a document do, for as long as it keeps being asked for (see Varrer).
class Fontes {
public:
  Fontes() : FCtx(NovoContexto()) {}
  PangoContext* Contexto() const { return FCtx.get(); }

  // The font at AEscala times its size.
  const Fonte& Obter(const TFont& f, double AEscala = 1) {
    const double tamanho = f.Size * AEscala;
    for (const auto& x : FFontes)
      if (x->Base.Size == tamanho && x->Base.Bold == f.Bold && x->Base.Italic == f.Italic &&
          x->Base.Underline == f.Underline && x->Base.Name == f.Name)
        return *x;
    auto nova = std::make_unique<Fonte>();
    nova->Base = f;
    nova->Base.Size = tamanho;
    nova->Descricao.reset(pango_font_description_new());
    PangoFontDescription* d = nova->Descricao.get();
    pango_font_description_set_family(d, FamiliaInstalada(f.Name).c_str());
    pango_font_description_set_size(d, static_cast<gint>(std::lround(tamanho * PANGO_SCALE)));
    pango_font_description_set_weight(d, f.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, f.Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    if (f.Underline) {
      nova->Atributos.reset(pango_attr_list_new());
      pango_attr_list_insert(nova->Atributos.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    }
    FFontes.push_back(std::move(nova));
    return *FFontes.back();
  }

  // The text laid out in the font: one line per paragraph when AQuebra is below 0, else
  // wrapped to AQuebra pixels and aligned. Only to be measured and drawn.
  PangoLayout* Preparar(const Fonte& f, const std::string& ATexto, double AQuebra, TAlign AAlinhamento) {
    return Texto(f, ATexto, AQuebra, AAlinhamento).get();
  }
  // The same, held by the caller (a text measured now and drawn later).
  LayoutCompartilhado Compartilhado(const Fonte& f, const std::string& ATexto, double AQuebra,
                                    TAlign AAlinhamento) {
    return Texto(f, ATexto, AQuebra, AAlinhamento);
  }

  // Forgets the texts not asked for since the last call (a caller holding one keeps it).
  void Varrer() {
    FGuardados = 0;
    for (const auto& fonte : FFontes)
      for (auto it = fonte->Textos.begin(); it != fonte->Textos.end();) {
        std::erase_if(it->second, [this](const Fonte::Texto& t) { return t.Uso != FUso; });
        FGuardados += it->second.size();
        it = it->second.empty() ? fonte->Textos.erase(it) : std::next(it);
      }
    ++FUso;
  }
  // The texts laid out and kept.
  size_t Guardados() const { return FGuardados; }

private:
  LayoutCompartilhado Texto(const Fonte& AFonte, const std::string& ATexto, double AQuebra, TAlign AAlinhamento) {
    auto& textos = AFonte.Textos;
    const double quebra = AQuebra < 0 ? -1 : std::max(1.0, AQuebra);
    const TAlign alinhamento = AQuebra < 0 ? TAlign::Left : AAlinhamento;
    auto it = textos.find(std::string_view(ATexto));
    if (it != textos.end())
      for (Fonte::Texto& t : it->second)
        if (t.Quebra == quebra && t.Alinhamento == alinhamento) {
          t.Uso = FUso;
          return t.Layout;
        }
    LayoutCompartilhado l(pango_layout_new(FCtx.get()), g_object_unref);
    pango_layout_set_font_description(l.get(), AFonte.Descricao.get());
    if (AFonte.Atributos) pango_layout_set_attributes(l.get(), AFonte.Atributos.get());
    pango_layout_set_wrap(l.get(), PANGO_WRAP_WORD_CHAR);
    std::string auxiliar;
    const std::string_view t = TextoValido(ATexto, auxiliar);
    pango_layout_set_text(l.get(), t.data(), static_cast<int>(t.size()));
    if (quebra >= 0) {
      pango_layout_set_width(l.get(), static_cast<int>(quebra * PANGO_SCALE));
      pango_layout_set_alignment(l.get(), alinhamento == TAlign::Center  ? PANGO_ALIGN_CENTER
                                          : alinhamento == TAlign::Right ? PANGO_ALIGN_RIGHT
                                                                         : PANGO_ALIGN_LEFT);
      pango_layout_set_justify(l.get(), alinhamento == TAlign::Justify);
    }
    if (it == textos.end()) it = textos.emplace(ATexto, std::vector<Fonte::Texto>{}).first;
    it->second.push_back({quebra, alinhamento, l, FUso});
    ++FGuardados;
    return l;
  }

  ContextoPtr FCtx;
  std::vector<std::unique_ptr<Fonte>> FFontes;
  unsigned FUso = 0;
  size_t FGuardados = 0;
};

void Medir(PangoLayout* l, double& w, double& h) {
  PangoRectangle logico;
  pango_layout_get_extents(l, nullptr, &logico);
  w = static_cast<double>(logico.width) / PANGO_SCALE;
  h = static_cast<double>(logico.height) / PANGO_SCALE;
}

// The measurements of the calling thread (the default font map is per thread). The texts
// measured are kept while they are measured again; past a few hundred, those not measured
// since the last sweep go (and all of them when most were).
Fontes& FontesDaThread() {
  thread_local Fontes f;
  if (f.Guardados() > 256) {
    f.Varrer();
    if (f.Guardados() > 128) f.Varrer();
  }
  return f;
}

double Largura(Fontes& AFontes, const TFont& AFonte, const std::string& ATexto) {
  double w, h;
  Medir(AFontes.Preparar(AFontes.Obter(AFonte), ATexto, -1, TAlign::Left), w, h);
  return w;
}

// ---------------------------------------------------------------------------
// Laying out: bands become drawing operations on pages.

struct Operacao {
  enum class Tipo : uint8_t { Texto, Info, Imagem, Linha, Preenchimento, Bordas } K;
  explicit Operacao(Tipo k) : K(k) {}
  double X = 0, Y = 0, W = 0, H = 0;
  // Texts and page fields
  std::string Texto;
  const Fonte* F = nullptr;
  double FonteMinima = 0;  // points, scaled; 0: the font's size only
  TAlign Al = TAlign::Left;
  TVAlign VAl = TVAlign::Top;
  bool Quebra = false;  // wraps to W
  bool Recorta = true;  // clipped to its box when it does not fit
  TSystemInfo::TInfo Info = TSystemInfo::TInfo::PageNumber;
  // An AutoSize memo as it was measured to lay the band out, drawn as it is; in a
  // slice of a band cut between pages, only its lines between Desde and Ate (page
  // coordinates).
  std::shared_ptr<PangoLayout> Medido;
  bool Fatia = false;
  double Desde = 0, Ate = 0;
  // Images
  std::shared_ptr<TPicture> Figura;
  bool Esticar = false, Proporcional = false, Centro = false, Suave = true;
  // Text, line and fill colour; line thickness; frames
  uint32_t Cor = 0;
  double Espessura = 1;
  TBorders Bordas;
  // The band (or slice of one) it belongs to, in the page's list; -1: none.
  int NaFaixa = -1;
};

// Where a band (or a slice of one) lies on its page; its drawing is clipped to it only
// when something of it may fall outside.
struct Faixa {
  double Y = 0, H = 0;
  bool Recortar = false;
};

struct Pagina {
  const TReport* Relatorio = nullptr;
  std::vector<Operacao> Ops;
  std::vector<Faixa> Faixas;
  int Numero = 0;
  int Ultima = 0;
};

// An AutoSize memo of the band being placed, measured once: its layout (cut between
// pages and drawn as it is) and its height.
struct MedidaMemo {
  const TMemo* Memo = nullptr;
  std::shared_ptr<PangoLayout> Layout;
  double Altura = 0;
};
using Medidas = std::vector<MedidaMemo>;

const MedidaMemo* Procurar(const Medidas& m, const TControl* c) {
  for (const MedidaMemo& x : m)
    if (x.Memo == c) return &x;
  return nullptr;
}

class Diagramador {
public:
  Diagramador(Fontes& fontes, TReport& r, std::vector<Pagina>& paginas)
      : FFontes(fontes), R(r), FPaginas(paginas), E(r.Scale > 0 ? r.Scale : 1) {}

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
  Fontes& FFontes;
  TReport& R;
  std::vector<Pagina>& FPaginas;
  double E;
  double FY = 0;
  double FFimCorpo = 0;
  // Where the body of the last page started, below its header bands.
  double FInicioCorpo = 0;
  bool FCorpoIniciado = false;
  bool FEmDetalhe = false;
  // The sub-detail whose rows are printing: its column headers open a new page too.
  TSubDetail* FSubAtual = nullptr;
  // The frame of the last band placed on the page when its sides go on into the next
  // band (no bottom line): closed if the page ends there.
  int FMolduraAberta = -1;

  Pagina& Atual() { return FPaginas.back(); }

  void Fase(TBandType tipo) {
    for (const auto& el : R.Elements())
      if (el.Band && el.Band->Type == tipo) Colocar(*el.Band);
  }

  void FaseSub(TSubDetail& s, TBandType tipo) {
    for (const auto& b : s.Bands())
      if (b->Type == tipo) Colocar(*b);
  }

  void SubDetalhe(TSubDetail& s) {
    if (!s.Visible || !s.DataRecord) return;
    int n = 1;
    for (; s.DataRecord(n); ++n) {
      if (n == 1) {
        FaseSub(s, TBandType::ColumnHeader);
        FSubAtual = &s;
      }
      FaseSub(s, TBandType::Detail);
    }
    FSubAtual = nullptr;
    if (n > 1) FaseSub(s, TBandType::Summary);
  }

  double AlturaRodapes() const {
    double h = 0;
    for (const auto& el : R.Elements())
      if (el.Band && el.Band->Type == TBandType::PageFooter && el.Band->Visible) h += el.Band->Height * E;
    return h;
  }

  void NovaPagina() {
    if (!FPaginas.empty() && Atual().Relatorio == &R) FecharPagina();
    FPaginas.push_back(Pagina{&R, {}, {}, 0, 0});
    FY = 0;
    FCorpoIniciado = false;
    FMolduraAberta = -1;
    FFimCorpo = R.ContentHeight() - AlturaRodapes();
    Fase(TBandType::PageHeader);
    if (FEmDetalhe) Fase(TBandType::ColumnHeader);
    if (FSubAtual) FaseSub(*FSubAtual, TBandType::ColumnHeader);
    FInicioCorpo = FY;
  }

  void FecharPagina() {
    // A frame that would go on into a band on the next page is closed here.
    if (FMolduraAberta >= 0) Atual().Ops[static_cast<size_t>(FMolduraAberta)].Bordas.Bottom = true;
    FMolduraAberta = -1;
    FY = FFimCorpo;
    for (const auto& el : R.Elements()) {
      TBand* b = el.Band;
      if (!b || b->Type != TBandType::PageFooter || !b->Visible) continue;
      bool imprimir = true;
      if (b->BeforePrint) b->BeforePrint(*b, imprimir);
      if (imprimir && b->Visible) {
        const Medidas m = MedirMemos(*b);
        Emitir(*b, m, b->Height * E);
      }
    }
  }

  // The band's AutoSize memos, each laid out once.
  Medidas MedirMemos(const TBand& b) {
    Medidas r;
    for (const auto& c : b.Controls()) {
      const auto* m = dynamic_cast<const TMemo*>(c.get());
      if (!m || !m->Visible || !m->AutoSize) continue;
      MedidaMemo x;
      x.Memo = m;
      x.Layout = FFontes.Compartilhado(FFontes.Obter(m->Font, E), m->Text, m->Width * E, m->Alignment);
      double w, h;
      Medir(x.Layout.get(), w, h);
      x.Altura = std::max(h, m->Height * E);
      r.push_back(std::move(x));
    }
    return r;
  }

  // The band's height once its AutoSize memos have grown, and at least down to the
  // bottom of its lowest visible control.
  double AlturaBanda(const TBand& b, const Medidas& medidas) const {
    double h = b.Height * E;
    if (!b.AutoExpand) return h;
    double cresce = 0, fundo = 0;
    for (const auto& c : b.Controls()) {
      if (!c->Visible) continue;
      double altura = c->Height * E;
      if (const MedidaMemo* m = Procurar(medidas, c.get())) {
        altura = m->Altura;
        cresce = std::max(cresce, altura - c->Height * E);
      }
      fundo = std::max(fundo, c->Top * E + altura);
    }
    return std::max(h + cresce, fundo);
  }

  void Colocar(TBand& b) {
    if (!b.Visible) return;
    bool imprimir = true;
    if (b.BeforePrint) b.BeforePrint(b, imprimir);
    if (!imprimir || !b.Visible) return;
    const Medidas medidas = MedirMemos(b);
    const double h = AlturaBanda(b, medidas);
    const bool cabecalho = b.Type == TBandType::PageHeader || b.Type == TBandType::ColumnHeader;
    if (!cabecalho) {
      if (FCorpoIniciado && b.PageBreak) NovaPagina();
      if (FY + h > FFimCorpo + 1e-6) {
        // A band that does not fit moves to the next page whole; one taller than a
        // page body goes on from where it is, in slices cut between lines of text.
        const std::vector<double> cortes = Cortes(b, medidas, h);
        if ((cortes.empty() || h <= FFimCorpo - FInicioCorpo + 1e-6) && FCorpoIniciado) NovaPagina();
        if (!cortes.empty() && FY + h > FFimCorpo + 1e-6) {
          ColocarEmFatias(b, medidas, h, cortes);
          FCorpoIniciado = true;
          return;
        }
      }
    }
    Emitir(b, medidas, h);
    if (!cabecalho) FCorpoIniciado = true;
  }

  // Where a growing band may be cut between pages: under each line of its AutoSize
  // memos (band coordinates, ascending, ending with the band's height). Empty for a
  // band that cannot be cut.
  std::vector<double> Cortes(const TBand& b, const Medidas& medidas, double altura) const {
    std::vector<double> r;
    if (!b.AutoExpand || medidas.empty()) return r;
    for (const MedidaMemo& m : medidas) {
      PangoLayoutIter* it = pango_layout_get_iter(m.Layout.get());
      do {
        PangoRectangle linha;
        pango_layout_iter_get_line_extents(it, nullptr, &linha);
        r.push_back(m.Memo->Top * E + static_cast<double>(linha.y + linha.height) / PANGO_SCALE);
      } while (pango_layout_iter_next_line(it));
      pango_layout_iter_free(it);
    }
    r.push_back(altura);
    std::sort(r.begin(), r.end());
    return r;
  }

  // The band in slices, one per page, each ending under a whole line of text and a
  // little room before the page's end (where its frame is closed).
  void ColocarEmFatias(TBand& b, const Medidas& medidas, double h, const std::vector<double>& cortes) {
    constexpr double kFolgaCorte = 2;
    double feito = 0;
    while (true) {
      const double disponivel = FFimCorpo - FY;
      if (feito + disponivel >= h - 1e-6 || disponivel <= kFolgaCorte + 1) {
        // The rest fits (or nothing can: a page body without room prints what it can).
        Emitir(b, medidas, h - feito, feito, true);
        return;
      }
      double fim = feito + disponivel - kFolgaCorte;
      auto it = std::upper_bound(cortes.begin(), cortes.end(), fim + 1e-6);
      if (it != cortes.begin() && *(it - 1) > feito + 1e-6) fim = *(it - 1);
      Emitir(b, medidas, fim - feito + kFolgaCorte, feito, false);
      feito = fim;
      NovaPagina();
    }
  }

  // The band (or, from ADesde on, a slice of AAltura of it) at the current position.
  void Emitir(TBand& b, const Medidas& medidas, double AAltura, double ADesde = 0, bool AUltima = true) {
    const double largura = R.ContentWidth();
    Pagina& p = Atual();
    const int faixa = static_cast<int>(p.Faixas.size());
    const size_t primeira = p.Ops.size();
    for (const auto& c : b.Controls())
      if (c->Visible) EmitirControle(*c, FY - ADesde, medidas);
    // A slice of a band draws the lines of its growing memos that fall in it. The band
    // is clipped only when something else of it reaches outside (half a line's width
    // aside).
    const bool fatia = ADesde > 0 || !AUltima;
    bool recortar = false;
    for (size_t i = primeira; i < p.Ops.size(); ++i) {
      Operacao& o = p.Ops[i];
      if (fatia && o.Medido) {
        o.Fatia = true;
        o.Desde = FY;
        o.Ate = FY + AAltura;
        continue;
      }
      recortar = recortar || std::min(o.X, o.X + o.W) < -1 || std::max(o.X, o.X + o.W) > largura + 1 ||
                 std::min(o.Y, o.Y + o.H) < FY - 1 || std::max(o.Y, o.Y + o.H) > FY + AAltura + 1;
    }
    if (p.Ops.size() > primeira) {
      p.Faixas.push_back({FY, AAltura, recortar});
      for (size_t i = primeira; i < p.Ops.size(); ++i) p.Ops[i].NaFaixa = faixa;
    }
    if (b.Borders.Any()) {
      Operacao o{Operacao::Tipo::Bordas};
      o.X = 0;
      o.Y = FY;
      o.W = largura;
      o.H = AAltura;
      o.Bordas = b.Borders;
      o.Cor = b.Borders.Color;
      // A slice continued from another page is open at its top; its bottom is closed
      // when its page ends (FecharPagina).
      if (ADesde > 0) o.Bordas.Top = false;
      if (!AUltima) o.Bordas.Bottom = false;
      o.Bordas.Width *= E;
      // Stroked with the band's rules, unless the band is clipped: the frame lies on
      // the clip's edge.
      if (p.Ops.size() > primeira && !recortar) o.NaFaixa = faixa;
      p.Ops.push_back(std::move(o));
      const TBorders& bo = p.Ops.back().Bordas;
      FMolduraAberta = (bo.Left || bo.Right) && !bo.Bottom ? static_cast<int>(p.Ops.size() - 1) : -1;
    } else {
      FMolduraAberta = -1;
    }
    FY += AAltura;
  }

  void EmitirControle(TControl& c, double topoBanda, const Medidas& medidas) {
    Operacao base{Operacao::Tipo::Preenchimento};
    base.X = c.Left * E;
    base.Y = topoBanda + c.Top * E;
    base.W = c.Width * E;
    base.H = c.Height * E;

    if (auto* t = dynamic_cast<TTextControl*>(&c)) {
      Operacao o = base;
      o.Texto = t->Text;
      o.F = &FFontes.Obter(t->Font, E);
      o.Cor = t->Font.Color;
      o.Al = t->Alignment;
      o.VAl = t->Layout;
      auto* si = dynamic_cast<TSystemInfo*>(t);
      if (dynamic_cast<TMemo*>(t)) {
        o.Quebra = true;
        if (const MedidaMemo* m = Procurar(medidas, t)) {
          o.H = m->Altura;
          o.Medido = m->Layout;
          o.Recorta = false;
        }
      } else if (t->AutoSize) {
        double w, h;
        Medir(FFontes.Preparar(*o.F, si ? t->Text + "99/99" : t->Text, -1, t->Alignment), w, h);
        if (t->Alignment == TAlign::Right)
          o.X += o.W - w;
        else if (t->Alignment == TAlign::Center)
          o.X += (o.W - w) / 2;
        o.W = w;
        o.H = std::max(o.H, h);
        o.Recorta = false;
      }
      if (o.Recorta && t->MinFontSize > 0) o.FonteMinima = t->MinFontSize * E;
      base.X = o.X;
      base.W = o.W;
      base.H = o.H;
      EmitirFundo(c, base);
      if (si) {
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
    o.Cor = c.Borders.Color;
    o.Bordas.Width *= E;
    Atual().Ops.push_back(std::move(o));
  }
};

// Numbers pages [AInicio, AFim) as one run: a report with PageNumberRestart (and the
// first one) starts a run; numbers and the last number count within it.
void Numerar(std::vector<Pagina>& APaginas, size_t AInicio, size_t AFim) {
  for (size_t i = AInicio; i < AFim; ++i) {
    APaginas[i].Numero = static_cast<int>(i - AInicio + 1);
    APaginas[i].Ultima = static_cast<int>(AFim - AInicio);
  }
}

// ---------------------------------------------------------------------------
// Drawing

// Draws the pages' operations, keeping what the cairo context already holds (colour,
// line settings) and stroking the rules of a band together.
class Desenhista {
public:
  Desenhista(cairo_t* cr, Fontes& fontes) : FCr(cr), FFontes(fontes) {}

  void DesenharPagina(const Pagina& p) {
    const TReport& r = *p.Relatorio;
    cairo_save(FCr);
    FCorValida = false;
    FTracoValido = false;
    cairo_translate(FCr, MmParaPt(r.LeftMargin), MmParaPt(r.TopMargin));
    cairo_scale(FCr, 72.0 / kPixelsPerInch, 72.0 / kPixelsPerInch);
    // Frames on the edge of the printable area are drawn whole: their lines may reach
    // a little into the margins.
    cairo_rectangle(FCr, -kFolga, -kFolga, r.ContentWidth() + 2 * kFolga, r.ContentHeight() + 2 * kFolga);
    cairo_clip(FCr);
    // Fills, pictures and texts in order, band by band; then the rules, gathered into
    // as few strokes as their settings allow. A band is clipped only when it must be.
    for (bool regras : {false, true}) {
      size_t i = 0;
      while (i < p.Ops.size()) {
        const int faixa = p.Ops[i].NaFaixa;
        size_t fim = i;
        while (fim < p.Ops.size() && p.Ops[fim].NaFaixa == faixa) ++fim;
        bool algo = false;
        for (size_t k = i; k < fim && !algo; ++k) algo = Regra(p.Ops[k]) == regras;
        const Faixa* recorte = faixa >= 0 && p.Faixas[static_cast<size_t>(faixa)].Recortar
                                   ? &p.Faixas[static_cast<size_t>(faixa)]
                                   : nullptr;
        if (algo && recorte) {
          Tracar();
          cairo_save(FCr);
          cairo_rectangle(FCr, -kFolga, recorte->Y, r.ContentWidth() + 2 * kFolga, recorte->H);
          cairo_clip(FCr);
        }
        for (size_t k = i; algo && k < fim; ++k)
          if (Regra(p.Ops[k]) == regras) Desenhar(p.Ops[k], p);
        if (algo && recorte) {
          Tracar();
          cairo_restore(FCr);
          FCorValida = false;
          FTracoValido = false;
        }
        i = fim;
      }
    }
    Tracar();
    cairo_restore(FCr);
  }

private:
  static constexpr double kFolga = 2;
  cairo_t* FCr;
  Fontes& FFontes;
  // The colour the context holds, and the rule settings (colour, width, cap) of the
  // path being gathered.
  bool FCorValida = false;
  uint32_t FCor = 0;
  bool FTracoValido = false;
  double FLargura = 0;
  cairo_line_cap_t FPonta = CAIRO_LINE_CAP_BUTT;
  bool FCaminho = false;

  static bool Regra(const Operacao& o) { return o.K == Operacao::Tipo::Linha || o.K == Operacao::Tipo::Bordas; }

  void Desenhar(const Operacao& o, const Pagina& p) {
    switch (o.K) {
      case Operacao::Tipo::Texto: DesenharTexto(o, o.Texto); break;
      case Operacao::Tipo::Info: DesenharTexto(o, TextoInfo(o, p)); break;
      case Operacao::Tipo::Imagem: DesenharImagem(o); break;
      case Operacao::Tipo::Preenchimento:
        DefinirCor(o.Cor);
        cairo_rectangle(FCr, o.X, o.Y, o.W, o.H);
        cairo_fill(FCr);
        break;
      case Operacao::Tipo::Linha:
        Traco(o.Cor, o.Espessura, CAIRO_LINE_CAP_BUTT);
        cairo_move_to(FCr, o.X, o.Y);
        cairo_line_to(FCr, o.X + o.W, o.Y + o.H);
        break;
      case Operacao::Tipo::Bordas: Bordas(o); break;
    }
  }

  void DefinirCor(uint32_t cor) {
    if (FCorValida && cor == FCor) return;
    Tracar();
    cairo_set_source_rgb(FCr, ((cor >> 16) & 0xFF) / 255.0, ((cor >> 8) & 0xFF) / 255.0, (cor & 0xFF) / 255.0);
    FCor = cor;
    FCorValida = true;
  }

  // Rules go into one path while their settings stay the same.
  void Traco(uint32_t cor, double largura, cairo_line_cap_t ponta) {
    if (FCaminho && (!FCorValida || cor != FCor || largura != FLargura || ponta != FPonta)) Tracar();
    DefinirCor(cor);
    if (!FTracoValido || largura != FLargura) cairo_set_line_width(FCr, largura);
    if (!FTracoValido || ponta != FPonta) cairo_set_line_cap(FCr, ponta);
    FLargura = largura;
    FPonta = ponta;
    FTracoValido = true;
    FCaminho = true;
  }

  void Tracar() {
    if (!FCaminho) return;
    FCaminho = false;
    cairo_stroke(FCr);
  }

  void Bordas(const Operacao& o) {
    const TBorders& b = o.Bordas;
    Traco(o.Cor, b.Width, CAIRO_LINE_CAP_SQUARE);
    const double x0 = o.X, y0 = o.Y, x1 = o.X + o.W, y1 = o.Y + o.H;
    if (b.Left && b.Top && b.Right && b.Bottom) {
      cairo_rectangle(FCr, x0, y0, o.W, o.H);
      return;
    }
    if (b.Top) cairo_move_to(FCr, x0, y0), cairo_line_to(FCr, x1, y0);
    if (b.Bottom) cairo_move_to(FCr, x0, y1), cairo_line_to(FCr, x1, y1);
    if (b.Left) cairo_move_to(FCr, x0, y0), cairo_line_to(FCr, x0, y1);
    if (b.Right) cairo_move_to(FCr, x1, y0), cairo_line_to(FCr, x1, y1);
  }

  static std::string TextoInfo(const Operacao& o, const Pagina& p) {
    switch (o.Info) {
      case TSystemInfo::TInfo::PageNumber: return o.Texto + std::to_string(p.Numero);
      case TSystemInfo::TInfo::LastPageNumber: return o.Texto + std::to_string(p.Ultima);
      case TSystemInfo::TInfo::PageOfPages:
        return o.Texto + std::to_string(p.Numero) + "/" + std::to_string(p.Ultima);
    }
    return o.Texto;
  }

  // The text in its box; clipped to it only when it does not fit, which a text with
  // a smallest size first tries to mend by getting smaller.
  void DesenharTexto(const Operacao& o, const std::string& texto) {
    if (texto.empty()) return;
    const double quebra = o.Quebra ? o.W : -1;
    PangoLayout* l = o.Medido ? o.Medido.get() : FFontes.Preparar(*o.F, texto, quebra, o.Al);
    double w, h;
    Medir(l, w, h);
    auto cabe = [&] { return w <= o.W + 0.5 && h <= o.H + 0.5; };
    if (!cabe() && o.FonteMinima > 0) {
      // Width grows with the size: a line gets the size that fits at once (in half
      // points); wrapped lines step down until they fit.
      TFont f = o.F->Base;
      double tamanho = o.Quebra ? f.Size - 0.5 : std::floor(f.Size * std::min(1.0, o.W / w) * 2) / 2;
      while (true) {
        f.Size = std::max(tamanho, o.FonteMinima);
        l = FFontes.Preparar(FFontes.Obter(f), texto, quebra, o.Al);
        Medir(l, w, h);
        if (cabe() || f.Size <= o.FonteMinima) break;
        tamanho = f.Size - 0.5;
      }
    }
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
    DefinirCor(o.Cor);
    if (o.Fatia) {
      DesenharLinhas(l, x, y, o.Desde, o.Ate);
      return;
    }
    const bool recortar = o.Recorta && !cabe();
    if (recortar) {
      cairo_save(FCr);
      cairo_rectangle(FCr, o.X, o.Y, o.W, o.H);
      cairo_clip(FCr);
    }
    cairo_move_to(FCr, x, y);
    pango_cairo_show_layout(FCr, l);
    if (recortar) cairo_restore(FCr);
  }

  // The lines of the layout (placed at AX, AY) lying between ADesde and AAte.
  void DesenharLinhas(PangoLayout* l, double AX, double AY, double ADesde, double AAte) {
    PangoLayoutIter* it = pango_layout_get_iter(l);
    do {
      PangoRectangle linha;
      pango_layout_iter_get_line_extents(it, nullptr, &linha);
      const double topo = AY + static_cast<double>(linha.y) / PANGO_SCALE;
      if (topo >= ADesde - 0.5 && topo + static_cast<double>(linha.height) / PANGO_SCALE <= AAte + 0.5) {
        cairo_move_to(FCr, AX + static_cast<double>(linha.x) / PANGO_SCALE,
                      AY + static_cast<double>(pango_layout_iter_get_baseline(it)) / PANGO_SCALE);
        pango_cairo_show_layout_line(FCr, pango_layout_iter_get_line_readonly(it));
      }
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
  }

  // The picture as a pattern filling the part of its box it covers: no clip needed.
  void DesenharImagem(const Operacao& o) {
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
    const double x0 = std::max(x, o.X), y0 = std::max(y, o.Y);
    const double x1 = std::min(x + iw * sx, o.X + o.W), y1 = std::min(y + ih * sy, o.Y + o.H);
    if (x1 <= x0 || y1 <= y0) return;
    Tracar();
    cairo_pattern_t* padrao = cairo_pattern_create_for_surface(s);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 1 / sx, 1 / sy);
    cairo_matrix_translate(&m, -x, -y);
    cairo_pattern_set_matrix(padrao, &m);
    cairo_pattern_set_filter(padrao, o.Suave ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_set_source(FCr, padrao);
    cairo_pattern_destroy(padrao);
    cairo_rectangle(FCr, x0, y0, x1 - x0, y1 - y0);
    cairo_fill(FCr);
    FCorValida = false;
  }
};

cairo_status_t EscreverPdf(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::vector<int> CountPages(const std::vector<TReport*>& AChain) {
  Fontes fontes;
  std::vector<Pagina> paginas;
  std::vector<int> r;
  for (TReport* rel : AChain) {
    if (!rel) continue;
    Diagramador(fontes, *rel, paginas).Executar();
    r.push_back(static_cast<int>(paginas.size()));
    paginas.clear();  // only the count is kept
    fontes.Varrer();
  }
  return r;
}

std::string RenderPDF(const std::vector<TReport*>& AChain, const TPDFInfo& AInfo) {
  Fontes fontes;
  std::string saida;
  SuperficiePtr s;
  CairoPtr cr;
  double largura = 0, altura = 0;
  int desenhadas = 0;
  // Each run of pages is drawn as soon as it is laid out (its last page number is then
  // known), so only one run is held at a time.
  std::vector<Pagina> serie;
  auto desenharSerie = [&] {
    Numerar(serie, 0, serie.size());
    for (const Pagina& p : serie) {
      const double w = MmParaPt(p.Relatorio->PageWidth), h = MmParaPt(p.Relatorio->PageHeight);
      if (!s) {
        s.reset(cairo_pdf_surface_create_for_stream(EscreverPdf, &saida, w, h));
        if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS)
          throw Exception(std::string("Erro ao gerar PDF: ") + cairo_status_to_string(cairo_surface_status(s.get())));
        auto meta = [&](cairo_pdf_metadata_t m, const std::string& v) {
          std::string auxiliar;
          if (!v.empty()) cairo_pdf_surface_set_metadata(s.get(), m, std::string(TextoValido(v, auxiliar)).c_str());
        };
        meta(CAIRO_PDF_METADATA_TITLE, AInfo.Title);
        meta(CAIRO_PDF_METADATA_SUBJECT, AInfo.Subject);
        meta(CAIRO_PDF_METADATA_AUTHOR, AInfo.Author);
        meta(CAIRO_PDF_METADATA_KEYWORDS, AInfo.Keywords);
        meta(CAIRO_PDF_METADATA_CREATOR, AInfo.Creator);
        cr.reset(cairo_create(s.get()));
        largura = w;
        altura = h;
      } else if (w != largura || h != altura) {
        cairo_pdf_surface_set_size(s.get(), w, h);
        largura = w;
        altura = h;
      }
      Desenhista(cr.get(), fontes).DesenharPagina(p);
      cairo_show_page(cr.get());
      ++desenhadas;
    }
    serie.clear();
    // Texts laid out before this run and not used in it go; this run's wait for the next.
    fontes.Varrer();
  };
  for (TReport* r : AChain) {
    if (!r) continue;
    if (r->PageNumberRestart && !serie.empty()) desenharSerie();
    Diagramador(fontes, *r, serie).Executar();
  }
  desenharSerie();
  if (desenhadas == 0) throw Exception("Nenhuma página para gerar o PDF.");

  const cairo_status_t st = cairo_status(cr.get());
  cr.reset();
  cairo_surface_finish(s.get());
  const cairo_status_t fim = cairo_surface_status(s.get());
  if (st != CAIRO_STATUS_SUCCESS || fim != CAIRO_STATUS_SUCCESS)
    throw Exception(std::string("Erro ao gerar PDF: ") +
                    cairo_status_to_string(st != CAIRO_STATUS_SUCCESS ? st : fim));
  return saida;
}

double TextWidth(const TFont& AFont, const std::string& AText) { return Largura(FontesDaThread(), AFont, AText); }

std::string FitPartsToWidth(const std::vector<std::string>& AParts, const std::string& ASeparator,
                            const TFont& AFont, double AWidth) {
  Fontes& fontes = FontesDaThread();
  std::string r, linha;
  for (const std::string& parte : AParts) {
    if (parte.empty()) continue;
    if (linha.empty()) {
      linha = parte;
      continue;
    }
    const std::string junto = linha + ASeparator + parte;
    if (Largura(fontes, AFont, junto) <= AWidth) {
      linha = junto;
    } else {
      r += (r.empty() ? "" : "\n") + linha;
      linha = parte;
    }
  }
  if (!linha.empty()) r += (r.empty() ? "" : "\n") + linha;
  return r;
}

void TPDFFilter::Save(const std::vector<TReport*>& AChain) const {
  if (FileName.empty()) throw Exception("Erro ao gerar PDF. Arquivo não informado");
  WriteToFile(FileName, RenderPDF(AChain, DocumentInfo));
}

void TPDFFilter::Save(const std::vector<TReport*>& AChain, TStream& AStream) const {
  AStream.WriteString(RenderPDF(AChain, DocumentInfo));
}

}  // namespace vexa::report
