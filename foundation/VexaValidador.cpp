/*
 * Turns document numbers and phone numbers into their printed forms and checks documents, mostly
 * by recomputing their check digits. The formatting functions stand alone: they pad or cut the
 * text and cut it into groups or lay it into a mask. Validar cleans the stored text into fsDocto,
 * picks one rule by TipoDocto, and the rule reports failure by filling fsMsgErro, so a rule that
 * leaves it empty has accepted the document. Many rules share one calculator whose settings
 * survive between calls, so they set weights and formula before Calcular. TipoDocto, Complemento
 * and the option fields must therefore be set before Validar runs.
 */
#include "VexaValidador.hpp"

#include <algorithm>
#include <array>

#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Places of S from 1, bounds-safe.
std::string Pedaco(std::string_view s, int inicio, int quantidade) { return Copy(s, inicio, quantidade); }

// Needed because repeated digits can satisfy the arithmetic: 111111111 has the CPF sums 54 and 65,
// both 10 modulo 11, which gives the digits 11. Empty text gives false, where all_of alone would
// give true.
bool TodosIguais(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [&](char c) { return c == s.front(); });
}

// Only ASCII letters and digits (and at least one character).
bool SoLetrasEDigitos(std::string_view s) { return !s.empty() && StrIsAlphaNum(s); }

}  // namespace

// ---------------------------------------------------------------------------
// Printed forms

std::string FormatarMascaraNumerica(std::string_view ANumValue, std::string_view Mascara) {
  // Works on code points, so an accented character fills one mask place and is not split into
  // bytes.
  const std::u32string valor = Utf8ToCodePoints(Trim(ANumValue));
  const std::u32string mascara = Utf8ToCodePoints(Mascara);
  std::u32string saida(mascara.size(), U' ');
  size_t usados = 0;
  // Walks from the right so that the value's last character meets the last '*'. With "123" and
  // "**-**" the places take 3, 2, then 1, and the first one falls back to '0': "01-23".
  for (size_t i = mascara.size(); i-- > 0;) {
    if (mascara[i] == U'*') {
      saida[i] = usados < valor.size() ? valor[valor.size() - 1 - usados] : U'0';
      ++usados;
    } else {
      saida[i] = mascara[i];
    }
  }
  return CodePointsToUtf8(saida);
}

std::string FormatarCPF(std::string_view AValue) {
  const std::string s = PadLeft(OnlyNumber(AValue), 11, U'0');
  return Pedaco(s, 1, 3) + "." + Pedaco(s, 4, 3) + "." + Pedaco(s, 7, 3) + "-" + Pedaco(s, 10, 2);
}

std::string FormatarCNPJ(std::string_view AValue) {
  // Letters are kept here, unlike in the CPF and CAEPF forms, because a CNPJ may be alphanumeric.
  const std::string s = PadLeft(OnlyAlphaNum(AValue), 14, U'0');
  return Pedaco(s, 1, 2) + "." + Pedaco(s, 3, 3) + "." + Pedaco(s, 6, 3) + "/" + Pedaco(s, 9, 4) + "-" +
         Pedaco(s, 13, 2);
}

std::string FormatarCAEPF(std::string_view AValue) {
  const std::string s = PadLeft(OnlyNumber(AValue), 14, U'0');
  return Pedaco(s, 1, 3) + "." + Pedaco(s, 4, 3) + "." + Pedaco(s, 7, 3) + "/" + Pedaco(s, 10, 3) + "-" +
         Pedaco(s, 13, 2);
}

std::string FormatarCNPJouCPF(std::string_view AValue) {
  // The size is taken after punctuation is gone, so an already printed number is recognised and
  // printed again. Other sizes return the original text, not the stripped one.
  const std::string s = OnlyAlphaNum(AValue);
  if (s.size() == 11) return FormatarCPF(s);
  if (s.size() == 14) return FormatarCNPJ(s);
  return std::string(AValue);
}

std::string FormatarPlaca(std::string_view AValue) {
  // Nothing is padded: "abc1d23" becomes "ABC-1D23", while a shorter text just leaves the part
  // after the hyphen short or empty.
  const std::string s = UpperCase(Trim(AValue));
  return Pedaco(s, 1, 3) + "-" + Pedaco(s, 4, 4);
}

std::string MascaraIE(std::string_view AValue, std::string_view UF) {
  const std::string uf = UpperCase(UF);
  // The length picks between masks for PE, RN, SP and TO and sizes the fallback mask. For PE, up
  // to 9 characters take the nine-place mask and longer values the fourteen-place one.
  const int n = LengthNativeString(AValue);
  auto eh = [&](std::initializer_list<std::string_view> ufs) {
    return std::find(ufs.begin(), ufs.end(), uf) != ufs.end();
  };
  if (uf == "AC") return "**.***.***/***-**";
  if (eh({"AL", "AP", "ES", "MA", "PI"})) return "*********";
  if (eh({"AM", "GO", "MS", "SE"})) return "**.***.***-*";
  if (uf == "BA") return "*******-**";
  if (eh({"CE", "PB", "RR"})) return "********-*";
  if (uf == "DF") return "***********-**";
  if (uf == "MT") return "**********-*";
  if (uf == "MG") return "***.***.***/****";
  if (uf == "PA") return "**-******-*";
  if (uf == "PR") return "***.*****-**";
  if (uf == "PE") return n > 9 ? "**.*.***.*******-*" : "*******-**";
  if (uf == "RJ") return "**.***.**-*";
  if (uf == "RN") return n > 9 ? "**.*.***.***-*" : "**.***.***-*";
  if (uf == "RS") return "***/*******";
  if (uf == "RO") return "*************-*";
  if (uf == "SC") return "***.***.***";
  // The length test comes first because front() on an empty view is undefined. The 'P' is matched
  // in upper case only; Formatar already passes upper-cased text.
  if (uf == "SP") return (n >= 2 && AValue.front() == 'P') ? "*-********.*/***" : "***.***.***.***";
  if (uf == "TO") return n == 11 ? "**.**.******-*" : "**.***.***-*";
  // An unknown UF gets one '*' per character. The max keeps a negative length from turning into a
  // huge size_t.
  return std::string(static_cast<size_t>(std::max(n, 0)), '*');
}

std::string FormatarIE(std::string_view AValue, std::string_view UF) {
  // Without this exit the word would be laid into the mask like a number, for example "000ISENTO"
  // in a nine-place mask.
  if (UpperCase(Trim(AValue)) == "ISENTO") return std::string(AValue);
  return FormatarMascaraNumerica(OnlyAlphaNum(AValue), MascaraIE(AValue, UF));
}

std::string FormatarCheque(std::string_view AValue) {
  // Only trimmed, so punctuation left in the text would take up places; Formatar passes text
  // already cleaned of IgnorarChar.
  const std::string s = PadLeft(Trim(AValue), 7, U'0');
  return Pedaco(s, 1, 6) + "-" + Pedaco(s, 7, 1);
}

std::string FormatarPIS(std::string_view AValue) {
  const std::string s = PadLeft(Trim(AValue), 11, U'0');
  return Pedaco(s, 1, 2) + "." + Pedaco(s, 3, 5) + "." + Pedaco(s, 8, 3) + "." + Pedaco(s, 11, 1);
}

std::string FormatarCEP(std::string_view AValue) {
  std::string s = OnlyNumber(AValue);
  // Fewer than five digits count as a region that lost its leading zeros: "1310" becomes "01310",
  // then "01310000", printed "01310-000". Six or seven digits count as a full code and get zeros
  // on the left: "1310100" gives "01310-100".
  if (s.size() < 5) s = PadLeft(s, 5, U'0');
  // A five-digit postal code is the region only: the district part is 000.
  s = s.size() == 5 ? PadRight(s, 8, U'0') : PadLeft(s, 8, U'0');
  return Pedaco(s, 1, 5) + "-" + Pedaco(s, 6, 3);
}

std::string FormatarSUFRAMA(std::string_view AValue) { return std::string(AValue); }

std::string FormatarFone(std::string_view AValue, std::string_view DDDPadrao) {
  std::string numero = OnlyNumber(AValue);
  // Remembered before the zeros are stripped, because the toll-free form depends on it.
  // "08001234567" shrinks to the ten digits "8001234567", whose places 2 and 3 are "00"; the
  // eleven-place mask then fills the missing first place with '0' and prints "0800-123-4567".
  const bool comZero = !numero.empty() && numero.front() == '0';
  numero = RemoveZerosEsquerda(numero);
  int n = static_cast<int>(numero.size());
  // Both tests are needed to cover a number without digits and one made of zeros, whichever way
  // the stripping leaves it.
  if (n == 0 || numero == "0") return {};
  // DDDPadrao must hold at least two characters, since n grows by 2 whatever Copy returns.
  if (n <= 9 && !DDDPadrao.empty()) {
    numero = Copy(DDDPadrao, 1, 2) + numero;
    n += 2;
  }
  if (n > 12) {
    // Country code first: the zeros after it (a carrier prefix) go.
    const size_t inicio = numero.find_first_not_of('0', 2);
    numero = numero.substr(0, 2) + (inicio == std::string::npos ? std::string() : numero.substr(inicio));
    // Counted again because the mask is chosen by the final length: "55011987654321" loses the
    // zero after 55, drops to 13 digits and prints "+55(11)98765-4321".
    n = static_cast<int>(numero.size());
  }
  std::string_view mascara;
  if (n <= 8) mascara = "****-****";
  else if (n == 9) mascara = "*****-****";
  else if (n == 10) mascara = (comZero && Copy(numero, 2, 2) == "00") ? "****-***-****" : "(**)****-****";
  else if (n == 11) mascara = "(**)*****-****";
  else if (n == 12) mascara = "+**(**)****-****";
  else mascara = "+**(**)*****-****";
  return FormatarMascaraNumerica(numero, mascara);
}

// ---------------------------------------------------------------------------
// Check-digit calculator

void TVexaCalcDigito::CalculoPadrao() {
  MultiplicadorInicial = 2;
  MultiplicadorFinal = 9;
  // Zero lies below the first weight, so Calcular starts at MultiplicadorInicial.
  MultiplicadorAtual = 0;
  FormulaDigito = frModulo11;
}

// Results are reset first, then a single pass from the right builds the sum and the formula turns
// it into remainder and digit. An empty Documento gives sum 0 and digit 0.
void TVexaCalcDigito::Calcular() {
  fsSomaDigitos = 0;
  fsDigitoFinal = 0;
  fsModuloFinal = 0;
  // A starting weight counts only inside an ascending range. With MultiplicadorInicial above
  // MultiplicadorFinal the test cannot hold, so the count begins at MultiplicadorInicial.
  int32_t peso = (MultiplicadorInicial <= MultiplicadorAtual && MultiplicadorAtual <= MultiplicadorFinal)
                     ? MultiplicadorAtual
                     : MultiplicadorInicial;
  const std::u32string doc = Utf8ToCodePoints(Documento);
  // Sums wrap like 32-bit integers (only absurd inputs get there).
  uint32_t soma = 0;
  for (size_t i = doc.size(); i-- > 0;) {
    const int32_t valor = static_cast<int32_t>(doc[i]) - 48;
    // Multiplied as unsigned because signed overflow is undefined in C++, while unsigned
    // arithmetic wraps.
    int32_t produto = static_cast<int32_t>(static_cast<uint32_t>(valor) * static_cast<uint32_t>(peso));
    // The decimal digits of a two-digit product are added, so 16 counts as 1 + 6 = 7.
    if (FormulaDigito == frModulo10 && produto > 9) {
      const std::string t = std::to_string(produto);
      produto = (t[0] - '0') + (t[1] - '0');
    }
    soma += static_cast<uint32_t>(produto);
    // The order of the two limits sets the direction. Weights 2 to 9 run upwards and return to 2
    // after 9; limits 9 and 2 run downwards and return to 9 after 2.
    if (MultiplicadorInicial <= MultiplicadorFinal) {
      if (++peso > MultiplicadorFinal) peso = MultiplicadorInicial;
    } else {
      if (--peso < MultiplicadorFinal) peso = MultiplicadorInicial;
    }
  }
  fsSomaDigitos = static_cast<int32_t>(soma);
  switch (FormulaDigito) {
    case frModulo11:
      fsModuloFinal = fsSomaDigitos % 11;
      // Remainders 0 and 1 would give 11 and 10, which do not fit in one digit, so both become 0.
      // A sum of 162 leaves 8 and gives 3.
      fsDigitoFinal = (fsModuloFinal == 0 || fsModuloFinal == 1) ? 0 : 11 - fsModuloFinal;
      break;
    case frModulo10PIS:
      fsModuloFinal = fsSomaDigitos % 11;
      fsDigitoFinal = 11 - fsModuloFinal;
      // Reaches the same digit as frModulo11 by subtracting first: remainders 0 and 1 give 11 and
      // 10, and both turn into 0.
      if (fsDigitoFinal == 10 || fsDigitoFinal == 11) fsDigitoFinal = 0;
      break;
    case frModulo10:
      fsModuloFinal = fsSomaDigitos % 10;
      fsDigitoFinal = 10 - fsModuloFinal;
      // A sum that is a multiple of 10 gives 10 - 0 = 10, which has to become the digit 0.
      if (fsDigitoFinal == 10) fsDigitoFinal = 0;
      break;
  }
}

// ---------------------------------------------------------------------------
// Validator

TVexaValidador::TVexaValidador() : fsModulo(std::make_unique<TVexaCalcDigito>()) {}

TVexaValidador::~TVexaValidador() = default;

std::unique_ptr<TVexaCalcDigito> TVexaValidador::SetModulo(std::unique_ptr<TVexaCalcDigito> ACalc) {
  // Null is refused and the current calculator stays, because the rules dereference fsModulo
  // without testing it.
  if (!ACalc) return nullptr;
  std::swap(fsModulo, ACalc);
  // After the swap ACalc holds the old calculator. If the caller drops it, it is destroyed, and
  // references taken earlier from Modulo() dangle.
  return ACalc;
}

void TVexaValidador::SetDocumento(std::string_view Value) {
  if (Value == fsDocumento) return;
  fsDocumento = std::string(Value);
  fsMsgErro = "Função Validar não foi chamada";
  fsDigitoCalculado.clear();
  // Cleaned with the TipoDocto and IgnorarChar of this moment; changing them later does not update
  // DoctoValidado until Validar cleans again.
  fsDocto = LimpaDocto(fsDocumento);
}

std::string TVexaValidador::MsgErro() const { return VexaStr(fsMsgErro); }

std::string TVexaValidador::LimpaDocto(std::string_view AString) const {
  // An address needs its dots and hyphens, which are in the default IgnorarChar, so nothing but
  // outer spaces may go.
  if (TipoDocto == docEmail) return Trim(AString);
  const std::u32string ignorar = Utf8ToCodePoints(IgnorarChar);
  std::string r;
  size_t pos = 0;
  while (pos < AString.size()) {
    char32_t c = Utf8Next(AString, pos);
    if (ignorar.find(c) != std::u32string::npos) continue;
    // Lower and upper case ASCII letters lie 32 apart. Accented letters are left as they are.
    if (c >= U'a' && c <= U'z') c -= 32;
    Utf8Append(r, c);
  }
  // Trimmed last, because dropping a character can expose a space: "- 123" becomes " 123" and then
  // "123".
  return Trim(r);
}

namespace {

std::string_view NomeDocumento(TVexaValTipoDocto t) {
  switch (t) {
    case docCPF: return "CPF";
    case docCNPJ: return "CNPJ";
    case docUF: return "UF";
    case docInscEst: return "Inscrição Estadual";
    case docNumCheque: return "Número de Cheque";
    case docPIS: return "PIS";
    case docCEP: return "CEP";
    case docCartaoCredito: return "Número de Cartão";
    case docSuframa: return "SUFRAMA";
    case docGTIN: return "GTIN";
    case docRenavam: return "Renavam";
    case docEmail: return "E-Mail";
    case docCNH: return "Carteira Nacional de Habilitação";
    case docPrefixoGTIN: return "Prefixo do Código GTIN";
    case docCAEPF: return "CAEPF";
    case docPlacaMercosul: return "Placa";
    case docCNS: return "Número Cartão Nacional do SUS";
  }
  // Reached for a kind outside the enumeration. Validar asks for this name only when the document
  // is empty, so such a kind then yields a message and not the exception.
  return "Documento";
}

}  // namespace

bool TVexaValidador::Validar() {
  // Must come before the rules: they write a message only on failure, and ValidarCEP and
  // ValidarPrefixoGTIN also read it halfway to see whether an earlier step failed.
  fsMsgErro.clear();
  // Cleaned again since kind or ignored characters may have changed after SetDocumento, and since
  // a former run may have padded fsDocto.
  fsDocto = LimpaDocto(fsDocumento);
  fsDigitoCalculado.clear();

  if (fsDocto.empty()) {
    if (PermiteVazio) return true;
    fsMsgErro = std::string(NomeDocumento(TipoDocto)) + " não pode ser vazio.";
  } else {
    switch (TipoDocto) {
      case docCPF: ValidarCPF(); break;
      case docCNPJ: ValidarCNPJ(); break;
      case docUF: ValidarUF(fsDocto); break;
      case docInscEst: ValidarIE(); break;
      case docNumCheque: ValidarCheque(); break;
      case docPIS: ValidarPIS(); break;
      case docCEP: ValidarCEP(); break;
      case docCartaoCredito: ValidarCartaoCredito(); break;
      case docSuframa: ValidarSuframa(); break;
      case docGTIN: ValidarGTIN(); break;
      case docRenavam: ValidarRenavam(); break;
      case docEmail: ValidarEmail(); break;
      case docCNH: ValidarCNH(); break;
      case docPrefixoGTIN: ValidarPrefixoGTIN(); break;
      case docCAEPF: ValidarCAEPF(); break;
      case docPlacaMercosul: ValidarPlaca(); break;
      case docCNS: ValidarCNS(); break;
      // Thrown whatever RaiseExcept says, and without calling OnMsgErro.
      default: throw Exception(VexaStr("Tipo de documento informado inválido!"));
    }
  }

  if (fsMsgErro.empty()) return true;
  // A local copy, so a callback that changes the validator cannot alter the text of the exception
  // that follows.
  const std::string msg = MsgErro();
  if (OnMsgErro) OnMsgErro(msg);
  if (RaiseExcept) throw Exception(msg);
  return false;
}

std::string TVexaValidador::Formatar() const {
  // Starts from fsDocumento and not fsDocto, so the result does not depend on whether Validar has
  // run or padded the text.
  const std::string doc = LimpaDocto(fsDocumento);
  switch (TipoDocto) {
    case docCPF: return FormatarCPF(doc);
    case docCNPJ: return FormatarCNPJ(doc);
    case docInscEst: return FormatarIE(doc, Complemento);
    case docNumCheque: return FormatarCheque(doc);
    case docPIS: return FormatarPIS(doc);
    case docCEP: return FormatarCEP(doc);
    case docSuframa: return FormatarSUFRAMA(doc);
    case docCAEPF: return FormatarCAEPF(doc);
    case docPlacaMercosul: return FormatarPlaca(doc);
    default: return doc;
  }
}

// The commas around the text make it match whole entries only: "A" is searched as ",A," and fails,
// and so does empty text as ",,". The comparison is case-sensitive.
void TVexaValidador::ValidarUF(std::string_view UF) {
  // A comma would let a text like "AC,AL" match the list across two entries.
  const bool valida = UF.find(',') == std::string_view::npos &&
                      cUFsValidas.find("," + std::string(UF) + ",") != std::string_view::npos;
  if (!valida) fsMsgErro = "UF inválido: " + std::string(UF);
}

// Rules call this before their length test, so "123" with n = 11 is judged as "00000000123". The
// padded text stays visible in DoctoValidado.
void TVexaValidador::AjustarDocto(int n) {
  if (AjustarTamanho) fsDocto = PadLeft(fsDocto, n, U'0');
}

// Rules must fill fsDigitoCalculado before calling this, or the message would show a former or
// empty digit.
std::string TVexaValidador::Sufixo(std::string_view texto) const {
  return ExibeDigitoCorreto ? std::string(texto) + fsDigitoCalculado : std::string();
}

std::pair<int, int> TVexaValidador::DoisDigitos(std::string_view corpo) {
  TVexaCalcDigito& m = *fsModulo;
  m.Documento = std::string(corpo);
  m.Calcular();
  // Saved now because the second Calcular overwrites it. For the CPF body 123456789 the first sum
  // is 210, remainder 1, digit 0; the body 1234567890 then sums to 255, remainder 2, digit 9, so
  // the pair is 09. The calculator is left holding the second digit.
  const int d1 = m.DigitoFinal();
  m.Documento += std::to_string(d1);
  m.Calcular();
  return {d1, m.DigitoFinal()};
}

void TVexaValidador::ValidarCPF() {
  AjustarDocto(11);
  if (fsDocto.size() != 11 || !StrIsNumber(fsDocto)) {
    fsMsgErro = "CPF deve ter 11 dígitos. (Apenas números)";
    return;
  }
  if (TodosIguais(fsDocto)) {
    fsMsgErro = "CPF inválido !";
    return;
  }
  TVexaCalcDigito& m = *fsModulo;
  m.MultiplicadorInicial = 2;
  // The second pass weighs ten characters, which needs the weights 2 to 11 without a restart; the
  // default limit of 9 would begin again at 2 too early.
  m.MultiplicadorFinal = 11;
  m.FormulaDigito = frModulo11;
  const auto [d1, d2] = DoisDigitos(fsDocto.substr(0, 9));
  fsDigitoCalculado = std::to_string(d1) + std::to_string(d2);
  if (fsDigitoCalculado != fsDocto.substr(9, 2))
    fsMsgErro = "CPF inválido." + Sufixo(".. Dígito calculado: ");
}

void TVexaValidador::ValidarCNPJ() {
  AjustarDocto(14);
  if (fsDocto.size() != 14 || !SoLetrasEDigitos(fsDocto)) {
    fsMsgErro = "CNPJ deve ter 14 dígitos. (Apenas números)";
    return;
  }
  // Zeros sum to 0 and give the digits 00, so this number would pass the arithmetic below.
  if (fsDocto == "00000000000000") {
    fsMsgErro = "CNPJ inválido.";
    return;
  }
  TVexaCalcDigito& m = *fsModulo;
  m.CalculoPadrao();
  // Letters count by character code, 'A' being 17. The body 12ABC34501DE sums to 459, remainder 8,
  // digit 3, and with that digit to 424, remainder 6, digit 5, so it must end in 35. Letters in
  // the last two places can never match, as the computed text holds digits only.
  const auto [d1, d2] = DoisDigitos(fsDocto.substr(0, 12));
  fsDigitoCalculado = std::to_string(d1) + std::to_string(d2);
  if (fsDigitoCalculado != fsDocto.substr(12, 2))
    fsMsgErro = "CNPJ inválido." + Sufixo(".. Digito calculado: ");
}

void TVexaValidador::ValidarCheque() {
  if (!StrIsNumber(fsDocto)) {
    fsMsgErro = "Digite apenas os números do Cheque";
    return;
  }
  TVexaCalcDigito& m = *fsModulo;
  m.CalculoPadrao();
  // The length is free, but the text must not be empty, since size() - 1 would wrap; Validar
  // ensures that. The body 123456 sums to 77, remainder 0, so "1234560" is accepted.
  m.Documento = fsDocto.substr(0, fsDocto.size() - 1);
  m.Calcular();
  fsDigitoCalculado = std::to_string(m.DigitoFinal());
  if (fsDigitoCalculado != fsDocto.substr(fsDocto.size() - 1))
    fsMsgErro = "Número de Cheque inválido." + Sufixo(".. Dígito correto: ");
}

void TVexaValidador::ValidarPIS() {
  AjustarDocto(11);
  if (fsDocto.size() != 11 || !StrIsNumber(fsDocto)) {
    fsMsgErro = "PIS deve ter 11 dígitos. (Apenas números)";
    return;
  }
  TVexaCalcDigito& m = *fsModulo;
  m.CalculoPadrao();
  // Set after CalculoPadrao, which would put the formula back to frModulo11.
  m.FormulaDigito = frModulo10PIS;
  m.Documento = fsDocto.substr(0, 10);
  m.Calcular();
  fsDigitoCalculado = std::to_string(m.DigitoFinal());
  if (fsDigitoCalculado != fsDocto.substr(10, 1)) fsMsgErro = "PIS inválido." + Sufixo(".. Dígito calculado: ");
}

namespace {

// Both limits are inclusive. They are compared as text, which agrees with numeric order only
// because limits and CEP all have eight digits; keep that width in new rows.
struct TFaixaCEP {
  std::string_view Inicial, Final, UF;
};

// Tried in this order; the first row that holds the CEP (and the UF, when given) wins.
constexpr TFaixaCEP kFaixasCEP[] = {
    {"01000000", "19999999", "SP"}, {"20000000", "28999999", "RJ"}, {"29000000", "29999999", "ES"},
    {"30000000", "39999999", "MG"}, {"40000000", "48999999", "BA"}, {"49000000", "49999999", "SE"},
    {"50000000", "56999999", "PE"}, {"57000000", "57999999", "AL"}, {"58000000", "58999999", "PB"},
    {"59000000", "59999999", "RN"}, {"60000000", "63999999", "CE"}, {"64000000", "64999999", "PI"},
    {"65000000", "65999999", "MA"}, {"66000000", "68899999", "PA"}, {"68900000", "68999999", "AP"},
    {"69000000", "69299999", "AM"}, {"69300000", "69399999", "RR"}, {"69400000", "69899999", "AM"},
    {"69900000", "69999999", "AC"}, {"70000000", "72799999", "DF"}, {"72800000", "72999999", "GO"},
    {"73000000", "73699999", "DF"}, {"73700000", "76799999", "GO"}, {"77000000", "77999999", "TO"},
    {"78000000", "78899999", "MT"}, {"76800000", "76999999", "RO"}, {"79000000", "79999999", "MS"},
    {"80000000", "87999999", "PR"}, {"88000000", "89999999", "SC"}, {"90000000", "99999999", "RS"},
};

}  // namespace

void TVexaValidador::ValidarCEP() {
  if (AjustarTamanho) fsDocto = PadLeft(Trim(fsDocto), 8, U'0');
  if (fsDocto.size() != 8 || !StrIsNumber(fsDocto)) {
    fsMsgErro = "CEP deve ter 8 dígitos. (Apenas números)";
    return;
  }
  // The trimmed value is stored back in the public field. Its case is not changed, so the UF must
  // be given in upper case.
  Complemento = Trim(Complemento);
  if (!Complemento.empty()) {
    ValidarUF(Complemento);
    // Leaves the message about the UF in place, which would otherwise be replaced by the CEP one.
    if (!fsMsgErro.empty()) return;
  }
  for (const TFaixaCEP& f : kFaixasCEP)
    if (fsDocto >= f.Inicial && fsDocto <= f.Final && (Complemento.empty() || Complemento == f.UF)) return;
  // Reached when no row fits, for example 20040002 with "SP", as that range belongs to RJ. "EX"
  // passes the UF check but has no row, so it ends here for whatever CEP is given.
  fsMsgErro = Complemento.empty() ? "CEP inválido !" : "CEP inválido para " + Complemento + " !";
}

void TVexaValidador::ValidarCartaoCredito() {
  if (!StrIsNumber(fsDocto)) {
    fsMsgErro = "Cartão deve ter apenas Números";
    return;
  }
  int soma = 0;
  for (size_t i = 0; i + 1 < fsDocto.size(); ++i) {
    const int produto = (fsDocto[i] - '0') * (i % 2 == 0 ? 2 : 1);
    // The product is at most 18, so quotient and remainder are its two digits: 16 counts as 7.
    soma += produto / 10 + produto % 10;
  }
  // The outer remainder turns 10 into 0 when the sum is already a multiple of 10.
  fsDigitoCalculado = std::to_string((10 - soma % 10) % 10);
  if (fsDigitoCalculado != fsDocto.substr(fsDocto.size() - 1))
    fsMsgErro = "Numero do Cartão Inválido." + Sufixo(".. Dígito calculado: ");
}

void TVexaValidador::ValidarSuframa() {
  if (fsDocto.size() <= 8 || !StrIsNumber(fsDocto)) {
    fsMsgErro = "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)";
    return;
  }
  TVexaCalcDigito& m = *fsModulo;
  m.CalculoPadrao();
  // The ninth digit checks the first eight; digits after it are accepted without being read.
  m.Documento = fsDocto.substr(0, 8);
  m.Calcular();
  fsDigitoCalculado = std::to_string(m.DigitoFinal());
  if (fsDigitoCalculado != fsDocto.substr(8, 1))
    fsMsgErro = "Número SUFRAMA inválido." + Sufixo(" Dígito calculado: ");
}

// Padding to 13 places gives bodies of 7, 11, 12 and 13 digits the same weights, with 3 on the
// last place and then 1 and 3 in turn. The body 1234567 gives 16 * 3 + 12 = 60 and so digit 0. The
// body must hold digits only.
int TVexaValidador::CalcularDVGTIN(std::string_view corpo) {
  const std::string s = PadLeft(corpo, 13, U'0');
  int soma = 0;
  for (int p = 13; p >= 1; --p) soma += (s[static_cast<size_t>(p - 1)] - '0') * (p % 2 == 1 ? 3 : 1);
  return (10 - soma % 10) % 10;
}

void TVexaValidador::ValidarGTIN() {
  if (!StrIsNumber(fsDocto)) {
    fsMsgErro = "Código GTIN inválido, o código GTIN deve conter somente números.";
    return;
  }
  const size_t n = fsDocto.size();
  if (n != 8 && n != 12 && n != 13 && n != 14) {
    fsMsgErro = "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.";
    return;
  }
  fsDigitoCalculado = std::to_string(CalcularDVGTIN(std::string_view(fsDocto).substr(0, n - 1)));
  if (fsDigitoCalculado != fsDocto.substr(n - 1)) fsMsgErro = "Código GTIN inválido." + Sufixo(" Dígito calculado: ");
}

void TVexaValidador::ValidarRenavam() {
  AjustarDocto(11);
  if (fsDocto.size() != 11 || !StrIsNumber(fsDocto)) {
    fsMsgErro = "RENAVAM deve ter 11 dígitos. (Apenas números)";
    return;
  }
  constexpr std::string_view pesos = "3298765432";
  int soma = 0;
  for (size_t i = 0; i < 10; ++i) soma += (fsDocto[i] - '0') * (pesos[i] - '0');
  // Multiplying by 10 equals negating modulo 11, so this is 11 minus the remainder in one step: a
  // sum of 162 gives 1620 % 11 = 3, just as 11 - 8 does. Only a result of 10 needs the correction
  // to 0.
  int dv = (soma * 10) % 11;
  if (dv == 10) dv = 0;
  fsDigitoCalculado = std::to_string(dv);
  if (fsDigitoCalculado != fsDocto.substr(10, 1))
    fsMsgErro = "RENAVAM inválido." + Sufixo(".. Dígito calculado: ");
}

void TVexaValidador::ValidarEmail() {
  // Reads the text as given, not the trimmed fsDocto, so a space at either end fails on the list
  // of forbidden characters.
  const std::u32string s = Utf8ToCodePoints(fsDocumento);
  if (s.size() < 8) {
    fsMsgErro = "e-mail não pode conter menos do que 8 caracteres!";
    return;
  }
  // Set in advance so that each early return below means failure; only a text that passes all the
  // tests reaches the clear at the end.
  fsMsgErro = "e-mail inválido!";
  static const std::u32string proibidos =
      U" àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:\\|#$%&§!()][{}<>\u02DC\u02C6´ªº+¹²³";
  const size_t arroba = s.find(U'@');
  if (arroba == std::u32string::npos) return;
  if (s.find(U'@', arroba + 1) != std::u32string::npos) return;
  if (s.find(U'.') == std::u32string::npos) return;
  if (s.find(U"..") != std::u32string::npos) return;
  // Must stay before the neighbour test below: with '@' ruled out at both ends, arroba - 1 and
  // arroba + 1 are valid positions.
  for (char32_t borda : {s.front(), s.back()})
    if (borda == U'.' || borda == U'@') return;
  if (s[arroba - 1] == U'.' || s[arroba + 1] == U'.') return;
  // The earlier dot test can be met by a dot before the '@', as in "a.b@server"; this one demands
  // a dot in the domain.
  if (s.find(U'.', arroba + 1) == std::u32string::npos) return;
  if (s.find_first_of(proibidos) != std::u32string::npos) return;
  fsMsgErro.clear();
}

void TVexaValidador::ValidarCNH() {
  if (fsDocto.size() != 11 || !StrIsNumber(fsDocto)) {
    fsMsgErro = "C.N.H. deve ter 11 dígitos. (Apenas números)";
    return;
  }
  if (TodosIguais(fsDocto)) {
    fsMsgErro = "C.N.H. não deve conter números repetidos !";
    return;
  }
  // Two sums over the same nine digits, with weights 9 to 1 and 1 to 9. For 123456789 they are 165
  // and 285, remainders 0 and 10, so the check digits are 0 and 0. The result is not stored in
  // fsDigitoCalculado, which stays empty after Validar.
  int s1 = 0, s2 = 0;
  for (int i = 1; i <= 9; ++i) {
    const int d = fsDocto[static_cast<size_t>(i - 1)] - '0';
    s1 += d * (10 - i);
    s2 += d * i;
  }
  const int r1 = s1 % 11;
  // When the first remainder is 10 the first digit becomes 0 and the second remainder is lowered
  // by 2.
  const int desconto = r1 == 10 ? -2 : 0;
  const int dv1 = r1 > 9 ? 0 : r1;
  int r2 = s2 % 11 + desconto;
  // Brings the lowered remainder back into 0 to 10: 0 becomes -2 and then 9, while 1 becomes -1
  // and then 10, which ends as digit 0.
  if (r2 < 0) r2 += 11;
  const int dv2 = r2 > 9 ? 0 : r2;
  if (fsDocto.substr(9, 2) != std::to_string(dv1) + std::to_string(dv2)) fsMsgErro = "C.N.H. Inválida !!";
}

namespace {

// Limits are inclusive and numeric, so a prefix such as "012" is looked up as 12.
struct TFaixaPrefixoGTIN {
  int32_t Inicial, Final;
};

// GS1 member organisations and special uses (restricted circulation, ISSN, ISBN,
// refund receipts, coupons), joined where ranges touch.
constexpr TFaixaPrefixoGTIN kPrefixosGTIN[] = {
    {0, 139},   {200, 380}, {383, 383}, {385, 385}, {387, 387}, {389, 389}, {400, 440}, {450, 471},
    {474, 509}, {520, 521}, {528, 531}, {535, 535}, {539, 549}, {560, 560}, {569, 579}, {590, 590},
    {594, 594}, {599, 601}, {603, 604}, {608, 609}, {611, 611}, {613, 613}, {615, 616}, {618, 629},
    {640, 649}, {690, 709}, {729, 746}, {750, 750}, {754, 755}, {759, 771}, {773, 773}, {775, 775},
    {777, 780}, {784, 784}, {786, 786}, {789, 790}, {800, 850}, {858, 860}, {865, 865}, {867, 880},
    {884, 885}, {888, 888}, {890, 890}, {893, 893}, {896, 896}, {899, 919}, {930, 951}, {955, 955},
    {958, 958}, {960, 969}, {977, 984}, {990, 999},
};

}  // namespace

void TVexaValidador::ValidarPrefixoGTIN() {
  ValidarGTIN();
  // The prefix is examined only in a code of correct size and check digit; otherwise the GTIN
  // message stands.
  if (!fsMsgErro.empty()) return;
  const std::string codigo = PadLeft(fsDocto, 14, U'0');
  // Padding to 14 aligns all sizes. Six leading zeros mark an eight-digit code, whose prefix
  // starts at index 6: "12345670" becomes "00000012345670" and gives 123. Otherwise index 0 is
  // skipped, being the padding zero or the extra first digit of a 14-digit code.
  const std::string prefixoTxt =
      StrToInt64Def(codigo.substr(0, 6), 0) != 0 ? codigo.substr(1, 3) : codigo.substr(6, 3);
  const int prefixo = StrToIntDef(prefixoTxt, 0);
  for (const auto& f : kPrefixosGTIN)
    if (f.Inicial <= prefixo && prefixo <= f.Final) return;
  fsMsgErro = "Prefixo \"" + std::to_string(prefixo) + "\" do GTIN \"" + fsDocumento + "\" informado inválido";
}

void TVexaValidador::ValidarCAEPF() {
  AjustarDocto(14);
  if (fsDocto.size() != 14 || !StrIsNumber(fsDocto)) {
    fsMsgErro = "CAEPF deve ter 14 dígitos. (Apenas números)";
    return;
  }
  if (fsDocto == "00000000000000") {
    fsMsgErro = "CAEPF inválido.";
    return;
  }
  TVexaCalcDigito& m = *fsModulo;
  m.CalculoPadrao();
  const auto [d1, d2] = DoisDigitos(fsDocto.substr(0, 12));
  // The two digits are joined into one number and shifted by 12. The digits 9 and 3 give 93 + 12 =
  // 105, reduced to 5. The largest possible value is 111, so one subtraction is enough.
  int n = d1 * 10 + d2 + 12;
  if (n >= 100) n -= 100;
  // Written into the calculator so that Modulo().DigitoFinal() shows the shifted pair and not the
  // second digit alone.
  m.fsDigitoFinal = n;
  // Two places are needed for the text comparison: 5 must become "05".
  fsDigitoCalculado = Poem_Zeros(static_cast<int64_t>(n), 2);
  if (fsDigitoCalculado != fsDocto.substr(12, 2)) fsMsgErro = "CAEPF inválido." + Sufixo(".. Digito calculado: ");
}

void TVexaValidador::ValidarPlaca() {
  // Only length and character set are tested; the places of letters and digits are free, so
  // "ABC1D23" and "1234567" both pass.
  if (fsDocto.size() != 7 || !SoLetrasEDigitos(fsDocto))
    fsMsgErro = "Placa deve ter 7 dígitos. (Somente letras e números)";
}

void TVexaValidador::ValidarCNS() {
  AjustarDocto(15);
  const std::u32string doc = Utf8ToCodePoints(fsDocto);
  bool valido = false;
  if (doc.size() != 15) {
    fsMsgErro = "O número do Cartão Nacional do SUS deve ter 15 dígitos";
    return;
  }
  TVexaCalcDigito& m = *fsModulo;
  if (doc[0] == U'1' || doc[0] == U'2') {
    // Definitive card: eleven digits of the holder, then "000" and the digit, or "001"
    // and an adjusted digit when the plain one would be 10.
    m.MultiplicadorInicial = 5;
    // Weights 5 to 15 are exactly eleven, one per character of the body, with 15 on the first.
    // They match the provisional rule's weights for the same places, which leaves 4 to 1 for the
    // last four.
    m.MultiplicadorFinal = 15;
    m.FormulaDigito = frModulo11;
    const std::string corpo = Copy(fsDocto, 1, 11);
    m.Documento = corpo;
    m.Calcular();
    // The remainder is tested because DigitoFinal is 0 for both 0 and 1. The '1' of "001" stands
    // where the weight is 2, hence the + 2: remainder 1 becomes 3 and the last digit 11 - 3 = 8.
    const std::string esperado = m.ModuloFinal() == 1
                                     ? corpo + "001" + std::to_string(11 - ((m.SomaDigitos() + 2) % 11))
                                     : corpo + "000" + std::to_string(m.DigitoFinal());
    valido = fsDocto == esperado;
  } else if (doc[0] == U'7' || doc[0] == U'8' || doc[0] == U'9') {
    // Provisional card: the weighted sum of all fifteen characters is a multiple of 11.
    m.MultiplicadorInicial = 1;
    m.MultiplicadorFinal = 15;
    m.FormulaDigito = frModulo11;
    m.Documento = fsDocto;
    m.Calcular();
    valido = m.ModuloFinal() == 0;
  }
  // A first character other than 1, 2, 7, 8 or 9 enters neither branch and is refused here.
  if (!valido) fsMsgErro = "O número do Cartão Nacional do SUS informado é inválido!";
}

// ---------------------------------------------------------------------------
// Free functions

std::string ValidarDocumento(TVexaValTipoDocto TipoDocto, std::string_view Documento, std::string_view Complemento) {
  TVexaValidador v;
  // Keeps failures in the returned text. A kind outside the enumeration still throws when
  // Documento is not empty.
  v.RaiseExcept = false;
  v.PermiteVazio = false;
  // Set before SetDocumento, whose cleaning depends on the kind.
  v.TipoDocto = TipoDocto;
  v.SetDocumento(Documento);
  v.Complemento = std::string(Complemento);
  return v.Validar() ? std::string() : v.MsgErro();
}

std::string ValidarCPF(std::string_view Documento) { return ValidarDocumento(docCPF, Documento); }

std::string ValidarCNPJ(std::string_view Documento) { return ValidarDocumento(docCNPJ, Documento); }

}  // namespace vexa
