// Children of a received element found by local name, and their typed values.
#include <gtest/gtest.h>

#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

TEST(XmlFilhos, ChildrenByLocalNameWhateverThePrefix) {
  TVexaXmlDocument doc;
  doc.LoadFromXml(
      "<a:Raiz xmlns:a=\"urn:a\" xmlns:b=\"urn:b\"><b:Item>1</b:Item><Outro/><a:Item>2</a:Item>"
      "<Antigo> x </Antigo></a:Raiz>");
  const TVexaXmlNode* raiz = doc.Root();
  // Both Item elements match, since the prefix is ignored, and the first in document order is
  // returned: the one with "1".
  ASSERT_NE(Filho(raiz, "Item"), nullptr);
  EXPECT_EQ(Filho(raiz, "Item")->Content(), "1");
  EXPECT_EQ(Filho(raiz, "Falta"), nullptr);
  EXPECT_EQ(Filho(nullptr, "Item"), nullptr);
  EXPECT_EQ(Filho(Filho(raiz, "Falta"), "Item"), nullptr);  // a chain through a missing step
  // The second name is tried only when the first finds nothing, so with both present the first
  // wins, as the next check shows.
  EXPECT_EQ(FilhoOu(raiz, "Novo", "Antigo"), Filho(raiz, "Antigo"));
  EXPECT_EQ(FilhoOu(raiz, "Item", "Antigo"), Filho(raiz, "Item"));
  EXPECT_EQ(FilhoOu(raiz, "Novo", "Velho"), nullptr);
  const auto itens = Filhos(raiz, "Item");
  ASSERT_EQ(itens.size(), 2u);
  EXPECT_EQ(itens[1]->Content(), "2");
  EXPECT_TRUE(Filhos(nullptr, "Item").empty());
  EXPECT_EQ(LerStr(raiz, "Antigo"), "x");  // trimmed
}

TEST(XmlFilhos, TypedValuesAndTheEmptyValueOfAnAbsentChild) {
  TVexaXmlDocument doc;
  doc.LoadFromXml(
      "<R><N>-12</N><V>1234.5</V><D>2024-03-05</D><H>2024-03-05T10:20:30</H>"
      "<B>true</B><S> texto </S></R>");
  const TVexaXmlNode* r = doc.Root();
  EXPECT_EQ(LerInt(r, "N"), -12);
  EXPECT_DOUBLE_EQ(LerDec(r, "V"), 1234.5);
  EXPECT_DOUBLE_EQ(LerData(r, "D", tcDat), EncodeDate(2024, 3, 5));
  EXPECT_DOUBLE_EQ(LerData(r, "H", tcDatHor), EncodeDateTime(2024, 3, 5, 10, 20, 30, 0));
  EXPECT_TRUE(LerBool(r, "B"));
  EXPECT_EQ(LerStr(r, "S"), "texto");
  // Runs once with a real element lacking the child and once with a null parent. Both give the
  // same empty values, so a caller that must tell an absent child from a zero has to ask Filho.
  // The cast gives both list entries one type.
  for (const TVexaXmlNode* no : {r, static_cast<const TVexaXmlNode*>(nullptr)}) {
    EXPECT_EQ(LerStr(no, "Falta"), "");
    EXPECT_EQ(LerInt(no, "Falta"), 0);
    EXPECT_EQ(LerDec(no, "Falta"), 0);
    EXPECT_EQ(LerData(no, "Falta", tcDat), 0);
    EXPECT_FALSE(LerBool(no, "Falta"));
  }
}

// A link as stated, once the service's extra escaping of its separators is undone: the
// one rule of every family's links.
TEST(XmlFilhos, LinkWithoutTheExtraEscaping) {
  TVexaXmlDocument doc;
  // The parser undoes one level of escaping, so Duplo arrives with &amp; between its parameters
  // and LerLink turns that into a plain &. Simples already arrives with a plain & and keeps it,
  // losing only its outer blanks.
  doc.LoadFromXml(
      "<R><Duplo>https://x.teste/v?n=1&amp;amp;c=A&amp;amp;t=2</Duplo><Simples> https://x.teste/v?n=1&amp;c=A </Simples>"
      "<Sem>https://x.teste/v</Sem></R>");
  const TVexaXmlNode* r = doc.Root();
  EXPECT_EQ(LerLink(r, "Duplo"), "https://x.teste/v?n=1&c=A&t=2");
  EXPECT_EQ(LerLink(r, "Simples"), "https://x.teste/v?n=1&c=A");
  EXPECT_EQ(LerLink(r, "Sem"), "https://x.teste/v");
  EXPECT_EQ(LerLink(r, "Falta"), "");
  EXPECT_EQ(LerLink(nullptr, "Duplo"), "");
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
