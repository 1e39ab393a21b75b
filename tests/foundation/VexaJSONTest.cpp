/*
 * Checks the JSON object and array wrappers: parsing, exact output, typed readers, and what
 * happens when values are handed from one wrapper to another. Most tests build or parse a
 * document, then compare ToJSON text or the exception type. Syntax errors, a root of the wrong
 * kind, a member of the wrong kind, failed conversions and bad indexes raise different exceptions,
 * and callers can rely on the difference. Views obtained from an object write through to it, while
 * wrappers handed over and objects taken from array items are copies.
 */
#include "VexaJSON.hpp"
#include "VexaUtil.DateTime.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

TEST(JSON, ParsingEmptyTexts) {
  auto o = TVexaJSONObject::Parse("");
  EXPECT_EQ(o->ToJSON(), "{}");
  EXPECT_EQ(o->Count(), 0);
  EXPECT_TRUE(o->OwnerJSON());
  EXPECT_EQ(TVexaJSONObject::Parse(" \r\n\t")->ToJSON(), "{}");
  EXPECT_EQ(TVexaJSONArray::Parse("")->ToJSON(), "[]");
  EXPECT_EQ(TVexaJSONArray::Parse("  ")->ToJSON(), "[]");

  // A valid document whose root is the other kind is a cast error. Broken syntax, a bare number or
  // text after the end is a parser error.
  EXPECT_THROW(TVexaJSONObject::Parse("[1]"), EInvalidCast);
  EXPECT_THROW(TVexaJSONArray::Parse("{}"), EInvalidCast);
  EXPECT_THROW(TVexaJSONObject::Parse("{\"a\":}"), EJsonParserError);
  EXPECT_THROW(TVexaJSONObject::Parse("12"), EJsonParserError);
  EXPECT_THROW(TVexaJSONObject::Parse("{} trailing"), EJsonParserError);

  auto p = TVexaJSONObject::Parse("  {\"b\": 1, \"a\": [true, null, 2.50], \"c\": {\"d\": \"x\"}}");
  EXPECT_EQ(p->ToJSON(), "{\"b\":1,\"a\":[true,null,2.5],\"c\":{\"d\":\"x\"}}");  // order of the text kept
}

TEST(JSON, PeerDocumentsNestedTooDeepAreRefused) {
  // Builds exactly n levels: the object counts as one and the arrays make up the other n - 1, so
  // 512 means 511 brackets inside the object.
  const auto aninhado = [](int n) { return "{\"a\":" + std::string(n - 1, '[') + std::string(n - 1, ']') + "}"; };
  EXPECT_EQ(MaxJSONDepth, 512);
  auto fundo = TVexaJSONObject::Parse(aninhado(512));
  EXPECT_EQ(fundo->ToJSON(), aninhado(512));  // written back whole
  try {
    TVexaJSONObject::Parse(aninhado(513));
    ADD_FAILURE() << "513 levels accepted";
  } catch (const EJsonParserError& e) {
    EXPECT_STREQ(e.what(), "Documento JSON recusado: aninhado em mais de 512 níveis");
  }
  // Fifty thousand levels, well-formed or not, objects or arrays: refused, no crash.
  std::string objetos;
  for (int i = 0; i < 50000; ++i) objetos += "{\"a\":";
  objetos += "1" + std::string(50000, '}');
  EXPECT_THROW(TVexaJSONObject::Parse(objetos), EJsonParserError);
  EXPECT_THROW(TVexaJSONArray::Parse(std::string(50000, '[') + std::string(50000, ']')), EJsonParserError);
  EXPECT_THROW(TVexaJSONArray::Parse(std::string(100000, '[')), EJsonParserError);
  auto raiz = TVexaJSONObject::Parse("{}");
  EXPECT_THROW(raiz->AddPairJSONObject("a", objetos), EJsonParserError);
  EXPECT_THROW(raiz->AddPairJSONArray("b", std::string(50000, '[') + std::string(50000, ']')), EJsonParserError);
  // The refused texts left no partial members behind.
  EXPECT_EQ(raiz->ToJSON(), "{}");
  // Brackets inside strings (escaped quotes included) do not count.
  EXPECT_EQ(TVexaJSONObject::Parse("{\"s\":\"\\\"" + std::string(300, '[') + "\"}")->GetAsString("s"),
            "\"" + std::string(300, '['));
}

TEST(JSON, SerialiserIsByteExact) {
  TVexaJSONObject o;
  // The literal is split after \x01 because a hex escape takes in as many hex digits as follow,
  // and the "e" would become part of it.
  o.AddPair("s", std::string("a\"b\\c\td\x01" "eç"));
  EXPECT_EQ(o.ToJSON(), "{\"s\":\"a\\\"b\\\\c\\td\\u0001eç\"}");

  TVexaJSONObject n;
  // The length 7 covers the whole control text. The integer 9007199254740993 is 2^53 + 1, which a
  // double cannot hold, so it shows that 64-bit values are not passed through floating point.
  n.AddPair("ctl", std::string("\b\f\n\r\x1f/\x7f", 7))
      .AddPair("i", -42)
      .AddPair("big", int64_t{9007199254740993})
      .AddPair("f", 12.5)
      .AddPair("whole", 3.0)
      .AddPair("third", 1.0 / 3)
      .AddPair("tiny", 1e-7)
      .AddPair("huge", 1e20)
      .AddPair("t", true)
      .AddPair("fl", false)
      .AddPair("nan", std::nan(""), false);
  // Real numbers carry up to 15 significant digits, whole ones lose the decimal point, and the
  // slash and 7F go out unescaped. NaN has no JSON form and becomes null.
  EXPECT_EQ(n.ToJSON(),
            "{\"ctl\":\"\\b\\f\\n\\r\\u001f/\x7f\",\"i\":-42,\"big\":9007199254740993,\"f\":12.5,\"whole\":3,"
            "\"third\":0.333333333333333,\"tiny\":1E-7,\"huge\":1E20,\"t\":true,\"fl\":false,\"nan\":null}");
  // What we write parses back.
  EXPECT_NO_THROW(TVexaJSONObject::Parse(n.ToJSON()));
  EXPECT_EQ(TVexaJSONObject::Parse("{\"k\":\"\\u00e7\\/\"}")->GetAsString("k"), "ç/");
}

TEST(JSON, EmptyValueRule) {
  TVexaJSONObject o;
  // The last argument says whether an empty value is written. With false, zero numbers, "" and a
  // zero date leave no member; with true they appear, the zero date as "". A single space is not
  // empty, and a boolean false added without the argument is kept.
  o.AddPair("f0", 0.0, false)
      .AddPair("i0", 0, false)
      .AddPair("l0", int64_t{0}, false)
      .AddPair("s0", "", false)
      .AddPair("d0", 0.0, true)
      .AddPair("e", "", true)
      .AddPair("blank", " ", false)
      .AddPair("b", false)
      .AddPairISODate("date0", 0, false)
      .AddPairISODate("date0e", 0, true)
      .AddPairISODate("date", EncodeDate(2024, 3, 5), false)
      .AddPairISOTime("time", EncodeDateTime(2024, 3, 5, 14, 5, 9), false)
      .AddPairISODateTime("dt", EncodeDateTime(2024, 3, 5, 14, 5, 9), false);
  EXPECT_EQ(o.ToJSON(),
            "{\"d0\":0,\"e\":\"\",\"blank\":\" \",\"b\":false,\"date0e\":\"\",\"date\":\"2024-03-05\","
            "\"time\":\"14:05:09\",\"dt\":\"" +
                DateTimeToIso8601(EncodeDateTime(2024, 3, 5, 14, 5, 9), "") + "\"}");
}

TEST(JSON, MembersReplacedInPlace) {
  TVexaJSONObject o;
  // The second "a" takes the first one's place in the order and may change its type, here from
  // number to text.
  o.AddPair("a", 1).AddPair("b", 2).AddPair("a", "last");
  EXPECT_EQ(o.ToJSON(), "{\"a\":\"last\",\"b\":2}");
  o.AddPair("A", 3);  // names compare exactly
  EXPECT_EQ(o.Count(), 3);
}

TEST(JSON, Readers) {
  auto o = TVexaJSONObject::Parse(
      "{\"s\":\"12\",\"n\":null,\"f\":12.5,\"i\":7,\"b\":true,\"c\":1.23456,\"e\":\"\",\"x\":\"abc\","
      "\"obj\":{\"k\":1},\"arr\":[\"a\",null,1],\"dt\":\"2024-03-05T14:05:09-03:00\",\"d\":\"2024-03-05\","
      "\"br\":\"05-03-2024\",\"t\":\"14:05:09.123\"}");
  EXPECT_EQ(o->GetAsString("missing"), "");
  EXPECT_EQ(o->GetAsString("n"), "");
  EXPECT_EQ(o->GetAsInteger("s"), 12);
  EXPECT_EQ(o->GetAsString("f"), "12.5");
  EXPECT_EQ(o->GetAsString("i"), "7");
  EXPECT_EQ(o->GetAsString("b"), "true");
  EXPECT_DOUBLE_EQ(o->GetAsFloat("s"), 12);
  EXPECT_EQ(o->GetAsInt64("i"), 7);
  EXPECT_TRUE(o->GetAsBoolean("b"));
  EXPECT_FALSE(o->GetAsBoolean("n"));
  // Currency values are rounded to four decimals, so 1.23456 reads as 1.2346.
  EXPECT_DOUBLE_EQ(o->GetAsCurrency("c"), 1.2346);
  EXPECT_THROW(o->GetAsFloat("x"), EConvertError);
  // An object or array has no scalar form, which is a cast error. Text that fails to convert, such
  // as "abc" read as a float, is a conversion error instead.
  EXPECT_THROW(o->GetAsString("obj"), EJsonCastError);
  EXPECT_THROW(o->GetAsInteger("arr"), EJsonCastError);

  for (auto reader : {&TVexaJSONObject::GetAsISODate, &TVexaJSONObject::GetAsISODateTime,
                      &TVexaJSONObject::GetAsDateTimeBr, &TVexaJSONObject::GetAsISOTime}) {
    EXPECT_EQ((o.get()->*reader)("e"), 0);  // '' gives 0 with no conversion tried
    EXPECT_EQ((o.get()->*reader)("missing"), 0);
  }
  EXPECT_DOUBLE_EQ(o->GetAsISODate("d"), EncodeDate(2024, 3, 5));
  EXPECT_DOUBLE_EQ(o->GetAsDateTimeBr("br"), EncodeDate(2024, 3, 5));
  EXPECT_NEAR(o->GetAsISODateTime("dt"), EncodeDateTime(2024, 3, 5, 14, 5, 9), 1e-8);  // zone ignored
  // The tolerance of 1e-8 day is under a millisecond, so passing means the .123 second fraction
  // was dropped.
  EXPECT_NEAR(o->GetAsISOTime("t"), EncodeTime(14, 5, 9), 1e-8);

  // A null element becomes empty text and keeps its place, so the indexes still line up with the
  // array.
  EXPECT_EQ(o->GetAsSplitResult("arr"), (TSplitResult{"a", "", "1"}));
  EXPECT_TRUE(o->GetAsSplitResult("missing").empty());
  EXPECT_THROW(o->GetAsSplitResult("obj"), EJsonCastError);

  EXPECT_TRUE(o->IsNull("n"));
  EXPECT_TRUE(o->IsNull("missing"));
  EXPECT_TRUE(o->ValueExists("e"));
  EXPECT_TRUE(o->IsJSONArray("arr"));
  EXPECT_FALSE(o->IsJSONArray("obj"));
  EXPECT_TRUE(o->IsJSONObject("obj"));
  // Items are numbered in the order of the text, so 0 is "s" and 1 is the null "n".
  EXPECT_EQ(TVexaJSONValueAs::AsString(o->GetItemAsJSONValue(0)), "12");
  EXPECT_TRUE(TVexaJSONValueAs::IsNull(o->GetItemAsJSONValue(1)));
  EXPECT_THROW(o->GetItemAsJSONValue(o->Count()), EListError);

  int i = 0;
  std::string s;
  double cur = 0;
  TDateTime d = 0;
  o->Value("i", i).Value("x", s).ValueCurrency("c", cur).ValueISODate("d", d);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(s, "abc");
  EXPECT_DOUBLE_EQ(cur, 1.2346);
  EXPECT_DOUBLE_EQ(d, EncodeDate(2024, 3, 5));
}

// An integer read into a type too small for it is an error, never a wrapped value.
TEST(JSON, IntegersOutOfRangeAreErrors) {
  auto o = TVexaJSONObject::Parse(
      "{\"grande\":3000000000,\"negativo\":-3000000000,\"limite\":2147483647,\"minimo\":-2147483648,"
      "\"texto\":\"3000000000\",\"enorme\":18446744073709551615,\"real\":3.5e9,\"i64\":9223372036854775807}");
  // 3000000000 is above 2147483647 and must fail whether it is stored as a number or as text. The
  // same goes for the negative value, the unsigned 64-bit maximum and the real 3.5e9.
  for (const char* nome : {"grande", "negativo", "texto", "enorme", "real"}) {
    SCOPED_TRACE(nome);
    EXPECT_THROW(o->GetAsInteger(nome), EConvertError);
  }
  EXPECT_EQ(o->GetAsInteger("limite"), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int before the minus is applied.
  EXPECT_EQ(o->GetAsInteger("minimo"), -2147483647 - 1);
  EXPECT_EQ(o->GetAsInt64("grande"), 3000000000);
  EXPECT_EQ(o->GetAsInt64("negativo"), -3000000000);
  EXPECT_EQ(o->GetAsInt64("texto"), 3000000000);
  EXPECT_EQ(o->GetAsInt64("i64"), INT64_MAX);
  EXPECT_THROW(o->GetAsInt64("enorme"), EConvertError);
  int i = 0;
  EXPECT_THROW(o->Value("grande", i), EConvertError);
}

TEST(JSON, AbsentObjectsReadAsEmpty) {
  auto o = TVexaJSONObject::Parse("{\"Cancelamento\":null,\"Outro\":{\"Data\":\"2024-03-05\"}}");
  // A null member reads as a null pointer. The free functions used below accept that pointer and
  // answer as for an empty object, so nested reads can be chained without testing each step.
  TVexaJSONObject* cancel = o->GetAsJSONObject("Cancelamento");
  EXPECT_EQ(cancel, nullptr);
  EXPECT_EQ(GetAsISODate(cancel, "Data"), 0);
  EXPECT_EQ(GetAsString(o->GetAsJSONObject("nothing"), "x"), "");
  EXPECT_TRUE(IsNull(cancel, "x"));
  EXPECT_FALSE(ValueExists(cancel, "x"));
  EXPECT_FALSE(IsJSONObject(cancel, "x"));
  EXPECT_EQ(GetAsJSONObject(cancel, "x"), nullptr);
  EXPECT_TRUE(GetAsSplitResult(cancel, "x").empty());
  EXPECT_DOUBLE_EQ(GetAsISODate(o->GetAsJSONObject("Outro"), "Data"), EncodeDate(2024, 3, 5));
  auto scalar = TVexaJSONObject::Parse("{\"n\":1}");
  // Absent and null are tolerated, but a member that holds a number is not an object and raises.
  EXPECT_THROW(scalar->GetAsJSONObject("n"), EJsonCastError);
}

TEST(JSON, ViewsWriteIntoTheParent) {
  TVexaJSONObject o;
  o.AddPairJSONObject("DadosNota", "");
  EXPECT_EQ(o.ToJSON(), "{\"DadosNota\":{}}");
  TVexaJSONObject* dados = o.GetAsJSONObject("DadosNota");
  dados->AddPair("Numero", 10);
  // The parent grows after the view was handed out; the view stays right.
  for (int k = 0; k < 50; ++k) o.AddPair("m" + std::to_string(k), k);
  dados->AddPair("Serie", "A");
  EXPECT_EQ(o.GetAsJSONObject("DadosNota")->ToJSON(), "{\"Numero\":10,\"Serie\":\"A\"}");

  TVexaJSONArray* itens = o.GetAsJSONArray("Itens");  // absent: added as []
  EXPECT_NE(o.ToJSON().find("\"Itens\":[]"), std::string::npos);
  itens->AddElement("x").AddElement(2);
  EXPECT_NE(o.ToJSON().find("\"Itens\":[\"x\",2]"), std::string::npos);
  EXPECT_THROW(o.GetAsJSONArray("DadosNota"), EJsonCastError);
  o.AddPair("nul", TVexaJSONObject::Parse("{}"));
  auto withNull = TVexaJSONObject::Parse("{\"a\":null}");
  // A null member is not the same as an absent one: it is not replaced by [] but raises.
  EXPECT_THROW(withNull->GetAsJSONArray("a"), EJsonCastError);

  TVexaJSONObject wrap;
  // Text that already wraps its content in the member's own name is unwrapped, so the name is not
  // nested twice, and the sibling "y" is dropped.
  wrap.AddPairJSONObject("DadosNota", "{\"DadosNota\":{\"x\":1},\"y\":2}");
  EXPECT_EQ(wrap.ToJSON(), "{\"DadosNota\":{\"x\":1}}");
  // Here the inner "y" is the number 2, so unwrapping finds no object to add.
  EXPECT_THROW(wrap.AddPairJSONObject("y", "{\"y\":2}"), EJsonCastError);
}

TEST(JSON, HandedOverWrappersAreCopies) {
  TVexaJSONObject root;
  auto child = std::make_unique<TVexaJSONObject>();
  child->AddPair("a", 1);
  // Taken before the move, since child is empty afterwards and the wrapper could no longer be
  // reached through it.
  TVexaJSONObject* raw = child.get();
  root.AddPair("child", std::move(child));
  raw->AddPair("b", 2);  // later changes do not reach the receiver
  EXPECT_EQ(root.ToJSON(), "{\"child\":{\"a\":1}}");

  root.AddPair("list", TVexaJSONStringList{"a", "b\"c"});
  EXPECT_EQ(root.ToJSON(), "{\"child\":{\"a\":1},\"list\":[\"a\",\"b\\\"c\"]}");
  root.AddPair("none", TVexaJSONStringList{});
  EXPECT_NE(root.ToJSON().find("\"none\":[]"), std::string::npos);

  // The false argument leaves out an empty array just as it does an empty scalar. The empty string
  // list above, added without it, is written as [].
  root.AddPair("emptyArr", std::make_unique<TVexaJSONArray>(), false);
  EXPECT_EQ(root.ToJSON().find("emptyArr"), std::string::npos);
  auto arr = std::make_unique<TVexaJSONArray>();
  arr->AddElement("v");
  root.AddPair("arr", std::move(arr), false);
  EXPECT_NE(root.ToJSON().find("\"arr\":[\"v\"]"), std::string::npos);

  TVexaJSONArray list;
  auto item = std::make_unique<TVexaJSONObject>();
  item->AddPair("n", 1);
  // Empty text adds an empty object, in line with how Parse reads it.
  list.AddElementJSON(std::move(item)).AddElementJSONString("").AddElementJSONString("{\"z\":true}");
  EXPECT_EQ(list.ToJSON(), "[{\"n\":1},{},{\"z\":true}]");
  EXPECT_THROW(list.AddElementJSONString("[1]"), EInvalidCast);
  // The refused "[1]" added no element, so the count stays at three.
  EXPECT_EQ(list.Count(), 3);
}

TEST(JSON, ArrayItems) {
  auto a = TVexaJSONArray::Parse("[{\"k\":1},null,[1,2],\"s\",3.5,true]");
  TVexaJSONObject* first = a->GetItemAsJSONObject(0);
  first->AddPair("k", 9);  // a copy: the array is unchanged
  EXPECT_EQ(a->GetItemAsJSONObject(0)->GetAsInteger("k"), 1);
  // A null item reads as an empty object, but asking for it as an array raises, as the check after
  // next shows.
  EXPECT_EQ(a->GetItemAsJSONObject(1)->ToJSON(), "{}");
  EXPECT_EQ(a->GetItemAsJSONArray(2)->ToJSON(), "[1,2]");
  EXPECT_THROW(a->GetItemAsJSONArray(1), EJsonCastError);
  EXPECT_THROW(a->GetItemAsJSONObject(3), EJsonCastError);
  // Valid indexes run from 0 to Count() - 1; the count itself and -1 are list errors, not cast
  // errors.
  EXPECT_THROW(a->GetItemAsJSONObject(a->Count()), EListError);
  EXPECT_THROW(a->GetItemAsJSONObject(-1), EListError);
  EXPECT_EQ(a->GetItems(1), "");
  EXPECT_EQ(a->GetItems(3), "s");
  EXPECT_EQ(a->GetItems(4), "3.5");
  EXPECT_EQ(a->GetItems(5), "true");
  // GetItems gives text for scalars and "" for null; an object in that place raises.
  EXPECT_THROW(a->GetItems(0), EJsonCastError);
  a->Clear();
  EXPECT_EQ(a->ToJSON(), "[]");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
