/*
 * Writes a document as XML text by appending to a string, and fills a bar-separated TXT version of
 * it from layout lines. wGrupo opens and closes groups, keeps the path of open groups for the
 * alerts and, through gtNivel, copies the group's layout lines into the TXT. wCampo formats and
 * checks one value, hands it to gtCampo for the TXT and appends its element, so a group has to be
 * opened before its fields are written. gtAjustarRegistros finishes the TXT after the last field,
 * and SalvarArquivo writes either text. Values that break a rule become lines of ListaDeAlertas.
 */
#include "qvdGerador.hpp"

#include <cmath>
#include <cstdio>

#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"
#include "qvdAuxiliar.hpp"

namespace vexa {

namespace {

const char* const CAlertaNenhumValor = "Nenhum valor informado";
const char* const CAlertaMenor = "Tamanho menor que o mínimo permitido";
const char* const CAlertaMaior = "Tamanho maior que o máximo permitido";
const char* const CAlertaInvalido = "Conteúdo inválido";
// Two bytes in UTF-8, which is why gtAjustarRegistros steps over it with a fixed 2.
const char* const CTrema = "\xC2\xA8";  // the TXT layout's field terminator

// Lines of a text broken at CR LF, CR or LF (a final break adds no empty line).
std::vector<std::string> QuebrarLinhas(std::string_view s) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(cur));
      cur.clear();
      // CR LF is one break; without this skip its LF would add an empty line.
      if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) lines.push_back(std::move(cur));
  return lines;
}

// The last line gets a CR LF too. QuebrarLinhas adds no empty line for that final break, so text
// can be split and joined repeatedly without growing.
std::string JuntarLinhas(const std::vector<std::string>& lines) {
  std::string r;
  for (const auto& l : lines) r += l + "\r\n";
  return r;
}

void SubstituirPrimeira(std::string& s, std::string_view de, std::string_view para) {
  size_t p = s.find(de);
  if (p != std::string::npos) s.replace(p, de.size(), para);
}

void SubstituirTodas(std::string& s, std::string_view de, std::string_view para) {
  size_t p = 0;
  while ((p = s.find(de, p)) != std::string::npos) {
    s.replace(p, de.size(), para);
    // Going on after the inserted text keeps a replacement that contains the marker from being
    // replaced again without end.
    p += para.size();
  }
}

// "7" with a minimum of 3 becomes "007"; a text already long enough is returned unchanged.
std::string PreencherZeros(std::string s, int minimo) {
  if (LengthNativeString(s) < minimo) s = PadLeft(s, minimo, U'0');
  return s;
}

// Gives the compact form of the CFe types: "2024-03-05T10:20:30" becomes "20240305102030".
std::string SomenteDigitos(std::string s, bool apenasNumeros) { return apenasNumeros ? OnlyNumber(s) : s; }

std::string FormatarData(TDateTime v) {
  int y, m, d;
  DecodeDate(v, y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

std::string FormatarHora(TDateTime v) {
  int h, n, s, ms;
  DecodeTime(v, h, n, s, ms);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, n, s);
  return buf;
}

// 1899-12-30 is day zero of TDateTime, so an unset value lands here. A value that holds only a
// time falls on the same day and counts as no date too.
bool DataZero(TDateTime v) {
  int y, m, d;
  DecodeDate(v, y, m, d);
  return y == 1899 && m == 12 && d == 30;
}

}  // namespace

// TAG may carry an attribute after the name, and a leading '/' closes the group. The prefix goes
// behind the slash: "/ide" with the prefix "x:" gives "/x:ide".
void TGerador::wGrupo(std::string_view TAG, std::string_view ID, bool Identar) {
  const bool fechando = !TAG.empty() && TAG.front() == '/';
  std::string nome = fechando ? "/" + Prefixo + std::string(TAG.substr(1)) : Prefixo + std::string(TAG);

  // Has to come before gtCampo below, because it sets IDNivel and appends the layout lines that
  // gtCampo fills.
  gtNivel(ID);
  // An attribute of the group feeds the TXT layout like a field.
  if (nome.find("=\"") != std::string::npos || nome.find("= \"") != std::string::npos) {
    // For 'inf versao="1.00"' the name runs from the blank to the '=' and the value between the
    // first two quotes, giving "versao" and "1.00". Later attributes reach the XML but not the
    // TXT.
    size_t b = nome.find(' ');
    if (b != std::string::npos) {
      size_t eq = nome.find('=', b);
      size_t q1 = nome.find('"');
      size_t q2 = q1 == std::string::npos ? q1 : nome.find('"', q1 + 1);
      if (eq != std::string::npos && q2 != std::string::npos)
        gtCampo(nome.substr(b + 1, eq - b - 1), nome.substr(q1 + 1, q2 - q1 - 1));
    }
  }

  if (!fechando) {
    FTagNivel += "<" + nome + ">";
  } else {
    std::string semBarra = nome.substr(1);
    // An opening such as 'det nItem="1"' stands in the path with its attribute, so searching for
    // the bare name would miss it. The path is cut from its first "<det" instead, which also drops
    // whatever was opened inside.
    if (StartsStr("det", semBarra)) {
      size_t p = FTagNivel.find("<det");
      FTagNivel = p == std::string::npos ? std::string() : FTagNivel.substr(0, p);
    } else {
      std::string abertura = "<" + semBarra + ">";
      size_t p = FTagNivel.find(abertura);
      if (p != std::string::npos) FTagNivel.erase(p, abertura.size());
    }
  }

  // A closing tag lowers the level before it is written and an opening one raises it afterwards,
  // so both get the same indentation and the content one step more. The max with 0 below keeps an
  // unmatched close from asking for a negative number of blanks.
  if (Identar && fechando) --Opcoes.FNivelIdentacao;
  if (Opcoes.IdentarXML)
    ArquivoFormatoXML += std::string(std::max(0, Opcoes.TamanhoIdentacao * Opcoes.FNivelIdentacao), ' ') + "<" +
                         nome + ">\r\n";
  else
    ArquivoFormatoXML += "<" + nome + ">";
  if (Identar && !fechando) ++Opcoes.FNivelIdentacao;
}

// Works in three stages: the switch turns valor into conteudo and vazio, the length checks pick an
// alert, and the TXT and XML are written. An empty value gives an empty element when ocorrencias
// is exactly 1 and no element otherwise.
void TGerador::wCampo(TVexaTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min, int16_t max,
                      int16_t ocorrencias, const TVexaVariant& valor, std::string_view Descricao, bool ParseTextoXML,
                      std::string_view Atributo) {
  if (ocorrencias < 0) return;

  const std::string id = Trim(ID);
  const std::string atributo = Trim(Atributo);
  const std::string tag = Prefixo + Trim(TAG);
  int tamMin = min, tamMax = max;
  std::string conteudo;
  bool vazio = false;

  switch (Tipo) {
    case tcStr:
      conteudo = Trim(valor.AsString());
      vazio = conteudo.empty();
      break;
    case tcStrOrig:
      conteudo = valor.AsString();
      vazio = conteudo.empty();
      break;
    case tcNumStr:
      conteudo = Trim(valor.AsString());
      vazio = conteudo.empty();
      // An empty value is not filled, since zeros would make it look like a number that was given.
      if (!vazio) conteudo = PreencherZeros(conteudo, tamMin);
      break;
    case tcEsp:
      conteudo = Trim(valor.AsString());
      vazio = conteudo.empty();
      if (!StrIsNumber(conteudo)) wAlerta(id, tag, Descricao, CAlertaInvalido);
      break;
    case tcInt:
    case tcInt64: {
      std::string texto = Trim(valor.AsString());
      if (Tipo == tcInt) {
        int v;
        conteudo = TryStrToInt(texto, v) ? IntToStr(v) : "0";
      } else {
        int64_t v;
        conteudo = TryStrToInt64(texto, v) ? IntToStr(v) : "0";
      }
      // Has to be tested before the zero fill: with a min of 3 the "0" becomes "000" and would no
      // longer match.
      vazio = conteudo == "0" && ocorrencias == 0;
      conteudo = PreencherZeros(conteudo, tamMin);
      break;
    }
    case tcDat:
    case tcDatCFe: {
      TDateTime d = valor.AsDateTime();
      conteudo = SomenteDigitos(FormatarData(d), Tipo == tcDatCFe);
      vazio = DataZero(d);
      break;
    }
    case tcDatHor:
    case tcDatHorCFe: {
      TDateTime d = valor.AsDateTime();
      conteudo = SomenteDigitos(FormatarData(d) + "T" + FormatarHora(d), Tipo == tcDatHorCFe);
      vazio = DataZero(d);
      break;
    }
    case tcHor:
    case tcHorCFe: {
      TDateTime d = valor.AsDateTime();
      conteudo = SomenteDigitos(FormatarHora(d), Tipo == tcHorCFe);
      // Midnight is "00:00:00", or "000000" in the compact form, so a time of nothing but zeros
      // counts as empty.
      vazio = conteudo.find_first_not_of("0:") == std::string::npos;
      break;
    }
    case tcDatVcto:
    case tcDatUSA:
    case tcDatBol: {
      TDateTime d = valor.AsDateTime();
      int y, m, dd;
      DecodeDate(d, y, m, dd);
      char buf[32];
      // For 5 March 2024 the three forms are "05/03/2024", "03/05/2024" and "05032024".
      if (Tipo == tcDatVcto)
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", dd, m, y);
      else if (Tipo == tcDatUSA)
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, dd, y);
      else
        std::snprintf(buf, sizeof buf, "%02d%02d%04d", dd, m, y);
      conteudo = buf;
      vazio = DataZero(d);
      break;
    }
    case tcBoolStr:
    case tcBool: {
      bool b = false;
      try {
        b = valor.AsBoolean();
      } catch (const EConvertError&) {
        b = false;
      }
      conteudo = b ? "true" : "false";
      // false is a value and not an absence, so it is written even in an optional field.
      vazio = false;
      break;
    }
    default: {  // the decimal types
      const int casas = CasasDecimais(Tipo);
      // The limits given count digits, and the separator takes one more character: a max of 15
      // with two decimals admits 16 characters, 13 digits before the separator and 2 after it.
      if (!Opcoes.SuprimirDecimais) {
        ++tamMin;
        ++tamMax;
      }
      double numero = 0;
      bool convertido = true;
      try {
        numero = valor.AsFloat();
      } catch (const EConvertError&) {
        convertido = false;
      }
      if (!convertido || !std::isfinite(numero)) {
        // Resetting numero lets the zero test below treat a failed conversion, a NaN or an
        // infinity like a plain zero.
        numero = 0;
        conteudo = "0.00";
      } else {
        TFormatSettings fs = DefaultFormatSettings();
        fs.DecimalSeparator = Opcoes.DecimalChar;
        fs.ThousandSeparator = '\0';
        conteudo = FormatFloat(casas > 0 ? "0." + std::string(static_cast<size_t>(casas), '0') : "0", numero, fs);
        // Only whole values lose their decimals: with two places 12 gives "12", while 12.5 stays
        // "12.50".
        if (Opcoes.SuprimirDecimais && numero == std::trunc(numero))
          conteudo = FormatFloat("0", numero, fs);
      }
      vazio = numero == 0 && ocorrencias == 0;
      conteudo = PreencherZeros(conteudo, tamMin);
      break;
    }
  }

  std::string alerta;
  // Measured before the text is filtered, so characters added by escaping do not count: "A&B" has
  // length 3.
  const int tamanho = LengthNativeString(conteudo);
  if (vazio && ocorrencias == 1 && tamMin > 0)
    alerta = CAlertaNenhumValor;
  else if (!vazio && tamanho < tamMin)
    alerta = CAlertaMenor;
  // Comes last on purpose: one alert is kept per call, and this one replaces the one chosen above.
  if (tamanho > tamMax) alerta = CAlertaMaior;
  // Repeats the value as it was passed in, not the formatted or zero-filled text.
  if (!alerta.empty() && alerta != CAlertaNenhumValor && !vazio) alerta += " [" + valor.AsString() + "]";
  wAlerta(id, tag, Descricao, alerta);

  if (Opcoes.SomenteValidar) return;
  // Called for an empty value too, so that the field's place in the TXT line is emptied even when
  // the XML gets no element.
  gtCampo(tag, vazio ? std::string() : conteudo);

  const std::string attr = atributo.empty() ? std::string() : " " + atributo;
  std::string elemento;
  if (ocorrencias == 1 && vazio) {
    elemento = Opcoes.TagVaziaNoFormatoResumido ? "<" + tag + attr + "/>" : "<" + tag + attr + "></" + tag + ">";
  } else if (!vazio) {
    std::string texto =
        ParseTextoXML
            ? qvdAuxiliar::FiltrarTextoXML(Opcoes.RetirarEspacos, conteudo, Opcoes.RetirarAcentos, true, Opcoes.QuebraLinha)
            : conteudo;
    elemento = "<" + tag + attr + ">" + texto + "</" + tag + ">";
  }
  if (elemento.empty()) return;
  if (Opcoes.IdentarXML)
    ArquivoFormatoXML +=
        std::string(std::max(0, Opcoes.TamanhoIdentacao * Opcoes.FNivelIdentacao), ' ') + elemento + "\r\n";
  else
    ArquivoFormatoXML += elemento;
}

// The count of digits chooses the element: 1 to 11 give a CPF, none or more than 11 a CNPJ. Ten
// digits are filled to 11 as a CPF, and twelve are filled to 14 as a CNPJ.
void TGerador::wCampoCNPJCPF(std::string_view id1, std::string_view id2, std::string_view CNPJCPF, bool obrigatorio,
                             bool PreencheZeros) {
  const int16_t ocorrencias = obrigatorio ? 1 : 0;
  std::string numero = OnlyNumber(Trim(CNPJCPF));
  const int digitos = static_cast<int>(numero.size());
  if (digitos >= 1 && digitos <= 11) {
    if (PreencheZeros && digitos != 11) numero = PadLeft(numero, 11, U'0');
    wCampo(tcStr, id2, "CPF", 0, 11, ocorrencias, numero);
    if (!qvdAuxiliar::ValidarCPF(numero)) wAlerta(id2, "CPF", "CPF", CAlertaInvalido);
  } else {
    // A missing optional number stays empty and gives no element, while a missing required one
    // becomes fourteen zeros and is then checked like any other.
    if (PreencheZeros && digitos != 14 && (obrigatorio || digitos > 0)) numero = PadLeft(numero, 14, U'0');
    wCampo(tcStr, id1, "CNPJ", 0, 14, ocorrencias, numero);
    if (!OnlyNumber(numero).empty() && !qvdAuxiliar::ValidarCNPJ(numero))
      wAlerta(id1, "CNPJ", "CNPJ", CAlertaInvalido);
  }
  const size_t n = OnlyNumber(numero).size();
  // Reached with a length that fits neither number, such as 15 digits, or 12 without the zero
  // fill. This alert carries both IDs and comes on top of those above.
  if (n != 0 && n != 11 && n != 14)
    wAlerta(std::string(id1) + "-" + std::string(id2), "CNPJ-CPF", "CNPJ/CPF", CAlertaInvalido);
}

// obrigatorio and CNPJ matter only when cPais is 1058. Any other value writes an empty CNPJ
// element, with a min of 0 so that no alert about a missing value follows.
void TGerador::wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int32_t cPais, bool obrigatorio) {
  if (cPais == 1058) {
    std::string numero = OnlyNumber(Trim(CNPJ));
    wCampo(tcEsp, ID, "CNPJ", 14, 14, obrigatorio ? 1 : 0, numero, "CNPJ(MF)");
    if (!qvdAuxiliar::ValidarCNPJ(numero)) wAlerta(ID, "CNPJ", "CNPJ(MF)", CAlertaInvalido);
  } else {
    wCampo(tcStr, ID, "CNPJ", 0, 0, 1, "");
  }
}

// Same two paths as wCampoCNPJ, with a length of 11.
void TGerador::wCampoCPF(std::string_view ID, std::string_view CPF, int32_t cPais, bool obrigatorio) {
  if (cPais == 1058) {
    std::string numero = OnlyNumber(Trim(CPF));
    wCampo(tcEsp, ID, "CPF", 11, 11, obrigatorio ? 1 : 0, numero, "CPF");
    if (!qvdAuxiliar::ValidarCPF(numero)) wAlerta(ID, "CPF", "CPF", CAlertaInvalido);
  } else {
    wCampo(tcStr, ID, "CPF", 0, 0, 1, "");
  }
}

void TGerador::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                       std::string_view Alerta) {
  std::string linha = Opcoes.FormatoAlerta;
  // The path is that of the groups open at this moment, so an alert has to be raised before its
  // group is closed.
  SubstituirTodas(linha, "%TAGNIVEL%", FTagNivel);
  SubstituirTodas(linha, "%TAG%", TAG);
  SubstituirTodas(linha, "%ID%", ID);
  SubstituirTodas(linha, "%MSG%", Alerta);
  SubstituirTodas(linha, "%DESCRICAO%", Trim(Descricao));
  // A blank Alerta records nothing, which lets wCampo call this for every field without testing
  // first.
  if (!Trim(Alerta).empty()) ListaDeAlertas.push_back(VexaStr(linha));
}

// Appends the text as it stands: nothing is escaped, prefixed or indented, and the TXT is not
// touched.
void TGerador::wTexto(std::string_view Texto) { ArquivoFormatoXML += Texto; }

// Makes ID the current level and appends a copy of each layout line bearing its marker, with the
// fields still unfilled. A group opened again thus gets a new line. wGrupo also calls this on
// closing, so an ID given there copies the lines once more.
void TGerador::gtNivel(std::string_view ID) {
  IDNivel = UpperCase(ID);
  if (IDNivel.empty()) return;
  const std::string marcador = "<" + IDNivel + ">";
  for (const auto& linha : LayoutArquivoTXT)
    if (UpperCase(linha).find(marcador) != std::string::npos) ArquivoFormatoTXT += linha + "\r";
}

// With IDNivel "B01", tag "cUF" and content "35", the line "<B01>B|CUF¨|CNF¨|" becomes
// "<B01>B|35|CNF¨|". Filling removes the terminator, so the same field of a repeated group goes to
// the newer line and leaves the filled one alone.
void TGerador::gtCampo(std::string_view Tag, std::string_view ConteudoProcessado) {
  if (LayoutArquivoTXT.empty()) return;
  const std::string marcador = "<" + IDNivel + ">";
  const std::string campo = "|" + UpperCase(Trim(Tag)) + CTrema;
  std::vector<std::string> linhas = QuebrarLinhas(ArquivoFormatoTXT);
  for (auto& linha : linhas) {
    if (linha.find(marcador) == std::string::npos) continue;
    if (UpperCase(linha).find(UpperCase("|" + std::string(Tag) + CTrema)) == std::string::npos) continue;
    // The test above ignores case, but this looks for the name in upper case, so the layout has to
    // write its field names that way.
    SubstituirPrimeira(linha, campo, "|" + std::string(ConteudoProcessado));
  }
  ArquivoFormatoTXT = JuntarLinhas(linhas);
}

// Call it once the last field is written: it strips the level markers by which gtCampo finds its
// lines.
void TGerador::gtAjustarRegistros(std::string_view ID) {
  if (LayoutArquivoTXT.empty()) return;
  std::vector<std::string> mantidas;
  for (auto& linha : QuebrarLinhas(ArquivoFormatoTXT)) {
    bool intacta = false;
    // A line still equal to its layout line, terminators included, received no field at all and is
    // dropped.
    if (linha.find(CTrema) != std::string::npos)
      for (const auto& l : LayoutArquivoTXT)
        if (l == linha) intacta = true;
    if (!intacta) mantidas.push_back(std::move(linha));
  }

  std::vector<std::string> campos;
  for (const auto& l : LayoutArquivoTXT) {
    size_t p = 0;
    while ((p = l.find('|', p)) != std::string::npos) {
      size_t f = l.find(CTrema, p);
      if (f == std::string::npos) break;
      // Takes the text from the bar through both bytes of the terminator, as in "|CNF¨".
      campos.push_back(l.substr(p, f - p + 2));
      p = f + 2;
    }
  }

  for (auto& linha : mantidas) {
    size_t pid = linha.find("^ID^");
    if (pid != std::string::npos && pid > 0) linha.replace(pid, 4, ID);
    // Places that no field filled shrink to a bare "|", which keeps the later columns in position.
    for (const auto& c : campos) SubstituirPrimeira(linha, c, "|");
    size_t gt = linha.find('>');
    if (gt == std::string::npos) continue;
    linha = Trim(linha.substr(gt + 1));
    std::string registro = linha.substr(0, linha.find('|'));
    // Lowers the final letter of the record name, so "B12A" becomes "B12a". Names of one or two
    // characters, names ending in a digit and "NOTA FISCAL" stay as they are; the length test also
    // ensures that back() has a character to read.
    if (LengthNativeString(registro) > 2 && UpperCase(registro) != "NOTA FISCAL" &&
        !CharIsNum(static_cast<unsigned char>(registro.back()))) {
      std::string novo = registro;
      novo.back() = static_cast<char>(std::tolower(static_cast<unsigned char>(novo.back())));
      size_t p = UpperCase(linha).find(UpperCase(registro));
      if (p != std::string::npos) linha.replace(p, registro.size(), novo);
    }
  }
  ArquivoFormatoTXT = JuntarLinhas(mantidas);
}

// Any format but fgXML saves the TXT as it stands at the call, so gtAjustarRegistros has to run
// before this. The text is narrowed to ANSI and gets a final CR LF.
bool TGerador::SalvarArquivo(const std::string& CaminhoArquivo, TqvdFormatoGravacao FormatoGravacao) {
  const std::string& texto = FormatoGravacao == fgXML ? ArquivoFormatoXML : ArquivoFormatoTXT;
  WriteToFile(CaminhoArquivo, NativeStringToAnsi(texto) + "\r\n");
  return true;
}

}  // namespace vexa
