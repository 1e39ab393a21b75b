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

class TVexaNFSeXDANFSeClass : public TVexaComponent {
public:
  TVexaNFSeXDANFSeClass() = default;

  // Written by the invoice list before each printout.
  TnfseProvedor Provedor = proNenhum;
  // snNao makes the layouts show the homologation notice.
  TnfseSimNao Producao = snSim;
  // Name of the last PDF file written.
  std::string ArquivoPDF;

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
};

}  // namespace vexa
