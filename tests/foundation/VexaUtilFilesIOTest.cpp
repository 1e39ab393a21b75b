/*
 * Runs the path, file-writing, log, search, text-recognition, INI, version and folder helpers
 * against real files and compares the outcome with literal bytes, names and modes. Tests that
 * touch the disk make their own TempDir, prepare it with WriteFile or with the function under
 * test, and read the result back with ReadFile. Steps inside a test build on each other, so a
 * later check often relies on what an earlier call left behind. The file-size limit, the SIGXFSZ
 * handler and the umask belong to the whole process, so the tests that change them put them back.
 */
#include "VexaBase.hpp"
#include "VexaIniFile.hpp"
#include "VexaUtil.FilesIO.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

TEST(FilesIO, PathsAndFileNames) {
  // A blank path stays empty; a lone "/" would turn a folder nobody set into the root of the disk.
  EXPECT_EQ(PathWithDelim("   "), "");
  EXPECT_EQ(PathWithDelim("/tmp"), "/tmp/");
  EXPECT_EQ(PathWithDelim("/tmp/  "), "/tmp/");

  std::string folder, name, ext;
  // Only the last dot starts the extension. The folder keeps its final slash and the extension its
  // dot, so folder + name + ext gives the input back.
  ParseNomeArquivo("a.pdf.b.pdf", folder, name, ext);
  EXPECT_EQ(folder, "");
  EXPECT_EQ(name, "a.pdf.b");
  EXPECT_EQ(ext, ".pdf");
  ParseNomeArquivo("/out/dir/nota", folder, name, ext);
  EXPECT_EQ(folder, "/out/dir/");
  EXPECT_EQ(name, "nota");
  EXPECT_EQ(ext, "");

  // The third argument overrides the default name. With a folder and extension of its own it is
  // used as it stands, upper-case ".PDF" included; a bare name is trimmed and completed, so " x "
  // becomes "/pdf/x.pdf".
  EXPECT_EQ(DefinirNomeArquivo("/pdf", "nota", "", ".pdf"), "/pdf/nota.pdf");
  EXPECT_EQ(DefinirNomeArquivo("/pdf", "nota", "/out/x.PDF", ".pdf"), "/out/x.PDF");
  EXPECT_EQ(DefinirNomeArquivo("/pdf", "nota", " x ", ".pdf"), "/pdf/x.pdf");

  std::string app = ApplicationPath();
  ASSERT_FALSE(app.empty());
  EXPECT_EQ(app.back(), '/');
  char self[4096] = {};
  // readlink writes no terminator, so one byte less than the buffer is offered and the zero fill
  // ends the string.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  EXPECT_EQ(app, fs::path(self).parent_path().string() + "/");
}

TEST(FilesIO, SafeFileNameKeepsValuesInsideTheFolder) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"NFSe-123_abc.xml", "NFSe-123_abc.xml"},
      {"../../etc/passwd", "__._etc_passwd"},
      {"..", "_"},
      {".", "_"},
      {"", "_"},
      {"a/b\\c", "a_b_c"},
      {"São João", "Sao_Joao"},
      {"x..y...z", "x.y.z"},
      {"-rf", "_rf"},
      {".hidden", "_hidden"},
      {"a\0b", "a"},
      {"漢字", "__"},
      {"a:b*c?d\"e<f>g|h\r\n", "a_b_c_d_e_f_g_h__"},
  };
  // "../../etc/passwd" shows the rules together: slashes become "_" (".._.._etc_passwd"), runs of
  // dots shrink to one ("._._etc_passwd") and a leading dot becomes "_". The "a\0b" row arrives as
  // "a", because a const char* ends at the zero byte.
  for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.in), c.out) << c.in;
  // Built with its length, the string carries the zero byte into the function, where it is
  // replaced like other control characters.
  EXPECT_EQ(SafeFileName(std::string("a\0b", 3)), "a_b");
  EXPECT_EQ(SafeFileName(std::string(300, 'x')).size(), 200u);
  // These inputs are checked by property, not by exact result: whatever the replacement, no
  // separator and no ".." may remain.
  for (const char* hostile : {"../x", "/", "..\\..", "....", "a/../b"}) {
    std::string s = SafeFileName(hostile);
    EXPECT_EQ(s.find('/'), std::string::npos) << hostile;
    EXPECT_EQ(s.find(".."), std::string::npos) << hostile;
    EXPECT_NE(s, ".");
  }
}

TEST(FilesIO, WriteToTXTRules) {
  TempDir dir;
  const std::string f = (dir / "a.txt").string();
  WriteToTXT(f, "", false, true);  // missing file, empty bytes: created with just the line break
  EXPECT_EQ(ReadFile(f), "\r\n");
  WriteToTXT(f, "", true, true);  // existing file, empty bytes: untouched
  EXPECT_EQ(ReadFile(f), "\r\n");
  WriteToTXT(f, "x", true, true);
  EXPECT_EQ(ReadFile(f), "\r\nx\r\n");
  WriteToTXT(f, "y", false, false);  // replaces: nothing of the longer text before is left
  EXPECT_EQ(ReadFile(f), "y");
  WriteToTXT(f, "longer", false, true);
  EXPECT_EQ(ReadFile(f), "longer\r\n");
  WriteToTXT(f, "y", false, false);
  EXPECT_EQ(ReadFile(f), "y");
  WriteToTXT("/dev/null", "to a device", false, true);  // a file without length: written, nothing to cut
  WriteToFile(f, std::string("\0z", 2));
  EXPECT_EQ(ReadFile(f), std::string("\0z", 2));

  struct stat st{};
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);  // new files are private to the user

  const std::string deep = (dir / "x/y/z.xml").string();
  // The refused call must come first: once the next one has made x/y, the write would succeed
  // without the flag as well.
  EXPECT_THROW(WriteToFile(deep, "<a/>", false), Exception);
  WriteToFile(deep, "<a/>", true);
  EXPECT_EQ(ReadFile(deep), "<a/>");
  WriteToTXT("", "ignored");  // an empty name does nothing
  EXPECT_TRUE(FlushFileToDisk(deep));
  EXPECT_FALSE(FlushFileToDisk((dir / "none").string()));
}

// A write that fails part-way leaves the file it was replacing as it was (no mix of new
// and old bytes) and nothing else in the folder. The failure is made by a file-size
// limit: the write past it fails with EFBIG.
TEST(FilesIO, WriteToTXTThatFailsLeavesTheOldFileWhole) {
  TempDir dir;
  const fs::path f = dir / "nota.xml";
  const std::string antigo(4000, 'a');
  WriteFile(f, antigo);
  // Group and others may read the old file, so the mode check further down can tell a file made
  // anew from one written in place.
  fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

  rlimit antes{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &antes), 0);
  // Passing RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Only with the
  // signal ignored does write return EFBIG.
  void (*sinal)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limite = antes;
  // Only the soft limit is lowered; the hard one stays, so that an unprivileged process can raise
  // it again. 1000 lies below the 3000 new bytes, so the write cannot complete.
  limite.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
  std::string erro;
  try {
    WriteToTXT(f.string(), std::string(3000, 'n'), false, false);
  } catch (const Exception& e) {
    erro = e.what();
  }
  // Limit and handler are restored before the checks, and the exception is caught above so that
  // this point is reached. Otherwise later writes of the test process would meet the limit too.
  setrlimit(RLIMIT_FSIZE, &antes);
  std::signal(SIGXFSZ, sinal);

  EXPECT_NE(erro.find("nota.xml"), std::string::npos) << erro;
  EXPECT_EQ(ReadFile(f), antigo);
  // A temporary file left over from the failed write would make this count 2.
  size_t arquivos = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) arquivos += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(arquivos, 1u);

  // Replaced whole, the file gets the mode of every saved file; a link is followed.
  WriteToTXT(f.string(), "novo", false, false);
  EXPECT_EQ(ReadFile(f), "novo");
  EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path link = dir / "atalho.xml";
  fs::create_symlink(f, link);
  // The link must still be a link afterwards: renaming a new file over the link's own name would
  // put a regular file there and leave the target with its old text.
  WriteToTXT(link.string(), "pelo atalho", false, false);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(f), "pelo atalho");
}

TEST(FilesIO, WriteLogTranslatesAndNeverThrows) {
  TempDir dir;
  const std::string f = (dir / "log.txt").string();
  // The literal is split after \x02 because "A" and "B" are hex digits and would be taken into the
  // escape. Control bytes with a name show it, others their decimal value (0xC8 is 200); the line
  // break that ends the entry is added untranslated.
  WriteLog(f, std::string("\x02" "AB\x03\x04\xC8\r\n", 8), true);
  EXPECT_EQ(ReadFile(f), "[STX]AB[ETX][4][200][CR][LF]\r\n");
  WriteLog(f, "plain");
  EXPECT_EQ(ReadFile(f), "[STX]AB[ETX][4][200][CR][LF]\r\nplain\r\n");
  EXPECT_NO_THROW(WriteLog((dir / "missing/dir/log.txt").string(), "x"));
  EXPECT_NO_THROW(WriteLog("", "x"));
  EXPECT_EQ(TranslateUnprintable(std::string("\0\t\x1b\x1f~\x7f", 6)), "[NUL][TAB][ESC][31]~[127]");
}

TEST(FilesIO, FindFilesAndSorting) {
  TempDir dir;
  WriteFile(dir / "b.xsd", "1");
  WriteFile(dir / "A.XSD", "1");
  WriteFile(dir / "c.xsd", "1");
  WriteFile(dir / "d.txt", "1");
  // A folder that matches the mask as well: the searches below expect it in the list beside the
  // files.
  fs::create_directory(dir / "sub.xsd");
  // Times: c oldest, then b, then A and sub.xsd together.
  auto setTime = [&](const char* n, int secsAgo) {
    fs::last_write_time(dir / n, fs::file_time_type::clock::now() - std::chrono::seconds(secsAgo));
  };
  setTime("c.xsd", 300);
  setTime("b.xsd", 200);
  setTime("A.XSD", 100);
  setTime("sub.xsd", 100);

  const std::string folder = dir.str() + "/";
  // The old entry must be gone after the search: FindFiles fills the list anew instead of adding
  // to it.
  std::vector<std::string> list{"stale"};
  FindFiles(folder + "*.xsd", list, false, TFindFileSortType::fstFileName, TFindFileSortDirection::fsdAscending);
  EXPECT_EQ(list, (std::vector<std::string>{"A.XSD", "b.xsd", "c.xsd", "sub.xsd"}));
  // The third argument chooses between bare names and names with the folder in front.
  FindFiles(folder + "*.xsd", list, true, TFindFileSortType::fstFileName, TFindFileSortDirection::fsdDescending);
  EXPECT_EQ(list, (std::vector<std::string>{folder + "sub.xsd", folder + "c.xsd", folder + "b.xsd", folder + "A.XSD"}));
  // Sorting by time without a direction still means oldest first.
  FindFiles(folder + "*.xsd", list, false, TFindFileSortType::fstDateTime, TFindFileSortDirection::fsdNone);
  EXPECT_EQ(list, (std::vector<std::string>{"c.xsd", "b.xsd", "A.XSD", "sub.xsd"}));
  FindFiles(folder + "*", list, false);
  // Four files and one folder; "." and ".." are not listed.
  EXPECT_EQ(list.size(), 5u);
  FindFiles(folder + "*.none", list, false);
  EXPECT_TRUE(list.empty());
  FindFiles(folder + "nofolder/*.xsd", list, false);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(FilesExists(folder + "*.txt"));
  EXPECT_TRUE(FilesExists(folder + "sub*"));
  EXPECT_FALSE(FilesExists(folder + "*.pdf"));
}

TEST(FilesIO, RecognisingTexts) {
  // These are quick checks for marks, not parsers: "a>b<c" passes because both angle brackets
  // occur, in whatever order.
  EXPECT_TRUE(StringIsXML("a>b<c"));
  EXPECT_FALSE(StringIsXML("a<b"));
  EXPECT_TRUE(StringIsINI("x=1 [a]"));
  EXPECT_FALSE(StringIsINI("[a]"));
  EXPECT_TRUE(StringIsJSON("  {\"a\":1} \n"));
  EXPECT_TRUE(StringIsJSON("[]"));
  EXPECT_FALSE(StringIsJSON("   "));
  EXPECT_FALSE(StringIsJSONObject("{"));
  EXPECT_TRUE(StringIsPDF("xx%PDF-1.4"));
  EXPECT_FALSE(StringIsAFile(""));
  EXPECT_TRUE(StringIsAFile(std::string(254, 'a')));
  EXPECT_FALSE(StringIsAFile(std::string(255, 'a')));
  std::string accents;
  for (int i = 0; i < 254; ++i) accents += "é";  // characters, not bytes, are counted
  EXPECT_TRUE(StringIsAFile(accents));
}

TEST(FilesIO, LerIniArquivoOuString) {
  TMemIniFile ini;
  // The text itself is parsed here, not a file. The backslash is doubled in the source, so the
  // parser sees \x41 and turns it into "A".
  LerIniArquivoOuString("[S]\r\nk=a\\x41b\r\nn=Jos\xC3\xA9", ini);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "aAb");
  EXPECT_EQ(ini.ReadString("S", "n", ""), "José");

  TempDir dir;
  const std::string f = (dir / "rps.ini").string();
  WriteFile(f, "[IdentificacaoRps]\r\nNumero=10\r\n");
  LerIniArquivoOuString(f, ini);
  EXPECT_EQ(ini.ReadInteger("IdentificacaoRps", "Numero", 0), 10);
  // Loading replaces what the object held, so the section of the first text is gone.
  EXPECT_FALSE(ini.SectionExists("S"));

  try {
    LerIniArquivoOuString("", ini);
    FAIL();
  } catch (const EVexaException&) {
    FAIL() << "must be the general exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "String INI informada não é válida.");
  }
  try {
    // Blanks are not the empty case: they are taken as a file name and quoted untrimmed in the
    // message.
    LerIniArquivoOuString("   ", ini);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Arquivo:     não encontrado.");
  }
  EXPECT_THROW(LerIniArquivoOuString(dir.str(), ini), Exception);  // a folder is no file
  EXPECT_EQ(ini.ReadInteger("IdentificacaoRps", "Numero", 0), 10);  // unchanged after failures
}

TEST(FilesIO, CompareVersions) {
  struct Case { const char* a; const char* b; int64_t r; };
  // Each part adds only the sign of its comparison, weighted by a power of ten that falls to 1 at
  // the last part; a missing part counts as zero. "1.0.2" against "1.1.0" gives 0 - 10 + 1 = -9,
  // and "3.0" against "1.1.0" gives 100 - 10 + 0 = 90.
  const Case cases[] = {{"1.1.0", "1.1.0", 0},  {"1.0.2", "1.1.0", -9}, {"1.1.1", "1.1.0", 1},
                        {"3.0", "1.1.0", 90},   {"1.1", "1.1.0", 0},    {" 2.0 ", "2.0", 0},
                        {"1.10.0", "1.9.0", 10}, {"1.0a", "1.0b", -1}};
  for (const auto& c : cases) EXPECT_EQ(CompareVersions(c.a, c.b), c.r) << c.a << " vs " << c.b;
  EXPECT_EQ(CompareVersions("1-2", "1-3", '-'), -1);
  // With so many parts the weight of the first comes near or past the range of int64_t, so only
  // the sign is checked.
  EXPECT_LT(CompareVersions("1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0", "2"), 0);
}

TEST(FilesIO, StrCryptAndErrorCodes) {
  const std::string key = "k\x01z";
  EXPECT_EQ(StrCrypt("k", key), "k");                       // byte equal to its key byte: kept
  EXPECT_EQ(StrCrypt("a", key), std::string(1, 'a' ^ 'k'));
  const std::string secret = "s3nh@ ção kk\x01\x01zz";
  EXPECT_EQ(StrCrypt(StrCrypt(secret, key), key), secret);
  EXPECT_EQ(StrCrypt(std::string(1, '\0'), key), "k");  // zero byte: its key byte, and stays so
  EXPECT_EQ(StrCrypt("k", key), "k");
  EXPECT_EQ(StrCrypt("abc", ""), "abc");
  EXPECT_EQ(StrCrypt("", key), "");
  // A result without zero bytes can pass through code that treats it as a C string.
  for (char c : StrCrypt(secret, key)) EXPECT_NE(c, '\0');

  EXPECT_EQ(GetLastErrorAsHexaStr(5), "00000005");
  EXPECT_EQ(GetLastErrorAsHexaStr(0x80092004u), "80092004");
  // Set directly before the call, since other library calls in between could change errno.
  errno = 2;
  EXPECT_EQ(GetLastErrorAsHexaStr(), "00000002");
  EXPECT_EQ(GetFileVersion("/proc/self/exe"), "");
}

// Folders made for the program's files are their owner's only; folders already there
// keep their mode, and a file in the way is an error naming the folder.
TEST(FilesIO, ForceDirectoriesMakesOwnerOnlyFolders) {
  TempDir dir;
  // 022 takes away only the write bits of group and others, so a folder made with the usual 0777
  // would show up as 0755 in the checks.
  const mode_t antes = ::umask(022);  // a usual umask: it must not widen what is made
  auto modo = [](const fs::path& p) {
    struct stat st{};
    // EXPECT and not ASSERT: ASSERT returns without a value, which does not compile in a lambda
    // that returns the mode.
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
  };
  fs::create_directory(dir / "existente");
  fs::permissions(dir / "existente", fs::perms(0755));

  // One level exists and three are missing, so kept and new modes are seen in a single call.
  ForceDirectories((dir / "existente/11222333000181/202503/NFSe").string());
  EXPECT_EQ(modo(dir / "existente"), 0755u);
  for (const char* p : {"existente/11222333000181", "existente/11222333000181/202503",
                        "existente/11222333000181/202503/NFSe"})
    EXPECT_EQ(modo(dir / p), 0700u) << p;
  ForceDirectories((dir / "existente/11222333000181/").string());  // already there: nothing changes

  // Writing a file in a new folder makes the folder the same way.
  WriteToFile((dir / "log/sub/a.log").string(), "x", true);
  EXPECT_EQ(modo(dir / "log"), 0700u);
  EXPECT_EQ(modo(dir / "log/sub"), 0700u);
  EXPECT_EQ(modo(dir / "log/sub/a.log"), 0600u);

  // A regular file in the path makes the call fail for every user; a folder without permissions
  // would not stop root.
  WriteFile(dir / "arquivo", "x");
  std::error_code ec;
  EXPECT_FALSE(ForceDirectories((dir / "arquivo/sub").string(), ec));
  EXPECT_TRUE(ec);
  try {
    ForceDirectories((dir / "arquivo/sub").string());
    ADD_FAILURE() << "a file in the way was taken for a folder";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("arquivo/sub"), std::string::npos) << e.what();
  }
  ::umask(antes);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
