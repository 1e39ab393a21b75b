/*
 * Checks TMemIniFile through its public calls: text goes in by SetText, by LoadFromFile or by the
 * typed writers, and comes back through the typed readers, the section lists or GetText. Sections
 * and keys match without regard to case, and a reader gives back the caller's default when the key
 * is absent or its text does not parse. That is why the failing cases pass a default that the text
 * could not produce. The tests share no state: each builds its own objects, and the file test
 * works in a temporary folder. DecodeTextFileBytes, the step from raw bytes to UTF-8, is also
 * tested on its own.
 */
#include "VexaIniFile.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(IniFile, LoadRulesOfTheTextForm) {
  TMemIniFile ini;
  // The text mixes CRLF, LF and a lone CR on purpose, and each of them has to end a line.
  // "SemValor\r" followed by "Vazio=" would otherwise become one key with the wrong name.
  ini.SetText(
      "orphan=ignored\r\n"
      "  [ Geral ]  \r\n"
      "; a comment=no\n"
      "Nome  =  Ana Maria  \n"
      "\n"
      "SemValor\r"
      "Vazio=\n"
      "Url=http://x/?a=b\n"
      "[geral]\n"
      "Nome=second section ignored\n"
      "[Outra]\n"
      "k=1\n");
  // "[geral]" repeats "Geral" in another case, so it adds no section and its Nome does not replace
  // the first one. The blanks inside and around "[ Geral ]" are not part of the name.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Geral", "Outra"}));
  EXPECT_EQ(ini.ReadString("GERAL", "nome", "d"), "Ana Maria");
  EXPECT_EQ(ini.ReadString("Geral", "Vazio", "d"), "");          // present but empty: not the default
  EXPECT_EQ(ini.ReadString("Geral", "SemValor", "d"), "d");      // a line without '=' is no key
  EXPECT_EQ(ini.ReadString("Geral", "Url", ""), "http://x/?a=b");  // split at the first '='
  EXPECT_EQ(ini.ReadString("Geral", "orphan", "d"), "d");
  EXPECT_EQ(ini.ReadString("Nada", "Nome", "d"), "d");
  EXPECT_EQ(ini.ReadSection("geral"), (std::vector<std::string>{"Nome", "Vazio", "Url"}));
  // Unlike ReadSection, this list keeps the line without '='. The comment line and the empty line
  // appear in neither, and the blanks around '=' are gone.
  EXPECT_EQ(ini.ReadSectionValues("Geral"),
            (std::vector<std::string>{"Nome=Ana Maria", "SemValor", "Vazio=", "Url=http://x/?a=b"}));
  EXPECT_TRUE(ini.SectionExists("OUTRA"));
  EXPECT_TRUE(ini.ValueExists("outra", "K"));
  EXPECT_FALSE(ini.ValueExists("Geral", "SemValor"));
  EXPECT_TRUE(ini.ReadSection("Nada").empty());
}

TEST(IniFile, WritingKeepsOrderAndReplacesInPlace) {
  TMemIniFile ini;
  ini.WriteString("B", "x", "1");
  ini.WriteString("A", "y", "2");
  ini.WriteString("B", "z", "3");
  ini.WriteString("b", "X", "4");  // same key: replaced where it stands, first spelling kept
  ini.WriteString("Ação", "k", "v");
  // Case folding has to cover accented letters too: "AÇÃO" must find "Ação", or a fourth section
  // would appear in the text below.
  ini.WriteString("AÇÃO", "K", "w");
  // A blank line closes each section, the last one included. Sections stand in the order of their
  // first write, so z joins B although A was written in between.
  EXPECT_EQ(ini.GetText(), "[B]\r\nx=4\r\nz=3\r\n\r\n[A]\r\ny=2\r\n\r\n[Ação]\r\nk=w\r\n\r\n");
  EXPECT_EQ(ini.GetText("\n"), "[B]\nx=4\nz=3\n\n[A]\ny=2\n\n[Ação]\nk=w\n\n");

  ini.DeleteKey("b", "X");
  // Deleting a key or a section that does not exist changes nothing and raises no error.
  ini.DeleteKey("b", "absent");
  ini.EraseSection("a");
  ini.EraseSection("none");
  EXPECT_EQ(ini.GetText("\n"), "[B]\nz=3\n\n[Ação]\nk=w\n\n");
  EXPECT_EQ(ini.ReadString("ação", "K", ""), "w");  // index still right after the erase
  ini.Clear();
  EXPECT_EQ(ini.GetText(), "");
}

TEST(IniFile, IntegersAndBooleans) {
  TMemIniFile ini;
  ini.SetText("[S]\na=42\nb=-7\nc=0x1F\nd=$ff\ne=12abc\nf=\ng=99999999999\nt=1\nz=0\nw=true\n");
  EXPECT_EQ(ini.ReadInteger("S", "a", 0), 42);
  EXPECT_EQ(ini.ReadInteger("S", "b", 0), -7);
  // Both hexadecimal prefixes are read, in either letter case: 0x1F is 1*16 + 15 = 31 and $ff is
  // 15*16 + 15 = 255.
  EXPECT_EQ(ini.ReadInteger("S", "c", 0), 31);
  EXPECT_EQ(ini.ReadInteger("S", "d", 0), 255);
  // A number followed by other characters is refused as a whole: "12abc" gives the default 5, not
  // 12. An empty value gives the default as well.
  EXPECT_EQ(ini.ReadInteger("S", "e", 5), 5);
  EXPECT_EQ(ini.ReadInteger("S", "f", 5), 5);
  EXPECT_EQ(ini.ReadInteger("S", "g", 5), 5);  // out of 32-bit range
  EXPECT_EQ(ini.ReadInt64("S", "g", 5), 99999999999);
  EXPECT_TRUE(ini.ReadBool("S", "t", false));
  EXPECT_FALSE(ini.ReadBool("S", "z", true));
  // The same text is read with both defaults, which shows that "true" is not understood as a
  // value.
  EXPECT_TRUE(ini.ReadBool("S", "w", true));  // not an integer: the default
  EXPECT_FALSE(ini.ReadBool("S", "w", false));
  ini.WriteBool("S", "nb", true);
  ini.WriteInteger("S", "ni", -12);
  EXPECT_EQ(ini.ReadString("S", "nb", ""), "1");
  EXPECT_EQ(ini.ReadString("S", "ni", ""), "-12");
}

TEST(IniFile, FloatsUseTheBrazilianProfile) {
  struct Case { double v; const char* text; };
  // The cases fix 15 significant digits, a comma as the decimal mark and no sign on a negative
  // zero. They also mark where the exponent form begins at the small end: 0.0001 is still written
  // out, while 1e-5 becomes "1E-5".
  const Case cases[] = {{1500.5, "1500,5"}, {0, "0"},        {-0.0, "0"},       {2, "2"},
                        {0.1, "0,1"},       {-3.25, "-3,25"}, {1e20, "1E20"},    {1e-5, "1E-5"},
                        {0.0001, "0,0001"}, {123456789012345.0, "123456789012345"},
                        {1.0 / 3, "0,333333333333333"}};
  for (const auto& c : cases) EXPECT_EQ(TMemIniFile::FloatToIniText(c.v), c.text) << c.v;

  TMemIniFile ini;
  ini.WriteFloat("V", "a", 1500.5);
  EXPECT_EQ(ini.ReadString("V", "a", ""), "1500,5");
  EXPECT_DOUBLE_EQ(ini.ReadFloat("V", "a", 0), 1500.5);
  // The blanks around c are trimmed before the number is parsed, and -2,5E3 is -2.5 * 1000 =
  // -2500. In f the '.' is not taken as a thousands separator, so the whole text is refused.
  ini.SetText("[V]\nb=1.5\nc= -2,5E3 \nd=abc\ne=,5\nf=1.000,5\n");
  EXPECT_DOUBLE_EQ(ini.ReadFloat("V", "b", 9), 9);  // '.' is no decimal mark in this profile
  EXPECT_DOUBLE_EQ(ini.ReadFloat("V", "c", 9), -2500);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("V", "d", 9), 9);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("V", "e", 9), 0.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("V", "f", 9), 9);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("V", "missing", 9), 9);
}

TEST(IniFile, DatesAndTimes) {
  // 31/12/2024 = 45657; 14:05:09 = 50709 s
  const double d = 45657, t = 50709.0 / 86400;
  TMemIniFile ini;
  // The same moment goes through three writers: WriteDate drops the time, WriteTime drops the day,
  // and WriteDateTime keeps both.
  ini.WriteDate("D", "date", d + t);
  ini.WriteDateTime("D", "dt", d + t);
  // At exactly midnight WriteDateTime leaves the time out, so ReadDateTime must also accept a date
  // alone.
  ini.WriteDateTime("D", "mid", d);
  ini.WriteTime("D", "time", d + t);
  EXPECT_EQ(ini.ReadString("D", "date", ""), "31/12/2024");
  EXPECT_EQ(ini.ReadString("D", "dt", ""), "31/12/2024 14:05:09");
  EXPECT_EQ(ini.ReadString("D", "mid", ""), "31/12/2024");
  EXPECT_EQ(ini.ReadString("D", "time", ""), "14:05:09");
  EXPECT_DOUBLE_EQ(ini.ReadDate("D", "date", -1), d);
  // The text holds whole seconds and 50709/86400 has no exact binary form, so the times are
  // compared with a tolerance. 1e-9 of a day is under a tenth of a millisecond.
  EXPECT_NEAR(ini.ReadDateTime("D", "dt", -1), d + t, 1e-9);
  EXPECT_DOUBLE_EQ(ini.ReadDateTime("D", "mid", -1), d);
  EXPECT_NEAR(ini.ReadTime("D", "time", -1), t, 1e-9);
  EXPECT_EQ(TMemIniFile::DateToIniText(0), "30/12/1899");
  // 1900 was not a leap year: day 60 is 28 February and day 61 is already 1 March.
  EXPECT_EQ(TMemIniFile::DateToIniText(60), "28/02/1900");
  EXPECT_EQ(TMemIniFile::DateToIniText(61), "01/03/1900");

  ini.SetText("[D]\nbad=31/02/2024\nshort=5/3/2024\nwrong=2024-03-05\nhour=25:00:00\n");
  // The day must exist in its month, so 31 February gives the default. One-digit days and months
  // are accepted, but another order or separator is not.
  EXPECT_DOUBLE_EQ(ini.ReadDate("D", "bad", -1), -1);
  EXPECT_DOUBLE_EQ(ini.ReadDate("D", "short", -1), 45356);  // 5 March 2024
  EXPECT_DOUBLE_EQ(ini.ReadDate("D", "wrong", -1), -1);
  EXPECT_DOUBLE_EQ(ini.ReadTime("D", "hour", -1), -1);
  EXPECT_DOUBLE_EQ(ini.ReadDateTime("D", "missing", -1), -1);
}

TEST(IniFile, FilesRoundTripAndEncodings) {
  TempDir dir;
  const std::string name = (dir / "conf.ini").string();
  {
    TMemIniFile absent(name);  // a missing file gives an empty object bound to it
    EXPECT_TRUE(absent.ReadSections().empty());
    absent.WriteString("Geral", "Cidade", "São Paulo");
    absent.UpdateFile();
  }
  EXPECT_EQ(ReadFile(name), "[Geral]\r\nCidade=São Paulo\r\n\r\n");
  struct stat st{};
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  // The mask 077 covers the permissions of group and others: the file written must be open to its
  // owner alone.
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_THROW(TMemIniFile().SaveToFile((dir / "no/such/dir.ini").string()), std::runtime_error);
  TMemIniFile again(name);
  EXPECT_EQ(again.ReadString("geral", "cidade", ""), "São Paulo");

  // Windows-1252 without a byte-order mark, UTF-8 with one, UTF-16 LE with one.
  WriteFile(dir / "ansi.ini", std::string("[S]\r\nk=S\xE3o \x80\r\n"));
  WriteFile(dir / "bom.ini", std::string("\xEF\xBB\xBF[S]\nk=S\xC3\xA3o\n"));
  // The length is given because the text holds NUL bytes, at which a plain C string would end: 2
  // bytes of mark and 8 characters of 2 bytes make 18.
  WriteFile(dir / "u16.ini", std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0\xE3\0\n\0", 18));
  TMemIniFile ini;
  ini.LoadFromFile((dir / "ansi.ini").string());
  EXPECT_EQ(ini.ReadString("S", "k", ""), "São €");
  // Each load replaces what the object held before; the key k would otherwise keep its earlier
  // value.
  ini.LoadFromFile((dir / "bom.ini").string());
  EXPECT_EQ(ini.ReadString("S", "k", ""), "São");
  ini.LoadFromFile((dir / "u16.ini").string());
  EXPECT_EQ(ini.ReadString("S", "k", ""), "ã");
  EXPECT_THROW(ini.LoadFromFile((dir / "none.ini").string()), std::runtime_error);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "ã");  // unchanged after the failure

  // With true, Rename takes its contents from the new name. A missing file then leaves the object
  // empty, where LoadFromFile throws.
  ini.Rename((dir / "none.ini").string(), true);
  EXPECT_TRUE(ini.ReadSections().empty());
}

// Text that is not UTF-8 is Windows-1252: every byte of it, wherever it stands among the
// US-ASCII ones (first, last, one after another, a whole text of them).
TEST(IniFile, Windows1252TextDecodedByteForByte) {
  const std::pair<std::string, std::string> casos[] = {
      {"Cat\xE1logo de munic\xEDpios", "Catálogo de municípios"},
      {"\xC9 a\xE7\xE3o", "É ação"},
      {"pre\xE7o \x80", "preço €"},
      {"\x80\x8A\x9F\xA0\xFF", "€Š\u0178\u00A0ÿ"},
      // The five bytes Windows-1252 leaves undefined keep their value (U+0081 ...).
      {"\x81\x8D\x8F\x90\x9Dx", "\u0081\u008D\u008F\u0090\u009Dx"},
      {"\xE9", "é"},
  };
  for (const auto& [bytes, utf8] : casos) EXPECT_EQ(DecodeTextFileBytes(bytes), utf8) << bytes;
  std::string longo(100000, 'a');
  longo[0] = '\xE1';
  longo[50000] = '\x93';
  longo.back() = '\x94';
  // The three special bytes sit at positions 0, 50000 and 99999, which leaves runs of 49999 and
  // 49998 letters between them.
  const std::string esperado = "á" + std::string(49999, 'a') + "\u201C" + std::string(49998, 'a') + "\u201D";
  EXPECT_EQ(DecodeTextFileBytes(longo), esperado);
}

TEST(IniFile, ManySectionsLookUpByIndex) {
  std::string text;
  // Section 1000000 + i holds P followed by i, so the name 1005570 must give P5570.
  for (int i = 0; i < 6000; ++i) text += "[" + std::to_string(1000000 + i) + "]\nProvedor=P" + std::to_string(i) + "\n";
  TMemIniFile ini;
  ini.SetText(text);
  EXPECT_EQ(ini.ReadSections().size(), 6000u);
  EXPECT_EQ(ini.ReadString("1005570", "provedor", ""), "P5570");
  // The copy is made before the erase and must keep its own sections and index. Erasing the first
  // section moves the later ones, and a lookup by an old position would then give a neighbour's
  // value.
  TMemIniFile copy = ini;
  ini.EraseSection("1000000");
  EXPECT_EQ(ini.ReadString("1005570", "Provedor", ""), "P5570");
  EXPECT_EQ(copy.ReadString("1000000", "Provedor", ""), "P0");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
