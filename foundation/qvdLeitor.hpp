// The older position-based XML reader. It never parses the document: it cuts nested
// groups out of the text level by level with substring searches and reads a field as the
// text between its opening and closing tags, converted by field type. Missing tags give
// empty texts, 0 or the zero date-time; malformed dates and times raise EConvertError.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "VexaDFe.Conversao.hpp"
#include "VexaXmlBase.hpp"

namespace vexa {

class TStream;

// Process-wide hook that may take over a field conversion: TAG is the searched name
// (trimmed, in capitals), ConteudoTag the trimmed field text. When it sets Processado,
// Valor is the field's value. Empty from start-up on.
using TLeitorLerValorCampoProc = void (*)(TVexaTipoCampo Tipo, const std::string& TAG, const std::string& ConteudoTag,
                                          TVexaVariant& Valor, bool& Processado);
extern TLeitorLerValorCampoProc OnLeitorLerValorCampo;

class TLeitor {
public:
  std::string Arquivo;  // the whole document
  std::string Grupo;    // where rCampo and rAtributo search
  bool FloatIsIntString = false;  // decimal fields hold digits with implied decimal places

  // The file's lines (encoding by byte-order mark, else Windows-1252) joined with CR LF,
  // a CR LF after the last one; file errors raise.
  bool CarregarArquivo(const std::string& CaminhoArquivo);
  bool CarregarArquivo(TStream& Stream);

  // The item-th group from "<TagInicio" to "</TagFim>" in the text of level nivel - 1
  // (level 0 is Arquivo); it becomes level nivel and Grupo. Empty when absent (the level
  // then keeps its earlier text). nivel outside 1..10 raises EListError.
  std::string rExtrai(int32_t nivel, std::string_view TagInicio, std::string_view TagFim = "", int32_t item = 1);
  // Typed value of the first TAG element of Grupo (tag names compared in capitals); a
  // non-blank TAGparada bounds the search: a field after it reads as empty.
  TVexaVariant rCampo(TVexaTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada = "");
  // The "CNPJ" field, or the "CPF" field when the CNPJ is blank.
  std::string rCampoCNPJCPF(std::string_view TAGparada = "");
  // Value of the quoted attribute, searched after Tag when Tag is given; empty when absent.
  std::string rAtributo(std::string_view Atributo, std::string_view Tag = "");
  int PosLast(std::string_view SubStr, std::string_view S) const;
  void GroupStore();
  // Grupo becomes the top of the stack (Arquivo when it is empty); ARemoveLast pops it.
  void GroupRestore(bool ARemoveLast = true);

  const std::string& Nivel(int32_t i) const { return FNivel.at(static_cast<size_t>(i)); }

private:
  std::array<std::string, 11> FNivel;
  std::vector<std::string> FGroup;
};

}  // namespace vexa
