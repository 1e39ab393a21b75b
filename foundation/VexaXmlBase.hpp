// Typed values of XML fields and the text filters applied to whole XML texts.
//
// TVexaVariant is the value cell that the typed writer takes and the typed reads give:
// null, text, 32/64-bit integer, double, date-time or Boolean, with the conversions of
// the run-time library's variants (numbers as text use the pt-BR profile).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "VexaBase.hpp"
#include "VexaDFe.Conversao.hpp"

namespace vexa {

class TVexaXmlNode;
class TVexaXmlAttribute;

class TVexaVariant {
public:
  enum class TKind : uint8_t { Null, String, Integer, Int64, Double, DateTime, Boolean };

  TVexaVariant() = default;
  TVexaVariant(const char* v) : FKind(TKind::String), FValue(std::string(v ? v : "")) {}
  TVexaVariant(std::string v) : FKind(TKind::String), FValue(std::move(v)) {}
  TVexaVariant(std::string_view v) : FKind(TKind::String), FValue(std::string(v)) {}
  TVexaVariant(int v) : FKind(TKind::Integer), FValue(static_cast<int64_t>(v)) {}
  TVexaVariant(unsigned v) : FKind(TKind::Int64), FValue(static_cast<int64_t>(v)) {}
  TVexaVariant(long v) : FKind(TKind::Int64), FValue(static_cast<int64_t>(v)) {}
  TVexaVariant(long long v) : FKind(TKind::Int64), FValue(static_cast<int64_t>(v)) {}
  TVexaVariant(unsigned long v) : FKind(TKind::Int64), FValue(static_cast<int64_t>(v)) {}
  TVexaVariant(double v) : FKind(TKind::Double), FValue(v) {}
  TVexaVariant(bool v) : FKind(TKind::Boolean), FValue(v) {}
  static TVexaVariant FromDateTime(TDateTime v) {
    TVexaVariant r(v);
    r.FKind = TKind::DateTime;
    return r;
  }

  TKind Kind() const { return FKind; }
  bool IsNull() const { return FKind == TKind::Null; }

  // Null gives the empty text; numbers their decimal form (decimal comma); a date-time
  // its pt-BR text; Booleans "True" / "False".
  std::string AsString() const;
  // Text is read as a whole number; a double is rounded; raise EConvertError when the
  // value is not a number.
  int AsInteger() const;
  int64_t AsInt64() const;
  // Text is read with either decimal mark; raises EConvertError when not a number.
  double AsFloat() const;
  // Numbers are taken as date-times; text is read as a pt-BR date and time.
  TDateTime AsDateTime() const;
  // Text "true"/"false" in any case or a number (non-zero is true); EConvertError else.
  bool AsBoolean() const;

  bool operator==(const TVexaVariant& o) const { return FKind == o.FKind && FValue == o.FValue; }

private:
  TKind FKind = TKind::Null;
  std::variant<std::monostate, std::string, int64_t, double, bool> FValue;
};

// Decimal places of the decimal field types (1 for tcDe1 ... 10 for tcDe10); 0 for others.
int CasasDecimais(TVexaTipoCampo Tipo);

// Hook that may take over the typed reads: when it sets Processado, Result is the value.
using TObterConteudoTagProc = void (*)(TVexaXmlNode* ANode, TVexaTipoCampo Tipo, const std::string& ConteudoTag,
                                       bool& Processado, TVexaVariant& Result);
// Empty from start-up on.
extern TObterConteudoTagProc OnObterConteudoTag;

// Typed value of the node's trimmed content (a null node reads as an empty field):
// texts as text, integers (a leading '-' kept, every other non-digit ignored), decimals
// (with implied places when the node's FloatIsIntString is set), dates, times and
// Booleans. Empty integer, date and time fields read as the integer 0. Unreadable times
// and dates raise EConvertError.
TVexaVariant ObterConteudoTag(const TVexaXmlNode* ANode, TVexaTipoCampo Tipo);
// ObterConteudoTag(ANode, Tipo).AsFloat() with the text read once, telling too a text
// that states no number: a non-empty text of a decimal field without implied places
// that is no number reads as 0 and, when Ilegivel is given, is put there trimmed (left
// as it was otherwise).
double ObterConteudoDecimal(const TVexaXmlNode* ANode, TVexaTipoCampo Tipo, std::string* Ilegivel = nullptr);
// The attribute's value trimmed; empty for a null attribute.
std::string ObterConteudoTag(const TVexaXmlAttribute* AAtt);

// "True" when the text is "true" in any letter case, else "False".
std::string NormatizarBoolean(std::string_view aBool);

// The writers' text filter: accents removed, runs of blanks collapsed, line breaks
// replaced by QuebraLinha (each step when asked), then trimmed.
std::string FiltrarTextoXML(bool RetirarEspacos, std::string_view aTexto, bool RetirarAcentos = true,
                            bool SubstituirQuebrasLinha = true, std::string_view QuebraLinha = ";");

// The first character of ATexto that no XML document can carry - a control character
// other than tab, line feed and carriage return, a surrogate, U+FFFE, U+FFFF - or the
// first byte that is no UTF-8, with its 1-based position in characters, as a writer's
// refusal says it: "o caractere U+000B (de controle) na posição 11, que o XML não
// aceita", "o byte 0xE7 na posição 8, que não é UTF-8". Empty when the text can be
// carried whole (libxml2 decides).
std::string CaractereForaDoXml(std::string_view ATexto);
// ATexto with each such character, and each byte that is no UTF-8, made a blank.
std::string SemCaracteresForaDoXml(std::string_view ATexto);

// Line breaks removed, then blanks before "<" and after ">" removed (tabs stay).
std::string RemoverIdentacao(std::string_view aXML);
// "<" -> "&lt;" and ">" -> "&gt;" only.
std::string XmlToStr(std::string_view aXML);
// "&lt;" -> "<", "&gt;" -> ">", "&quot;" -> '"'; other entities stay.
std::string StrToXml(std::string_view aXML);
std::string IncluirCDATA(std::string_view aXML);
// A whole document carried as the text of an element: '&' first, then '<' and '>'
// become entities (quotes stay), so the receiver gets back exactly aXML.
std::string EscaparTextoXml(std::string_view aXML);
// aXML in CDATA that always stays one text: a "]]>" inside it is split across two
// sections ("]]" ends one, ">" starts the next). Without "]]>" equal to IncluirCDATA.
std::string IncluirCDATASeguro(std::string_view aXML);
// Every "<![CDATA[" and every "]]>" removed.
std::string RemoverCDATA(std::string_view aXML);
// For each prefix in order: "<prefix" -> "<", then "</prefix" -> "</". Attribute and
// namespace-declaration prefixes stay.
std::string RemoverPrefixos(std::string_view aXML, const std::vector<std::string>& APrefixo);
// RemoverPrefixos with "ns1:" .. "ns5:", "tc:", "ii:", "p1:", "nfse:", "m:".
std::string RemoverPrefixosDesnecessarios(std::string_view aXML);
// The clean-up of web-service answers: LF removed, "<br >", "<br>", "</br>" -> ";",
// "&#xD;", "&#xd;", "&amp;lt;", "&amp;gt;", "&#13;" removed, then TAB and CR removed.
std::string RemoverCaracteresDesnecessarios(std::string_view aXML);

}  // namespace vexa
