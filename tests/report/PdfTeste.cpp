/*
 * Reads printed PDFs back so that tests can check what a reader of the page would see. Text, word
 * boxes and document data come from the output of the poppler command-line tools; frames, colours
 * and QR codes come from pages rendered to pixels. Most readers go through Executar, which records
 * a test failure when a command fails but still returns its output, so callers must cope with
 * empty or partial text. Rendered pages and other intermediate files are written beside the PDF,
 * whose folder must therefore be writable. The last functions make small solid images in memory
 * for use as test input.
 */
#include "PdfTeste.hpp"

// Must stand before the ZXing header: it makes the text of a result a UTF-8 std::string instead of
// a wide string, and TQRCode is filled from it directly.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cmath>
#include <memory>
#include <regex>
#include <sstream>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "TestSupport.hpp"

namespace testepdf {

namespace {
// EXPECT, not ASSERT: the test goes on after a failed command, and the message shows the command
// with what it printed.
std::string Executar(const std::string& cmd) {
  std::string out;
  const int rc = testsupport::RunCommand(cmd, &out);
  EXPECT_EQ(rc, 0) << cmd << "\n" << out;
  return out;
}
}  // namespace

std::string Texto(const std::filesystem::path& APdf, int APrimeira, int AUltima) {
  std::string cmd = "pdftotext -enc UTF-8";
  // A first page of 0 or less means the whole document, and AUltima is then ignored.
  if (APrimeira > 0) cmd += " -f " + std::to_string(APrimeira) + " -l " + std::to_string(AUltima);
  return Executar(cmd + " '" + APdf.string() + "' -");
}

std::string TextoLayout(const std::filesystem::path& APdf) {
  return Executar("pdftotext -enc UTF-8 -layout '" + APdf.string() + "' -");
}

namespace {
std::vector<TPalavra> PalavrasDoHtml(const std::string& AHtml) {
  // Compiled once and kept, since building a std::regex is slow. The four coordinates are groups 1
  // to 4 and the word is group 5, which goes first in TPalavra. The word stays as it stands in the
  // HTML, with entities such as &amp; not decoded.
  static const std::regex kPalavra(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::vector<TPalavra> r;
  for (std::sregex_iterator it(AHtml.begin(), AHtml.end(), kPalavra), fim; it != fim; ++it)
    r.push_back({(*it)[5].str(), std::stod((*it)[1].str()), std::stod((*it)[2].str()), std::stod((*it)[3].str()),
                 std::stod((*it)[4].str())});
  return r;
}
}  // namespace

std::vector<TPalavra> Palavras(const std::filesystem::path& APdf) {
  return PalavrasDoHtml(Executar("pdftotext -enc UTF-8 -bbox -f 1 -l 1 '" + APdf.string() + "' -"));
}

std::vector<std::vector<TPalavra>> PalavrasPorPagina(const std::filesystem::path& APdf) {
  const std::string html = Executar("pdftotext -enc UTF-8 -bbox '" + APdf.string() + "' -");
  std::vector<std::vector<TPalavra>> r;
  // Cuts the HTML into one piece per page, so that a page without words still gives an empty entry
  // and the index stays equal to the page number less one. If a closing tag is missing, the rest
  // of the text counts as the last page.
  for (size_t p = html.find("<page "); p != std::string::npos;) {
    const size_t fim = html.find("</page>", p);
    r.push_back(PalavrasDoHtml(html.substr(p, fim == std::string::npos ? std::string::npos : fim - p)));
    p = fim == std::string::npos ? fim : html.find("<page ", fim);
  }
  return r;
}

std::vector<std::string> Sobrepostas(const std::vector<TPalavra>& APalavras) {
  std::vector<std::string> r;
  for (size_t i = 0; i < APalavras.size(); ++i)
    for (size_t j = i + 1; j < APalavras.size(); ++j) {
      const TPalavra &a = APalavras[i], &b = APalavras[j];
      // Width and height of the rectangle the two boxes share; a negative value means they are
      // apart in that direction.
      const double largura = std::min(a.XMax, b.XMax) - std::max(a.XMin, b.XMin);
      const double altura = std::min(a.YMax, b.YMax) - std::max(a.YMin, b.YMin);
      // Neighbouring boxes may touch slightly, so a pair counts only when it shares more than 1
      // point across and more than half the lower box's height. With boxes 10 and 12 high, a
      // shared height of 5 passes and 6 is reported.
      if (largura > 1 && altura > 0.5 * std::min(a.YMax - a.YMin, b.YMax - b.YMin))
        r.push_back(a.Texto + " | " + b.Texto);
    }
  return r;
}

namespace {

struct FecharSuperficie {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using TSuperficie = std::unique_ptr<cairo_surface_t, FecharSuperficie>;

// A page (the first by default) rendered by pdftoppm at ADpi, as an RGB24 image; null
// (with the failure recorded) when it cannot be read. pdftoppm writes a plain PPM file:
// the same pixels as its PNG output without the compression, which took ten times
// longer than the rendering itself.
TSuperficie RenderizarPagina(const std::filesystem::path& APdf, int ADpi, int APagina = 1) {
  const std::string pagina = std::to_string(APagina);
  // Resolution and page are part of the name, so renderings of the same PDF do not overwrite one
  // another.
  const std::string base = APdf.string() + ".r" + std::to_string(ADpi) + "p" + pagina;
  Executar("pdftoppm -r " + std::to_string(ADpi) + " -f " + pagina + " -l " + pagina + " -singlefile '" +
           APdf.string() + "' '" + base + "'");
  // P6 <width> <height> 255, one whitespace, then three bytes a pixel, row by row.
  const std::string ppm = testsupport::ReadFile(base + ".ppm");
  std::istringstream cabecalho(ppm);
  std::string magica;
  int w = 0, h = 0, maximo = 0;
  cabecalho >> magica >> w >> h >> maximo;
  // After the last number the stream stands on the single whitespace that ends the header; the
  // pixels begin one byte later. Skipping whitespace with >> instead could swallow pixel bytes
  // that look like blanks.
  const std::streamoff inicio = cabecalho.tellg() + std::streamoff(1);
  // The stream is tested first, so the size is computed only from a header that was read. The size
  // check keeps the copy below from running past the end of a truncated file.
  if (!cabecalho || magica != "P6" || maximo != 255 || w <= 0 || h <= 0 ||
      ppm.size() < static_cast<size_t>(inicio) + static_cast<size_t>(w) * h * 3) {
    ADD_FAILURE() << "página ilegível: " << base << ".ppm";
    return nullptr;
  }
  TSuperficie s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
  // Cairo requires a flush before its pixels are touched directly and mark_dirty after they are
  // changed.
  cairo_surface_flush(s.get());
  unsigned char* d = cairo_image_surface_get_data(s.get());
  // Rows are found by the stride and not by w * 4, because cairo may pad them. The PPM rows have
  // no padding, so rgb simply runs on.
  const int passo = cairo_image_surface_get_stride(s.get());
  const auto* rgb = reinterpret_cast<const unsigned char*>(ppm.data() + inicio);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x, rgb += 3)
      *reinterpret_cast<uint32_t*>(d + y * passo + x * 4) = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
  cairo_surface_mark_dirty(s.get());
  return s;
}

}  // namespace

std::vector<std::string> QRCodesZbar(const std::filesystem::path& APdf, int ADpi) {
  const std::string prefixo = APdf.string() + ".zbar" + std::to_string(ADpi);
  // Without a page range, each page becomes its own PPM file. The command below keeps the '*'
  // outside the quotes so that the shell expands it to those files.
  Executar("pdftoppm -r " + std::to_string(ADpi) + " '" + APdf.string() + "' '" + prefixo + "'");
  std::string saida;
  // zbarimg ends with 4 when it finds no code.
  // Only its standard output: the messages it may write (about D-Bus) are not codes.
  const int rc = testsupport::RunCommand(
      "{ zbarimg --quiet --raw -Sdisable -Sqrcode.enable '" + prefixo + "'-*.ppm 2>/dev/null; }", &saida);
  EXPECT_TRUE(rc == 0 || rc == 4) << "zbarimg (Debian zbar-tools): " << rc << "\n" << saida;
  std::vector<std::string> r;
  std::istringstream in(saida);
  for (std::string linha; std::getline(in, linha);)
    if (!linha.empty()) r.push_back(linha);
  return r;
}

// Returns an empty text when the frame is closed at the bottom, otherwise a message for the failed
// test. The left edge is given in millimetres but the width in pixels at 96 dpi, the resolution
// rendered here.
std::string MolduraAberta(const std::filesystem::path& APdf, int APagina, double AEsquerdaMm, double ALarguraPx) {
  const TSuperficie imagem = RenderizarPagina(APdf, 96, APagina);
  if (!imagem) return "página " + std::to_string(APagina) + " ilegível";
  cairo_surface_t* s = imagem.get();
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int passo = cairo_image_surface_get_stride(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  auto escuro = [&](int x, int y) {
    // Points outside the image count as light, so the callers may probe past its borders.
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    const uint32_t c = *reinterpret_cast<const uint32_t*>(d + y * passo + x * 4);
    return ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3 < 160;
  };
  // 25.4 mm are 96 pixels, so a left edge at 10 mm falls on column 38 (37.8 rounded).
  const int esquerda = static_cast<int>(std::lround(AEsquerdaMm / 25.4 * 96));
  const int direita = static_cast<int>(std::lround(AEsquerdaMm / 25.4 * 96 + ALarguraPx));
  // The lowest line across the frame (a line may fall on two rows of pixels).
  int fundo = -1;
  for (int y = 0; y + 1 < h; ++y) {
    int escuros = 0;
    // Three columns are left out at each end so that the sides themselves do not count. From 100
    // to 700 this tests columns 103 to 697, which are 595, and at least 578 of them must be dark;
    // the 3% left over allows for small gaps.
    for (int x = esquerda + 3; x <= direita - 3; ++x) escuros += escuro(x, y) || escuro(x, y + 1);
    if (escuros >= 0.97 * (direita - esquerda - 5)) fundo = y + 1;
  }
  // The lowest dark pixel of each side.
  auto ladoAte = [&](int xc) {
    // Looks one column to either side as well, since rounding may put the side a pixel away from
    // the computed place.
    int ultimo = -1;
    for (int y = 0; y < h; ++y)
      if (escuro(xc - 1, y) || escuro(xc, y) || escuro(xc + 1, y)) ultimo = y;
    return ultimo;
  };
  const int esq = ladoAte(esquerda), dir = ladoAte(direita);
  if (fundo < 0) return "página " + std::to_string(APagina) + ": nenhuma linha atravessa a moldura";
  // The sides may pass fundo by one row. A line on row 50 alone gives fundo 51, because rows are
  // tested in pairs, so sides reaching row 52 are still accepted.
  if (esq > fundo + 1 || dir > fundo + 1)
    return "página " + std::to_string(APagina) + ": os lados descem até " + std::to_string(std::max(esq, dir)) +
           " abaixo da última linha, em " + std::to_string(fundo);
  return "";
}

namespace {
std::vector<TQRCode> LerQRCodes(const uint8_t* ADados, int AW, int AH, int APasso, int ADpi) {
  ZXing::DecodeHints dicas;
  dicas.setFormats(ZXing::BarcodeFormat::QRCode);
  std::vector<TQRCode> r;
  // Turns pixels into PDF points, 72 to the inch: at 144 dpi a pixel is half a point. Positions
  // are measured from the top left of the page.
  const double pontos = 72.0 / ADpi;
  // Cairo's RGB24 keeps each pixel in a 32-bit word with blue in the lowest byte, which on a
  // little-endian machine is the byte order BGRX.
  for (const ZXing::Result& res : ZXing::ReadBarcodes(ZXing::ImageView(ADados, AW, AH, ZXing::ImageFormat::BGRX, APasso), dicas))
    if (res.isValid())
      r.push_back({res.text(), res.position().topLeft().x * pontos, res.position().topLeft().y * pontos});
  return r;
}
}  // namespace

std::vector<TQRCode> QRCodesComPosicao(const std::filesystem::path& APdf, int ADpi, int APagina) {
  const TSuperficie s = RenderizarPagina(APdf, ADpi, APagina);
  // The failure is already recorded by RenderizarPagina; an empty list lets the test go on.
  if (!s) return {};
  return LerQRCodes(cairo_image_surface_get_data(s.get()), cairo_image_surface_get_width(s.get()),
                    cairo_image_surface_get_height(s.get()), cairo_image_surface_get_stride(s.get()), ADpi);
}

std::vector<std::string> QRCodes(const std::filesystem::path& APdf, int ADpi, int APagina) {
  std::vector<std::string> r;
  for (const TQRCode& q : QRCodesComPosicao(APdf, ADpi, APagina)) r.push_back(q.Texto);
  return r;
}

std::string Info(const std::filesystem::path& APdf) { return Executar("pdfinfo -enc UTF-8 '" + APdf.string() + "'"); }

std::string CampoInfo(const std::filesystem::path& APdf, const std::string& ACampo) {
  const std::string info = Info(APdf);
  // The line break before the name makes it match only at the start of a line, so that "Pages" is
  // not found inside another field or value.
  const std::string chave = "\n" + ACampo + ":";
  const size_t p = ("\n" + info).find(chave);
  if (p == std::string::npos) return "";
  // p counts in the text with a break put before it, one position ahead of info, hence the - 1.
  // For "Pages:" on the first line, p is 0 and the key has 7 characters, so ini is 6, just after
  // the colon.
  size_t ini = p + chave.size() - 1;
  size_t fim = info.find('\n', ini);
  std::string v = info.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini);
  const size_t a = v.find_first_not_of(' ');
  return a == std::string::npos ? "" : v.substr(a);
}

// A missing field gives an empty text, which atoi turns into 0 pages.
int Paginas(const std::filesystem::path& APdf) { return std::atoi(CampoInfo(APdf, "Pages").c_str()); }

std::filesystem::path Gravar(const std::filesystem::path& APasta, const std::string& ANome, const std::string& ABytes) {
  const std::filesystem::path p = APasta / ANome;
  testsupport::WriteFile(p, ABytes);
  return p;
}

uint32_t Pixel(const std::filesystem::path& APdf, int AX, int AY) {
  const TSuperficie imagem = RenderizarPagina(APdf, 96);
  cairo_surface_t* s = imagem.get();
  // The answer for a point beyond the right or bottom edge, or for a page that could not be read.
  // No pixel can equal it, because real colours are masked to 24 bits; white is 0xFFFFFF.
  uint32_t cor = 0xFFFFFFFF;
  if (s && AX < cairo_image_surface_get_width(s) && AY < cairo_image_surface_get_height(s)) {
    const unsigned char* d = cairo_image_surface_get_data(s);
    cor = *reinterpret_cast<const uint32_t*>(d + AY * cairo_image_surface_get_stride(s) + AX * 4) & 0xFFFFFF;
  }
  return cor;
}

// Works on its own copy and removes the first creation date, up to and including the ')' that
// closes it. Two printouts made at different times can then be compared byte by byte. Offsets
// inside the PDF no longer fit afterwards, so the result is for comparing, not for opening.
std::string SemDataCriacao(std::string APdf) {
  const size_t p = APdf.find("/CreationDate (");
  if (p != std::string::npos) APdf.erase(p, APdf.find(')', p) + 1 - p);
  return APdf;
}

namespace {
// Cairo may deliver the PNG in several pieces, so each is added to the end of the string passed as
// closure.
cairo_status_t Acrescentar(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}
}  // namespace

std::string PngSolido(int AW, int AH, uint32_t ARGB) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, AW, AH);
  cairo_t* cr = cairo_create(s);
  // Cairo takes each channel from 0 to 1: 0xFF0000 becomes 1, 0, 0. Bits above the lowest 24 are
  // ignored.
  cairo_set_source_rgb(cr, ((ARGB >> 16) & 0xFF) / 255.0, ((ARGB >> 8) & 0xFF) / 255.0, (ARGB & 0xFF) / 255.0);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::string out;
  cairo_surface_write_to_png_stream(s, Acrescentar, &out);
  cairo_surface_destroy(s);
  return out;
}

std::string JpegSolido(int AW, int AH, uint32_t ARGB) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long tam = 0;
  // With a null buffer and size 0, the library allocates the memory itself and may replace it as
  // the image grows. buf and tam are final only after jpeg_finish_compress, and the caller must
  // free the buffer.
  jpeg_mem_dest(&c, &buf, &tam);
  c.image_width = static_cast<JDIMENSION>(AW);
  c.image_height = static_cast<JDIMENSION>(AH);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, which must be set before; the quality comes
  // after, or the defaults would overwrite it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> linha(static_cast<size_t>(AW) * 3);
  for (int x = 0; x < AW; ++x) {
    linha[x * 3] = (ARGB >> 16) & 0xFF;
    linha[x * 3 + 1] = (ARGB >> 8) & 0xFF;
    linha[x * 3 + 2] = ARGB & 0xFF;
  }
  // The library advances next_scanline with each row written, and the same row serves for the
  // whole height because the colour is solid.
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = linha.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // The bytes are copied by length, since a JPEG holds zero bytes, and before the buffer is freed.
  std::string out(reinterpret_cast<char*>(buf), tam);
  std::free(buf);
  return out;
}

}  // namespace testepdf
