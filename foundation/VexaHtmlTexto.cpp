/*
 * Turns HTML into plain text by parsing it into a libxml2 tree and walking that tree in document
 * order. Text nodes are appended to one string, their white space collapsed as it is copied, and
 * block elements ask for a blank where they start and, if they have children, where they end.
 * Elements whose content a reader does not see are passed over with their whole subtree.
 */
#include "VexaHtmlTexto.hpp"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <climits>
#include <cstring>
#include <memory>

#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

struct LiberarDocumento {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

template <size_t N>
bool Um(const xmlNode* n, const char* const (&nomes)[N]) {
  const char* nome = reinterpret_cast<const char*>(n->name);
  // libxml2 gives text nodes a name as well ("text"), so the node type decides before names are
  // compared.
  if (n->type != XML_ELEMENT_NODE || nome == nullptr) return false;
  for (const char* i : nomes)
    if (std::strcmp(nome, i) == 0) return true;
  return false;
}

bool Invisivel(const xmlNode* n) {
  static constexpr const char* nomes[] = {"head", "title", "script", "style", "noscript", "template"};
  return Um(n, nomes);
}

// Elements a browser shows apart from the text around them.
bool Bloco(const xmlNode* n) {
  static constexpr const char* nomes[] = {"address", "article", "aside", "blockquote", "body", "br", "dd", "div",
                                          "dl", "dt", "fieldset", "figure", "footer", "form", "h1", "h2", "h3",
                                          "h4", "h5", "h6", "header", "hr", "li", "main", "nav", "ol", "p", "pre",
                                          "section", "table", "td", "th", "tr", "ul"};
  return Um(n, nomes);
}

// Keeps the rule of the output string: no leading blank and no two blanks in a row.
void Separar(std::string& r) {
  if (!r.empty() && r.back() != ' ') r += ' ';
}

// Text runs joined with one blank wherever white space or an element boundary stood.
void AcrescentarTexto(std::string& r, const char* t) {
  for (const char* p = t; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // U+00A0 (no-break space) counts as white space.
    const bool nbsp = c == 0xC2 && static_cast<unsigned char>(p[1]) == 0xA0;
    // The unsigned byte matters: as a signed char, UTF-8 bytes from 0x80 up would be negative and
    // count as blanks.
    if (c <= 32 || nbsp) {
      if (nbsp) ++p;
      if (!r.empty() && r.back() != ' ') r += ' ';
      continue;
    }
    r += static_cast<char>(c);
  }
}

}  // namespace

std::string TextoVisivelHTML(std::string_view AHtml) {
  const std::string html = IsValidUtf8(AHtml) ? std::string(AHtml) : AnsiToNativeString(AHtml);
  // The parser takes its length as an int, so larger input gives an empty text.
  if (html.empty() || html.size() > static_cast<size_t>(INT_MAX)) return {};
  std::unique_ptr<xmlDoc, LiberarDocumento> doc(
      htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                     HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
  if (!doc) return {};
  std::string r;
  // Walked without recursion: a page nested deeply costs no stack.
  const xmlNode* raiz = xmlDocGetRootElement(doc.get());
  const xmlNode* n = raiz;
  while (n != nullptr) {
    if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content != nullptr)
      AcrescentarTexto(r, reinterpret_cast<const char*>(n->content));
    if (Bloco(n)) Separar(r);
    if (n->type == XML_ELEMENT_NODE && n->children != nullptr && !Invisivel(n)) {
      n = n->children;
      continue;
    }
    // Climbs until a node has a next sibling, closing blocks on the way: "<p>a</p><p>b</p>"
    // becomes "a b " and is trimmed to "a b".
    while (n != raiz && n->next == nullptr) {
      n = n->parent;
      if (n == nullptr) break;
      if (Bloco(n)) Separar(r);
    }
    n = (n == nullptr || n == raiz) ? nullptr : n->next;
  }
  return Trim(r);
}

}  // namespace vexa
