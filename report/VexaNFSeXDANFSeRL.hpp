// The base of every DANFSe layout: one report that prints one invoice, its PDF filter,
// and the operations that print a list of invoices as one chained job or save them as
// one PDF document. A layout adds its bands in its constructor and fills them in their
// BeforePrint handlers from fpNFSe, fpDANFSe and the linked component.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "VexaReportEngine.hpp"

namespace vexa {

class IVexaNFSeXProvider;
class TConfigGeral;
class TNFSe;
struct TItemServicoCollectionItem;
class TStream;
class TVexaNFSeX;
class TVexaNFSeXDANFSeRL;
class TfrlXDANFSeRL;
struct TPrestadorConfig;
struct TTomadorConfig;
using TDateTime = double;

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
  // An invoice number of digits filled with zeros on the left to eleven digits (a
  // longer one whole, no number eleven zeros); any other number as the invoice states
  // it, trimmed.
  static std::string Numero11(const std::string& ANumero);

  // What the layouts print alike. Every amount, date and time is in the fixed pt-BR
  // profile.
  //
  // An amount with thousands dot, decimal comma and two decimals ("1.234,56").
  static std::string Dinheiro(double AValor);
  // The competence as "dd/mm/yyyy" (ACompleta) or "mm/yyyy"; empty when 0 or less.
  static std::string Competencia(TDateTime ACompetencia, bool ACompleta);
  // The provider's address in three lines as the memo shows it: street, number and
  // complement; district, municipality, UF and CEP; phone and e-mail. A line wider
  // than the memo breaks between those parts, never inside one.
  static std::string EnderecoPrestador(const TPrestadorConfig& APrestador, const report::TMemo& AMemo);
  // The taker's address: without a street on the invoice, the printout's own taker
  // address and the invoice's CEP; abroad (UF "EX") the street and the country;
  // otherwise street, number, district and CEP. The separators of empty parts are
  // left out.
  static std::string EnderecoTomador(const TNFSe& ANFSe, const TTomadorConfig& ATomador);
  // Street, number, district and CEP of an address in Brazil: "Rua A, 10 - Centro -
  // CEP: 13020-200", each separator only between parts that are there.
  static std::string EnderecoNacional(const std::string& AEndereco, const std::string& ANumero,
                                      const std::string& ABairro, const std::string& ACEP);
  // The parts that are not blank (each trimmed) joined by ASeparador.
  static std::string Juntar(std::initializer_list<std::string> APartes, const std::string& ASeparador);
  // The caption and value identifying the taker: "NIF:" and the NIF when there is
  // one, else "CPF/CNPJ:" and the CPF or CNPJ formatted.
  static std::pair<std::string, std::string> IdentificacaoTomador(const TNFSe& ANFSe);
  // The item's total: its ValorTotal, or, when that is 0, quantity times unit value,
  // which the item then holds too.
  static double TotalItem(TItemServicoCollectionItem& AItem);
  // Draws the QR code of the text (UTF-8, one pixel per module, the quiet zone of four
  // modules ISO/IEC 18004 asks for, so that a scan of the page reads it) into the
  // image, stretched to its frame with sharp modules; the image is shown only when
  // there is a code to show (a text, and one a QR code can hold).
  static bool DesenharQRCode(report::TImage& AImagem, const std::string& ATexto);
  static constexpr int kZonaSilenciosaQR = 4;
  // The side of the QR code's frame in every layout (pixels): a link of about a
  // hundred characters makes a code of 45 modules with its quiet zone, each then
  // 0.65 mm wide, which a page scanned at 80 to 150 dpi still resolves.
  static constexpr double kLadoQR = 115;

protected:
  // The printable width of the page in pixels.
  static constexpr double kLargura = 752;
  // The text with each of the provider's line-break texts turned into a line break.
  std::string ComQuebras(const std::string& ATexto) const;
  // The banner over the invoice: "NFS-e CANCELADA" for a cancelled invoice (the
  // printout's Cancelada, a cancellation date, or a cancelled NFS-e or RPS), else
  // "AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL" outside production, else empty.
  std::string MensagemAmbiente() const;
  // "DATA / HORA DA IMPRESSÃO: " + now + " - " + user; empty without a user.
  std::string DataHoraImpressao() const;
  // "Desenvolvido por " + the system's name; empty without one.
  std::string DesenvolvidoPor() const;
  // The provider's name as printed: its company name, else its trade name.
  std::string NomePrestador() const;
  // A municipality as printed, "name/UF": ATexto as the invoice states it (a text that
  // names one, its empty parts left out), else the name and UF the catalogue gives for
  // the IBGE code ACodigo (or for ATexto when that is a code), else the code itself.
  std::string MunicipioUF(const std::string& ATexto, const std::string& ACodigo) const;
  // The place of service of the invoice (MunicipioUF of its MunicipioPrestacaoServico
  // and CodigoMunicipio) and the municipality of incidence (of xMunicipioIncidencia
  // and MunicipioIncidencia).
  std::string LocalPrestacao() const;
  std::string MunicipioIncidencia() const;
  // The taker's municipality and UF as printed: the invoice's, or where it gives the
  // code only, the catalogue's.
  std::pair<std::string, std::string> MunicipioTomador() const;
  // The header logo takes the frame (top, left, width, height in pixels) when the
  // printout expands it and no logo size is set; true when it did.
  bool ExpandirLogo(report::TImage& ALogo, double ATopo, double AEsquerda, double ALargura, double AAltura) const;
  // The provider of the linked component and its general settings (nullptr when
  // there is none); the descriptions of coded fields come from the provider.
  IVexaNFSeXProvider* ProvedorNFSe() const;
  const TConfigGeral* ConfigGeral() const;

  // The smallest size a text is printed in to fit its box whole (points).
  static constexpr double kFonteMinima = 6;
  // A control of the band at its place, in the report's font at ATamanho points; a
  // text too long for its box is printed smaller (down to kFonteMinima) rather than
  // cut.
  template <class T>
  static T& Criar(report::TBand& ABanda, const std::string& ANome, double ALeft, double ATop, double AWidth,
                  double AHeight, double ATamanho = 8, bool ANegrito = false) {
    T& c = ABanda.Add<T>(ANome);
    c.SetBounds(ALeft, ATop, AWidth, AHeight);
    if constexpr (std::is_base_of_v<report::TTextControl, T>) {
      c.Font.Size = ATamanho;
      c.Font.Bold = ANegrito;
      c.MinFontSize = kFonteMinima;
    }
    return c;
  }
  // A caption and its value field right after it on the same line (the caption a
  // point smaller, on the same baseline).
  struct TCampo {
    report::TLabel& Legenda;
    report::TLabel& Valor;
  };
  static TCampo Campo(report::TBand& ABanda, const std::string& ALegenda, double ALeft, double ATop,
                      double ALarguraLegenda, const std::string& ANome, double ALarguraValor, bool ANegrito = false);
  // A caption with its value field (bold) under it.
  static report::TLabel& CampoSob(report::TBand& ABanda, const std::string& ALegenda, double ALeft, double ATop,
                                  double AWidth, const std::string& ANome);
  // A line across its rectangle (height 0: horizontal; width 0: vertical).
  static report::TLine& Linha(report::TBand& ABanda, double ALeft, double ATop, double AWidth, double AHeight);
  static report::TLabel& Alinhado(report::TLabel& ALabel, report::TAlign AAlinhamento) {
    ALabel.Alignment = AAlinhamento;
    return ALabel;
  }
  // A fixed caption.
  static report::TLabel& Legenda(report::TBand& ABanda, const std::string& ATexto, double ALeft, double ATop,
                                 double AWidth, double ATamanho = 7, bool ANegrito = false,
                                 report::TAlign AAlinhamento = report::TAlign::Left);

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
  // One column of the item table: its heading, the name of its field in the row (a
  // name starting with "rlm" makes a memo that grows with its text), place and
  // alignment.
  struct TColunaItem {
    const char* Legenda;
    const char* Campo;
    double Left, Width;
    report::TAlign Alinhamento;
  };
  // The item table: the headings in "rlbHeaderItensDetalhado" (ATopoLegendas from its
  // top) and one field per column in the row band "rlbItensServico"; before each row
  // APreencher fills the fields, in column order, from the item being printed.
  using TPreencherItem = std::function<void(TItemServicoCollectionItem& AItem,
                                            const std::vector<report::TTextControl*>& ACampos)>;
  void CriarTabelaItens(std::initializer_list<TColunaItem> AColunas, double ATopoLegendas, TPreencherItem APreencher);
  // The discrimination memo "rlmDescricao" of the band "rlbItens", growing with it.
  void CriarDiscriminacao(double ATopo, double AAltura);
  // The footer "RLBand1": printing time (with a user) and issuing system; with ASite
  // the site centred between them.
  void CriarRodape(bool ASite = false);
  // The receipt stub "rlbCanhoto", printed on request: provider, emission, taker and
  // net total, the number in eleven digits.
  void CriarCanhoto();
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
