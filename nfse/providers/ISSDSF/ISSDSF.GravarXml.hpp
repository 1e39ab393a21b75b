// RPS writer of the DSF layout: one "RPS" element, without namespace, whose Id
// attribute (named by the provider's Identificador) is "Rps_" + the RPS number. Its 53
// children come always in the same order; "Deducoes" follows only when the invoice has
// deductions, and "Itens" always: an invoice without service items (the ABRASF way of
// describing a service) has its service written as the one item the lot schema requires
// (the discrimination, quantity 1, the service value as unit and total value, taxable),
// and one with a deductions' value but no deduction items (the ABRASF way again) has
// that value written as its one deduction (by value, of no kind). The provider puts
// these elements into its lot.
//
// "Assinatura" is not the RSA signature of the invoice: it is the lower-case hexadecimal
// SHA-1 digest (40 characters) of a fixed-width text the municipality recomputes from
// the document (TextoAssinatura), taken over the text's Windows-1252 bytes. Its amounts
// are those the document states, counted as the service counts them (ValoresEscritos):
// the items' "ValorTotal" as written, and each deduction by value or, by percentage,
// as that percentage of the items, as the layout's own lots compute them. An RPS
// without its issue date ("DataEmissaoRPS") is an error of the writer: its digest would
// be of no date.
//
// Decimals are written with '.' and whole values without decimals (150, 150.50,
// "AliquotaAtividade" 2.5000). Municipalities go as their TOM codes ("CidadeTomador",
// "MunicipioPrestacao"); a taker abroad (IBGE 9999999) is the layout's TOM 9999. A
// description's line breaks go out as the provider's line-break text. The maxima are
// those of the layout's lot schema ("DiscriminacaoServico" 250): a longer value is an
// error of the writer (ListaDeErros), which the provider refuses before the lot is
// signed or sent. Short and missing values become alerts; more than 10 deductions or
// items are all written, with one alert each.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

struct TDeducaoCollectionItem;
struct TItemServicoCollectionItem;

class TNFSeW_ISSDSF : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Codes computed while writing: the "SituacaoRPS" and the "TipoRecolhimento" codes.
  std::string FPSituacao;
  std::string FPTipoRecolhimento;

  // Builds the "RPS" document into Document() and sets NFSe->InfID.ID; always true.
  // Raises EVexaNFSeException without an invoice or a provider.
  bool GerarXml() override;

  // The fixed-width text (94 characters with a one-letter taxation code) of the invoice
  // as this writer writes it: the provider's municipal registration (11, zero-filled),
  // the "SerieRPS" text written (5, blank-filled; the invoice's own series without
  // FPSerieEscritaNaAssinatura), the RPS number (12), the RPS date
  // "yyyymmdd", the taxation code and one blank, FPSituacao, "N" or "S" for the ISS
  // withheld, the services less the deductions and the deductions the document states
  // (ValorAssinatura of FPValoresEscritos), the "CodigoAtividade" digits (10,
  // zero-filled) and the taker's CPF/CNPJ digits (14, zero-filled, no indicator). Uses
  // FPSituacao and FPValoresEscritos as GerarXml set them.
  virtual std::string TextoAssinatura();
  // Lower-case hexadecimal SHA-1 of the Windows-1252 bytes of Texto (40 characters).
  static std::string CalcularAssinatura(std::string_view Texto);

  // ---- Codes and fixed-width fields of the layout (the provider uses them too)
  // "N" srNormal, "C" srCancelado.
  static std::string SituacaoRPSToStr(TStatusRPS t);
  // "A" stNormal, "R" stRetencao, '' for the others.
  static std::string TipoRecolhimentoToStr(TnfseSituacaoTributaria t);
  // The withheld ISS of the fixed-width texts: "N" stNormal, "S" stRetencao, '' others.
  static std::string IssRetidoAssinatura(TnfseSituacaoTributaria t);
  // "S" snSim, "N" snNao.
  static std::string TributavelToStr(TnfseSimNao t);
  // The deduction kinds of the layout ("Despesas com Materiais", ...); '' for the others.
  static std::string TipoDeducaoToStr(TTipoDeducao t);
  // An amount of the fixed-width texts: "#0.00" reduced to its digits (no sign, no
  // separator), zero-filled to 15; a longer one keeps its first 15 digits.
  static std::string ValorAssinatura(double Valor);
  // "CodigoAtividade": the CNAE's digits, filled with "0" on the right to 9 (cut to 9).
  static std::string CodigoAtividade(std::string_view CodigoCnae);
  // The TOM code of an IBGE code given as text (0 when not a number): '' when it has
  // none; "9999" for a place abroad (9999999).
  static std::string CodigoTOM(std::string_view CodigoIBGE);
  // A telephone as "DDD..." and "Telefone..." elements: of its digits, the first 3 (11
  // digits) or 2 (10 digits) as DDD, else none; the last 8 (all when fewer) as number.
  struct TTelefone {
    std::string DDD;
    std::string Numero;
  };
  static TTelefone SepararTelefone(std::string_view Telefone);

  // The amounts a written "RPS" states, counted as the service counts them (the digest,
  // the lot header and the reader all take them from here): the sum of its items'
  // "ValorTotal", and of its deductions, each by its "DeducaoPor" (read through the
  // provider's code table): one by percentage is its "PercentualDeduzir" of the items'
  // sum, to the cent, whatever its "ValorDeduzir" says; any other its "ValorDeduzir".
  struct TValoresEscritos {
    double Servicos = 0;
    double Deducoes = 0;
  };
  static TValoresEscritos ValoresEscritos(IVexaNFSeXProvider& AProvedor, const TVexaXmlNode* ADeducoes,
                                          const TVexaXmlNode* AItens);

protected:
  // Settings of the families that share this layout (ISSDSF's values by default; a
  // family's writer sets them in its Configuracao).
  // "CodigoServico" is written for layout version 1.01.
  bool FPCodigoServicoVersao101 = true;
  // The series of the fixed-width text is the "SerieRPS" text written ("NF" when the
  // invoice has none); without it, the invoice's own series (blanks when it has none).
  bool FPSerieEscritaNaAssinatura = true;
  // The amounts of the document GerarXml wrote.
  TValoresEscritos FPValoresEscritos;

  // The text as a text element of this writer carries it (trimmed and filtered by the
  // options), so a fixed-width text describes the document and not the invoice.
  std::string TextoEscrito(std::string_view Valor);
  // "SerieRPS": the series, "NF" when there is none.
  std::string SerieRPS() const;
  // A description with its line breaks (and the options' line-break marks) as the
  // provider's line-break text, which the reader turns back into CR LF.
  std::string ComQuebraDoProvedor(const std::string& Texto);

  // "Deducoes" with one "Deducao" per deduction (without any, the deductions' value as
  // one; nothing without that either); more than 10 add one alert.
  virtual std::unique_ptr<TVexaXmlNode> GerarDeducoes();
  virtual std::unique_ptr<TVexaXmlNode> GerarDeducao(const TDeducaoCollectionItem& ADeducao);
  // "Itens" with one "Item" per service item (without any, the service as one item);
  // more than 10 add one alert.
  virtual std::unique_ptr<TVexaXmlNode> GerarListaServicos();
  virtual std::unique_ptr<TVexaXmlNode> GerarItem(const TItemServicoCollectionItem& AItem);
};

}  // namespace vexa
