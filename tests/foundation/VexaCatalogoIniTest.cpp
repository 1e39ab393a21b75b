#include "VexaCatalogoIni.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.hpp"

using namespace vexa;

namespace {

// The modification time of a file moved one second on, so that a rewrite within the
// clock's resolution is still a change.
void Avancar(const std::filesystem::path& f) {
  std::filesystem::last_write_time(f, std::filesystem::last_write_time(f) + std::chrono::seconds(1));
}

}  // namespace

TEST(CatalogoIni, ReadingRulesAndKeysInOrder) {
  // Windows-1252 text, every line-end form, a repeated section and a repeated key.
  const TCatalogoIni c(std::string_view("; comment\r\n[A]\r\nUm = 1\nDois=2\rum=outro\r\n x \r\n=sem nome\n"
                                        "[B]\nNome=S\xE3o Paulo\n[a]\nTres=3\n"));
  EXPECT_EQ(c.SectionCount(), 2);
  EXPECT_EQ(c.Sections(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(c.ReadString("a", "UM"), "1");
  EXPECT_EQ(c.ReadSection("A"), (std::vector<std::string>{"Um", "Dois"}));
  EXPECT_FALSE(c.ValueExists("A", "Tres"));
  EXPECT_EQ(c.ReadString("B", "Nome"), "S\xC3\xA3o Paulo");
  EXPECT_EQ(c.ReadString("C", "Nome", "padrao"), "padrao");
  EXPECT_TRUE(c.ReadSection("C").empty());

  // Lines that already hold UTF-8 follow the same rules.
  const TCatalogoIni l(std::vector<std::string>{"[B]", " Nome = S\xC3\xA3o Paulo ", "nome=2", "[b]", "x=1"});
  EXPECT_EQ(l.ReadString("b", "NOME"), "S\xC3\xA3o Paulo");
  EXPECT_FALSE(l.ValueExists("B", "x"));
}

TEST(CatalogoIni, OneParsedCatalogueForEachSource) {
  testsupport::TempDir dir;
  static const std::string embutido = "[E]\r\nOrigem=embutido\r\n";
  const auto arquivo = dir / "servicos.ini";

  // No file: the embedded text, the same object for every caller.
  auto e1 = TCatalogoIni::ObterDaOrigem(arquivo.string(), embutido);
  auto e2 = TCatalogoIni::ObterDaOrigem("", embutido);
  EXPECT_EQ(e1.get(), e2.get());
  EXPECT_EQ(e1->ReadString("E", "Origem"), "embutido");

  // A file replaces it; read once while it stays as it is.
  testsupport::WriteFile(arquivo, "[E]\r\nOrigem=arquivo\r\n");
  auto f1 = TCatalogoIni::ObterDaOrigem("  " + arquivo.string() + " ", embutido);
  auto f2 = TCatalogoIni::ObterDaOrigem(arquivo.string(), embutido);
  EXPECT_EQ(f1.get(), f2.get());
  EXPECT_EQ(f1->ReadString("E", "Origem"), "arquivo");

  // A changed file is read again (same size, later modification time).
  testsupport::WriteFile(arquivo, "[E]\r\nOrigem=arquivX\r\n");
  Avancar(arquivo);
  auto f3 = TCatalogoIni::ObterDaOrigem(arquivo.string(), embutido);
  EXPECT_NE(f3.get(), f1.get());
  EXPECT_EQ(f3->ReadString("E", "Origem"), "arquivX");

  // An emptied file counts as absent; a folder is no file.
  testsupport::WriteFile(arquivo, "");
  EXPECT_EQ(TCatalogoIni::ObterDaOrigem(arquivo.string(), embutido).get(), e1.get());
  EXPECT_EQ(TCatalogoIni::ObterDaOrigem(dir.str(), embutido).get(), e1.get());
  EXPECT_EQ(TCatalogoIni::ObterDaOrigem("", std::string_view())->SectionCount(), 0);

  // Equal lines (in another vector) share their catalogue; other lines do not.
  const std::vector<std::string> linhas{"[L]", "k=v"};
  auto l1 = TCatalogoIni::ObterDasLinhas(linhas);
  auto l2 = TCatalogoIni::ObterDasLinhas(std::vector<std::string>(linhas));
  auto l3 = TCatalogoIni::ObterDasLinhas({"[L]", "k=w"});
  EXPECT_EQ(l1.get(), l2.get());
  EXPECT_NE(l1.get(), l3.get());
  EXPECT_EQ(l3->ReadString("L", "k"), "w");
}

TEST(CatalogoIni, ReadingTheFileWhole) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "a.ini", std::string("[A]\r\nx=\0y\r\n", 12));
  EXPECT_EQ(LerArquivoCatalogo(" " + (dir / "a.ini").string() + "\t"), std::string("[A]\r\nx=\0y\r\n", 12));
  EXPECT_EQ(LerArquivoCatalogo((dir / "nao.ini").string()), "");
  EXPECT_EQ(LerArquivoCatalogo(dir.str()), "");
  EXPECT_EQ(LerArquivoCatalogo(""), "");
}
