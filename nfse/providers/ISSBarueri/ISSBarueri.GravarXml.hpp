// Writer of the ISSBarueri family: the RPS of one invoice as lines of the positional
// "PMB002" remittance file (no XML): its record 2 (1970 characters) and one record 3 (18
// characters) per withheld federal tax (IRRF, PIS, COFINS, CSLL, in this order; retention
// flag snSim and value above zero). The provider frames the lot with record 1 (25
// characters) and record 9 (38 characters), built here too.
//
// Field kinds: text, left-aligned and blank-padded, cut to its width (line breaks inside a
// text become blanks, the description's become the family's line-break text, so a value
// can never split a record); numbers, right-aligned and zero-padded; amounts, rounded to
// whole cents and written as a number of width 15. A number with more digits than its
// width (or that is not a number) raises ECampoPMB002 naming the field: the file would
// otherwise carry another value than the invoice's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

  // Field kinds (widths in characters).
  static std::string Texto(std::string_view AValor, int ALargura);
  static std::string Numero(std::string_view ACampo, std::string_view AValor, int ALargura);
  static std::string Valor(std::string_view ACampo, double AValor, int ALargura = 15);
};

}  // namespace vexa
