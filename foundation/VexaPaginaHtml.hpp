// HTML pages that services send in place of an answer: known by their markup and read
// by libxml2's HTML parser (defined with the XML document layer, VexaXmlDocument.cpp).
#pragma once

#include <string>
#include <string_view>

namespace vexa {

// Whether the text is an HTML page by its markup: after blanks, a byte-order mark, an
// XML declaration and comments, it opens with an HTML doctype ("<!DOCTYPE html") or an
// "html" element, letter case ignored. Words in the text do not count.
bool EhPaginaHtml(std::string_view ATexto);
// The text of the first element named ATag (letter case ignored) of an HTML page, read
// by libxml2's HTML parser (no network; character and HTML entity references decoded;
// UTF-8, or Windows-1252 when the text is not UTF-8), its blanks (no-break spaces
// among them) collapsed to single spaces and trimmed; empty when the page has none.
std::string TextoElementoHtml(std::string_view AHtml, std::string_view ATag);
// What an answer that is no document of the service says, for an error item: the title
// of an HTML page (else its body), else the text itself; at most its first 300
// characters.
std::string TextoDaResposta(std::string_view ATexto);

}  // namespace vexa
