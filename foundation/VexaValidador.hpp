// Brazilian document numbers: validation (CPF, CNPJ also alphanumeric, state
// registration numbers of all 27 UFs, PIS, CEP, cheques, payment cards, SUFRAMA,
// GTIN and its GS1 prefix, RENAVAM, plates, e-mail, CNH, CAEPF, CNS) and their
// printed forms.
//
// Checks report by text, not by exception: an empty message means valid.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "VexaBase.hpp"

namespace vexa {

// ---------------------------------------------------------------------------
// Printed forms. None of them validates or fails; a value of the wrong size is
// padded with zeros on the left or cut.

// Lays the value (trimmed) into the mask right-aligned: each '*' takes one character
// of the value from the right, '0' once the value is used up; other mask characters
// are copied. Characters of the value beyond the '*' places are dropped on the left.
std::string FormatarMascaraNumerica(std::string_view ANumValue, std::string_view Mascara);
std::string FormatarCPF(std::string_view AValue);    // ddd.ddd.ddd-dd
std::string FormatarCNPJ(std::string_view AValue);   // dd.ddd.ddd/dddd-dd, letters kept
std::string FormatarCAEPF(std::string_view AValue);  // ddd.ddd.ddd/ddd-dd
// CPF form for 11 letters and digits, CNPJ form for 14, else the value unchanged.
std::string FormatarCNPJouCPF(std::string_view AValue);
std::string FormatarPlaca(std::string_view AValue);  // AAA-AAAA, upper case
// The mask of a state registration number for the UF (see FormatarIE).
std::string MascaraIE(std::string_view AValue, std::string_view UF);
// The state registration number in its state's mask; "ISENTO" is returned as given.
std::string FormatarIE(std::string_view AValue, std::string_view UF);
std::string FormatarCheque(std::string_view AValue);   // dddddd-d
std::string FormatarPIS(std::string_view AValue);      // dd.ddddd.ddd.d
std::string FormatarCEP(std::string_view AValue);      // ddddd-ddd
std::string FormatarSUFRAMA(std::string_view AValue);  // unchanged
// A phone number in the mask of its digit count; DDDPadrao is the area code put in
// front of a number of nine digits or less.
std::string FormatarFone(std::string_view AValue, std::string_view DDDPadrao = "");

// ---------------------------------------------------------------------------
// Validation

enum TVexaValTipoDocto : uint8_t {
  docCPF,
  docCNPJ,
  docUF,
  docInscEst,
  docNumCheque,
  docPIS,
  docCEP,
  docCartaoCredito,
  docSuframa,
  docGTIN,
  docRenavam,
  docEmail,
  docCNH,
  docPrefixoGTIN,
  docCAEPF,
  docPlacaMercosul,
  docCNS
};

// How a weighted sum becomes a check digit.
enum TVexaCalcDigFormula : uint8_t { frModulo11, frModulo10PIS, frModulo10 };

using TVexaValidadorMsg = std::function<void(const std::string& Mensagem)>;

// Characters dropped from a document before it is validated or formatted.
inline constexpr std::string_view cIgnorarChar = "./-";
// The 26 states, the Federal District and EX (abroad), each between commas.
inline constexpr std::string_view cUFsValidas =
    ",AC,AL,AP,AM,BA,CE,DF,ES,GO,MA,MT,MS,MG,PA,PB,PR,PE,PI,RJ,RN,RS,RO,RR,SC,SP,SE,TO,EX,";

// Weighted-sum check-digit calculator. The characters of Documento are weighed from
// the right, starting at MultiplicadorAtual when it lies between the first and last
// weight (else at MultiplicadorInicial), the weight moving one step per character
// towards MultiplicadorFinal and starting again after it. A character is worth its
// code minus 48 ('0'-'9' 0-9, 'A'-'Z' 17-42).
class TVexaCalcDigito {
public:
  TVexaCalcDigito() = default;

  // Weights 2 to 9, MultiplicadorAtual 0, frModulo11; Documento is kept.
  void CalculoPadrao();
  // Computes SomaDigitos, ModuloFinal and DigitoFinal; changes no setting.
  void Calcular();

  int32_t DigitoFinal() const { return fsDigitoFinal; }
  int32_t SomaDigitos() const { return fsSomaDigitos; }
  int32_t ModuloFinal() const { return fsModuloFinal; }

  int32_t MultiplicadorInicial = 2;
  int32_t MultiplicadorFinal = 9;
  int32_t MultiplicadorAtual = 0;
  TVexaCalcDigFormula FormulaDigito = frModulo11;
  std::string Documento;

private:
  friend class TVexaValidador;
  int32_t fsDigitoFinal = 0;
  int32_t fsSomaDigitos = 0;
  int32_t fsModuloFinal = 0;
};

// The document validator: set TipoDocto, Documento and (for docInscEst, optionally
// docCEP) Complemento with the UF, call Validar and read MsgErro.
class TVexaValidador : public TVexaComponent {
public:
  TVexaValidador();
  ~TVexaValidador() override;

  // Cleans Documento again, runs the rule of TipoDocto and gives true when valid.
  // On failure OnMsgErro is called with the message, then with RaiseExcept a
  // vexa::Exception carrying it is thrown. A kind outside the enumeration throws
  // "Tipo de documento informado inválido!".
  bool Validar();
  // The cleaned document in its printed form by kind; validates nothing.
  std::string Formatar() const;
  // Drops the characters of IgnorarChar, upper-cases ASCII letters and trims (for
  // e-mail only trims).
  std::string LimpaDocto(std::string_view AString) const;
  // Sets MsgErro to "UF inválido: <UF>" when UF is not one of cUFsValidas.
  void ValidarUF(std::string_view UF);

  // The rules, one per kind; each reads DoctoValidado and sets MsgErro.
  void ValidarCPF();
  void ValidarCNPJ();
  void ValidarIE();
  void ValidarCheque();
  void ValidarPIS();
  void ValidarCEP();
  void ValidarCartaoCredito();
  void ValidarSuframa();
  void ValidarGTIN();
  void ValidarRenavam();
  void ValidarEmail();
  void ValidarCNH();
  void ValidarPrefixoGTIN();
  void ValidarCAEPF();
  void ValidarPlaca();
  void ValidarCNS();

  const std::string& Documento() const { return fsDocumento; }
  // A new value puts the validator in the "not validated" state; the same value
  // changes nothing.
  void SetDocumento(std::string_view Value);
  const std::string& DoctoValidado() const { return fsDocto; }
  std::string MsgErro() const;
  const std::string& DigitoCalculado() const { return fsDigitoCalculado; }

  // The calculator the rules use.
  TVexaCalcDigito& Modulo() { return *fsModulo; }
  // Makes the rules use ACalc (the validator owns it from now on) and hands back the
  // calculator it replaces.
  std::unique_ptr<TVexaCalcDigito> SetModulo(std::unique_ptr<TVexaCalcDigito> ACalc);

  TVexaValTipoDocto TipoDocto = docCPF;
  std::string Complemento;
  bool ExibeDigitoCorreto = false;
  std::string IgnorarChar{cIgnorarChar};
  bool AjustarTamanho = false;
  bool PermiteVazio = false;
  bool RaiseExcept = false;
  TVexaValidadorMsg OnMsgErro;

private:
  // Pads DoctoValidado with '0' on the left to n (or cuts it) when AjustarTamanho is set.
  void AjustarDocto(int n);
  std::string Sufixo(std::string_view texto) const;
  // Two check digits with the calculator's current settings: one of the body, then
  // one of the body followed by the first.
  std::pair<int, int> DoisDigitos(std::string_view corpo);
  // The GS1 check digit of a GTIN body.
  static int CalcularDVGTIN(std::string_view corpo);

  std::string fsDocumento;
  std::string fsDocto;
  std::string fsMsgErro;
  std::string fsDigitoCalculado;
  std::unique_ptr<TVexaCalcDigito> fsModulo;
};

// "" when the CPF is valid, else the validator's message.
std::string ValidarCPF(std::string_view Documento);
// "" when the CNPJ (numeric or alphanumeric) is valid, else the validator's message.
std::string ValidarCNPJ(std::string_view Documento);
// Runs one validator with its defaults; "" when valid, else its message.
std::string ValidarDocumento(TVexaValTipoDocto TipoDocto, std::string_view Documento,
                             std::string_view Complemento = "");

}  // namespace vexa
