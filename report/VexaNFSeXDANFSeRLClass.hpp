// The DANFSe printout on the report engine: the component the NFS-e component calls
// through its DANFSE link. It picks the layout by provider and prints, previews or
// saves the invoices as PDF.
#pragma once

#include <memory>
#include <string>

#include "VexaNFSeXDANFSeClass.hpp"
#include "VexaNFSeXDANFSeRL.hpp"

namespace vexa {

namespace report {
class IVexaSaidaRelatorio;
}
namespace platform {
class IVexaClock;
}

class TVexaNFSeXDANFSeRL : public TVexaNFSeXDANFSeClass {
public:
  TVexaNFSeXDANFSeRL();
  ~TVexaNFSeXDANFSeRL() override;

  // Item table instead of the free discrimination text (read by the SimplISS layout).
  bool DetalharServico = false;
  // While either is non-zero the header logo is never expanded.
  int TamanhoLogoHeight = 0;
  int TamanhoLogoWidth = 0;
  // The clock of the printing time in footers; the machine's when none is set.
  platform::IVexaClock* Relogio = nullptr;

  // Every print operation first takes the provider's data (SetDadosPrestador: the
  // error "Nenhuma NFS-e para imprimir." without invoices, before any layout exists),
  // the provider from the component's configuration, its layout and its line-break
  // text.
  //
  // The given invoice, or every invoice of the list as one job: previewed with
  // MostraPreview, else printed.
  void ImprimirDANFSe(TNFSe* NFSe = nullptr) override;
  // The given invoice into its PDF file. Without one: with NomeDocumento every invoice,
  // in list order, into that one document; without, one file per invoice (its file id
  // + "-nfse.pdf"). ArquivoPDF names the last file written.
  void ImprimirDANFSePDF(TNFSe* NFSe = nullptr) override;
  // The given invoice, or every invoice, as one PDF document written into AStream.
  void ImprimirDANFSePDF(TStream& AStream, TNFSe* NFSe = nullptr) override;

  // ISSNet and SimplISS have layouts of their own; every other provider prints the
  // portrait one.
  static TClasseLayoutDANFSe ClasseLayout(TnfseProvedor AProvedor);

  // Where printing and preview go: CUPS and the desktop's viewer unless replaced.
  report::IVexaSaidaRelatorio& Saida() const { return *FSaida; }
  void SetSaida(std::shared_ptr<report::IVexaSaidaRelatorio> ASaida);
  // The provider's line-break text taken by the last print operation.
  const std::string& QuebraLinhaProvedor() const { return FQuebraLinha; }

private:
  TClasseLayoutDANFSe Preparar();
  // GetPathPDF + NomeDocumento, else the invoice's file id (made safe) + "-nfse.pdf".
  std::string NomeArquivoPDF(const TNFSe& ANFSe);
  std::vector<TNFSe*> TodasAsNotas() const;

  std::shared_ptr<report::IVexaSaidaRelatorio> FSaida;
  std::string FQuebraLinha;
};

}  // namespace vexa
