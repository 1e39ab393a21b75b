#include "PdfTeste.hpp"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <regex>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "TestSupport.hpp"

namespace testepdf {

namespace {
std::string Executar(const std::string& cmd) {
  std::string out;
  const int rc = testsupport::RunCommand(cmd, &out);
  EXPECT_EQ(rc, 0) << cmd << "\n" << out;
  return out;
}
}  // namespace

std::string Texto(const std::filesystem::path& APdf, int APrimeira, int AUltima) {
  std::string cmd = "pdftotext -enc UTF-8";
  if (APrimeira > 0) cmd += " -f " + std::to_string(APrimeira) + " -l " + std::to_string(AUltima);
  return Executar(cmd + " '" + APdf.string() + "' -");
}

std::string TextoLayout(const std::filesystem::path& APdf) {
  return Executar("pdftotext -enc UTF-8 -layout '" + APdf.string() + "' -");
}

std::vector<TPalavra> Palavras(const std::filesystem::path& APdf) {
  const std::string html = Executar("pdftotext -enc UTF-8 -bbox -f 1 -l 1 '" + APdf.string() + "' -");
  static const std::regex kPalavra(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::vector<TPalavra> r;
  for (std::sregex_iterator it(html.begin(), html.end(), kPalavra), fim; it != fim; ++it)
    r.push_back({(*it)[5].str(), std::stod((*it)[1].str()), std::stod((*it)[2].str()), std::stod((*it)[3].str()),
                 std::stod((*it)[4].str())});
  return r;
}

std::filesystem::path RenderizarPagina(const std::filesystem::path& APdf, int ADpi) {
  const std::string base = APdf.string() + ".r" + std::to_string(ADpi);
  Executar("pdftoppm -r " + std::to_string(ADpi) + " -png -f 1 -l 1 -singlefile '" + APdf.string() + "' '" + base +
           "'");
  return base + ".png";
}

namespace {
std::vector<TQRCode> LerQRCodes(const uint8_t* ADados, int AW, int AH, int APasso, int ADpi) {
  ZXing::DecodeHints dicas;
  dicas.setFormats(ZXing::BarcodeFormat::QRCode);
  std::vector<TQRCode> r;
  const double pontos = 72.0 / ADpi;
  for (const ZXing::Result& res : ZXing::ReadBarcodes(ZXing::ImageView(ADados, AW, AH, ZXing::ImageFormat::BGRX, APasso), dicas))
    if (res.isValid())
      r.push_back({res.text(), res.position().topLeft().x * pontos, res.position().topLeft().y * pontos});
  return r;
}
}  // namespace

std::vector<TQRCode> QRCodesComPosicao(const std::filesystem::path& APdf, int ADpi) {
  const std::filesystem::path png = RenderizarPagina(APdf, ADpi);
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  std::vector<TQRCode> r;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
    r = LerQRCodes(cairo_image_surface_get_data(s), cairo_image_surface_get_width(s),
                   cairo_image_surface_get_height(s), cairo_image_surface_get_stride(s), ADpi);
  else
    ADD_FAILURE() << "PNG ilegível: " << png;
  cairo_surface_destroy(s);
  return r;
}

std::vector<std::string> QRCodes(const std::filesystem::path& APdf, int ADpi) {
  std::vector<std::string> r;
  for (const TQRCode& q : QRCodesComPosicao(APdf, ADpi)) r.push_back(q.Texto);
  return r;
}

std::string Info(const std::filesystem::path& APdf) { return Executar("pdfinfo -enc UTF-8 '" + APdf.string() + "'"); }

std::string CampoInfo(const std::filesystem::path& APdf, const std::string& ACampo) {
  const std::string info = Info(APdf);
  const std::string chave = "\n" + ACampo + ":";
  const size_t p = ("\n" + info).find(chave);
  if (p == std::string::npos) return "";
  size_t ini = p + chave.size() - 1;
  size_t fim = info.find('\n', ini);
  std::string v = info.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini);
  const size_t a = v.find_first_not_of(' ');
  return a == std::string::npos ? "" : v.substr(a);
}

int Paginas(const std::filesystem::path& APdf) { return std::atoi(CampoInfo(APdf, "Pages").c_str()); }

std::filesystem::path Gravar(const std::filesystem::path& APasta, const std::string& ANome, const std::string& ABytes) {
  const std::filesystem::path p = APasta / ANome;
  testsupport::WriteFile(p, ABytes);
  return p;
}

uint32_t Pixel(const std::filesystem::path& APdf, int AX, int AY) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(RenderizarPagina(APdf, 96).c_str());
  uint32_t cor = 0xFFFFFFFF;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && AX < cairo_image_surface_get_width(s) &&
      AY < cairo_image_surface_get_height(s)) {
    const unsigned char* d = cairo_image_surface_get_data(s);
    cor = *reinterpret_cast<const uint32_t*>(d + AY * cairo_image_surface_get_stride(s) + AX * 4) & 0xFFFFFF;
  }
  cairo_surface_destroy(s);
  return cor;
}

std::string SemDataCriacao(std::string APdf) {
  const size_t p = APdf.find("/CreationDate (");
  if (p != std::string::npos) APdf.erase(p, APdf.find(')', p) + 1 - p);
  return APdf;
}

namespace {
cairo_status_t Acrescentar(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}
}  // namespace

std::string PngSolido(int AW, int AH, uint32_t ARGB) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, AW, AH);
  cairo_t* cr = cairo_create(s);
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
  jpeg_mem_dest(&c, &buf, &tam);
  c.image_width = static_cast<JDIMENSION>(AW);
  c.image_height = static_cast<JDIMENSION>(AH);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> linha(static_cast<size_t>(AW) * 3);
  for (int x = 0; x < AW; ++x) {
    linha[x * 3] = (ARGB >> 16) & 0xFF;
    linha[x * 3 + 1] = (ARGB >> 8) & 0xFF;
    linha[x * 3 + 2] = ARGB & 0xFF;
  }
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = linha.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string out(reinterpret_cast<char*>(buf), tam);
  std::free(buf);
  return out;
}

}  // namespace testepdf
