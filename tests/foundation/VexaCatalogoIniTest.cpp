#include "VexaCatalogoIni.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "TestProcesso.hpp"
#include "TestSupport.hpp"
#include "VexaBase.hpp"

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
  EXPECT_EQ(LerArquivoCatalogo(""), "");
}

// Only an absent file lets the embedded catalogue serve: a file in the catalogue's place
// that cannot be used is refused by both readers, naming the file and the cause, and a
// catalogue parsed from it before does not stand in for it either. A run as root reads
// any file: the reading without permission is then made by another user.
TEST(CatalogoIni, AFileThatCannotBeUsedIsRefusedNamingIt) {
  testsupport::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  static const std::string embutido = "[E]\r\nOrigem=embutido\r\n";
  // The first bytes of a zip archive: no line of them opens a section.
  constexpr char kBytes[] = "PK\x03\x04\x14\0\0\0\x08\0\xa3\x5b\x8c\x58\xd2\x1e\r\n\x9b\xff\xfe[\x80\n\x93\xc4";
  const struct {
    const char* nome;
    std::function<void(const std::filesystem::path&)> prepara;
    const char* causa;
  } casos[] = {
      {"a folder", [](const auto& f) { std::filesystem::create_directory(f); }, "é uma pasta, não um arquivo"},
      {"a FIFO", [](const auto& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "não é um arquivo comum"},
      {"empty", [](const auto& f) { testsupport::WriteFile(f, ""); }, "o arquivo está vazio"},
      {"random bytes", [&](const auto& f) { testsupport::WriteFile(f, std::string(kBytes, sizeof kBytes - 1)); },
       "não é um catálogo, não tem nenhuma seção ([nome])"},
      {"comments only", [](const auto& f) { testsupport::WriteFile(f, "; [E]\r\nOrigem=arquivo\r\n"); },
       "não é um catálogo, não tem nenhuma seção ([nome])"},
      {"a link to nowhere",
       [&](const auto& f) { std::filesystem::create_symlink(dir / "removido.ini", f); },
       "é um link simbólico que leva a um arquivo que não existe"},
      {"no read permission",
       [](const auto& f) {
         testsupport::WriteFile(f, "[E]\r\nOrigem=arquivo\r\n");
         ASSERT_EQ(TCatalogoIni::ObterDaOrigem(f.string(), embutido)->ReadString("E", "Origem"), "arquivo");
         ASSERT_EQ(::chmod(f.c_str(), 0), 0);
       },
       "permissão negada"},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto arquivo = dir / ("servicos-" + std::to_string(++n) + ".ini");
    c.prepara(arquivo);
    const std::string esperado = "Não foi possível usar o catálogo da instalação " + arquivo.string() + ": " + c.causa +
                                 ". Corrija o arquivo, ou apague-o para usar o catálogo embutido no programa.";
    auto ler = [&](std::string& AMensagens) {
      for (const auto& leitor : std::initializer_list<std::function<void()>>{
               [&] { TCatalogoIni::ObterDaOrigem(arquivo.string(), embutido); },
               [&] { LerArquivoCatalogo(arquivo.string()); }})
        AMensagens += testsupport::MessageOf<EVexaDFeException>(leitor) + "\n";
      return 0;
    };
    std::string mensagens;
    if (::geteuid() == 0 && std::string(c.nome) == "no read permission")
      EXPECT_EQ(testsupport::ComoUsuario(testsupport::kUsuarioA, ler, mensagens), 0);
    else
      ler(mensagens);
    EXPECT_EQ(mensagens, esperado + "\n" + esperado + "\n");
  }
}
