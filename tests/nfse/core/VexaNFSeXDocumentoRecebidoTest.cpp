// Documents taken out of answers: kept as received, and an escaped or CDATA document
// decoded one level by the XML parser, only where an element really carries one.
#include <gtest/gtest.h>

#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Each case loads the answer first, which takes off one level of escaping, and then tries the text
// of <out> as a document of its own. In the first case &amp;lt; reaches the inner document as
// &lt;, so its value means 1 < 2 while the root's received text still shows the entity.
TEST(DocumentoRecebido, InnerDocumentIsDecodedOneLevelOnlyWhereThereIsOne) {
  struct Caso {
    const char* nome;
    std::string resposta;
    bool carrega;
    std::string raiz;  // the inner document's root as received
  };
  // The expected roots leave out the XML declaration. In the ISO-8859-1 case the bytes C3 A3 are
  // already UTF-8 once the answer is parsed, so obeying the inner declaration would turn one
  // letter into two. The last case starts with '<' but a name cannot begin with a digit, so it
  // counts as text.
  const std::vector<Caso> casos = {
      {"escaped", "<r><out>&lt;A x=&quot;1&quot;&gt;1 &amp;lt; 2&lt;/A&gt;</out></r>", true, "<A x=\"1\">1 &lt; 2</A>"},
      {"CDATA with a declaration", "<r><out><![CDATA[<?xml version=\"1.0\"?>\n<A>1 &lt; 2</A>]]></out></r>", true,
       "<A>1 &lt; 2</A>"},
      {"declared in another encoding, decoded text is UTF-8",
       "<r><out>&lt;?xml version=\"1.0\" encoding=\"ISO-8859-1\"?&gt;&lt;A&gt;S\xC3\xA3o&lt;/A&gt;</out></r>", true,
       "<A>S\xC3\xA3o</A>"},
      {"escaped with only '<' and '>': the bare ampersand is mended",
       "<r><out>&lt;A&gt;Silva &amp; Filhos&lt;/A&gt;</out></r>", true, "<A>Silva &amp; Filhos</A>"},
      {"element children", "<r><out><A>1</A></out></r>", false, ""},
      {"plain text", "<r><out>1 &lt; 2</out></r>", false, ""},
      {"text that looks like markup but is not XML", "<r><out>&lt;10 unidades</out></r>", false, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    TVexaXmlDocument doc;
    doc.LoadFromXml(k.resposta);
    TVexaXmlDocument interno;
    // The element handed over is the root's first child, not the root. A mismatch ends the test
    // here because the next check dereferences the inner root, which is null when nothing was
    // loaded.
    ASSERT_EQ(CarregarDocumentoInterno(*doc.Root()->Childrens()[0], interno), k.carrega);
    if (k.carrega) {
      EXPECT_EQ(DocumentoRecebido(*interno.Root()), k.raiz);
    }
    else EXPECT_EQ(interno.Root(), nullptr);
  }
}

// The function takes and returns text and finds the element by its local name, so "return" also
// matches m:return. What surrounds the element comes back unchanged, prefixes and namespace
// declarations included.
TEST(DocumentoRecebido, ElementCarryingTheAnswerIsDecodedOneLevel) {
  struct Caso {
    const char* nome;
    std::string resposta;
    std::string esperado;
  };
  const std::string semTexto = "<m:R xmlns:m=\"urn:m\"><return><nota/></return></m:R>";
  // In the first case the inner declaration and the line break after it are dropped, since a
  // declaration may stand only at the very start of a document. One level goes: &amp;amp; becomes
  // &amp; and stays valid inside the answer.
  const std::vector<Caso> casos = {
      {"escaped document with an escaped '<' in a value",
       "<m:R xmlns:m=\"urn:m\"><return>&lt;?xml version=\"1.0\"?&gt;\n&lt;nota&gt;&lt;d&gt;1 &amp;lt; 2 &amp;amp; 3"
       "&lt;/d&gt;&lt;/nota&gt;</return></m:R>",
       "<m:R xmlns:m=\"urn:m\"><return><nota><d>1 &lt; 2 &amp; 3</d></nota></return></m:R>"},
      {"CDATA, prefixed element", "<R><m:return xmlns:m=\"urn:m\"><![CDATA[<numero>126</numero>]]></m:return></R>",
       "<R><m:return xmlns:m=\"urn:m\"><numero>126</numero></m:return></R>"},
      {"plain text: as it stands", "<R><return>HASH &amp; 1</return></R>", "<R><return>HASH &amp; 1</return></R>"},
      {"element children: as it stands", semTexto, semTexto},
      {"no such element: as it stands", "<R><x>1</x></R>", "<R><x>1</x></R>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    const std::string r = DecodificarElementoCarregado(k.resposta, "return");
    EXPECT_EQ(r, k.esperado);
    // The answer with the decoded content in place has to load again as one document; an exception
    // here fails the test.
    TVexaXmlDocument d;
    d.LoadFromXml(r);
  }
}

// Every carrying element is decoded; a carried text broken once decoded goes through the
// family's repair, a readable one and a message do not.
TEST(DocumentoRecebido, EachCarryingElementAndTheFamilysRepair) {
  // The stray <S> opens a tag that nothing closes, which is what makes the third element
  // unreadable once decoded. The repair receives decoded text, so it looks for "<S>)" and not for
  // the escaped form.
  const auto reparo = [](const std::string& t) { return FastStringReplace(t, "<S>)", "[S])", rfReplaceAll); };
  // The message in the second element holds the same characters the repair replaces. It comes back
  // untouched, which shows that the repair is not run on a plain message.
  const std::string resposta =
      "<R><return>&lt;a&gt;1 &amp;lt; 2&lt;/a&gt;</return><return>Erro: &lt;S&gt;)</return>"
      "<return>&lt;b&gt;tag &lt;S&gt;)&lt;/b&gt;</return></R>";
  EXPECT_EQ(DecodificarElementoCarregado(resposta, "return", reparo),
            "<R><return><a>1 &lt; 2</a></return><return>Erro: &lt;S&gt;)</return><return><b>tag [S])</b></return></R>");
  // Without a repair the broken text is handed on for the reader to report.
  EXPECT_EQ(DecodificarElementoCarregado(resposta, "return"),
            "<R><return><a>1 &lt; 2</a></return><return>Erro: &lt;S&gt;)</return><return><b>tag <S>)</b></return></R>");
}

TEST(DocumentoRecebido, CarriedDocumentThatCannotBeReadOnceDecoded) {
  struct Caso {
    const char* nome;
    std::string resposta;
    std::string ilegivel;  // its decoded text; empty: none
  };
  // The broken element is the second child in the first case and lies one level deeper in the
  // second, so the whole tree is searched. The CDATA text is returned without its outer blanks.
  // The signature message contains a tag but begins with a word, so it is no document.
  const std::vector<Caso> casos = {
      {"escaped, broken once decoded", "<r><a>1</a><out>&lt;A&gt;tag &lt;S&gt;)&lt;/A&gt;</out></r>", "<A>tag <S>)</A>"},
      {"in CDATA, broken", "<r><b><out><![CDATA[ <A>1 < 2</A> ]]></out></b></r>", "<A>1 < 2</A>"},
      {"escaped and readable", "<r><out>&lt;A&gt;1 &amp;lt; 2&lt;/A&gt;</out></r>", ""},
      {"a text beginning otherwise", "<r><out>Assinatura invalida (tag &lt;Signature&gt;)</out></r>", ""},
      {"markup of the answer itself", "<r><A>tag</A></r>", ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    TVexaXmlDocument doc;
    doc.LoadFromXml(k.resposta);
    EXPECT_EQ(DocumentoInternoIlegivel(*doc.Root()), k.ilegivel);
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
