/*
 * Checks three parts of the base library: the object list, the HTTP header lines and the
 * class-name helper. The list tests build sorted lists through one shared fill function and
 * comparator, then follow how the sorted flag gates binary search and how ownership decides which
 * list destroys an item. The header tests follow lines as they are added, replaced, read back and
 * copied, together with their credential marks.
 */
#include "VexaBase.hpp"

#include <gtest/gtest.h>

using namespace vexa;

namespace {
// Only k takes part in the ordering; id just numbers the items as they are added, so equal keys
// stay ties.
struct Key {
  int k;
  int id;
};
int CmpKey(const Key* a, const Key* b) { return a->k < b->k ? -1 : (a->k > b->k ? 1 : 0); }

// Sorted list 1,3,3,3,7.
void Fill(TVexaObjectList<Key>& l) {
  int id = 0;
  for (int k : {7, 3, 1, 3, 3}) l.Add(new Key{k, id++});
  l.Sort(CmpKey);
}
}  // namespace

TEST(ObjectList, FindObjectBinarySearchAndNearest) {
  TVexaObjectList<Key> l;
  Fill(l);
  // The expected value is an index, or -1 for no match. Key 3 sits at 1 to 3 and the first, 1, is
  // wanted. With nearest, a missing key gives its insertion point: 4 gives 4, where 7 stands, and
  // 9 gives 5, which equals the count and so is no readable item.
  struct Case {
    int key;
    bool nearest;
    int expected;
  } cases[] = {{3, false, 1}, {4, false, -1}, {4, true, 4}, {0, true, 0}, {9, true, 5},
               {1, false, 0}, {7, false, 4}, {9, false, -1}};
  for (const auto& c : cases) {
    Key probe{c.key, -1};
    EXPECT_EQ(l.FindObject(&probe, CmpKey, c.nearest), c.expected) << "key " << c.key << " nearest " << c.nearest;
  }
}

TEST(ObjectList, SortedFlagFollowsAddInsertDelete) {
  TVexaObjectList<Key> empty;
  Key probe{1, 0};
  // The flag decides, not the count: even an empty list refuses the search until Sort has been
  // called.
  EXPECT_THROW(empty.FindObject(&probe, CmpKey), Exception);
  try {
    empty.FindObject(&probe, CmpKey);
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Lista de Objetos não foi ordenada por chamada ao método \"Sort\"");
  }
  empty.Sort(CmpKey);
  EXPECT_EQ(empty.FindObject(&probe, CmpKey), -1);
  EXPECT_EQ(empty.FindObject(&probe, CmpKey, true), 0);

  TVexaObjectList<Key> l;
  Fill(l);
  l.Delete(0);  // delete keeps the flag
  EXPECT_NO_THROW(l.FindObject(&probe, CmpKey));
  l.Clear();
  EXPECT_TRUE(l.IsSorted());
  l.Add(new Key{2, 9});
  EXPECT_THROW(l.FindObject(&probe, CmpKey), Exception);
  l.Sort(CmpKey);
  // Key 1 before key 2 is in order, yet the flag still drops, because inserting does not compare
  // neighbours.
  l.Insert(0, new Key{1, 10});
  EXPECT_THROW(l.FindObject(&probe, CmpKey), Exception);
  EXPECT_THROW(l.Insert(5, new Key{1, 11}), EListError);
  EXPECT_THROW(l.GetItem(2), EListError);
}

TEST(ObjectList, OwningListDestroysItemsAndAssignRefusesDoubleOwnership) {
  // Static because a local struct's destructor cannot use an automatic variable of the enclosing
  // function.
  static int destroyed = 0;
  struct Tracked {
    ~Tracked() { ++destroyed; }
  };
  destroyed = 0;
  {
    TVexaObjectList<Tracked> owning;
    owning.Add(new Tracked);
    owning.Add(new Tracked);
    owning.SetItem(0, new Tracked);  // replaced item is destroyed
    EXPECT_EQ(destroyed, 1);
    owning.Delete(0);
    EXPECT_EQ(destroyed, 2);

    TVexaObjectList<Tracked> other;
    // Both lists own their items, so sharing the pointers would destroy each one twice.
    EXPECT_THROW(other.Assign(owning), EListError);
    TVexaObjectList<Tracked> view(false);
    view.Assign(owning);
    EXPECT_EQ(view.Count(), 1);
    EXPECT_EQ(view[0], owning[0]);
  }
  EXPECT_EQ(destroyed, 3);  // the non-owning view destroyed nothing twice
}

TEST(HttpHeader, PrefixMatchingAndReplacement) {
  THttpHeader h;
  h.AddHeader("Content-Type", "text/xml");
  EXPECT_EQ(h.AddHeader("Content-Type", "application/json"), 0);
  EXPECT_EQ(h.Count(), 1);
  EXPECT_EQ(h.GetHeaderValue("Content-Type"), "application/json");
  EXPECT_EQ(h.GetHeaderValue("content-type"), "");  // case-sensitive

  THttpHeader a;
  a.Add("Accept-Charset: utf-8");
  EXPECT_EQ(a.AddHeader("Accept", "*/*"), 0);  // prefix match replaces Accept-Charset
  EXPECT_EQ(a.Strings(0), "Accept: */*");

  THttpHeader c;
  c.Add("X-Id: a:b ");
  c.Add("NoColon");
  c.Add("Location: https://x/y");
  // The value starts after the first colon, so the second one stays; the trailing space is trimmed
  // here but kept in Text().
  EXPECT_EQ(c.GetHeaderValue("X-Id"), "a:b");
  EXPECT_EQ(c.GetHeaderValue(1), "");
  EXPECT_EQ(c.GetHeaderValue(7), "");
  EXPECT_EQ(c.GetHeaderValue("Location:"), "https://x/y");
  EXPECT_EQ(c.Text(), "X-Id: a:b \r\nNoColon\r\nLocation: https://x/y\r\n");
}

// A header whose name does not tell it carries a credential can be marked so; the mark
// goes with the lines when they are copied, and away with them.
TEST(HttpHeader, CredentialMarks) {
  THttpHeader h;
  EXPECT_EQ(h.AddCredentialHeader("codigoCidade", "segredo"), 0);
  h.AddHeader("producao", "true");
  EXPECT_EQ(h.GetHeaderValue("codigoCidade"), "segredo");
  EXPECT_TRUE(h.CarriesCredential("codigoCidade"));
  // Unlike GetHeaderValue, the mark is looked up without regard to case.
  EXPECT_TRUE(h.CarriesCredential("CODIGOCIDADE"));
  EXPECT_FALSE(h.CarriesCredential("producao"));
  EXPECT_EQ(h.AddCredentialHeader("codigoCidade", "outro"), 0);  // replaced, as AddHeader
  EXPECT_EQ(h.Count(), 2);

  THttpHeader copia;
  copia.AddStrings(h);
  EXPECT_EQ(copia.Text(), h.Text());
  EXPECT_TRUE(copia.CarriesCredential("codigoCidade"));
  copia.Clear();
  EXPECT_FALSE(copia.CarriesCredential("codigoCidade"));
}

namespace vexa::teste_nome {
// The virtual destructor makes the type polymorphic, which typeid needs to report TDerivado
// through a base reference.
struct TExemplo {
  virtual ~TExemplo() = default;
};
struct TDerivado : TExemplo {};
template <class T>
struct TModelo {};
}  // namespace vexa::teste_nome

TEST(NomeClasse, TheClassNameWithoutItsNamespaces) {
  using namespace vexa::teste_nome;
  const std::unique_ptr<TExemplo> d = std::make_unique<TDerivado>();
  const TExemplo& exemplo = *d;  // the dynamic type, read outside typeid
  EXPECT_EQ(vexa::NomeClasse(typeid(exemplo)), "TDerivado");
  EXPECT_EQ(vexa::NomeClasse(typeid(TExemplo)), "TExemplo");
  EXPECT_EQ(vexa::NomeClasse(typeid(int)), "int");
  // Only the outer name loses its namespaces; the template argument keeps its own.
  EXPECT_EQ(vexa::NomeClasse(typeid(TModelo<vexa::teste_nome::TExemplo>)), "TModelo<vexa::teste_nome::TExemplo>");
}
