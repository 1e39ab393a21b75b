#include <gtest/gtest.h>

#include <string>

#include "TestSupport.hpp"
#include "VexaDataLink.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using vexa::platform::TDataLink;

namespace {

const std::string kLink =
    "[oledb]\r\n"
    "; Everything after this line is an OLE DB initstring\r\n"
    "Provider=SQLOLEDB.1;Password=s3nh@;Persist Security Info=True;User ID=sa;Initial Catalog=VELMOR;"
    "Data Source=SERVIDOR\\SQLEXPRESS\r\n";

std::string Utf16Le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

}  // namespace

TEST(VexaDataLink, ReadsTheEncodingsOfTheFile) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"UTF-16LE with BOM", std::string("\xFF\xFE", 2) + Utf16Le(kLink)},
      {"UTF-16LE without BOM", Utf16Le(kLink)},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + kLink},
      {"UTF-8 without BOM", kLink},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDataLink l = TDataLink::FromFileBytes(c.bytes);
    EXPECT_EQ(l.Value("Provider"), "SQLOLEDB.1");
    EXPECT_EQ(l.Value("Data Source"), "SERVIDOR\\SQLEXPRESS");
    EXPECT_EQ(l.Value("Initial Catalog"), "VELMOR");
    EXPECT_EQ(l.Value("Password"), "s3nh@");
    EXPECT_EQ(l.Entries().size(), 6u);
  }
}

TEST(VexaDataLink, NamesIgnoreCaseAndQuotedValuesKeepSeparators) {
  TDataLink l = TDataLink::FromConnectionString(
      " provider = SQLite ; DATA SOURCE=\"dados;teste.db\"; Password='a''b'; Extra ; Initial Catalog=");
  EXPECT_EQ(l.Value("Provider"), "SQLite");
  EXPECT_EQ(l.Value("data source"), "dados;teste.db");
  EXPECT_EQ(l.Value("Password"), "a'b");
  EXPECT_TRUE(l.Has("Initial Catalog"));
  EXPECT_EQ(l.Value("Initial Catalog"), "");
  EXPECT_FALSE(l.Has("Extra"));
  EXPECT_EQ(l.Value("User ID"), "");
}

TEST(VexaDataLink, MissingFileRaises) {
  testsupport::TempDir dir;
  EXPECT_THROW(TDataLink::FromFile((dir / "VELMOR.udl").string()), std::runtime_error);
  testsupport::WriteFile(dir / "VELMOR.udl", kLink);
  EXPECT_EQ(TDataLink::FromFile((dir / "VELMOR.udl").string()).Value("Initial Catalog"), "VELMOR");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
