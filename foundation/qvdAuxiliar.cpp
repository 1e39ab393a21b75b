/*
 * Cleans text for XML that is built as a string, and turns the validators' messages into yes or no
 * by testing whether they are empty.
 */
#include "qvdAuxiliar.hpp"

#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaValidador.hpp"

namespace vexa::qvdAuxiliar {

std::string FiltrarTextoXML(bool RetirarEspacos, std::string_view aTexto, bool RetirarAcentos,
                            bool SubstituirQuebrasLinha, std::string_view QuebraLinha) {
  std::string s(aTexto);
  if (RetirarAcentos) s = TiraAcentos(s);
  // Characters Windows-1252 lacks become their plain letter (or '?'), as the file will hold them.
  s = ParseText(AnsiToNativeString(NativeStringToAnsi(s)), false);
  // Only the plain blank collapses, and this runs before line breaks are replaced, so blanks that
  // QuebraLinha brings in are not collapsed.
  if (RetirarEspacos) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
      if (c == ' ' && !out.empty() && out.back() == ' ') continue;
      out.push_back(c);
    }
    s = std::move(out);
  }
  if (SubstituirQuebrasLinha) s = ChangeLineBreak(s, QuebraLinha);
  return Trim(s);
}

bool ValidarCNPJ(std::string_view Numero) { return vexa::ValidarCNPJ(Numero).empty(); }

bool ValidarCPF(std::string_view Numero) { return vexa::ValidarCPF(Numero).empty(); }

bool ValidarNumeros(std::string_view Texto) { return StrIsNumber(Texto); }

// An Offset of 0 or below searches from position 1.
int RetornarPosEx(std::string_view SubStr, std::string_view S, int Offset) {
  return Pos(SubStr, S, Offset < 1 ? 1 : Offset);
}

}  // namespace vexa::qvdAuxiliar
