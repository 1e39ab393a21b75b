// The text a reader sees of an HTML page or fragment, through libxml2's HTML parser
// (no network, errors tolerated as browsers do).
#pragma once

#include <string>
#include <string_view>

namespace vexa {

// The visible text of AHtml: character data with references decoded, without the
// content of head, title, script, style, noscript and template elements and without
// comments; every run of white space (no-break spaces included) is one blank, and the
// result is trimmed. Bytes that are not UTF-8 are read as Windows-1252. A fragment
// ("<b>x</b> y") is read as the body of a page.
std::string TextoVisivelHTML(std::string_view AHtml);

}  // namespace vexa
