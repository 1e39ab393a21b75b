// Where a finished report goes: to a printer through CUPS, or to the desktop's PDF
// viewer for a preview. Both take the report as a PDF document.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexa::report {

// The printer settings of a job.
struct TImpressora {
  // Empty: the system's default destination.
  std::string Nome;
  // 0 or below: the printer's own setting.
  int Copias = 0;
  // Unset: the printer's own setting; false prints one-sided, true on both sides.
  std::optional<bool> Duplex;
};

// What is handed to the printing system.
struct TTrabalhoImpressao {
  TImpressora Impressora;
  // A printer dialog was asked for (no dialog exists here: the job goes straight to
  // the chosen printer).
  bool MostrarDialogo = false;
  std::string Titulo;
  // The document.
  std::string PDF;
};

class IVexaSaidaRelatorio {
public:
  virtual ~IVexaSaidaRelatorio() = default;
  virtual void Imprimir(const TTrabalhoImpressao& ATrabalho) = 0;
  virtual void Visualizar(const std::string& APDF, const std::string& ATitulo) = 0;
};

// The CUPS job options of the printer settings, in this order: ("copies", n) when
// Copias is above 0, ("sides", "one-sided" or "two-sided-long-edge") when Duplex is set.
std::vector<std::pair<std::string, std::string>> OpcoesCups(const TImpressora& AImpressora);

// The system's output.
class TSaidaSistema : public IVexaSaidaRelatorio {
public:
  // The program that opens a PDF file on the desktop.
  std::string Visualizador = "xdg-open";

  // Sends the PDF to the printer (or the default destination) through libcups.
  // vexa::Exception when the printer is unknown or CUPS refuses the job.
  void Imprimir(const TTrabalhoImpressao& ATrabalho) override;
  // Without a display (DISPLAY or WAYLAND_DISPLAY) raises vexa::Exception. Otherwise
  // writes the PDF (mode 0600) into a new private temporary folder, where the viewer
  // reads it, and starts the viewer on it; an error when the viewer cannot be started
  // or fails.
  void Visualizar(const std::string& APDF, const std::string& ATitulo) override;
};

}  // namespace vexa::report
