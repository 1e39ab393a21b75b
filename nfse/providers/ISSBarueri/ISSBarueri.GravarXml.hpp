// Writer of the ISSBarueri family: the RPS of one invoice as lines of the positional
// "PMB002" remittance file (no XML): its record 2 (1970 characters) and one record 3 (18
// characters) per withheld federal tax (IRRF, PIS, COFINS, CSLL, in this order; retention
// flag snSim and value above zero). The provider frames the lot with record 1 (25
// characters) and record 9 (38 characters), built here too.
//
// Field kinds: text, left-aligned and blank-padded, cut to its width (line breaks inside a
// text become blanks, the description's become the family's line-break text, so a value
// can never split a record); a text the record 2 cuts gets an alert naming the field, its
// width and the size given; numbers, right-aligned and zero-padded; amounts, rounded to
// whole cents and written as a number of width 15. A number with more digits than its
// width (or that is not a number) would carry another value than the invoice's: in the
// RPS it is an error of the writer (ListaDeErros, naming the field), which the provider
// refuses before anything is sent; in the frame the provider builds (records 1 and 9)
// it raises ECampoPMB002.
//
// The service quantity of record 2 is always 1 and its value the whole ValorServicos:
// the service takes quantity times value as the invoice's total (and as its share of
// record 9's), so no item quantity may multiply it. The taker's country is the
// nationality of a taker abroad, three digits: Brazil (1058) leaves it blank, a code of
// more digits is an error naming the field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class ECampoPMB002 : public EVexaNFSeException {
public:
  using EVexaNFSeException::EVexaNFSeException;
};

class TNFSeW_ISSBarueri : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  static constexpr const char* kQuebraDeLinha = "|";

  // ConteudoTxtLinhas := record 2 and the record 3 lines of NFSe; true.
  bool GerarXml() override;
  void GerarRegistroTipo2();
  void GerarRegistroTipo3();

  // ---- The pieces of the file, also used by the provider.
  // Record 1: "1", the issuer's municipal registration (7), "PMB002", the remittance
  // identification (11, zero-padded).
  static std::string Registro1(std::string_view AInscricaoMunicipal, std::string_view AIdentificacaoRemessa);
  // Record 9: "9", the line count (7, left-aligned), the services total and the
  // retentions total (amounts).
  static std::string Registro9(int ATotalLinhas, double ATotalServicos, double ATotalRetencoes);
  // The record 3 lines of an invoice (codes and values), in file order.
  struct TRetencao {
    const char* Codigo;
    double Valor;
  };
  static std::vector<TRetencao> Retencoes(const TNFSe& ANFSe);
  // The sum of Retencoes, in whole cents.
  static double TotalRetencoes(const TNFSe& ANFSe);
  // The remittance identification of a lot whose first invoice is ANFSe:
  // IdentificacaoRemessa, else the RPS number; for a cancelled RPS the moment
  // "yyyymmddzzz" instead.
  static std::string IdentificacaoRemessa(const TNFSe& ANFSe, TDateTime AAgora);

  // Field kinds (widths in characters). Numero and Valor raise ECampoPMB002 for a value
  // the field cannot hold.
  static std::string Texto(std::string_view AValor, int ALargura);
  static std::string Numero(std::string_view ACampo, std::string_view AValor, int ALargura);
  static std::string Valor(std::string_view ACampo, double AValor, int ALargura = 15);
  // The same as the field of kind N, or, when it cannot hold AValor, zeros and AMotivo
  // naming the field and why.
  static std::string NumeroOuMotivo(std::string_view ACampo, std::string_view AValor, int ALargura,
                                    std::string& AMotivo);
  static std::string ValorOuMotivo(std::string_view ACampo, double AValor, int ALargura, std::string& AMotivo);

private:
  // The fields of record 2 from the invoice: a text cut with an alert naming the field
  // (its position and name), a number or an amount that does not fit as an error.
  std::string TextoRps(int APosicao, std::string_view ACampo, std::string_view AValor, int ALargura);
  // The seven address fields of record 2 from APosicao on (the service's place or the
  // taker's), each named with ADe ("do Tomador").
  std::string EnderecoRps(int APosicao, std::string_view ADe, const TEndereco& AEndereco);
  std::string NumeroRps(std::string_view ACampo, std::string_view AValor, int ALargura);
  std::string ValorRps(std::string_view ACampo, double AValor);
  std::string PaisTomador(int ACodigoPais);
};

}  // namespace vexa
