// The settings behind every printed fiscal document of the library: printer and
// preview switches, the PDF folder and file name, logo, the texts printed in footers,
// page margins, scaling and the decimal formats of printed numbers.
//
// It draws nothing itself: the report layer reads these settings when it lays out and
// prints a document. Every number it formats uses the library's fixed pt-BR profile.
#pragma once

#include <string>

#include "VexaBase.hpp"

namespace vexa {

// How printed quantities, unit values and rates are formatted: by a count of decimals
// or by a mask.
enum TDetFormato : unsigned char { tdetInteger, tdetMascara };

// Decimal places and masks of printed numbers. The counts are clamped to their ranges.
class TCasasDecimais {
public:
  TDetFormato Formato = tdetInteger;
  std::string MaskqCom = ",0.00";
  std::string MaskvUnCom = ",0.00";
  std::string MaskAliquota = ",0.00";

  int qCom() const { return FqCom; }
  // Clamped to 0..4.
  void SetqCom(int AValue);
  int vUnCom() const { return FvUnCom; }
  // Clamped to 0..10.
  void SetvUnCom(int AValue);
  int Aliquota() const { return FAliquota; }
  // Clamped to 0..4.
  void SetAliquota(int AValue);

private:
  int FqCom = 2;
  int FvUnCom = 2;
  int FAliquota = 2;
};

// Size and position (pixels) of the logo when it takes the whole header. All four
// sizes at 0 or below leave the layout's own frame in place.
struct TExpandeLogoMarcaConfig {
  int Altura = 0;
  int Esquerda = 0;
  int Topo = 0;
  int Largura = 0;
  // Scale the picture keeping its proportions.
  bool Dimensionar = false;
  // Stretch the picture to the frame.
  bool Esticar = true;
};

class TVexaDFeReport : public TVexaComponent {
public:
  TVexaDFeReport() = default;

  // Printer name; empty keeps the current (default) printer.
  std::string Impressora;
  // Preview instead of printing.
  bool MostraPreview = true;
  // Printer dialog (only without preview).
  bool MostraSetup = false;
  // Progress display of printing and PDF export.
  bool MostraStatus = true;
  // Full name of the last PDF file written.
  std::string ArquivoPDF;
  // Append the per-document sub-folder (GetSeparadorPathPDF) to the PDF folder.
  bool UsaSeparadorPathPDF = false;
  // Logo: a file name or the image's own content.
  std::string Logo;
  // Name of the issuing system, printed in footers after "Desenvolvido por".
  std::string Sistema = "Biblioteca Vexa";
  // User printed with the printing time.
  std::string Usuario;
  // Web site and e-mail printed in footers.
  std::string Site;
  std::string Email;
  // Let the header logo take the whole header.
  bool ExpandeLogoMarca = false;
  TExpandeLogoMarcaConfig ExpandeLogoMarcaConfig;
  TCasasDecimais CasasDecimais;
  // Rescale the report forms to NovaEscala pixels per inch.
  bool AlterarEscalaPadrao = false;
  int NovaEscala = 96;

  int NumCopias() const { return FNumCopias; }
  // Negative values are ignored.
  void SetNumCopias(int AValue);

  // PDF folder as stored: trimmed, ending in '/', or empty.
  const std::string& PathPDF() const { return FPathPDF; }
  // The folder PDF files go to: the stored folder, or the program's folder + "pdf/"
  // when none is stored; with UsaSeparadorPathPDF passed through GetSeparadorPathPDF.
  // Nothing is created on disk here.
  std::string GetPathPDF();
  // Trimmed; a value with a file extension gives its folder to PathPDF and its file
  // name to NomeDocumento. An empty folder keeps the stored one.
  void SetPathPDF(const std::string& AValue);
  const std::string& NomeDocumento() const { return FNomeDocumento; }
  // Trimmed; a folder part goes to PathPDF; a name without extension gets ".pdf". An
  // empty name keeps the stored one.
  void SetNomeDocumento(const std::string& AValue);

  // Page margins in millimetres.
  double MargemInferior() const { return FMargemInferior; }
  double MargemSuperior() const { return FMargemSuperior; }
  double MargemEsquerda() const { return FMargemEsquerda; }
  double MargemDireita() const { return FMargemDireita; }
  void SetMargemInferior(double AValue) { FMargemInferior = AValue; }
  void SetMargemSuperior(double AValue) { FMargemSuperior = AValue; }
  void SetMargemEsquerda(double AValue) { FMargemEsquerda = AValue; }
  void SetMargemDireita(double AValue) { FMargemDireita = AValue; }

  // The per-document sub-folder of APathInicial; the base gives the path unchanged.
  virtual std::string GetSeparadorPathPDF(const std::string& APathInicial);
  // A whole value (or a negative one with a fraction) without forcing: its shortest
  // text ("3", "-2,5"); otherwise MaskqCom with tdetMascara, else qCom decimals with
  // thousands separator ("1.234,50").
  virtual std::string FormatarQuantidade(double dValor, bool ForcarDecimais = false);
  // MaskvUnCom with tdetMascara, else vUnCom decimals with thousands separator.
  virtual std::string FormatarValorUnitario(double dValor);
  // MaskAliquota with tdetMascara, else Aliquota decimals with thousands separator.
  virtual std::string FormatarAliquota(double dValor);

private:
  int FNumCopias = 1;
  std::string FPathPDF;
  std::string FNomeDocumento;
  double FMargemInferior = 8.0;
  double FMargemSuperior = 8.0;
  double FMargemEsquerda = 6.0;
  double FMargemDireita = 5.1;
};

}  // namespace vexa
