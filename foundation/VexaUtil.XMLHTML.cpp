/*
 * Rewrites markup by searching and cutting strings; no tree is built and input views are never
 * changed. Three constant tables drive the entity work: two are applied as a series of whole-text
 * replacements, the third is looked up one entity at a time by the single-pass decoders. The
 * declaration functions build on one finder that returns the exact text from "<?" to "?>", which
 * the others then remove, replace or test for. Element extraction and tag scanning work on byte
 * offsets, with an empty result or a zero position meaning nothing was found. No state is kept
 * between calls.
 */
#include "VexaUtil.XMLHTML.hpp"

#include <cctype>
#include <initializer_list>

#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"

#include <cstdint>

namespace vexa {

namespace {

// One replacement: from becomes to. Both point at string literals, so the tables own nothing and
// need no cleanup.
struct Row {
  const char* from;
  const char* to;
};

const Row kDecode[] = {
    {"&amp;", "&"},       {"&lt;", "<"},        {"&gt;", ">"},        {"&quot;", "\""},     {"&#39;", "'"},
    {"&#45;", "-"},       {"&aacute;", "á"},    {"&Aacute;", "Á"},    {"&acirc;", "â"},     {"&Acirc;", "Â"},
    {"&atilde;", "ã"},    {"&Atilde;", "Ã"},    {"&agrave;", "à"},    {"&Agrave;", "À"},    {"&eacute;", "é"},
    {"&Eacute;", "É"},    {"&ecirc;", "ê"},     {"&Ecirc;", "Ê"},     {"&iacute;", "í"},    {"&Iacute;", "Í"},
    {"&oacute;", "ó"},    {"&Oacute;", "Ó"},    {"&otilde;", "õ"},    {"&Otilde;", "Õ"},    {"&ocirc;", "ô"},
    {"&Ocirc;", "Ô"},     {"&uacute;", "ú"},    {"&Uacute;", "Ú"},    {"&uuml;", "ü"},      {"&Uuml;", "Ü"},
    {"&ccedil;", "ç"},    {"&Ccedil;", "Ç"},    {"&apos;", "'"}};

// Order matters: '&' must come first. Were '<' replaced earlier, its "&lt;" would then have its
// own ampersand escaped and end as "&amp;lt;".
const Row kEncode[] = {{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}, {"'", "&#39;"}};

// Searched by exact, case-sensitive text, so "&Eacute;" and "&eacute;" need separate rows. Row
// order has no effect on the result here, unlike in the two tables above.
const Row kNamed[] = {
    {"&nbsp;", " "},    {"&amp;", "&"},     {"&lt;", "<"},      {"&gt;", ">"},      {"&quot;", "\""},
    {"&#39;", "'"},     {"&cent;", "¢"},    {"&pound;", "£"},   {"&yen;", "¥"},     {"&euro;", "€"},
    {"&copy;", "©"},    {"&reg;", "®"},     {"&Agrave;", "À"},  {"&Aacute;", "Á"},  {"&Acirc;", "Â"},
    {"&Atilde;", "Ã"},  {"&Auml;", "Ä"},    {"&Ccedil;", "Ç"},  {"&Egrave;", "È"},  {"&Eacute;", "É"},
    {"&Ecirc;", "Ê"},   {"&Euml;", "Ë"},    {"&Igrave;", "Ì"},  {"&Iacute;", "Í"},  {"&Icirc;", "Î"},
    {"&Iuml;", "Ï"},    {"&Ograve;", "Ò"},  {"&Oacute;", "Ó"},  {"&Ocirc;", "Ô"},   {"&Otilde;", "Õ"},
    {"&Ouml;", "Ö"},    {"&Ugrave;", "Ù"},  {"&Uacute;", "Ú"},  {"&Ucirc;", "Û"},   {"&Uuml;", "Ü"},
    {"&agrave;", "à"},  {"&aacute;", "á"},  {"&acirc;", "â"},   {"&atilde;", "ã"},  {"&auml;", "ä"},
    {"&ccedil;", "ç"},  {"&egrave;", "è"},  {"&eacute;", "é"},  {"&ecirc;", "ê"},   {"&euml;", "ë"},
    {"&igrave;", "ì"},  {"&iacute;", "í"},  {"&icirc;", "î"},   {"&iuml;", "ï"},    {"&ograve;", "ò"},
    {"&oacute;", "ó"},  {"&ocirc;", "ô"},   {"&otilde;", "õ"},  {"&ouml;", "ö"},    {"&ugrave;", "ù"},
    {"&uacute;", "ú"},  {"&ucirc;", "û"},   {"&uuml;", "ü"}};

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  // Most rows of a table do not occur in a given text, so a plain search first spares the
  // replacement call.
  if (s.find(from) == std::string_view::npos) return std::string(s);
  return FastStringReplace(s, from, to, rfReplaceAll);
}

char DobraAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The first occurrence of the pieces (one after the other) in s at or after from,
// ASCII letters compared without regard to case when IgnoreCase; npos when none. Used
// to find a tag in a whole answer without copying it.
size_t AcharPecas(std::string_view s, std::initializer_list<std::string_view> pecas, size_t from, bool IgnoreCase) {
  size_t total = 0;
  for (std::string_view p : pecas) total += p.size();
  // With nothing but empty pieces there is no first character to look for, so the match is at from
  // itself, provided that lies within the text.
  if (total == 0) return from <= s.size() ? from : std::string_view::npos;
  if (total > s.size()) return std::string_view::npos;
  auto igual = [IgnoreCase](char a, char b) { return IgnoreCase ? DobraAscii(a) == DobraAscii(b) : a == b; };
  char primeiro = 0;
  for (std::string_view p : pecas)
    if (!p.empty()) {
      primeiro = p.front();
      break;
    }
  // The other case of the first character is worked out once, so the loop can reject a position
  // with two plain comparisons. Upper and lower case ASCII letters lie 32 apart; a character such
  // as '<' is its own alternative.
  const char alt = IgnoreCase ? (primeiro >= 'a' && primeiro <= 'z'   ? static_cast<char>(primeiro - 32)
                                 : primeiro >= 'A' && primeiro <= 'Z' ? static_cast<char>(primeiro + 32)
                                                                      : primeiro)
                              : primeiro;
  // Stopping while total characters still fit is what keeps s[k++] inside the text. A from beyond
  // the end simply yields npos.
  for (size_t i = from; i + total <= s.size(); ++i) {
    if (s[i] != primeiro && s[i] != alt) continue;
    size_t k = i;
    bool ok = true;
    for (std::string_view p : pecas) {
      for (char c : p)
        if (!igual(s[k++], c)) {
          ok = false;
          break;
        }
      if (!ok) break;
    }
    if (ok) return i;
  }
  return std::string_view::npos;
}

// A code point as UTF-8, or false for values that are no character.
bool CodePointText(int64_t v, std::string& out) {
  // Zero, the surrogate range D800 to DFFF and values above 10FFFF are refused; out is then left
  // untouched.
  if (v <= 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
  out = Utf8Encode(static_cast<char32_t>(v));
  return true;
}

bool ParseDigits(std::string_view s, int base, int64_t& v) {
  // Eight digits at most keep the value far from overflow: even FFFFFFFF in base 16 fits in 64
  // bits. Leading zeros count towards the eight.
  if (s.empty() || s.size() > 8) return false;
  v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    // "E9" in base 16 gives 14, then 14 * 16 + 9 = 233. On a bad digit v keeps a partial value, so
    // callers must test the return value before using it.
    v = v * base + d;
  }
  return true;
}

}  // namespace

std::string ParseText(std::string_view Texto, bool Decode, bool IsUTF8) {
  if (!Decode) {
    std::string r = IsValidUtf8(Texto) ? std::string(Texto) : AnsiToNativeString(Texto);
    for (const Row& row : kEncode) r = ReplaceAll(r, row.from, row.to);
    return r;
  }
  std::string r;
  // Valid UTF-8 is taken as it is whatever IsUTF8 says; the flag only chooses how invalid bytes
  // are read.
  if (IsValidUtf8(Texto))
    r = std::string(Texto);
  else
    r = IsUTF8 ? UTF8ToNativeString(Texto) : AnsiToNativeString(Texto);
  // Each row works on the output of the rows before it, so "&amp;eacute;" first becomes "&eacute;"
  // and then "é".
  for (const Row& row : kDecode) r = ReplaceAll(r, row.from, VexaStr(row.to));
  return r;
}

bool XmlEhUTF8(std::string_view AXML) {
  std::string head = LowerCase(LeftStrNativeString(AXML, 50));
  size_t enc = head.find("encoding");
  if (enc == std::string::npos) return false;
  size_t utf = head.find("utf-8");
  return utf != std::string::npos && utf > enc;
}

std::string ConverteXMLtoUTF8(std::string_view AXML) {
  if (XmlEhUTF8(AXML)) return std::string(AXML);
  // Only the declaration is exchanged; the bytes of the body are not converted. A text that had no
  // declaration gains one.
  return std::string(CUTF8DeclaracaoXML) + RemoverDeclaracaoXML(AXML);
}

std::string ConverteANSItoUTF8(std::string_view AXML) {
  // AnsiToNativeString(NativeStringToAnsi(RemoverDeclaracaoXML(AXML))), with the UTF-8
  // declaration before it when it is XML, written in one pass into one text (an answer
  // may be tens of megabytes).
  std::string_view antes = AXML, depois;
  const std::string decl = ObtemDeclaracaoXML(AXML);
  // Without a declaration antes stays the whole text and depois stays empty, so the two appends
  // further down serve both cases.
  if (!decl.empty()) {
    const size_t b = AXML.find(decl);
    antes = AXML.substr(0, b);
    depois = AXML.substr(b + decl.size());
    // A character cut by the declaration is decoded across it, as in the joined text.
    if (!antes.empty() && static_cast<unsigned char>(antes.back()) >= 0x80) {
      std::string r = AnsiToNativeString(NativeStringToAnsi(RemoverDeclaracaoXML(AXML)));
      if (StringIsXML(r)) r = std::string(CUTF8DeclaracaoXML) + r;
      return r;
    }
  }
  const std::string_view declaracao = CUTF8DeclaracaoXML;
  std::string r;
  r.reserve(declaracao.size() + AXML.size());  // never longer than what it reads
  r.append(declaracao);
  AppendNativeViaAnsi(r, antes);
  AppendNativeViaAnsi(r, depois);
  // The test must skip the declaration just written, whose own angle brackets would make any text
  // look like XML.
  if (!StringIsXML(std::string_view(r).substr(declaracao.size()))) r.erase(0, declaracao.size());
  return r;
}

std::string ObtemDeclaracaoXML(std::string_view AXML) {
  size_t b = AXML.find("<?");
  if (b == std::string_view::npos) return "";
  // Starting two characters on stops the '?' of "<?" from also serving as the start of "?>", as it
  // would in "<?>".
  size_t e = AXML.find("?>", b + 2);
  if (e == std::string_view::npos) return "";
  // For "<?xml?><a/>" b is 0 and e is 5, so 7 characters are taken, closing "?>" included.
  return std::string(AXML.substr(b, e + 2 - b));
}

std::string RemoverDeclaracaoXML(std::string_view AXML, bool aTodas) {
  std::string decl = ObtemDeclaracaoXML(AXML);
  if (decl.empty()) return std::string(AXML);
  if (aTodas) return FastStringReplace(AXML, decl, "", rfReplaceAll);
  std::string r(AXML);
  // The search cannot fail, because decl was copied out of this same text.
  r.erase(r.find(decl), decl.size());
  return r;
}

std::string InserirDeclaracaoXMLSeNecessario(std::string_view AXML, std::string_view ADeclaracao) {
  // The minimum of four characters rejects "<?>", which passes both the prefix and the suffix test
  // by sharing one '?'.
  bool wellFormed = ADeclaracao.size() >= 4 && ADeclaracao.substr(0, 2) == "<?" &&
                    ADeclaracao.substr(ADeclaracao.size() - 2) == "?>";
  if (wellFormed && ObtemDeclaracaoXML(AXML).empty()) return std::string(ADeclaracao) + std::string(AXML);
  return std::string(AXML);
}

std::string SeparaDados(std::string_view AString, std::string_view Chave, bool MantemChave, bool PermitePrefixo,
                        bool AIgnoreCase) {
  // Searched in place, ASCII letters without regard to case: the answer is never copied.
  const std::string_view w = AString;
  const std::string_view k = Chave;
  const bool ci = AIgnoreCase;
  // Kept apart from result because an empty element is still a find: "<b></b>" must return empty
  // without going on to the prefix retry.
  bool found = false;
  std::string result;
  if (!k.empty()) {
    // Opening tag: "<" + name followed by a blank or ">".
    size_t pos = AcharPecas(w, {"<", k}, 0, ci);
    // The search for "<b" also stops at "<body>", so the character behind the name decides; a
    // longer name sends the search on from the next position.
    while (pos != std::string::npos) {
      size_t next = pos + 1 + k.size();
      if (next < w.size() && (w[next] == ' ' || w[next] == '>')) break;
      pos = AcharPecas(w, {"<", k}, pos + 1, ci);
    }
    if (pos != std::string::npos) {
      if (MantemChave) {
        size_t close = AcharPecas(w, {"/", k}, 0, ci);
        if (close != std::string::npos) {
          found = true;
          size_t end = close + 1 + k.size() + 1;  // through the character behind the name
          if (end > pos) result = std::string(AString.substr(pos, end - pos));
        }
      } else {
        size_t close = AcharPecas(w, {"</", k, ">"}, 0, ci);
        // A start tag that never ends ("<b attr" at the end of the text) has no content:
        // the content must not start at the beginning of the text.
        const size_t fimAbertura = w.find('>', pos);
        if (close != std::string::npos && fimAbertura != std::string::npos) {
          found = true;
          // For "<b>x</b>" the opening tag ends at 2 and the closing tag starts at 4, so one
          // character is taken from 3. Searching for '>' from pos also steps over attributes.
          size_t start = fimAbertura + 1;
          if (close >= start) result = std::string(AString.substr(start, close - start));
        }
      }
    }
  }
  if (found || !PermitePrefixo || Chave.empty()) return result;
  // Retry with the namespace prefix the element carries ("<ns2:Chave").
  const std::string withColon = ":" + std::string(Chave);
  size_t colon = AString.find(withColon);
  if (colon == std::string_view::npos || colon == 0) return "";
  size_t lt = AString.rfind('<', colon);
  size_t from = lt == std::string_view::npos ? 0 : lt + 1;
  // In "<ns2:b>" the colon is at 4 and '<' at 0, so the prefix is "ns2" and the second search
  // looks for "ns2:b". That call passes PermitePrefixo as false, which limits the recursion to one
  // level.
  std::string prefix(AString.substr(from, colon - from));
  return SeparaDados(AString, prefix + withColon, MantemChave, false, AIgnoreCase);
}

void AcharProximaTag(std::string_view ABinaryString, int PosIni, std::string& ATag, int& PosTag) {
  ATag.clear();
  PosTag = 0;
  // Turns the 1-based position into an offset; zero and negative values start at the beginning.
  size_t from = PosIni > 1 ? static_cast<size_t>(PosIni - 1) : 0;
  size_t lt = ABinaryString.find('<', from);
  if (lt == std::string_view::npos) return;
  size_t gt = ABinaryString.find('>', lt + 1);
  if (gt == std::string_view::npos) return;
  // In "a < b <i>" the first '<' is at 2 and '>' at 8; stepping back gives 6, so ATag is "<i>" and
  // PosTag is 7.
  lt = ABinaryString.rfind('<', gt);  // the last '<' before the '>' starts the tag
  ATag = LowerCase(ABinaryString.substr(lt, gt - lt + 1));
  PosTag = static_cast<int>(lt) + 1;
}

std::string StripHTML(std::string_view AHTMLString) {
  // '<' and '>' never occur inside a multi-byte UTF-8 sequence, so the bytes can be cut.
  std::string s(AHTMLString);
  size_t from = 0;
  while (true) {
    size_t lt = s.find('<', from);
    if (lt == std::string::npos) break;
    size_t gt = s.find('>', lt + 1);
    if (gt == std::string::npos) break;
    // Backing up to the nearest '<' keeps a lone one as text: "1 < 2 <b>x</b>" becomes "1 < 2 x".
    lt = s.rfind('<', gt);
    s.erase(lt, gt - lt + 1);
    // After the erase, lt is the first character not yet examined, so the scan resumes there and
    // does not return to a '<' already kept.
    from = lt;
  }
  return s;
}

std::string ReverterFiltroTextoXML(std::string_view aTexto) {
  std::string s(aTexto);
  size_t cdata = s.find("<![CDATA[");
  // CDATA content is literal, so this branch returns before any entity is decoded: "&amp;" inside
  // the wrapper stays "&amp;".
  if (cdata != std::string::npos) {
    s.erase(cdata, 9);
    size_t end = s.find("]]>");
    if (end != std::string::npos) s.erase(end, 3);
    return Trim(s);
  }
  s = ReplaceAll(s, "&amp;", "&");
  s = ReplaceAll(s, "&lt;", "<");
  s = ReplaceAll(s, "&gt;", ">");
  s = ReplaceAll(s, "&quot;", "\"");
  s = ReplaceAll(s, "&#39;", "'");
  size_t ref;
  while ((ref = s.find("&#x")) != std::string::npos) {
    size_t semi = s.find(';', ref + 3);
    size_t end = semi == std::string::npos ? s.size() : semi + 1;
    std::string whole = s.substr(ref, end - ref);
    std::string digits = s.substr(ref + 3, (semi == std::string::npos ? s.size() : semi) - (ref + 3));
    std::string bytes;
    bool hex = true;
    // The digits are read as pairs, each one byte in the ANSI code page and not a code point, so a
    // single reference may carry several characters.
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
      int64_t v;
      if (!ParseDigits(digits.substr(i, 2), 16, v)) {
        hex = false;
        break;
      }
      bytes += static_cast<char>(v);
    }
    // When a pair is not hexadecimal the digits stay as text without their "&#x" and ';', so
    // "&#xZZ;" leaves "ZZ".
    std::string replacement = hex ? AnsiToNativeString(bytes) : digits;
    s = FastStringReplace(s, whole, replacement, rfReplaceAll);
  }
  return Trim(s);
}

std::string GetNamedEntity(std::string_view Entity) {
  for (const Row& row : kNamed)
    if (Entity == row.from) return row.to;
  // Returning the input unchanged is the sign for an unknown name; RepararReferenciasXml compares
  // against it.
  return std::string(Entity);
}

std::string DecodeHTMLEntities(std::string_view AHTMLString) {
  std::string out;
  out.reserve(AHTMLString.size());
  size_t i = 0;
  while (i < AHTMLString.size()) {
    char c = AHTMLString[i];
    if (c != '&') {
      out += c;
      ++i;
      continue;
    }
    size_t semi = AHTMLString.find(';', i + 1);
    if (semi == std::string_view::npos) {
      out += c;
      ++i;
      continue;
    }
    std::string_view entity = AHTMLString.substr(i, semi - i + 1);
    if (entity.size() <= 2 || entity[1] != '#') {
      out += GetNamedEntity(entity);
    } else {
      bool hex = entity.size() > 3 && (entity[2] == 'x' || entity[2] == 'X');
      // The lengths leave out the marker and the ';'. "&#xE9;" has 6 characters and gives "E9"
      // from 3; "&#233;" also has 6 and gives "233" from 2.
      std::string_view digits = hex ? entity.substr(3, entity.size() - 4) : entity.substr(2, entity.size() - 3);
      int64_t v;
      std::string ch;
      // A number that is too long, malformed or no character leaves the reference in the output as
      // it was written.
      if (ParseDigits(digits, hex ? 16 : 10, v) && CodePointText(v, ch))
        out += ch;
      else
        out += entity;
    }
    // Decoded output is not read again, so "&amp;lt;" gives "&lt;" here, whereas ParseText turns
    // it into "<".
    i = semi + 1;
  }
  return out;
}

namespace {

// The reference starting at t[i] ('&'), ';' included, when it is well formed: a name or
// a character number ending in ';' within a short distance; empty otherwise.
std::string_view ReferenciaEm(std::string_view t, size_t i) {
  // Limits the scan after a lone '&'. The ';' may stand at most 40 places behind it.
  constexpr size_t kMaximo = 40;
  size_t j = i + 1;
  const bool numero = j < t.size() && t[j] == '#';
  if (numero) ++j;
  const bool hexa = numero && j < t.size() && (t[j] == 'x' || t[j] == 'X');
  if (hexa) ++j;
  const size_t inicio = j;
  while (j < t.size() && j - i < kMaximo) {
    // The character class functions need a non-negative value, and bytes of multi-byte UTF-8
    // characters may be negative as plain char.
    const auto c = static_cast<unsigned char>(t[j]);
    const bool ok = numero ? (hexa ? std::isxdigit(c) != 0 : std::isdigit(c) != 0)
                           : (std::isalnum(c) != 0 || (j > inicio && (c == '_' || c == '-' || c == '.')));
    if (!ok) break;
    ++j;
  }
  // At least one name character or digit is required, so "&;", "&#;" and "&#x;" are not
  // references. The length test must come before t[j] is read.
  if (j == inicio || j >= t.size() || t[j] != ';') return {};
  return t.substr(i, j - i + 1);
}

bool ReferenciaDoXml(std::string_view r) {
  // Reads r[1] unchecked, so r must not be empty; the caller has already handled that case.
  return r[1] == '#' || r == "&amp;" || r == "&lt;" || r == "&gt;" || r == "&quot;" || r == "&apos;";
}

}  // namespace

std::string RepararReferenciasXml(std::string_view ATexto) {
  std::string r;
  r.reserve(ATexto.size());
  size_t i = 0;
  while (i < ATexto.size()) {
    const size_t e = ATexto.find('&', i);
    if (e == std::string_view::npos) {
      r.append(ATexto.substr(i));
      break;
    }
    r.append(ATexto.substr(i, e - i));
    const std::string_view ref = ReferenciaEm(ATexto, e);
    if (ref.empty()) {
      r += "&amp;";
      // Only the '&' is consumed, so what follows is examined afresh: "&&lt;" becomes "&amp;&lt;".
      i = e + 1;
      continue;
    }
    // Must be tested before the table lookup, since kNamed also holds "&lt;" and "&amp;" and would
    // turn them into bare markup characters.
    if (ReferenciaDoXml(ref)) {
      r.append(ref);
    } else {
      const std::string c = GetNamedEntity(ref);
      // An unknown name comes back equal to ref and has its ampersand escaped: "&foo;" becomes
      // "&amp;foo;".
      r += c == ref ? "&amp;" + std::string(ref.substr(1)) : c;
    }
    i = e + ref.size();
  }
  return r;
}

}  // namespace vexa
