// Reading back the PDFs the printout writes (poppler's pdftotext and pdfinfo) and
// making small pictures for logos.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testepdf {

// The text of the pages (all when APrimeira is 0), in reading order.
std::string Texto(const std::filesystem::path& APdf, int APrimeira = 0, int AUltima = 0);
// The text of the pages laid out as they look (pdftotext -layout).
std::string TextoLayout(const std::filesystem::path& APdf);
// A word of page 1 and its box in points (pdftotext -bbox).
struct TPalavra {
  std::string Texto;
  double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};
std::vector<TPalavra> Palavras(const std::filesystem::path& APdf);
// The words of every page, page by page.
std::vector<std::vector<TPalavra>> PalavrasPorPagina(const std::filesystem::path& APdf);
// Pairs of words of one page printed over each other: their boxes share more than a
// point across and more than half the lower one's height, as "first | second".
std::vector<std::string> Sobrepostas(const std::vector<TPalavra>& APalavras);
// The texts of the QR codes found on a page (the first by default) rendered by
// pdftoppm at ADpi, read back by zxing-cpp's reader.
std::vector<std::string> QRCodes(const std::filesystem::path& APdf, int ADpi = 150, int APagina = 1);
// The same with where each code was found: its top-left corner in points.
struct TQRCode {
  std::string Texto;
  double X = 0, Y = 0;
};
std::vector<TQRCode> QRCodesComPosicao(const std::filesystem::path& APdf, int ADpi = 150, int APagina = 1);
// The texts of the QR codes that zbarimg (Debian zbar-tools) reads from every page
// rendered by pdftoppm at ADpi, as a scan of the printed pages gives them.
std::vector<std::string> QRCodesZbar(const std::filesystem::path& APdf, int ADpi);
// Empty when the frame of the page (the printable area AEsquerdaMm from the left
// edge, ALarguraPx pixels at 96 dpi wide) is closed: its left and right sides end on a
// line drawn across it. Otherwise what is open.
std::string MolduraAberta(const std::filesystem::path& APdf, int APagina, double AEsquerdaMm, double ALarguraPx);

// The document information as pdfinfo prints it.
std::string Info(const std::filesystem::path& APdf);
// One field of pdfinfo's output ("Title", "Keywords", "Pages"), trimmed.
std::string CampoInfo(const std::filesystem::path& APdf, const std::string& ACampo);
int Paginas(const std::filesystem::path& APdf);
// Writes the bytes to a file in the folder and returns its path.
std::filesystem::path Gravar(const std::filesystem::path& APasta, const std::string& ANome, const std::string& ABytes);
// Colour (0xRRGGBB) of a pixel of page 1 rendered at 96 dpi by pdftoppm.
uint32_t Pixel(const std::filesystem::path& APdf, int AX, int AY);

// The PDF without its creation date (the only part that changes between two runs).
std::string SemDataCriacao(std::string APdf);

// A picture of one colour, as PNG or JPEG bytes.
std::string PngSolido(int AW, int AH, uint32_t ARGB);
std::string JpegSolido(int AW, int AH, uint32_t ARGB);

}  // namespace testepdf
