/*
 * Reads the text of XML nodes into typed values and cleans whole XML texts before or after
 * parsing. A typed read trims the node's content, offers it to an optional process-wide hook, and
 * otherwise converts it by field type into a variant cell, whose own conversions then serve the
 * caller. Decimal fields have a shorter route that skips the variant and can report text that is
 * no number. The text filters work on plain strings by search and replace, without parsing, so
 * they also touch matches inside text content. Character checks leave the decision to libxml2.
 */
#include "VexaXmlBase.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <libxml/chvalid.h>
#include <libxml/xmlstring.h>

#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

// One pointer shared by the whole process. While it is set, ObterConteudoDecimal also gives up its
// direct reading, so that the hook sees decimal fields too.
TObterConteudoTagProc OnObterConteudoTag = nullptr;

// ---------------------------------------------------------------------------
// TVexaVariant

namespace {

// Being noreturn lets callers use it in a catch block and go on as if the number had been read,
// with no dummy value.
[[noreturn]] void ThrowCast(const std::string& text, const char* target) {
  throw EConvertError("Não foi possível converter '" + text + "' para " + target);
}

// With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
int64_t RoundHalfEven(double v) {
  // The run-time library's variant conversion of a double to an integer rounds halves to even.
  return static_cast<int64_t>(std::nearbyint(v));
}

}  // namespace

// FKind says which alternative FValue holds: Integer and Int64 share int64_t, Double and DateTime
// share double. A kind that disagrees with its alternative would make std::get throw.
std::string TVexaVariant::AsString() const {
  switch (FKind) {
    case TKind::Null: return {};
    case TKind::String: return std::get<std::string>(FValue);
    case TKind::Integer:
    case TKind::Int64: return IntToStr(std::get<int64_t>(FValue));
    case TKind::Double: return FloatToStrGeneral(std::get<double>(FValue), DefaultFormatSettings().DecimalSeparator);
    case TKind::DateTime: return DateTimeToStr(std::get<double>(FValue));
    case TKind::Boolean: return std::get<bool>(FValue) ? "True" : "False";
  }
  return {};
}

int64_t TVexaVariant::AsInt64() const {
  switch (FKind) {
    case TKind::Null: return 0;
    case TKind::String: {
      const std::string& s = std::get<std::string>(FValue);
      int64_t v;
      // Whole numbers are tried first, because a detour through double would lose digits beyond
      // 2^53. Only other text, such as "2,5", is read as a decimal and rounded, here to 2.
      if (TryStrToInt64(Trim(s), v)) return v;
      double d;
      try {
        d = StringToFloat(Trim(s));
      } catch (const EConvertError&) {
        ThrowCast(s, "inteiro");
      }
      return RoundHalfEven(d);
    }
    case TKind::Integer:
    case TKind::Int64: return std::get<int64_t>(FValue);
    case TKind::Double:
    case TKind::DateTime: return RoundHalfEven(std::get<double>(FValue));
    // True is -1 here and in AsFloat, not 1; AsBoolean takes any non-zero number as true, so the
    // value survives the round trip.
    case TKind::Boolean: return std::get<bool>(FValue) ? -1 : 0;
  }
  return 0;
}

int TVexaVariant::AsInteger() const {
  int64_t v = AsInt64();
  // The range is checked before narrowing: 2147483648 raises an error instead of wrapping to a
  // negative int.
  if (v < INT32_MIN || v > INT32_MAX) ThrowCast(AsString(), "inteiro");
  return static_cast<int>(v);
}

double TVexaVariant::AsFloat() const {
  switch (FKind) {
    case TKind::Null: return 0;
    case TKind::String: {
      const std::string& s = std::get<std::string>(FValue);
      try {
        return StringToFloat(Trim(s));
      } catch (const EConvertError&) {
        ThrowCast(s, "número");
      }
    }
    case TKind::Integer:
    case TKind::Int64: return static_cast<double>(std::get<int64_t>(FValue));
    case TKind::Double:
    case TKind::DateTime: return std::get<double>(FValue);
    case TKind::Boolean: return std::get<bool>(FValue) ? -1 : 0;
  }
  return 0;
}

TDateTime TVexaVariant::AsDateTime() const {
  if (FKind == TKind::String) return StrToDateTime(std::get<std::string>(FValue));
  // Refused explicitly, since AsFloat would turn true into -1 and pass it off as a date. Null
  // falls through and gives 0.
  if (FKind == TKind::Boolean) ThrowCast(AsString(), "data e hora");
  return AsFloat();
}

bool TVexaVariant::AsBoolean() const {
  switch (FKind) {
    case TKind::Null: return false;
    case TKind::String: {
      std::string s = Trim(std::get<std::string>(FValue));
      // The two words come before the numeric reading, which would reject them; after that "0" is
      // false and "2" is true.
      if (SameText(s, "true")) return true;
      if (SameText(s, "false")) return false;
      double d;
      try {
        d = StringToFloat(s);
      } catch (const EConvertError&) {
        ThrowCast(s, "booleano");
      }
      return d != 0;
    }
    case TKind::Integer:
    case TKind::Int64: return std::get<int64_t>(FValue) != 0;
    case TKind::Double:
    case TKind::DateTime: return std::get<double>(FValue) != 0;
    case TKind::Boolean: return std::get<bool>(FValue);
  }
  return false;
}

// ---------------------------------------------------------------------------
// Typed reads

int CasasDecimais(TVexaTipoCampo Tipo) {
  switch (Tipo) {
    case tcDe1: return 1;
    case tcDe2: return 2;
    case tcDe3: return 3;
    case tcDe4: return 4;
    case tcDe5: return 5;
    case tcDe6: return 6;
    case tcDe7: return 7;
    case tcDe8: return 8;
    case tcDe10: return 10;
    // The 0 also serves as the test for "not a decimal type" in ObterConteudoDecimal, so a new
    // decimal type needs its own case here.
    default: return 0;
  }
}


namespace {

// The digits of the text as a number, negative when the text starts with '-'.
int64_t ReadInteger(const std::string& content, bool is64) {
  std::string digits = OnlyNumber(content);
  // The sign was lost with the other non-digits and is put back: "-1.234" becomes "-1234". A lone
  // "-" leaves no digits, stays empty and reads as 0.
  if (!content.empty() && content[0] == '-' && !digits.empty()) digits.insert(digits.begin(), '-');
  if (is64) return StrToInt64Def(digits, 0);
  return StrToIntDef(digits, 0);
}

// The positions are 1-based starts of two-digit groups. Hour and minute must be readable, while
// missing seconds count as 0, so "10:30" is 10:30:00.
TDateTime ReadTime(const std::string& s, int hourAt, int minAt, int secAt) {
  int h = StrToInt(Copy(s, hourAt, 2));
  int n = StrToInt(Copy(s, minAt, 2));
  int sec = StrToIntDef(Copy(s, secAt, 2), 0);
  return EncodeTime(h, n, sec, 0);
}

}  // namespace

TVexaVariant ObterConteudoTag(const TVexaXmlNode* ANode, TVexaTipoCampo Tipo) {
  std::string conteudo = ANode ? Trim(ANode->Content()) : std::string();
  bool floatIsInt = ANode ? ANode->FloatIsIntString : false;

  // The hook runs before any check, so it is also called for a null node and for empty content.
  // Unless it sets processado, whatever it put in result is dropped and the normal reading
  // follows.
  if (OnObterConteudoTag) {
    bool processado = false;
    TVexaVariant result;
    OnObterConteudoTag(const_cast<TVexaXmlNode*>(ANode), Tipo, conteudo, processado, result);
    if (processado) return result;
  }

  switch (Tipo) {
    case tcStr:
    case tcEsp:
    case tcStrOrig:
    case tcNumStr: return conteudo;
    case tcInt:
      if (conteudo.empty()) return 0;
      return static_cast<int>(ReadInteger(conteudo, false));
    case tcInt64:
      // This 0 has kind Integer, not Int64, and the empty dates below do the same; operator==
      // compares kinds, so it differs from an Int64 or DateTime zero.
      if (conteudo.empty()) return 0;
      return static_cast<long long>(ReadInteger(conteudo, true));
    case tcDe1:
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe5:
    case tcDe6:
    case tcDe7:
    case tcDe8:
    case tcDe10:
      // The digits carry no decimal mark: "1234" in a tcDe2 field stands for 12.34.
      if (floatIsInt) return StringDecimalToFloat(conteudo, static_cast<int16_t>(CasasDecimais(Tipo)));
      return StringToFloatDef(conteudo, 0);
    case tcDat:
    case tcDatHor:
    case tcDatCFe:
    case tcDatHorCFe:
      if (conteudo.empty()) return 0;
      return TVexaVariant::FromDateTime(EncodeDataHora(conteudo, "YYYY/MM/DD"));
    case tcDatVcto:
      if (conteudo.empty()) return 0;
      return TVexaVariant::FromDateTime(EncodeDataHora(conteudo, "DD/MM/YYYY"));
    case tcDatUSA:
      if (conteudo.empty()) return 0;
      return TVexaVariant::FromDateTime(EncodeDataHora(conteudo, "MM/DD/YYYY"));
    case tcHor:
      if (conteudo.empty()) return 0;
      // Groups at 1, 4 and 7 skip one separator each, as in "10:30:15"; tcHorCFe below has none,
      // as in "103015".
      return TVexaVariant::FromDateTime(ReadTime(conteudo, 1, 4, 7));
    case tcHorCFe:
      if (conteudo.empty()) return 0;
      return TVexaVariant::FromDateTime(ReadTime(conteudo, 1, 3, 5));
    case tcDatBol:
      if (conteudo.empty()) return 0;
      // Day, month and year without separators: "25122024" yields 2024, 12, 25.
      return TVexaVariant::FromDateTime(
          EncodeDate(StrToInt(Copy(conteudo, 5, 4)), StrToInt(Copy(conteudo, 3, 2)), StrToInt(Copy(conteudo, 1, 2))));
    case tcBool:
    case tcBoolStr:
      if (conteudo.empty()) return false;
      // Only the word "true" counts, so "1" is false here although AsBoolean on the text "1" gives
      // true.
      return NormatizarBoolean(conteudo) == "True";
  }
  throw Exception("Node <" + (ANode ? ANode->Name() : std::string()) + "> com conteúdo inválido. " + conteudo);
}

double ObterConteudoDecimal(const TVexaXmlNode* ANode, TVexaTipoCampo Tipo, std::string* Ilegivel) {
  // A null node returns before the hook is considered, unlike in ObterConteudoTag.
  if (ANode == nullptr) return 0;
  if (OnObterConteudoTag || CasasDecimais(Tipo) == 0 || ANode->FloatIsIntString) {
    // The general reading; a 0 from a text that is no number told apart afterwards.
    const double v = ObterConteudoTag(ANode, Tipo).AsFloat();
    // Only a 0 is ambiguous: "0,00" is a real zero, "abc" is not a number, so the text is looked
    // at again just in that case.
    if (v == 0 && Ilegivel && !ANode->FloatIsIntString) {
      double lido;
      std::string texto = Trim(ANode->Content());
      if (!texto.empty() && !TentarStringToFloat(texto, lido)) *Ilegivel = std::move(texto);
    }
    return v;
  }
  // TentarStringToFloat trims the text itself; blanks alone state nothing.
  const std::string conteudo = ANode->Content();
  double v;
  if (TentarStringToFloat(conteudo, v)) return v;
  if (Ilegivel) {
    std::string texto = Trim(conteudo);
    if (!texto.empty()) *Ilegivel = std::move(texto);
  }
  return 0;
}

std::string ObterConteudoTag(const TVexaXmlAttribute* AAtt) { return AAtt ? Trim(AAtt->Content()) : std::string(); }

// ---------------------------------------------------------------------------
// Text filters

std::string NormatizarBoolean(std::string_view aBool) { return LowerCase(aBool) == "true" ? "True" : "False"; }

std::string FiltrarTextoXML(bool RetirarEspacos, std::string_view aTexto, bool RetirarAcentos,
                            bool SubstituirQuebrasLinha, std::string_view QuebraLinha) {
  std::string r(aTexto);
  if (RetirarAcentos) r = TiraAcentos(r);
  // One pass only halves a run of blanks, so it repeats: five become three, then two, then one.
  if (RetirarEspacos)
    while (r.find("  ") != std::string::npos) r = FastStringReplace(r, "  ", " ", rfReplaceAll);
  // Comes after the collapse, so blanks beside a line break are kept next to its replacement.
  if (SubstituirQuebrasLinha) r = ChangeLineBreak(r, QuebraLinha);
  return Trim(r);
}

namespace {

// One character of a text as an XML document may carry it: its code point (-1 for a
// byte that is no UTF-8) and its length in bytes (1 for such a byte).
struct TCaractereXml {
  int Codigo;
  size_t Tamanho;
  bool Aceito() const { return Codigo >= 0 && xmlIsCharQ(Codigo); }
};

// APos must lie inside the text. The length passed in is capped at the bytes left, so libxml2 does
// not read past the view, and it comes back as the bytes used. The size returned is at least 1,
// which keeps the callers' loops moving.
TCaractereXml CaractereEm(std::string_view ATexto, size_t APos) {
  int tamanho = static_cast<int>(std::min<size_t>(ATexto.size() - APos, 4));
  const int c = xmlGetUTF8Char(reinterpret_cast<const xmlChar*>(ATexto.data() + APos), &tamanho);
  if (c < 0 || tamanho <= 0) return {-1, 1};
  return {c, static_cast<size_t>(tamanho)};
}

}  // namespace

std::string CaractereForaDoXml(std::string_view ATexto) {
  // Counts characters while p counts bytes: in UTF-8 "ação" followed by U+0001, the fault is at
  // byte offset 6 but position 5.
  size_t posicao = 1;
  for (size_t p = 0; p < ATexto.size(); ++posicao) {
    const TCaractereXml c = CaractereEm(ATexto, p);
    if (!c.Aceito()) {
      char codigo[16];
      if (c.Codigo < 0) {
        // Without the unsigned cast a byte such as 0xE7 could be sign-extended and printed as
        // 0xFFFFFFE7.
        std::snprintf(codigo, sizeof codigo, "0x%02X", static_cast<unsigned char>(ATexto[p]));
        return "o byte " + std::string(codigo) + " na posição " + std::to_string(posicao) + ", que não é UTF-8";
      }
      std::snprintf(codigo, sizeof codigo, "U+%04X", static_cast<unsigned>(c.Codigo));
      return "o caractere " + std::string(codigo) + (c.Codigo < 0x20 ? " (de controle)" : "") + " na posição " +
             std::to_string(posicao) + ", que o XML não aceita";
    }
    p += c.Tamanho;
  }
  return {};
}

// A refused character of several bytes becomes one blank, while stray bytes become one blank each,
// so the result is never longer than the input.
std::string SemCaracteresForaDoXml(std::string_view ATexto) {
  std::string r;
  r.reserve(ATexto.size());
  for (size_t p = 0; p < ATexto.size();) {
    const TCaractereXml c = CaractereEm(ATexto, p);
    if (c.Aceito())
      r.append(ATexto.substr(p, c.Tamanho));
    else
      r.push_back(' ');
    p += c.Tamanho;
  }
  return r;
}

std::string RemoverIdentacao(std::string_view aXML) {
  std::string r = ChangeLineBreak(aXML, "");
  // Each pass takes one blank from a run beside a mark, so it repeats until nothing changes; every
  // changing pass shortens the text, so it ends. Blanks at the edges of element text go too: "<a>
  // x </a>" becomes "<a>x</a>".
  for (;;) {
    std::string next = FastStringReplace(r, " <", "<", rfReplaceAll);
    next = FastStringReplace(next, "> ", ">", rfReplaceAll);
    if (next == r) return r;
    r = std::move(next);
  }
}

std::string XmlToStr(std::string_view aXML) {
  return FastStringReplace(FastStringReplace(aXML, "<", "&lt;", rfReplaceAll), ">", "&gt;", rfReplaceAll);
}

std::string StrToXml(std::string_view aXML) {
  std::string r = FastStringReplace(aXML, "&lt;", "<", rfReplaceAll);
  r = FastStringReplace(r, "&gt;", ">", rfReplaceAll);
  return FastStringReplace(r, "&quot;", "\"", rfReplaceAll);
}

std::string IncluirCDATA(std::string_view aXML) { return "<![CDATA[" + std::string(aXML) + "]]>"; }

std::string EscaparTextoXml(std::string_view aXML) {
  // Done last, this would escape the new entities again and turn "<" into "&amp;lt;".
  std::string r = FastStringReplace(aXML, "&", "&amp;", rfReplaceAll);
  return XmlToStr(r);
}

std::string IncluirCDATASeguro(std::string_view aXML) {
  // For example "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>".
  return IncluirCDATA(FastStringReplace(aXML, "]]>", "]]]]><![CDATA[>", rfReplaceAll));
}

// Undoes IncluirCDATASeguro as well: once the openings are gone, "a]]]]>>b]]>" loses its two
// terminators and "a]]>b" is left.
std::string RemoverCDATA(std::string_view aXML) {
  return FastStringReplace(FastStringReplace(aXML, "<![CDATA[", "", rfReplaceAll), "]]>", "", rfReplaceAll);
}

// Prefixes must include their colon, or "ns" would also cut the start of "<nsItem>". Matching is
// anchored to the "<", so "m:" leaves "<com:x>" alone.
std::string RemoverPrefixos(std::string_view aXML, const std::vector<std::string>& APrefixo) {
  std::string r(aXML);
  if (r.empty()) return r;
  for (const std::string& p : APrefixo) {
    r = FastStringReplace(r, "<" + p, "<", rfReplaceAll);
    r = FastStringReplace(r, "</" + p, "</", rfReplaceAll);
  }
  return r;
}

std::string RemoverPrefixosDesnecessarios(std::string_view aXML) {
  static const std::vector<std::string> kPrefixos = {"ns1:", "ns2:", "ns3:", "ns4:", "ns5:",
                                                     "tc:",  "ii:",  "p1:",  "nfse:", "m:"};
  return RemoverPrefixos(aXML, kPrefixos);
}

// Line feeds, carriage returns and tabs taken out and the "<br>" forms made ";". An
// escaped character ("&amp;lt;", "&#13;", ...) stays: it is part of what the answer states,
// and taking it out never makes a document readable.
std::string RemoverCaracteresDesnecessarios(std::string_view aXML) {
  // Line feeds go first, so a "<br>" broken across lines by one is still recognised in the next
  // step.
  std::string r = FastStringReplace(aXML, "\n", "", rfReplaceAll);
  for (const char* br : {"<br >", "<br>", "</br>"}) r = FastStringReplace(r, br, ";", rfReplaceAll);
  r = FastStringReplace(r, "\t", "", rfReplaceAll);
  return FastStringReplace(r, "\r", "", rfReplaceAll);
}

}  // namespace vexa
