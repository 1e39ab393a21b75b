/*
 * Copies a report configuration into the report engine's objects: report, printer, PDF filter,
 * logo image, and text fitted to a width. The methods keep no state and write only to the objects
 * passed in, so each can be called on its own. A PDF target that is blank or whose folder cannot
 * be created raises an exception, while a logo that does not load is reported by a false result.
 */
#include "VexaDFeReportAjustes.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "VexaBase.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TDFeReportAjustes::AjustarReport(report::TReport& AReport, report::TImpressora& AImpressora,
                                      const TVexaDFeReport& AConfig) {
  AReport.ShowProgress = AConfig.MostraStatus;
  AReport.ShowPrintDialog = AConfig.MostraSetup && !AConfig.MostraPreview;
  // Zero or fewer copies leaves the printer as it was, name and duplex included; only the two
  // report flags above have changed by then.
  if (AConfig.NumCopias() <= 0) return;
  if (!AConfig.Impressora.empty() && AConfig.Impressora != AImpressora.Nome) AImpressora.Nome = AConfig.Impressora;
  AImpressora.Duplex = false;
  AImpressora.Copias = AConfig.NumCopias();
}

void TDFeReportAjustes::AjustarMargem(report::TReport& AReport, const TVexaDFeReport& AConfig) {
  AReport.TopMargin = AConfig.MargemSuperior();
  AReport.BottomMargin = AConfig.MargemInferior();
  AReport.LeftMargin = AConfig.MargemEsquerda();
  AReport.RightMargin = AConfig.MargemDireita();
}

void TDFeReportAjustes::AjustarFiltroPDF(report::TPDFFilter& AFiltro, const TVexaDFeReport& AConfig,
                                         const std::string& AArquivo) {
  std::string arquivo = Trim(AArquivo);
  if (arquivo.empty()) throw Exception("Erro ao gerar PDF. Arquivo não informado");
  std::string pasta, nome, ext;
  ParseNomeArquivo(arquivo, pasta, nome, ext);
  if (pasta.empty()) {
    // A bare name goes to the program's home folder instead of the current directory.
    arquivo = ProgramHomePath() + arquivo;
  } else {
    std::error_code ec;
    ForceDirectories(pasta, ec);
    // The second test also refuses a path that exists but is not a folder.
    if (ec || !std::filesystem::is_directory(pasta, ec))
      throw Exception("Erro ao gerar PDF. Diretório: " + pasta + " não pode ser criado");
  }
  AFiltro.ShowProgress = AConfig.MostraStatus;
  AFiltro.FileName = arquivo;
}

void TDFeReportAjustes::AjustarFiltroStream(report::TPDFFilter& AFiltro, const TVexaDFeReport& AConfig) {
  AFiltro.ShowProgress = AConfig.MostraStatus;
}

namespace {

// A text that can name a file: no NUL byte and not longer than a path may be.
bool PodeSerArquivo(const std::string& s) { return s.size() < 4096 && s.find('\0') == std::string::npos; }

}  // namespace

bool TDFeReportAjustes::CarregarLogo(report::TImage& AImagem, const std::string& ALogo) {
  AImagem.Clear();
  if (Trim(ALogo).empty()) return false;
  std::error_code ec;
  // ALogo holds either a path or the image's own bytes. Whatever names no regular file, a mistyped
  // path included, is loaded as bytes.
  if (PodeSerArquivo(ALogo) && std::filesystem::is_regular_file(ALogo, ec)) return AImagem.LoadFromFile(ALogo);
  return AImagem.LoadFromBytes(ALogo);
}

bool TDFeReportAjustes::CarregarLogoArquivo(report::TImage& AImagem, const std::string& ALogo) {
  AImagem.Clear();
  std::error_code ec;
  return !Trim(ALogo).empty() && PodeSerArquivo(ALogo) && std::filesystem::is_regular_file(ALogo, ec) &&
         AImagem.LoadFromFile(ALogo);
}

void TDFeReportAjustes::AjustarLogo(report::TImage& AImagem, const TExpandeLogoMarcaConfig& AConfig) {
  AImagem.Scaled = AConfig.Dimensionar;
  AImagem.Stretch = AConfig.Esticar;
  // One positive value applies all four, zeros included; with none, the image keeps its own
  // position and size.
  if (AConfig.Altura > 0 || AConfig.Esquerda > 0 || AConfig.Topo > 0 || AConfig.Largura > 0) {
    AImagem.Top = AConfig.Topo;
    AImagem.Left = AConfig.Esquerda;
    AImagem.Height = AConfig.Altura;
    AImagem.Width = AConfig.Largura;
  }
}

void TDFeReportAjustes::DiminuirFonteSeNecessario(report::TMemo& AMemo, int ATamanhoMinimo) {
  const double minimo = std::max(1, ATamanhoMinimo);
  // Steps down one point at a time and stops exactly at the minimum: 8.5 with a minimum of 8 gives
  // 8, not 7.5. Text may still be too wide there.
  while (AMemo.Font.Size > minimo && report::TextWidth(AMemo.Font, AMemo.Text) > AMemo.Width)
    AMemo.Font.Size = std::max(minimo, AMemo.Font.Size - 1);
}

std::string TDFeReportAjustes::EspacejarTextoGrafico(const std::string& AText, int AWidth,
                                                     const report::TFont& AFont) {
  int tamanho = LengthNativeString(AText);
  // Each step adds at least a blank's width; the bound only guards against a font
  // whose blank measures nothing.
  const int limite = tamanho + std::max(AWidth, 0) + 1;
  std::string texto;
  do {
    ++tamanho;
    texto = PadSpace(AText, tamanho, U'|');
  } while (report::TextWidth(AFont, texto) < AWidth && tamanho < limite);
  // The loop stops at the first length that reaches AWidth, so one less is used: reached at 15,
  // the text is padded to 14. As the loop runs at least once, this is never below the starting
  // length.
  return PadSpace(AText, tamanho - 1, U'|');
}

}  // namespace vexa
