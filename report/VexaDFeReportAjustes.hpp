// Copies the report settings of a fiscal document (TVexaDFeReport) onto the report
// engine's objects: printer, copies, margins, PDF filter and logo; and two text-fitting
// helpers of the layouts.
#pragma once

#include <string>

#include "VexaDFeReport.hpp"
#include "VexaReportEngine.hpp"
#include "VexaReportSaida.hpp"

namespace vexa {

class TDFeReportAjustes {
public:
  TDFeReportAjustes() = delete;

  // Progress display and print dialog (MostraSetup without preview). With NumCopias
  // above 0: a non-empty Impressora that differs from the printer's becomes the
  // printer, printing is one-sided and the copies are NumCopias; with 0 the printer
  // is left as it is.
  static void AjustarReport(report::TReport& AReport, report::TImpressora& AImpressora,
                            const TVexaDFeReport& AConfig);
  // The four margins (millimetres).
  static void AjustarMargem(report::TReport& AReport, const TVexaDFeReport& AConfig);
  // The trimmed file name: empty raises vexa::Exception "Erro ao gerar PDF. Arquivo
  // não informado"; without folder it goes into the program's folder, otherwise its
  // folder is created with every missing parent ("Erro ao gerar PDF. Diretório: ...
  // não pode ser criado" when it cannot be). Then the filter's progress display and
  // file name.
  static void AjustarFiltroPDF(report::TPDFFilter& AFiltro, const TVexaDFeReport& AConfig,
                               const std::string& AArquivo);
  static void AjustarFiltroStream(report::TPDFFilter& AFiltro, const TVexaDFeReport& AConfig);
  // Loads the logo: a file of that name, else the text itself as PNG or JPEG content
  // (decoded in memory). False, with the picture cleared, for a blank text or
  // content that does not decode.
  static bool CarregarLogo(report::TImage& AImagem, const std::string& ALogo);
  // Loads the logo only from a regular file of that name; any other text (image
  // content among them) gives false with the picture cleared.
  static bool CarregarLogoArquivo(report::TImage& AImagem, const std::string& ALogo);
  // Scaling and stretching of the expanded logo; any size above 0 moves and sizes the
  // frame to all four values.
  static void AjustarLogo(report::TImage& AImagem, const TExpandeLogoMarcaConfig& AConfig);
  // Lowers the memo's font one point at a time while its text is wider than the memo
  // and the size is above the minimum (at least 1).
  static void DiminuirFonteSeNecessario(report::TMemo& AMemo, int ATamanhoMinimo);
  // The text spread with blanks over its "|" marks (PadSpace) to the longest length
  // whose width in the font stays below AWidth pixels.
  static std::string EspacejarTextoGrafico(const std::string& AText, int AWidth, const report::TFont& AFont);
};

}  // namespace vexa
