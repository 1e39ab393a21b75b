// The base of every DANFSe layout: one report that prints one invoice, its PDF filter,
// and the operations that print a list of invoices as one chained job or save them as
// one PDF document. A layout adds its bands in its constructor and fills them in their
// BeforePrint handlers from fpNFSe, fpDANFSe and the linked component.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "VexaReportEngine.hpp"

namespace vexa {

class TNFSe;
class TStream;
class TVexaNFSeX;
class TVexaNFSeXDANFSeRL;
class TfrlXDANFSeRL;

// A layout "class": creates a new instance of one layout.
using TClasseLayoutDANFSe = std::unique_ptr<TfrlXDANFSeRL> (*)();

template <class TLayout>
std::unique_ptr<TfrlXDANFSeRL> CriarLayoutDANFSe() {
  return std::make_unique<TLayout>();
}

class TfrlXDANFSeRL {
public:
  TfrlXDANFSeRL();
  virtual ~TfrlXDANFSeRL();
  TfrlXDANFSeRL(const TfrlXDANFSeRL&) = delete;
  TfrlXDANFSeRL& operator=(const TfrlXDANFSeRL&) = delete;

  // A4 portrait, Arial 10; one record: the invoice.
  report::TReport RLNFSe;
  report::TPDFFilter RLPDFFilter1;
  // The printout that prints and the invoice this instance prints (references).
  TVexaNFSeXDANFSeRL* fpDANFSe = nullptr;
  TNFSe* fpNFSe = nullptr;

  // The provider's line-break text for this printout (kept per instance).
  virtual void QuebradeLinha(const std::string& AValue) { FQuebradeLinha = AValue; }
  const std::string& QuebradeLinha() const { return FQuebradeLinha; }
  // The NFS-e component linked to fpDANFSe (nullptr when none).
  TVexaNFSeX* GetVexaNFSe() const;

  // One instance of the layout per invoice, in order, page numbers restarting at
  // each; the printer settings go to the first report. With MostraPreview the chain
  // is shown in the desktop's viewer, otherwise printed. An empty list does nothing.
  static void Imprimir(TClasseLayoutDANFSe AClasse, TVexaNFSeXDANFSeRL& ADANFSe, const std::vector<TNFSe*>& ANFSes);
  // The invoices as one PDF document in the file (see TDFeReportAjustes::AjustarFiltroPDF).
  static void SalvarPDF(TClasseLayoutDANFSe AClasse, TVexaNFSeXDANFSeRL& ADANFSe, const std::vector<TNFSe*>& ANFSes,
                        const std::string& AArquivo);
  // The invoices as one PDF document written into the stream.
  static void SalvarPDF(TClasseLayoutDANFSe AClasse, TVexaNFSeXDANFSeRL& ADANFSe, const std::vector<TNFSe*>& ANFSes,
                        TStream& AStream);
  // Title "NFSe - " + number; keywords "Número:" + number + "; Data de emissão: " +
  // date + "; Tomador: " + name + "; CNPJ: " + taker's CNPJ/CPF + "; Valor total: " +
  // services value. Several invoices: their numbers joined by ", " and their keyword
  // texts by " | ".
  static report::TPDFInfo InformacoesPDF(const std::vector<TNFSe*>& ANFSes);
  // The invoice number read as a number (0 when it is not one) in eleven digits.
  static std::string Numero11(const std::string& ANumero);

protected:
  struct TBandaLayout {
    const char* Nome;
    report::TBandType Tipo;
    double Altura;
    // A row band of the item sub-detail "subItens".
    bool NaSubItens = false;
  };
  // The layout's bands in design order.
  void CriarBandas(std::initializer_list<TBandaLayout> ABandas);
  // The header's identification of the invoice: the layout's title (lines separated
  // by '\n'), the number under its caption (Numero11 or as it is) and "Página n/m".
  void CriarIdentificacao(const std::string& ATitulo, const std::string& ALegendaNumero, bool ANumero11);
  // Index of the service item the item rows are printing.
  int FNumItem = 0;
  // Item mode: the item table instead of the discrimination text. The provider's
  // DetalharServico by default.
  virtual bool DetalharItens() const;
  // Before anything is laid out: title "NFS-e: " + number, margins, the taker's data
  // of this invoice, item mode. A layout that extends it runs this first.
  virtual void RLNFSeBeforePrint(bool& PrintIt);

private:
  static std::vector<std::unique_ptr<TfrlXDANFSeRL>> Criar(TClasseLayoutDANFSe AClasse, TVexaNFSeXDANFSeRL& ADANFSe,
                                                           const std::vector<TNFSe*>& ANFSes);
  bool FMoreData = true;
  std::string FQuebradeLinha;
};

}  // namespace vexa
