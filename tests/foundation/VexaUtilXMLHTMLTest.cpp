#include "VexaPaginaHtml.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlDocument.hpp"

#include <gtest/gtest.h>

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

TEST(XMLHTML, ParseTextDecodes) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"a &amp;lt; b", "a < b"},            // "&amp;" goes first: escaped twice comes out as markup
      {"&lt;x&gt;", "<x>"},
      {"&#233;", "&#233;"},                 // outside the table: left as it is
      {"&Aacute;", "Á"},
      {"&quot;a&quot; &#39;b&apos; &#45;", "\"a\" 'b' -"},
      {"&ccedil;&atilde;o &Ccedil;&Atilde;O", "ção ÇÃO"},
      {"&AMP;", "&AMP;"},                   // case-sensitive
      {"&lt;Nfse&gt;&lt;Numero&gt;1&lt;/Numero&gt;&lt;/Nfse&gt;", "<Nfse><Numero>1</Numero></Nfse>"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseText(c.in), c.out) << c.in;
  EXPECT_EQ(ParseText("S\xE3o &amp; cia", true, false), "São & cia");  // Windows-1252 bytes
  EXPECT_EQ(ParseText("São &amp; cia", true, false), "São & cia");      // already UTF-8
}

TEST(XMLHTML, ParseTextEncodes) {
  EXPECT_EQ(ParseText("a&b<c>d\"e'f", false), "a&amp;b&lt;c&gt;d&quot;e&#39;f");
  EXPECT_EQ(ParseText("&lt;", false), "&amp;lt;");  // the ampersand first, entities written once
  EXPECT_EQ(ParseText("ação", false, false), "ação");
  EXPECT_EQ(ParseText("S\xE3o & cia", false, false), "São &amp; cia");  // Windows-1252 bytes
  EXPECT_EQ(ParseText(ParseText("<a b='1'>&</a>", false)), "<a b='1'>&</a>");
}

TEST(XMLHTML, Declarations) {
  const std::string utf8 = CUTF8DeclaracaoXML;
  EXPECT_EQ(utf8, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_FALSE(XmlEhUTF8("<a/>"));
  EXPECT_FALSE(XmlEhUTF8(std::string(45, ' ') + utf8));  // "utf-8" beyond character 50
  EXPECT_FALSE(XmlEhUTF8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>"));
  EXPECT_TRUE(XmlEhUTF8("<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?><a/>"));
  EXPECT_FALSE(XmlEhUTF8("<?xml version=\"1.0\" utf-8 encoding=\"x\"?>"));

  const std::string iso = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>ç</a>";
  EXPECT_EQ(ConverteXMLtoUTF8(iso), utf8 + "<a>ç</a>");
  EXPECT_EQ(ConverteXMLtoUTF8(utf8 + "<a/>"), utf8 + "<a/>");
  EXPECT_EQ(ConverteANSItoUTF8("sem marcação"), "sem marcação");
  EXPECT_EQ(ConverteANSItoUTF8(iso), utf8 + "<a>ç</a>");
  EXPECT_EQ(ConverteANSItoUTF8("<a>Łódź</a>"), utf8 + "<a>Lódz</a>");

  // In one pass, the same text as its three steps: the declaration taken out wherever it
  // stands, characters outside Windows-1252 made plain or '?', malformed bytes (also a
  // character cut by the declaration) as the decoder reads them, and no declaration put
  // before a text that is not XML.
  for (const std::string& texto :
       {std::string("<a>\u00e7\u20ac\u2019\u0141\U0001F600\u4e2d</a>"), std::string("x<?pi a?>y\u00e9<b/>"),
        std::string("<?xml version=\"1.0\"?>"), std::string("\xC3<?x?>\xA7<a/>"), std::string("\xE2\x82<a>\xFF\x80</a>"),
        std::string("sem \u00e2ngulo"), std::string("<?x?>sem fim"), std::string()}) {
    std::string esperado = AnsiToNativeString(NativeStringToAnsi(RemoverDeclaracaoXML(texto)));
    if (StringIsXML(esperado)) esperado = utf8 + esperado;
    EXPECT_EQ(ConverteANSItoUTF8(texto), esperado) << texto;
  }

  EXPECT_EQ(ObtemDeclaracaoXML("x<?pi a?>y<?b?>"), "<?pi a?>");
  EXPECT_EQ(ObtemDeclaracaoXML("<?xml"), "");
  EXPECT_EQ(ObtemDeclaracaoXML("?><?x"), "");
  const std::string two = "<?a?><r><?a?><?b?></r>";
  EXPECT_EQ(RemoverDeclaracaoXML(two), "<r><?a?><?b?></r>");
  EXPECT_EQ(RemoverDeclaracaoXML(two, true), "<r><?b?></r>");
  EXPECT_EQ(RemoverDeclaracaoXML("<r/>"), "<r/>");

  EXPECT_EQ(InserirDeclaracaoXMLSeNecessario("<r/>"), utf8 + "<r/>");
  EXPECT_EQ(InserirDeclaracaoXMLSeNecessario("<?pi?><r/>"), "<?pi?><r/>");
  EXPECT_EQ(InserirDeclaracaoXMLSeNecessario("<r/>", "<xml?>"), "<r/>");
  EXPECT_EQ(InserirDeclaracaoXMLSeNecessario("<r/>", "<?x?>"), "<?x?><r/>");
}

TEST(XMLHTML, SeparaDados) {
  struct Case {
    const char* text;
    const char* key;
    bool keep, prefix, ignoreCase;
    const char* out;
  };
  const Case cases[] = {
      {"<a><b>1</b></a>", "b", false, true, true, "1"},
      {"<a><b>1</b></a>", "b", true, true, true, "<b>1</b>"},
      {"<a><b>1</b></a>", "B", false, true, true, "1"},
      {"<a><b>1</b></a>", "B", false, true, false, ""},
      {"<ns2:Nfse>x</ns2:Nfse>", "Nfse", false, true, true, "x"},
      {"<ns2:Nfse>x</ns2:Nfse>", "Nfse", true, true, true, "<ns2:Nfse>x</ns2:Nfse>"},
      {"<ns2:Nfse>x</ns2:Nfse>", "Nfse", false, false, true, ""},
      {"<bb>2</bb><b>1</b>", "b", false, true, true, "1"},
      {"<b/>", "b", false, true, true, ""},
      {"<b attr=\"v\">Ção</b>", "B", false, true, true, "Ção"},
      {"</b><b>late</b>", "b", false, true, true, ""},  // closing tag searched from the start
      {"<b>only open", "b", false, true, true, ""},
      // A start tag that never ends: no content, not the text before it.
      {"<a></b><b attr", "b", false, true, true, ""},
      {"<a></b><b attr", "b", false, false, true, ""},
      {"", "b", false, true, true, ""},
      // Letter case of the tag ignored in place, accented text before and inside kept
      // at its byte positions.
      {"<Descri\xC3\xA7\xC3\xA3o>\xC3\xA9</Descri\xC3\xA7\xC3\xA3o><soap:Body><x>\xC3\x87</x></SOAP:BODY>",
       "Body", false, true, true, "<x>\xC3\x87</x>"},
      {"<a>\xC3\xA7<BODY>1</Body></a>", "body", true, true, true, "<BODY>1</Body>"},
      {"<bodyx>1</bodyx><body>2</body>", "BODY", false, true, true, "2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SeparaDados(c.text, c.key, c.keep, c.prefix, c.ignoreCase), c.out) << c.text << " / " << c.key;
}

TEST(XMLHTML, XmlBemFormado) {
  struct Case {
    const char* text;
    bool esperado;
  };
  const Case cases[] = {
      {"<a/>", true},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a x=\"1\"><b>&lt;&amp;</b><![CDATA[<c>]]><!--n--></a>", true},
      {"<p:a xmlns:p=\"urn:x\"><p:b/></p:a>", true},
      {"<a><b></a>", false},
      {"<a>&ccedil;</a>", false},  // a reference XML does not know
      {"<a>1 & 2</a>", false},
      {"<a/><b/>", false},
      {"", false},
      {"texto", false},
      // A document that declares entities is refused, as the parse of the document layer does.
      {"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", false},
      {"<!DOCTYPE a [<!ELEMENT a ANY>]><a/>", true},
  };
  for (const auto& c : cases) EXPECT_EQ(XmlBemFormado(c.text), c.esperado) << c.text;
}

TEST(XMLHTML, TagsAndStripping) {
  std::string tag;
  int pos = -1;
  AcharProximaTag("a < b <I>x</i>", 1, tag, pos);
  EXPECT_EQ(tag, "<i>");
  EXPECT_EQ(pos, 7);
  AcharProximaTag("a < b <I>x</i>", 8, tag, pos);
  EXPECT_EQ(tag, "</i>");
  EXPECT_EQ(pos, 11);
  AcharProximaTag("no tags < here", 1, tag, pos);
  EXPECT_EQ(tag, "");
  EXPECT_EQ(pos, 0);

  EXPECT_EQ(StripHTML("<p>Olá <b>mundo</b></p>"), "Olá mundo");
  EXPECT_EQ(StripHTML("a < b"), "a < b");
  EXPECT_EQ(StripHTML("x &amp; <br/>y"), "x &amp; y");
  EXPECT_EQ(StripHTML("a < b <i>c</i>"), "a < b c");
}

TEST(XMLHTML, ReverterFiltroTextoXML) {
  EXPECT_EQ(ReverterFiltroTextoXML("&amp;lt;"), "<");
  EXPECT_EQ(ReverterFiltroTextoXML("<![CDATA[x]]>"), "x");
  EXPECT_EQ(ReverterFiltroTextoXML("  <![CDATA[ &amp; ]]> "), "&amp;");
  EXPECT_EQ(ReverterFiltroTextoXML("&#x41;&#xE9;"), "Aé");
  EXPECT_EQ(ReverterFiltroTextoXML("a&#x0D;b"), "a\rb");
  EXPECT_EQ(ReverterFiltroTextoXML("a&#xD;b"), "ab");
  EXPECT_EQ(ReverterFiltroTextoXML("a&#xZZ;b"), "aZZb");
  EXPECT_EQ(ReverterFiltroTextoXML("a&#x41"), "aA");
  EXPECT_EQ(ReverterFiltroTextoXML("&#x41;-&#x41;"), "A-A");
  EXPECT_EQ(ReverterFiltroTextoXML(" &quot;q&quot; &#39;s&#39; "), "\"q\" 's'");
}

TEST(XMLHTML, DecodeHTMLEntities) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"&eacute;&#233;&#xE9;&#XE9;", "éééé"},
      {"A & B", "A & B"},
      {"&nbsp;", " "},
      {"&bogus;", "&bogus;"},
      {"&euro;&copy;&#39;", "€©'"},
      {"&#;&#x;&;", "&#;&#x;&;"},
      {"&#12a;", "&#12a;"},
      {"&#x1F600;", "😀"},
      {"&#xD800;&#99999999;&#0;", "&#xD800;&#99999999;&#0;"},
      {"a & b; c", "a & b; c"},
      {"&EACUTE;", "&EACUTE;"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeHTMLEntities(c.in), c.out) << c.in;
  EXPECT_EQ(GetNamedEntity("&Uuml;"), "Ü");
  EXPECT_EQ(GetNamedEntity("&uuml"), "&uuml");
}

// Only the references that keep a text from being XML are mended; escaped text stays
// escaped.
TEST(XMLHTML, RepararReferenciasXml) {
  struct Caso {
    std::string texto, esperado;
  };
  const std::vector<Caso> casos = {
      {"<a>A &amp; B &lt; C &gt; &quot;D&quot; &apos;E&apos; &#13;&#xE9;</a>",
       "<a>A &amp; B &lt; C &gt; &quot;D&quot; &apos;E&apos; &#13;&#xE9;</a>"},
      {"<a>A & B</a>", "<a>A &amp; B</a>"},
      {"<a>Servi&ccedil;o &atilde;</a>", "<a>Servi\xC3\xA7o \xC3\xA3</a>"},
      {"<a>&naoexiste; &#; &#x; &;</a>", "<a>&amp;naoexiste; &amp;#; &amp;#x; &amp;;</a>"},
      {"fim &", "fim &amp;"},
  };
  for (const Caso& k : casos) EXPECT_EQ(RepararReferenciasXml(k.texto), k.esperado) << k.texto;
}

// An HTML page is known by its markup, not by words in its text.
TEST(XMLHTML, EhPaginaHtml) {
  struct Caso {
    const char* texto;
    bool esperado;
  };
  const Caso casos[] = {
      {"<html><body/></html>", true},
      {"  \r\n<HTML lang=\"pt\">", true},
      {"<!DOCTYPE html>\n<html>", true},
      {"<!doctype HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><html>", true},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- erro --><html xmlns=\"http://www.w3.org/1999/xhtml\">", true},
      {"<htmlx/>", false},
      {"<!DOCTYPE a><a/>", false},
      {"<EnviarLoteRpsResposta><Endereco>Shopping Center</Endereco><Pagina>html</Pagina></EnviarLoteRpsResposta>",
       false},
      {"texto <html>", false},
      {"<!-- sem fim <html>", false},
      {"", false},
  };
  for (const Caso& k : casos) EXPECT_EQ(EhPaginaHtml(k.texto), k.esperado) << k.texto;
}

// The text of the first element of that name, read by the HTML parser: references
// decoded, blanks collapsed, a page that is not XML read all the same.
TEST(XMLHTML, TextoElementoHtml) {
  struct Caso {
    const char* html;
    const char* tag;
    const char* esperado;
  };
  const Caso casos[] = {
      {"<html><body><h1>Servico indisponivel</h1><h1>Outro</h1></body></html>", "h1", "Servico indisponivel"},
      {"<HTML><BODY><H1>\n  Servi&ccedil;o &lt;x&gt; &amp; <b>parado</b>&nbsp;\n</H1>", "h1",
       "Serviço <x> & parado"},
      {"<html><head><title>Erro 500</title></head><body><p>sem titulo<br></body></html>", "TITLE", "Erro 500"},
      {"<html><body><p>nada</p></body></html>", "h1", ""},
      {"<html><body><h1>Servi\xE7o</h1></body></html>", "h1", "Serviço"},  // Windows-1252
      {"", "h1", ""},
  };
  for (const Caso& k : casos) EXPECT_EQ(TextoElementoHtml(k.html, k.tag), k.esperado) << k.html;
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
