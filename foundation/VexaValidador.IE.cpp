// State registration numbers (Inscrição Estadual) of the 26 states and the Federal
// District. One engine serves every state: a state (or one of its two layouts) picks
// a length, a positional mask and the parameters of one or two check digits, each a
// weighted digit sum reduced by a modulus with weights from one table.
#include <array>
#include <string>
#include <vector>

#include "VexaUtil.Strings.hpp"
#include "VexaValidador.hpp"

namespace vexa {

namespace {

constexpr std::string_view c0_9 = "0-9";

// Row r, column k: the weight of the character in the k-th place from the right.
constexpr int32_t cPesos[14][14] = {
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6},    {0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5},
    {2, 0, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6},    {0, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0},    {0, 2, 3, 4, 5, 6, 7, 0, 0, 8, 9, 0, 0, 0},
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5},    {0, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7, 8},
    {0, 0, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7},    {0, 0, 2, 1, 2, 1, 2, 1, 2, 1, 1, 2, 1, 0},
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 3, 0},  {0, 0, 0, 0, 10, 8, 7, 6, 5, 4, 3, 1, 0, 0},
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 3, 0, 0},   {0, 0, 2, 3, 4, 5, 6, 7, 8, 3, 4, 5, 6, 7},
};

// The parameters of one layout.
struct TLayoutIE {
  int Tamanho = 0;
  // Cell 0 checks the last of the 14 places, cell 13 the first; empty cells want a blank.
  std::array<std::string, 14> vDigitos{};
  std::string xROT = "E";
  int xMD = 11, xTP = 1;
  std::string yROT;
  int yMD = 0, yTP = 0;
  int FatorF = 0, FatorG = 0;

  // Sets the length and mask from a compact form written from the left: 'd' any
  // digit, 'X'/'Y' the first/second check digit, "[..]" a list or range, any other
  // character itself.
  void Mascara(std::string_view m) {
    std::vector<std::string> celulas;
    for (size_t i = 0; i < m.size(); ++i) {
      if (m[i] == 'd') celulas.emplace_back(c0_9);
      else if (m[i] == 'X') celulas.emplace_back("DVX");
      else if (m[i] == 'Y') celulas.emplace_back("DVY");
      else if (m[i] == '[') {
        const size_t fim = m.find(']', i);
        celulas.emplace_back(m.substr(i + 1, fim - i - 1));
        i = fim;
      } else celulas.emplace_back(1, m[i]);
    }
    Tamanho = static_cast<int>(celulas.size());
    vDigitos.fill({});
    for (int j = 0; j < Tamanho; ++j) vDigitos[static_cast<size_t>(Tamanho - 1 - j)] = celulas[static_cast<size_t>(j)];
  }
  void DigitoX(std::string_view rot, int md, int tp) { xROT = rot, xMD = md, xTP = tp; }
  void DigitoY(std::string_view rot, int md, int tp) { yROT = rot, yMD = md, yTP = tp; }
};

bool Contem(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }

// Whether character c fits mask cell `celula`; a digit of a check-digit cell is read.
bool ConfereCelula(const std::string& celula, char c, int& DVX, int& DVY) {
  if (celula.empty()) return c == ' ';
  if (celula == "DVX" || celula == "DVY" || celula == c0_9) {
    if (!CharIsNum(static_cast<unsigned char>(c))) return false;
    if (celula == "DVX") DVX = c - '0';
    else if (celula == "DVY") DVY = c - '0';
    return true;
  }
  if (Contem(celula, ',')) return Contem(celula, c);
  if (Contem(celula, '-')) return celula.size() >= 3 && c >= celula[0] && c <= celula[2];
  return c == celula[0];
}

}  // namespace

void TVexaValidador::ValidarIE() {
  if (UpperCase(Trim(fsDocto)) == "ISENTO") return;
  if (Complemento.empty()) {
    fsMsgErro = "Informe a UF no campo Complemento";
    return;
  }
  ValidarUF(Complemento);
  if (!fsMsgErro.empty()) return;
  {
    const char primeiro = fsDocto.empty() ? '\0' : fsDocto.front();
    if (!StrIsNumber(Copy(fsDocto, 2)) || !(CharIsNum(static_cast<unsigned char>(primeiro)) || primeiro == 'P')) {
      fsMsgErro = "Caracteres inválidos na Inscrição Estadual";
      return;
    }
  }
  // From here on the text holds digits and at most a leading 'P'.

  TLayoutIE L;
  const std::string& uf = Complemento;
  const size_t n = fsDocto.size();
  if (uf == "AC") {
    if (n == 9) {
      L.Mascara("01ddddddX");
    } else {
      L.Mascara("01dddddddddXY");
      L.DigitoX("E", 11, 2);
      L.DigitoY("E", 11, 1);
    }
  } else if (uf == "AL") {
    L.Mascara("24ddddddX");
    L.DigitoX("BD", 11, 1);
  } else if (uf == "AP") {
    L.Mascara("03ddddddX");
    L.DigitoX("CE", 11, 1);
    // Three numbering ranges with different constants.
    if (fsDocto >= "030170010" && fsDocto <= "030190229") L.FatorF = 1;
    else if (fsDocto >= "030190230") L.xROT = "E";
  } else if (uf == "AM") {
    L.Mascara("ddddddddX");
  } else if (uf == "BA") {
    if (n < 9) fsDocto = PadLeft(fsDocto, 9, U'0');
    L.Mascara("dddddddYX");
    const int md = Contem("0123458", fsDocto[1]) ? 10 : 11;
    L.DigitoX("E", md, 2);
    L.DigitoY("E", md, 3);
  } else if (uf == "CE") {
    L.Mascara("0dddddddX");
  } else if (uf == "DF") {
    L.Mascara("0[7,8]dddddddddXY");
    L.DigitoX("E", 11, 2);
    L.DigitoY("E", 11, 1);
  } else if (uf == "ES") {
    L.Mascara("ddddddddX");
  } else if (uf == "GO") {
    L.Mascara("[1,2]dddddddX");
    const int prefixo = StrToIntDef(Copy(fsDocto, 1, 2), 0);
    if (!(prefixo == 10 || prefixo == 11 || (prefixo >= 20 && prefixo <= 29)))
      fsMsgErro = VexaStr("Prefixo IE Inválido 10 ou 11 / 20 a 29");
    if (fsDocto >= "101031050" && fsDocto <= "101199979") L.FatorG = 1;
  } else if (uf == "MA") {
    L.Mascara("12ddddddX");
  } else if (uf == "MT") {
    if (n == 9) fsDocto = PadLeft(fsDocto, 11, U'0');
    L.Mascara("ddddddddddX");
  } else if (uf == "MS") {
    L.Mascara("28ddddddX");
  } else if (uf == "MG") {
    L.Mascara("dddddddddddXY");
    L.DigitoX("AE", 10, 10);
    L.DigitoY("E", 11, 11);
  } else if (uf == "PA") {
    L.Mascara("[1,7][5,6,7,8,9]ddddddX");
  } else if (uf == "PB") {
    L.Mascara("16ddddddX");
  } else if (uf == "PR") {
    L.Mascara("ddddddddXY");
    L.DigitoX("E", 11, 9);
    L.DigitoY("E", 11, 8);
  } else if (uf == "PE") {
    if (n == 14) {
      L.Mascara("18[1-9]ddddddddddX");
      L.DigitoX("E", 11, 7);
      L.FatorF = 1;
    } else {
      L.Mascara("dddddddXY");
      L.DigitoX("E", 11, 14);
      L.DigitoY("E", 11, 7);
    }
  } else if (uf == "PI") {
    L.Mascara("19ddddddX");
  } else if (uf == "RJ") {
    L.Mascara("[1,7,8,9]ddddddX");
    L.DigitoX("E", 11, 8);
  } else if (uf == "RN") {
    if (n == 9) {
      L.Mascara("20ddddddX");
      L.DigitoX("BD", 11, 1);
    } else {
      L.Mascara("20dddddddX");
      L.DigitoX("BD", 11, 11);
    }
  } else if (uf == "RS") {
    L.Mascara("dddddddddX");
  } else if (uf == "RO") {
    L.FatorF = 1;
    if (n == 9) {
      L.Mascara("[1-9]dddddddX");
      L.DigitoX("E", 11, 4);
    } else {
      L.Mascara("dddddddddddddX");
    }
  } else if (uf == "RR") {
    L.Mascara("24ddddddX");
    L.DigitoX("D", 9, 5);
  } else if (uf == "SC" || uf == "SE") {
    L.Mascara("ddddddddX");
  } else if (uf == "SP") {
    if (fsDocto.front() == 'P') {  // rural producer
      L.Mascara("PddddddddXddd");
      L.DigitoX("D", 11, 12);
    } else {
      L.Mascara("ddddddddXddY");
      L.DigitoX("D", 11, 12);
      L.DigitoY("D", 11, 13);
    }
  } else if (uf == "TO") {
    if (n == 11) {
      L.Mascara("29[0,9][1,2,3,9]ddddddX");
      L.DigitoX("E", 11, 6);
    } else {
      L.Mascara("ddddddddX");
    }
  }

  // Length.
  if (AjustarTamanho) fsDocto = PadLeft(fsDocto, L.Tamanho, U'0');
  const int tamanhoDocto = LengthNativeString(fsDocto);
  bool OK = L.Tamanho >= 1 && tamanhoDocto == L.Tamanho;
  if (!OK)
    fsMsgErro = "Tamanho inválido: Esperado " + std::to_string(L.Tamanho) + " caracteres, mas foram digitados somente " +
                std::to_string(tamanhoDocto) + " caracteres.";
  fsDocto = PadLeft(fsDocto, 14, U' ');
  const std::string& doc = fsDocto;  // 14 characters, all ASCII from here on when OK

  // Mask.
  int DVX = 0, DVY = 0;
  for (int i = 13; OK && i >= 0; --i) {
    const std::string& celula = L.vDigitos[static_cast<size_t>(i)];
    if (!ConfereCelula(celula, doc[static_cast<size_t>(13 - i)], DVX, DVY)) {
      OK = false;
      fsMsgErro = "Dígito " + std::to_string(L.Tamanho - i) + " deveria ser " + celula + " ";
    }
  }

  // Check digits.
  char Passo = 'X';
  std::string rot = L.xROT;
  int md = L.xMD, tp = L.xTP;
  while (OK && tp > 0) {
    int32_t SOMA = 0, SOMAq = 0;
    for (int k = 14; k >= 1; --k) {
      const char c = doc[static_cast<size_t>(14 - k)];
      if (!CharIsNum(static_cast<unsigned char>(c))) continue;
      const int32_t produto = (c - '0') * cPesos[tp - 1][k - 1];
      SOMA += produto;
      if (Contem(rot, 'A')) SOMAq += produto / 10;
    }
    if (Contem(rot, 'A')) SOMA += SOMAq;
    else if (Contem(rot, 'B')) SOMA *= 10;
    else if (Contem(rot, 'C')) SOMA += 5 + 4 * L.FatorF;

    int digito = SOMA % md;
    if (Contem(rot, 'E')) digito = md - digito;
    if (digito == 10) digito = L.FatorG;
    else if (digito == 11) digito = L.FatorF;

    OK = digito == (Passo == 'X' ? DVX : DVY);
    fsDigitoCalculado = std::to_string(digito);
    if (!OK) {
      fsMsgErro = "Dígito verificador inválido.";
      if (ExibeDigitoCorreto) fsMsgErro += ".. Calculado: " + fsDigitoCalculado;
    }
    if (Passo == 'Y') break;
    Passo = 'Y';
    rot = L.yROT;
    md = L.yMD;
    tp = L.yTP;
  }

  fsDocto = Trim(fsDocto);
  if (!fsMsgErro.empty()) fsMsgErro = "Insc.Estadual inválida para " + Complemento + " " + fsMsgErro;
}

}  // namespace vexa
