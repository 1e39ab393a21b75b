// The DANFSe of 100 invoices as one PDF document, per page, beside a plain cairo page
// drawn with the same texts, fonts and rules in the same run.
//
// For each of the three layouts (portrait, SimplISS, ISSNet):
//  - BM_DANFSe: the component's ImprimirDANFSePDF into a stream for 100 invoices (one
//    page each): laying out and drawing the pages, writing the PDF.
//  - BM_PaginaCairo: the reference. The layout's report is printed once for the same
//    invoice, and what its bands then hold is drawn straight with cairo and pango, one
//    PDF page per invoice, 100 pages: every text control with its text, font, box and
//    alignment (a memo wrapped to its width), every line, band frame and control
//    frame, at the band's place on the page. Fonts are described once and each font
//    has one layout, as a hand-written cairo program would do it.
//
// Printed at the end, per layout: each cost per page (the lowest CPU time of the
// repetitions; the machine is shared), their ratio against the target of 1.5, and the
// peak memory per page of the 100-invoice document, measured in a child process as the
// growth of its peak resident set (VmHWM) over the print, divided by the pages; target
// 0.1 MB.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <pango/pangocairo.h>
#include <sys/wait.h>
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
#include "VexaStreams.hpp"

using namespace vexa;

namespace {

constexpr int kNotas = 100;

struct TLayout {
  const char* Nome;
  TnfseProvedor Provedor;
};
const TLayout kLayouts[] = {{"Retrato", proAgili}, {"SimplISS", proSimplISS}, {"ISSNet", proISSNet}};

// The component with its 100 invoices and the printout linked to it.
struct TCena {
  TVexaNFSeX Componente;
  TVexaNFSeXDANFSeRL DANFSe;
  explicit TCena(TnfseProvedor AProvedor) {
    // The provider's own family gives the descriptions of the coded fields.
    Componente.SetProvedor(AProvedor, ve100);
    Componente.Configuracoes().Geral().Provedor = AProvedor;
    // The tests' complete invoice, each with its own number and taker.
    for (int i = 0; i < kNotas; ++i) {
      TNFSe& n = testenota::Completa(Componente);
      n.Numero = std::to_string(1000 + i);
      n.Tomador.RazaoSocial += " " + std::to_string(i);
    }
    DANFSe.SetVexaNFSe(&Componente);
    DANFSe.MostraStatus = false;
    DANFSe.Usuario = "joana";
  }
  // The whole document; returns its pages.
  int Imprimir() {
    TMemoryStream m;
    DANFSe.ImprimirDANFSePDF(m);
    const std::string pdf = m.DataString();
    int paginas = 0;
    // cairo writes each page object as "<< /Type /Page % n".
    for (size_t p = pdf.find("/Type /Page %"); p != std::string::npos; p = pdf.find("/Type /Page %", p + 1)) ++paginas;
    return paginas;
  }
};

// ------------------------------------------------------------------------------------
// What a page holds, for the plain cairo reference

struct TTexto {
  std::string Texto;
  report::TFont Fonte;
  double X, Y, W, H;
  report::TAlign Alinhamento;
  bool Quebra;
};
struct TRegua {
  double X, Y, W, H;
  bool Retangulo;  // a frame; else a line from corner to corner
};
struct TPaginaBase {
  std::vector<TTexto> Textos;
  std::vector<TRegua> Reguas;
};

void Recolher(const report::TBand& b, double topo, TPaginaBase& p) {
  if (b.Borders.Any()) p.Reguas.push_back({0, topo, 752, b.Height, true});
  for (const auto& c : b.Controls()) {
    if (!c->Visible) continue;
    const double x = c->Left, y = topo + c->Top;
    if (const auto* t = dynamic_cast<const report::TTextControl*>(c.get())) {
      if (!t->Text.empty())
        p.Textos.push_back({t->Text, t->Font, x, y, c->Width, c->Height, t->Alignment,
                            dynamic_cast<const report::TMemo*>(t) != nullptr});
    } else if (dynamic_cast<const report::TLine*>(c.get())) {
      p.Reguas.push_back({x, y, c->Width, c->Height, false});
    }
    if (c->Borders.Any()) p.Reguas.push_back({x, y, c->Width, c->Height, true});
  }
}

// The layout printed once for the invoice; then what its bands hold, placed one under
// the other as they print.
template <class TLayoutDANFSe>
TPaginaBase PaginaDoLayout(TCena& ACena) {
  TLayoutDANFSe l;
  l.fpNFSe = &ACena.Componente.NotasFiscais()[0]->NFSe();
  l.fpDANFSe = &ACena.DANFSe;
  report::RenderPDF({&l.RLNFSe}, {});
  TPaginaBase p;
  double y = 0;
  for (const auto& el : l.RLNFSe.Elements()) {
    if (el.Band && el.Band->Visible) {
      Recolher(*el.Band, y, p);
      y += el.Band->Height;
    }
    if (el.SubDetail && el.SubDetail->Visible)
      for (const auto& b : el.SubDetail->Bands())
        if (b->Visible) {
          Recolher(*b, y, p);
          y += b->Height;
        }
  }
  return p;
}

TPaginaBase PaginaBase(TnfseProvedor AProvedor, TCena& ACena) {
  if (AProvedor == proSimplISS) return PaginaDoLayout<TfrlXDANFSeRLSimplISS>(ACena);
  if (AProvedor == proISSNet) return PaginaDoLayout<TfrlXDANFSeRLISSnet>(ACena);
  return PaginaDoLayout<TfrlXDANFSeRLRetrato>(ACena);
}

cairo_status_t Acrescentar(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// kNotas pages of the reference into a PDF in memory, the way a hand-written cairo
// program draws them: fonts described once, one layout per font.
size_t DesenharBase(const TPaginaBase& APagina) {
  std::string saida;
  constexpr double kPt = 72.0 / 96.0, kMm = 72.0 / 25.4;
  cairo_surface_t* s = cairo_pdf_surface_create_for_stream(Acrescentar, &saida, 210 * kMm, 297 * kMm);
  cairo_t* cr = cairo_create(s);
  PangoContext* ctx = pango_cairo_create_context(cr);
  pango_cairo_context_set_resolution(ctx, 96);
  std::map<std::tuple<double, bool>, PangoLayout*> layouts;
  for (const TTexto& t : APagina.Textos) {
    PangoLayout*& l = layouts[{t.Fonte.Size, t.Fonte.Bold}];
    if (l) continue;
    l = pango_layout_new(ctx);
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, "Liberation Sans");
    pango_font_description_set_size(d, static_cast<int>(t.Fonte.Size * PANGO_SCALE));
    pango_font_description_set_weight(d, t.Fonte.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(l, d);
    pango_font_description_free(d);
  }
  for (int pagina = 0; pagina < kNotas; ++pagina) {
    cairo_save(cr);
    cairo_translate(cr, 6 * kMm, 8 * kMm);
    cairo_scale(cr, kPt, kPt);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const TRegua& r : APagina.Reguas) {
      if (r.Retangulo) {
        cairo_rectangle(cr, r.X, r.Y, r.W, r.H);
      } else {
        cairo_move_to(cr, r.X, r.Y);
        cairo_line_to(cr, r.X + r.W, r.Y + r.H);
      }
    }
    cairo_stroke(cr);
    for (const TTexto& t : APagina.Textos) {
      PangoLayout* l = layouts[{t.Fonte.Size, t.Fonte.Bold}];
      pango_layout_set_text(l, t.Texto.data(), static_cast<int>(t.Texto.size()));
      pango_layout_set_width(l, t.Quebra ? static_cast<int>(t.W * PANGO_SCALE) : -1);
      double x = t.X;
      if (!t.Quebra && t.Alinhamento != report::TAlign::Left) {
        int w, h;
        pango_layout_get_pixel_size(l, &w, &h);
        x += t.Alinhamento == report::TAlign::Right ? t.W - w : (t.W - w) / 2;
      }
      cairo_move_to(cr, x, t.Y);
      pango_cairo_show_layout(cr, l);
    }
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  for (auto& [k, l] : layouts) g_object_unref(l);
  g_object_unref(ctx);
  cairo_destroy(cr);
  cairo_surface_finish(s);
  cairo_surface_destroy(s);
  return saida.size();
}

// ------------------------------------------------------------------------------------

void BM_DANFSe(benchmark::State& state) {
  TCena cena(kLayouts[state.range(0)].Provedor);
  int paginas = 0;
  for (auto _ : state) paginas = cena.Imprimir();
  state.counters["paginas"] = paginas;
}

void BM_PaginaCairo(benchmark::State& state) {
  TCena cena(kLayouts[state.range(0)].Provedor);
  const TPaginaBase pagina = PaginaBase(kLayouts[state.range(0)].Provedor, cena);
  for (auto _ : state) benchmark::DoNotOptimize(DesenharBase(pagina));
  state.counters["textos"] = static_cast<double>(pagina.Textos.size());
  state.counters["reguas"] = static_cast<double>(pagina.Reguas.size());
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
      const int paginas = cena.Imprimir();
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
  benchmark::Initialize(&argc, argv);
  benchsupport::FixarCpuSePedido();
  // The memory first, in children of a process that has printed nothing yet.
  double memoria[std::size(kLayouts)];
  for (size_t i = 0; i < std::size(kLayouts); ++i) memoria[i] = MemoriaPorPagina(kLayouts[i].Provedor);

  for (int i = 0; i < static_cast<int>(std::size(kLayouts)); ++i) {
    benchmark::RegisterBenchmark("BM_DANFSe", BM_DANFSe)->Arg(i)->Unit(benchmark::kMillisecond)->Repetitions(5);
    benchmark::RegisterBenchmark("BM_PaginaCairo", BM_PaginaCairo)->Arg(i)->Unit(benchmark::kMillisecond)->Repetitions(5);
  }
  benchsupport::RelatorEstatisticas relator;
  benchmark::RunSpecifiedBenchmarks(&relator);
  benchmark::Shutdown();

  std::printf("\nDANFSe of %d invoices, per page (lowest CPU time of the repetitions):\n", kNotas);
  for (size_t i = 0; i < std::size(kLayouts); ++i) {
    const std::string arg = "/" + std::to_string(i);
    const auto* danfse = relator.Medidas("BM_DANFSe" + arg);
    const auto* base = relator.Medidas("BM_PaginaCairo" + arg);
    if (!danfse || !base) continue;
    const double paginas = danfse->Contadores.count("paginas") ? danfse->Contadores.at("paginas").front() : kNotas;
    const double porPagina = benchsupport::Minimo(danfse->Cpu) / paginas * 1e3;
    const double basePagina = benchsupport::Minimo(base->Cpu) / kNotas * 1e3;
    std::printf("%-9s DANFSe %.3f ms/page (%g pages), plain cairo page %.3f ms: %.2fx (target <= 1.5x); "
                "peak memory %.4f MB/page (target <= 0.1 MB)\n",
                kLayouts[i].Nome, porPagina, paginas, basePagina, porPagina / basePagina, memoria[i]);
  }
  return 0;
}
