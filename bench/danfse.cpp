// The DANFSe of 100 invoices as one PDF document, per page, beside the cheapest honest
// way to draw the same pages, measured in the same run.
//
// For each of the three layouts (portrait, SimplISS, ISSNet):
//  - BM_DANFSe: the component's ImprimirDANFSePDF into a stream for 100 invoices (one
//    page each): laying out and drawing the pages, writing the PDF.
//  - BM_PaginaReferencia: the reference. Each invoice's page is printed once through its
//    layout beforehand, and what its bands held as they printed is kept: every text with
//    its font, size, box and alignment, every rule and the QR code's frame. The run then
//    draws those 100 pages straight with cairo and pango, as a hand-written program
//    would: one PDF surface, each font described once, each text laid out once for the
//    document (a caption that comes on every page is laid out for the first and drawn
//    as it is on the others; measured only when its alignment needs its size), the
//    page's rules in one stroke, and each page's QR code encoded with zxing-cpp and
//    drawn as an image stretched to its frame.
// Each invoice has its own number, taker and link (so its own QR code), as a batch of
// issued invoices has.
//
// QUORVANE_BENCH_PDFS=<folder> keeps each layout's two documents there (danfse-<layout>.pdf,
// referencia-<layout>.pdf), to be compared.
//
// Printed at the end, per layout: each cost per page (the lowest CPU time of the
// repetitions, which are interleaved; the machine is shared), their ratio against the
// target of 1.5, and the peak memory per page of the 100-invoice document, measured in a
// child process as the growth of its peak resident set (VmHWM) over the print, divided
// by the pages; target 0.1 MB.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <pango/pangocairo.h>
#include <sys/wait.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "BenchSupport.hpp"
#include "NotaCompleta.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXDANFSeRLClass.hpp"
#include "VexaNFSeXDANFSeRLISSNet.hpp"
#include "VexaNFSeXDANFSeRLRetrato.hpp"
#include "VexaNFSeXDANFSeRLSimplISS.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaClock.hpp"
#include "VexaStreams.hpp"
#include "VexaUtil.DateTime.hpp"

using namespace vexa;

namespace {

constexpr int kNotas = 100;

struct TLayout {
  const char* Nome;
  TnfseProvedor Provedor;
};
const TLayout kLayouts[] = {{"Retrato", proAgili}, {"SimplISS", proSimplISS}, {"ISSNet", proISSNet}};

// A fixed printing time, so that a document is the same from run to run (and can be
// compared with one printed before a change).
struct TRelogioFixo : platform::IVexaClock {
  TDateTime Now() override { return EncodeDateTime(2024, 3, 6, 9, 30, 0, 0); }
};

// The component with its 100 invoices and the printout linked to it.
struct TCena {
  TVexaNFSeX Componente;
  TVexaNFSeXDANFSeRL DANFSe;
  TRelogioFixo Relogio;
  explicit TCena(TnfseProvedor AProvedor) {
    // The provider's own family gives the descriptions of the coded fields.
    Componente.SetProvedor(AProvedor, ve100);
    Componente.Configuracoes().Geral().Provedor = AProvedor;
    // The tests' complete invoice, each with its own number and taker.
    for (int i = 0; i < kNotas; ++i) {
      TNFSe& n = testenota::Completa(Componente);
      n.Numero = std::to_string(1000 + i);
      n.Tomador.RazaoSocial += " " + std::to_string(i);
      n.Link = "https://nfse.campinas.sp.gov.br/consulta?cnpj=11222333000181&numero=" + n.Numero +
               "&codigo=AB12-CD34-" + std::to_string(5000 + i);
    }
    DANFSe.SetVexaNFSe(&Componente);
    DANFSe.MostraStatus = false;
    DANFSe.Usuario = "joana";
    DANFSe.Relogio = &Relogio;
  }
  // The whole document.
  std::string Imprimir() {
    TMemoryStream m;
    DANFSe.ImprimirDANFSePDF(m);
    return m.DataString();
  }
};

// The pages of a PDF document cairo wrote: it writes each page object as
// "<< /Type /Page % n".
int Paginas(const std::string& APdf) {
  int n = 0;
  for (size_t p = APdf.find("/Type /Page %"); p != std::string::npos; p = APdf.find("/Type /Page %", p + 1)) ++n;
  return n;
}

// With QUORVANE_BENCH_PDFS naming a folder, the document is kept there as ANome, to be
// looked at beside the other.
void Guardar(const std::string& ANome, const std::string& APdf) {
  const char* pasta = std::getenv("QUORVANE_BENCH_PDFS");
  if (!pasta || !*pasta) return;
  std::ofstream(std::string(pasta) + "/" + ANome, std::ios::binary) << APdf;
}

// ------------------------------------------------------------------------------------
// What a page holds, for the reference

// Positions in pixels at 96 dpi on the page's printable area, as the layouts give them.
struct TTexto {
  std::string Texto;
  double Tamanho;  // points: the size the text is printed in (a text that shrinks to fit, its size then)
  bool Negrito;
  uint32_t Cor;
  double X, Y, W, H;
  report::TAlign Alinhamento;
  report::TVAlign Vertical;
  bool Quebra;  // wrapped to W (a memo)
};
struct TRegua {
  double X0, Y0, X1, Y1;
};
struct TQRCode {
  std::string Texto;
  double X, Y, W, H;  // the frame the code is stretched to
};
struct TPaginaBase {
  double MargemEsquerda = 0, MargemSuperior = 0;
  std::vector<TTexto> Textos;
  std::vector<TRegua> Reguas;
  std::vector<TQRCode> Codigos;
  bool OutrasFiguras = false;  // a picture other than the QR code (not drawn by the reference)
};

// The text settings of the engine: 96 dpi, unhinted metrics.
PangoContext* NovoContexto() {
  PangoContext* ctx = pango_font_map_create_context(pango_cairo_font_map_get_default());
  pango_cairo_context_set_resolution(ctx, 96);
  cairo_font_options_t* op = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(op, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(op, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(ctx, op);
  cairo_font_options_destroy(op);
  return ctx;
}

// The fonts (Liberation Sans at a size, bold or not), each described once, and the texts
// laid out in them: each text (in its font, wrapped to its width, aligned) laid out once
// for the document and drawn as it is wherever it comes again, as the captions of every
// page do.
class TFontes {
public:
  TFontes() : FCtx(NovoContexto()) {}
  ~TFontes() {
    for (auto& [k, l] : FLayouts) g_object_unref(l);
    for (auto& [k, d] : FDescricoes) pango_font_description_free(d);
    g_object_unref(FCtx);
  }
  TFontes(const TFontes&) = delete;
  TFontes& operator=(const TFontes&) = delete;
  PangoLayout* Preparar(const TTexto& t) {
    PangoLayout*& l = FLayouts[{t.Tamanho, t.Negrito, t.Quebra ? t.W : -1, t.Alinhamento, t.Texto}];
    if (l) return l;
    l = pango_layout_new(FCtx);
    pango_layout_set_font_description(l, Descricao(t.Tamanho, t.Negrito));
    pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_text(l, t.Texto.data(), static_cast<int>(t.Texto.size()));
    if (t.Quebra) {
      pango_layout_set_width(l, static_cast<int>(t.W * PANGO_SCALE));
      pango_layout_set_alignment(l, t.Alinhamento == report::TAlign::Center  ? PANGO_ALIGN_CENTER
                                    : t.Alinhamento == report::TAlign::Right ? PANGO_ALIGN_RIGHT
                                                                             : PANGO_ALIGN_LEFT);
    }
    return l;
  }
  static void Medir(PangoLayout* l, double& w, double& h) {
    PangoRectangle r;
    pango_layout_get_extents(l, nullptr, &r);
    w = static_cast<double>(r.width) / PANGO_SCALE;
    h = static_cast<double>(r.height) / PANGO_SCALE;
  }

private:
  PangoFontDescription* Descricao(double ATamanho, bool ANegrito) {
    PangoFontDescription*& d = FDescricoes[{ATamanho, ANegrito}];
    if (d) return d;
    d = pango_font_description_new();
    pango_font_description_set_family(d, "Liberation Sans");
    pango_font_description_set_size(d, static_cast<int>(std::lround(ATamanho * PANGO_SCALE)));
    pango_font_description_set_weight(d, ANegrito ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return d;
  }

  PangoContext* FCtx;
  std::map<std::pair<double, bool>, PangoFontDescription*> FDescricoes;
  std::map<std::tuple<double, bool, double, report::TAlign, std::string>, PangoLayout*> FLayouts;
};

// The bands of one printed invoice as they were placed, each taken when it printed
// (its BeforePrint has filled it), one under the other.
class TColetor {
public:
  // ALink: the link the invoice's QR code holds.
  TColetor(TPaginaBase& APagina, std::string ALink) : FPagina(APagina), FLink(std::move(ALink)) {}

  // Wraps the band's BeforePrint so that the band is taken as it prints.
  void Acompanhar(report::TBand& b) {
    auto original = b.BeforePrint;
    b.BeforePrint = [this, original](report::TBand& ABanda, bool& PrintIt) {
      if (original) original(ABanda, PrintIt);
      if (PrintIt && ABanda.Visible) Tomar(ABanda);
    };
  }

private:
  TPaginaBase& FPagina;
  const std::string FLink;
  TFontes FMedidas;  // measures only; never drawn
  double FY = 0;

  void Moldura(double x, double y, double w, double h, const report::TBorders& b) {
    if (b.Top) FPagina.Reguas.push_back({x, y, x + w, y});
    if (b.Bottom) FPagina.Reguas.push_back({x, y + h, x + w, y + h});
    if (b.Left) FPagina.Reguas.push_back({x, y, x, y + h});
    if (b.Right) FPagina.Reguas.push_back({x + w, y, x + w, y + h});
  }

  // The size a text is printed in: its font's, or, for one that shrinks to fit its box,
  // the engine's steps (a line at once to the size that fits, in half points; wrapped
  // lines half a point at a time) down to its smallest.
  double Tamanho(const report::TTextControl& t, TTexto& x) {
    double w, h;
    TFontes::Medir(FMedidas.Preparar(x), w, h);
    const bool memo = x.Quebra;
    if (t.AutoSize || t.MinFontSize <= 0 || (w <= x.W + 0.5 && h <= x.H + 0.5)) return x.Tamanho;
    const double original = x.Tamanho;
    double tamanho = memo ? original - 0.5 : std::floor(original * std::min(1.0, x.W / w) * 2) / 2;
    while (true) {
      x.Tamanho = std::max(tamanho, t.MinFontSize);
      TFontes::Medir(FMedidas.Preparar(x), w, h);
      if ((w <= x.W + 0.5 && h <= x.H + 0.5) || x.Tamanho <= t.MinFontSize) break;
      tamanho = x.Tamanho - 0.5;
    }
    const double r = x.Tamanho;
    x.Tamanho = original;
    return r;
  }

  void Tomar(const report::TBand& b) {
    double cresce = 0, fundo = 0;
    for (const auto& c : b.Controls()) {
      if (!c->Visible) continue;
      const double x = c->Left, y = FY + c->Top;
      double altura = c->Height;
      if (const auto* t = dynamic_cast<const report::TTextControl*>(c.get())) {
        std::string texto = t->Text;
        if (const auto* si = dynamic_cast<const report::TSystemInfo*>(t)) {
          // One page per invoice: page 1 of 1.
          texto += si->Info == report::TSystemInfo::TInfo::PageOfPages ? "1/1" : "1";
        }
        const bool memo = dynamic_cast<const report::TMemo*>(t) != nullptr;
        TTexto tx{texto, t->Font.Size, t->Font.Bold, t->Font.Color, x, y, c->Width, c->Height,
                  t->Alignment, t->Layout, memo};
        if (memo && t->AutoSize) {
          double w, h;
          TFontes::Medir(FMedidas.Preparar(tx), w, h);
          altura = std::max(h, c->Height);
          cresce = std::max(cresce, altura - c->Height);
          tx.H = altura;
        }
        tx.Tamanho = Tamanho(*t, tx);
        if (!texto.empty()) FPagina.Textos.push_back(std::move(tx));
      } else if (dynamic_cast<const report::TLine*>(c.get())) {
        FPagina.Reguas.push_back({x, y, x + c->Width, y + c->Height});
      } else if (const auto* img = dynamic_cast<const report::TImage*>(c.get())) {
        // The QR code is the picture drawn with sharp modules; the benchmark's invoices
        // carry no logo, and a page with another picture is not one the reference draws.
        if (img->Picture && !img->Smooth)
          FPagina.Codigos.push_back({FLink, x, y, c->Width, c->Height});
        else if (img->Picture)
          FPagina.OutrasFiguras = true;
      }
      Moldura(x, y, c->Width, altura, c->Borders);
      fundo = std::max(fundo, c->Top + altura);
    }
    const double altura = b.AutoExpand ? std::max(b.Height + cresce, fundo) : b.Height;
    Moldura(0, FY, 752, altura, b.Borders);
    FY += altura;
  }
};

// The page of each invoice, printed through its layout once.
template <class TLayoutDANFSe>
std::vector<TPaginaBase> PaginasDoLayout(TCena& ACena) {
  ACena.Imprimir();  // the printout's settings for the provider, as it prints
  std::vector<TPaginaBase> r;
  const TNotasFiscais& notas = ACena.Componente.NotasFiscais();
  for (int i = 0; i < notas.Count(); ++i) {
    TLayoutDANFSe l;
    l.fpNFSe = &notas.Items(i)->NFSe();
    l.fpDANFSe = &ACena.DANFSe;
    l.QuebradeLinha(ACena.DANFSe.QuebraLinhaProvedor());
    TPaginaBase p;
    TColetor coletor(p, l.fpNFSe->Link);
    for (const auto& el : l.RLNFSe.Elements()) {
      if (el.Band) coletor.Acompanhar(*el.Band);
      if (el.SubDetail)
        for (const auto& b : el.SubDetail->Bands()) coletor.Acompanhar(*b);
    }
    report::RenderPDF({&l.RLNFSe}, {});
    p.MargemEsquerda = l.RLNFSe.LeftMargin;
    p.MargemSuperior = l.RLNFSe.TopMargin;
    r.push_back(std::move(p));
  }
  return r;
}

std::vector<TPaginaBase> PaginasBase(TnfseProvedor AProvedor, TCena& ACena) {
  if (AProvedor == proSimplISS) return PaginasDoLayout<TfrlXDANFSeRLSimplISS>(ACena);
  if (AProvedor == proISSNet) return PaginasDoLayout<TfrlXDANFSeRLISSnet>(ACena);
  return PaginasDoLayout<TfrlXDANFSeRLRetrato>(ACena);
}

cairo_status_t Acrescentar(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The link as a QR code (zxing-cpp, four modules of quiet zone) in an image surface, one
// pixel a module.
cairo_surface_t* CodigoQR(const std::string& ATexto) {
  const ZXing::BitMatrix m = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                 .setEncoding(ZXing::CharacterSet::UTF8)
                                 .setMargin(4)
                                 .encode(ATexto, 0, 0);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, m.width(), m.height());
  cairo_surface_flush(s);
  unsigned char* dados = cairo_image_surface_get_data(s);
  const int passo = cairo_image_surface_get_stride(s);
  for (int y = 0; y < m.height(); ++y) {
    auto* linha = reinterpret_cast<uint32_t*>(dados + static_cast<size_t>(y) * passo);
    for (int x = 0; x < m.width(); ++x) linha[x] = m.get(x, y) ? 0x000000 : 0xFFFFFF;
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// The pages into one PDF in memory, the cheapest honest way: one PDF surface, fonts
// described once, each text laid out once for the document (measured only when its
// alignment needs its size), the page's rules in one stroke, each page's QR code encoded
// and drawn as an image stretched to its frame.
//
// Kept a function of its own (not inlined), so that instruction counts can be taken of
// it alone, where CPU times are noisy:
//   valgrind --tool=callgrind --toggle-collect='*DesenharBase*' bench_danfse
//     --benchmark_filter=BM_PaginaReferencia/0 --benchmark_min_time=0.01
// and, for the DANFSe, --toggle-collect='*ImprimirDANFSePDF*' with BM_DANFSe/0.
__attribute__((noinline)) std::string DesenharBase(const std::vector<TPaginaBase>& APaginas) {
  std::string saida;
  constexpr double kPt = 72.0 / 96.0, kMm = 72.0 / 25.4;
  cairo_surface_t* s = cairo_pdf_surface_create_for_stream(Acrescentar, &saida, 210 * kMm, 297 * kMm);
  cairo_t* cr = cairo_create(s);
  {
    TFontes fontes;
    for (const TPaginaBase& p : APaginas) {
      cairo_save(cr);
      cairo_translate(cr, p.MargemEsquerda * kMm, p.MargemSuperior * kMm);
      cairo_scale(cr, kPt, kPt);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_line_width(cr, 1);
      for (const TRegua& r : p.Reguas) {
        cairo_move_to(cr, r.X0, r.Y0);
        cairo_line_to(cr, r.X1, r.Y1);
      }
      cairo_stroke(cr);
      for (const TQRCode& q : p.Codigos) {
        cairo_surface_t* img = CodigoQR(q.Texto);
        cairo_pattern_t* padrao = cairo_pattern_create_for_surface(img);
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, cairo_image_surface_get_width(img) / q.W, cairo_image_surface_get_height(img) / q.H);
        cairo_matrix_translate(&m, -q.X, -q.Y);
        cairo_pattern_set_matrix(padrao, &m);
        cairo_pattern_set_filter(padrao, CAIRO_FILTER_NEAREST);
        cairo_set_source(cr, padrao);
        cairo_rectangle(cr, q.X, q.Y, q.W, q.H);
        cairo_fill(cr);
        cairo_pattern_destroy(padrao);
        cairo_surface_destroy(img);
      }
      uint32_t cor = 0;
      cairo_set_source_rgb(cr, 0, 0, 0);
      for (const TTexto& t : p.Textos) {
        if (t.Cor != cor) {
          cor = t.Cor;
          cairo_set_source_rgb(cr, ((cor >> 16) & 0xFF) / 255.0, ((cor >> 8) & 0xFF) / 255.0, (cor & 0xFF) / 255.0);
        }
        PangoLayout* l = fontes.Preparar(t);
        double x = t.X, y = t.Y;
        if ((!t.Quebra && t.Alinhamento != report::TAlign::Left) || t.Vertical != report::TVAlign::Top) {
          double w, h;
          TFontes::Medir(l, w, h);
          if (!t.Quebra && t.Alinhamento == report::TAlign::Right) x += t.W - w;
          if (!t.Quebra && t.Alinhamento == report::TAlign::Center) x += (t.W - w) / 2;
          if (t.Vertical == report::TVAlign::Middle) y += (t.H - h) / 2;
          if (t.Vertical == report::TVAlign::Bottom) y += t.H - h;
        }
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, l);
      }
      cairo_restore(cr);
      cairo_show_page(cr);
    }
  }
  cairo_destroy(cr);
  cairo_surface_finish(s);
  cairo_surface_destroy(s);
  return saida;
}

// ------------------------------------------------------------------------------------

void BM_DANFSe(benchmark::State& state) {
  TCena cena(kLayouts[state.range(0)].Provedor);
  std::string pdf;
  for (auto _ : state) pdf = cena.Imprimir();
  state.counters["paginas"] = Paginas(pdf);
  Guardar(std::string("danfse-") + kLayouts[state.range(0)].Nome + ".pdf", pdf);
}

void BM_PaginaReferencia(benchmark::State& state) {
  TCena cena(kLayouts[state.range(0)].Provedor);
  const std::vector<TPaginaBase> paginas = PaginasBase(kLayouts[state.range(0)].Provedor, cena);
  for (const TPaginaBase& p : paginas)
    if (p.OutrasFiguras) {
      state.SkipWithError("a page holds a picture the reference does not draw");
      return;
    }
  std::string pdf;
  for (auto _ : state) pdf = DesenharBase(paginas);
  state.counters["paginas"] = Paginas(pdf);
  Guardar(std::string("referencia-") + kLayouts[state.range(0)].Nome + ".pdf", pdf);
  state.counters["textos"] = static_cast<double>(paginas.front().Textos.size());
  state.counters["reguas"] = static_cast<double>(paginas.front().Reguas.size());
  state.counters["qrcodes"] = static_cast<double>(paginas.front().Codigos.size());
}

// The peak resident set (kB) of this process so far.
long PicoMemoriaKb() {
  std::ifstream in("/proc/self/status");
  std::string linha;
  while (std::getline(in, linha))
    if (linha.rfind("VmHWM:", 0) == 0) return std::strtol(linha.c_str() + 6, nullptr, 10);
  return -1;
}

// Peak memory per page (MB) of the 100-invoice document, in a child process: the
// growth of its peak resident set over the print, after one invoice printed first (the
// fonts and the library's one-time set-up). Negative when it could not be measured.
double MemoriaPorPagina(TnfseProvedor AProvedor) {
  int canal[2];
  if (pipe(canal) != 0) return -1;
  const pid_t filho = fork();
  if (filho == 0) {
    close(canal[0]);
    double r = -1;
    {
      TCena cena(AProvedor);
      TMemoryStream m;
      cena.DANFSe.ImprimirDANFSePDF(m, &cena.Componente.NotasFiscais()[0]->NFSe());
      const long antes = PicoMemoriaKb();
      const int paginas = Paginas(cena.Imprimir());
      const long depois = PicoMemoriaKb();
      if (antes > 0 && depois > 0 && paginas > 0) r = (depois - antes) / 1024.0 / paginas;
    }
    if (write(canal[1], &r, sizeof r) != sizeof r) _exit(1);
    _exit(0);
  }
  close(canal[1]);
  double r = -1;
  if (filho < 0 || read(canal[0], &r, sizeof r) != sizeof r) r = -1;
  close(canal[0]);
  if (filho > 0) waitpid(filho, nullptr, 0);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  // The repetitions of the DANFSe and of its reference alternate, so that a change in the
  // machine's load falls on both.
  benchsupport::InicializarIntercalado(argc, argv);
  benchsupport::FixarCpuSePedido();
  // The memory first, in children of a process that has printed nothing yet.
  double memoria[std::size(kLayouts)];
  for (size_t i = 0; i < std::size(kLayouts); ++i) memoria[i] = MemoriaPorPagina(kLayouts[i].Provedor);

  for (int i = 0; i < static_cast<int>(std::size(kLayouts)); ++i) {
    benchmark::RegisterBenchmark("BM_DANFSe", BM_DANFSe)->Arg(i)->Unit(benchmark::kMillisecond)->Repetitions(5);
    benchmark::RegisterBenchmark("BM_PaginaReferencia", BM_PaginaReferencia)
        ->Arg(i)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5);
  }
  benchsupport::RelatorEstatisticas relator;
  benchmark::RunSpecifiedBenchmarks(&relator);
  benchmark::Shutdown();

  std::printf("\nDANFSe of %d invoices, CPU time per page, min / median of the repetitions; reference: the same "
              "pages drawn straight with cairo and pango (one PDF surface, each text laid out once for the document, the "
              "rules in one stroke, each page's QR code encoded with zxing-cpp):\n",
              kNotas);
  for (size_t i = 0; i < std::size(kLayouts); ++i) {
    const std::string arg = "/" + std::to_string(i);
    const auto* danfse = relator.Medidas("BM_DANFSe" + arg);
    const auto* base = relator.Medidas("BM_PaginaReferencia" + arg);
    if (!danfse || !base) continue;
    const double paginas = danfse->Contadores.count("paginas") ? danfse->Contadores.at("paginas").front() : kNotas;
    const double paginasBase = base->Contadores.count("paginas") ? base->Contadores.at("paginas").front() : kNotas;
    const double dMin = benchsupport::Minimo(danfse->Cpu) / paginas * 1e3;
    const double dMed = benchsupport::Mediana(danfse->Cpu) / paginas * 1e3;
    const double bMin = benchsupport::Minimo(base->Cpu) / paginasBase * 1e3;
    const double bMed = benchsupport::Mediana(base->Cpu) / paginasBase * 1e3;
    std::printf("%-9s DANFSe %.3f / %.3f ms/page (%g pages), reference page %.3f / %.3f ms: %.2fx / %.2fx "
                "(target <= 1.5x); peak memory %.4f MB/page (target <= 0.1 MB)\n",
                kLayouts[i].Nome, dMin, dMed, paginas, bMin, bMed, dMin / bMin, dMed / bMed, memoria[i]);
  }
  return 0;
}
