// The link between the NFS-e component and a DANFSe printout. The printout layer
// derives from this class and draws the invoices; here live the DANFSe settings, the
// provider's and taker's printable data and the two-way link with the component.
#pragma once

#include <string>
#include <string_view>

#include "VexaBase.hpp"
#include "VexaDFeReport.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaStreams.hpp"

namespace vexa {

class TNFSe;
class TVexaNFSeX;

// The service provider's printable data: filled from an invoice and the issuer's
// configuration (SetDadosPrestador), except Logo, which is a setting.
struct TPrestadorConfig {
  std::string RazaoSocial;
  std::string NomeFantasia;
  std::string InscricaoMunicipal;
  std::string InscricaoEstadual;
  std::string CNPJ;
  std::string Endereco;
  std::string Complemento;
  std::string Municipio;
  std::string UF;
  std::string Fone;
  std::string EMail;
  // File name or the image's own content.
  std::string Logo;
  std::string Numero;
  std::string CEP;
  std::string Bairro;
  std::string CodigoMunicipio;
};

// Printable data of the service taker. As the printout's setting Tomador: what the
// user gives for an invoice that leaves a field empty; as TomadorImpresso(): what is
// printed for one invoice (SetDadosTomador).
struct TTomadorConfig {
  std::string InscricaoEstadual;
  std::string InscricaoMunicipal;
  std::string Fone;
  std::string Endereco;
  std::string Complemento;
  std::string Email;
};

class TVexaNFSeXDANFSeClass : public TVexaDFeReport {
public:
  TVexaNFSeXDANFSeClass() = default;

  // The user's taker data, printed where an invoice leaves the field empty. Printing
  // never changes it.
  TTomadorConfig Tomador;
  // Other information printed in place of the invoice's own.
  std::string OutrasInformacaoesImp;
  // Municipality header text, split into lines by the layout.
  std::string Prefeitura;
  // Activity text printed with the service codes.
  std::string Atividade;
  // Print the invoice as cancelled.
  bool Cancelada = false;
  // Print the receipt stub.
  bool ImprimeCanhoto = false;
  // Layout family of the printout.
  TTipoDANFSE TipoDANFSE = tpPadrao;
  int TamanhoFonte = 6;
  bool FormatarNumeroDocumentoNFSe = true;
  // Written by the invoice list before each printout.
  TnfseProvedor Provedor = proNenhum;
  // snNao makes the layouts show the homologation notice.
  TnfseSimNao Producao = snSim;
  // Print the competence as a full date instead of month/year.
  bool DataCompetenciaCompleta = false;

  TPrestadorConfig& Prestador() { return FPrestador; }
  const TPrestadorConfig& Prestador() const { return FPrestador; }

  // Fills Prestador (all but Logo) from the first invoice of the linked component
  // and, for each field the invoice leaves empty, from the issuer's configuration; a
  // municipality or UF still empty, from the catalogue by the municipality's code.
  // EVexaNFSeException "Nenhuma NFS-e para imprimir." without a linked component or
  // with an empty invoice list.
  void SetDadosPrestador();
  // The same from the given invoice (the issuer's configuration only when a component
  // is linked): each page of a printout shows its own invoice's provider.
  void SetDadosPrestador(const TNFSe& ANFSe);
  // Fills TomadorImpresso from the invoice: its taker registrations, address,
  // complement, phone and e-mail, and for each one it leaves empty the value of the
  // setting Tomador. Nothing of an invoice printed before stays.
  void SetDadosTomador(const TNFSe& ANFSe);
  // The same with the invoice at AIndex of the linked component's list (the
  // error above without one).
  void SetDadosTomador(int AIndex);
  // The taker data of the invoice being printed (SetDadosTomador).
  const TTomadorConfig& TomadorImpresso() const { return FTomadorImpresso; }

  // The name of the municipality whose IBGE code ACodigo holds (its digits) and its UF
  // in xUF, from the municipality catalogue of the linked component (the embedded one
  // without a component); both empty for a code the catalogue does not list.
  std::string NomeMunicipio(std::string_view ACodigo, std::string& xUF) const;

  // Without a linked component or invoices, the path unchanged; otherwise the folder
  // the component's file settings build from it for the first invoice (CNPJ and
  // state registration of its provider, its emission date when EmissaoPathNFSe, the
  // model name as literal when AdicionarLiteral), which is created.
  std::string GetSeparadorPathPDF(const std::string& APathInicial) override;

  // Shows the given invoice, or every invoice of the linked component's list when
  // NFSe is nullptr. This class raises vexa::Exception "VisualizarDANFSe".
  virtual void VisualizarDANFSe(TNFSe* NFSe = nullptr);
  // Prints the same selection ("ImprimirDANFSe" here).
  virtual void ImprimirDANFSe(TNFSe* NFSe = nullptr);
  // The same selection written as PDF, whose file name is then in ArquivoPDF
  // ("ImprimirDANFSePDF" here).
  virtual void ImprimirDANFSePDF(TNFSe* NFSe = nullptr);
  // The same selection written as one PDF document into AStream.
  virtual void ImprimirDANFSePDF(TStream& AStream, TNFSe* NFSe = nullptr);

  TVexaNFSeX* VexaNFSe() const { return FVexaNFSe; }
  // Links the printout to an NFS-e component (nullptr unlinks); the component is told
  // too, so both sides always point at each other. Anything other than an NFS-e
  // component raises EVexaNFSeException and keeps the old link.
  virtual void SetVexaNFSe(TVexaComponent* AValue);

protected:
  void Notification(TVexaComponent* AComponent, TOperation Operation) override;
  // The linked component when it holds invoices; else EVexaNFSeException
  // "Nenhuma NFS-e para imprimir.".
  TVexaNFSeX& ComponenteComNotas() const;

private:
  TVexaNFSeX* FVexaNFSe = nullptr;
  TPrestadorConfig FPrestador;
  TTomadorConfig FTomadorImpresso;
};

}  // namespace vexa
