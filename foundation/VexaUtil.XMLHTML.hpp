// XML and HTML handled as plain text (no document model): entity decoding and
// encoding, the XML declaration, cutting an element out by name, and tag stripping.
//
// Texts are UTF-8. A document that travels as UTF-8 is simply its UTF-8 bytes here.
#pragma once

#include <string>
#include <string_view>

#include "VexaConsts.hpp"

namespace vexa {

// Decode (default): the 33 entities of the decoding table ("&amp;" first, so
// "&amp;lt;" gives "<"), other entities and numeric references left as they are. The
// text is UTF-8; with IsUTF8 false, bytes that are not valid UTF-8 are read as
// Windows-1252. Encode (Decode false): '&', '<', '>', '"' and '\'' become "&amp;",
// "&lt;", "&gt;", "&quot;" and "&#39;", the ampersand first.
std::string ParseText(std::string_view Texto, bool Decode = true, bool IsUTF8 = true);

// True when the first 50 characters (ASCII letters lower-cased) hold "encoding" and
// the first "utf-8" stands after the first "encoding".
bool XmlEhUTF8(std::string_view AXML);
// The document unchanged when XmlEhUTF8; else without its first declaration and with
// the UTF-8 declaration in front.
std::string ConverteXMLtoUTF8(std::string_view AXML);
// First declaration removed, the text passed through Windows-1252 (characters the
// code page lacks become what narrowing makes of them), and the UTF-8 declaration in
// front when the result holds both '<' and '>'.
std::string ConverteANSItoUTF8(std::string_view AXML);
// From the first "<?" through the first "?>" after it; empty when either is missing.
std::string ObtemDeclaracaoXML(std::string_view AXML);
// Removes the first occurrence of the declaration, or with aTodas every occurrence of
// that same text.
std::string RemoverDeclaracaoXML(std::string_view AXML, bool aTodas = false);
// ADeclaracao in front when it begins with "<?" and ends with "?>" and AXML has no
// declaration; else AXML unchanged.
std::string InserirDeclaracaoXMLSeNecessario(std::string_view AXML,
                                             std::string_view ADeclaracao = CUTF8DeclaracaoXML);

// Content of the first element named Chave (with MantemChave the whole element with
// its tags) found by plain search; empty when not found. With PermitePrefixo an
// element with a namespace prefix ("ns2:Chave") is found too.
std::string SeparaDados(std::string_view AString, std::string_view Chave, bool MantemChave = false,
                        bool PermitePrefixo = true, bool AIgnoreCase = true);

// The next complete tag at or after the 1-based PosIni: ATag lower-cased, PosTag its
// 1-based position; "" and 0 when there is none.
void AcharProximaTag(std::string_view ABinaryString, int PosIni, std::string& ATag, int& PosTag);
// The text without any run from a '<' through the next '>'.
std::string StripHTML(std::string_view AHTMLString);
// Undoes the legacy writer's escaping (or strips one CDATA wrapper); trimmed.
std::string ReverterFiltroTextoXML(std::string_view aTexto);
// The character of a named entity (exact match, "&" and ";" included); else Entity.
std::string GetNamedEntity(std::string_view Entity);
// Named, decimal ("&#233;") and hexadecimal ("&#xE9;") references in one pass.
std::string DecodeHTMLEntities(std::string_view AHTMLString);
// Mends the references that keep a text from being XML, in one pass: an HTML named
// reference XML does not know ("&ccedil;") becomes its character and a '&' that starts
// no reference becomes "&amp;". The references of XML ("&amp;", "&lt;", "&gt;",
// "&quot;", "&apos;", "&#233;", "&#xE9;") are left as they are, so escaped text stays
// escaped.
std::string RepararReferenciasXml(std::string_view ATexto);

}  // namespace vexa
