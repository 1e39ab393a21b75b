// The link between the NFS-e component and a DANFSe printout. The printout layer
// derives from this class and draws the invoices; here live the settings the invoice
// list writes before printing and the two-way link with the component.
#pragma once

#include <string>

#include "VexaBase.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaStreams.hpp"

namespace vexa {

class TNFSe;
class TVexaNFSeX;

// The service provider's own printable data that is a setting rather than read from
// the invoice.
struct TPrestadorConfig {
  // File name or the image's own content.
  std::string Logo;
};

class TVexaNFSeXDANFSeClass : public TVexaComponent {
public:
  TVexaNFSeXDANFSeClass() = default;

  // Written by the invoice list before each printout.
  TnfseProvedor Provedor = proNenhum;
  // snNao makes the layouts show the homologation notice.
  TnfseSimNao Producao = snSim;
  // Name of the last PDF file written.
  std::string ArquivoPDF;

  // Layout family of the printout.
  TTipoDANFSE TipoDANFSE = tpPadrao;
  // Logo: a file name or the image's own content.
  std::string Logo;
  // Municipality header text, split into lines by the layout.
  std::string Prefeitura;
  TPrestadorConfig& Prestador() { return FPrestador; }
  const TPrestadorConfig& Prestador() const { return FPrestador; }

  // PDF folder as stored: trimmed, ending in '/', or empty.
  const std::string& PathPDF() const { return FPathPDF; }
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

  // Prints the given invoice, or every invoice of the linked component's list when
  // NFSe is nullptr.
  virtual void ImprimirDANFSe(TNFSe* NFSe = nullptr) = 0;
  // The same selection written as a PDF file, whose name is then in ArquivoPDF.
  virtual void ImprimirDANFSePDF(TNFSe* NFSe = nullptr) = 0;
  // The same selection written as a PDF into AStream.
  virtual void ImprimirDANFSePDF(TStream& AStream, TNFSe* NFSe = nullptr) = 0;

  TVexaNFSeX* VexaNFSe() const { return FVexaNFSe; }
  // Links the printout to an NFS-e component (nullptr unlinks); the component is told
  // too, so both sides always point at each other. Anything other than an NFS-e
  // component raises EVexaNFSeException.
  virtual void SetVexaNFSe(TVexaComponent* AValue);

protected:
  void Notification(TVexaComponent* AComponent, TOperation Operation) override;

private:
  TVexaNFSeX* FVexaNFSe = nullptr;
  TPrestadorConfig FPrestador;
  std::string FPathPDF;
  std::string FNomeDocumento;
  double FMargemInferior = 8.0;
  double FMargemSuperior = 8.0;
  double FMargemEsquerda = 6.0;
  double FMargemDireita = 5.1;
};

}  // namespace vexa
