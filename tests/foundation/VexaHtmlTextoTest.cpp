// The visible text of HTML pages and fragments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VexaHtmlTexto.hpp"

namespace vexa {

TEST(HtmlTexto, VisibleTextOfPagesAndFragments) {
  struct Caso {
    std::string html, texto;
  };
  // Block tags and line breaks separate words while inline tags do not: "<b>Neg</b>rito" stays one
  // word, but "a<br>b" gives "a b".
  const std::vector<Caso> casos = {
      {"", ""},
      {"texto simples", "texto simples"},
      {"<b>Neg</b>rito e <i>it&aacute;lico</i>", "Negrito e itálico"},
      {"<!DOCTYPE html><html><head><title>T</title><style>p{}</style><script>alert(1)</script></head>"
       "<body><h1>Erro</h1><p>Linha&nbsp;1</p><p>Linha\n\t 2</p><!-- nota --></body></html>",
       "Erro Linha 1 Linha 2"},
      {"<div>a<div>b</div>c</div>", "a b c"},
      {"a<br>b<br/>c", "a b c"},
      {"&lt;tag&gt; &amp; &#233; &#xE9;", "<tag> & é é"},
      // Windows-1252 bytes.
      {"A\xE7\xE3o", "Ação"},
      {"<p>sem fim", "sem fim"},
      {"<noscript>x</noscript><template>y</template>z", "z"},
  };
  // Copies nothing and names the failing page through the trace.
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.html);
    EXPECT_EQ(TextoVisivelHTML(k.html), k.texto);
  }
}

// Opens 200 elements and closes none. The text must still be found, with no leading space from the
// divs around it.
TEST(HtmlTexto, NestedPage) {
  std::string html;
  for (int i = 0; i < 100; ++i) html += "<div><span>";
  html += "fundo";
  EXPECT_EQ(TextoVisivelHTML(html), "fundo");
}

}  // namespace vexa
