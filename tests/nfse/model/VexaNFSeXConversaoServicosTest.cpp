// Service list, the plain-text service file, the long NFS-e name and the element cutter.
#include <gtest/gtest.h>
#include <filesystem>
#include <chrono>

#include <cstdlib>
#include <string>

#include "TestSupport.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaResources.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.DateTime.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(TabServicos, EmbeddedList) {
  TTabServicos tab;
  EXPECT_FALSE(tab.Externa());
  EXPECT_EQ(tab.Descricao("0101"), "Analise e desenvolvimento de sistemas.");
  // Non-digits are dropped before the lookup.
  EXPECT_EQ(tab.Descricao("14.01"), tab.Descricao("1401"));
  EXPECT_NE(tab.Descricao("1401"), "");
  for (const char* vetado : {"0301", "0714", "0715", "1301", "1707"}) EXPECT_EQ(tab.Descricao(vetado), "(VETADO)");
  // Six-digit national codes keep their accents (the text is decoded from Windows-1252).
  EXPECT_EQ(tab.Descricao("990101").rfind("Serviços sem a incidência de ISSQN e ICMS", 0), 0u);
  EXPECT_EQ(tab.Descricao("9999"), "");
  EXPECT_EQ(tab.Descricao(""), "");
  EXPECT_EQ(ObterDescricaoTabServicos("01.01"), "Analise e desenvolvimento de sistemas.");
}

// The embedded list is looked up where it lies in the program; every section gives the
// description the INI object reads from the whole decoded list.
TEST(TabServicos, EmbeddedLookupReadsLikeTheIniObject) {
  TMemIniFile ini;
  ini.SetText(AnsiToNativeString(FindResource("TabServicos")));
  const std::vector<std::string> secoes = ini.ReadSections();
  ASSERT_GT(secoes.size(), 100u);
  int comAcento = 0;
  for (const std::string& secao : secoes) {
    const std::string esperada = ini.ReadString(secao, "Descricao", "");
    EXPECT_EQ(TTabServicos::Embutida().Descricao(secao), esperada) << secao;
    comAcento += esperada.find("\xC3") != std::string::npos;
  }
  EXPECT_GT(comAcento, 0);  // the decoding of Windows-1252 is exercised
}

TEST(TabServicos, ExternalFileReplacesTheWholeList) {
  TempDir dir;
  const std::string arq = (dir / "TabServicos.ini").string();
  // Windows-1252 text with CR LF line ends, as the list is distributed.
  WriteFile(arq, "; comentario\r\n[0101]\r\nDescricao=Servi\xE7o pr\xF3prio\r\n[0101]\r\nDescricao=ignorada\r\n");
  TTabServicos tab(arq);
  EXPECT_TRUE(tab.Externa());
  EXPECT_EQ(tab.Descricao("01.01"), "Serviço próprio");
  EXPECT_EQ(tab.Descricao("1401"), "");  // replaced whole, nothing merged
  EXPECT_EQ(ObterDescricaoTabServicos("0101", arq), "Serviço próprio");

  // UTF-8 is read too.
  WriteFile(arq, "[0101]\nDescricao=Serviço\n");
  EXPECT_EQ(TTabServicos(arq).Descricao("0101"), "Serviço");

  // An empty or absent file leaves the embedded list in use.
  WriteFile(arq, "");
  EXPECT_FALSE(TTabServicos(arq).Externa());
  EXPECT_EQ(ObterDescricaoTabServicos("0101", arq), "Analise e desenvolvimento de sistemas.");
  EXPECT_FALSE(TTabServicos((dir / "nao-existe.ini").string()).Externa());
}

TEST(TabServicos, LoadSharesTheEmbeddedList) {
  TempDir dir;
  const std::string arq = (dir / "TabServicos.ini").string();
  EXPECT_EQ(TTabServicos::Carregar(arq).get(), &TTabServicos::Embutida());
  WriteFile(arq, "");
  EXPECT_EQ(TTabServicos::Carregar(arq).get(), &TTabServicos::Embutida());
  WriteFile(arq, "[0101]\nDescricao=Propria\n");
  const auto tab = TTabServicos::Carregar(arq);
  EXPECT_TRUE(tab->Externa());
  EXPECT_EQ(tab->Descricao("0101"), "Propria");
  // Asked for again (each reader of a list asks), the file unchanged is not read again;
  // written since, it is, even with the same size.
  EXPECT_EQ(TTabServicos::Carregar(arq).get(), tab.get());
  std::filesystem::last_write_time(arq, std::filesystem::last_write_time(arq) + std::chrono::seconds(2));
  WriteFile(arq, "[0101]\nDescricao=Outras!\n");
  std::filesystem::last_write_time(arq, std::filesystem::last_write_time(arq) + std::chrono::seconds(4));
  const auto nova = TTabServicos::Carregar(arq);
  EXPECT_NE(nova.get(), tab.get());
  EXPECT_EQ(nova->Descricao("0101"), "Outras!");
  EXPECT_EQ(tab->Descricao("0101"), "Propria");  // a reader holding the former list keeps it
}

TEST(TabServicosTxt, LineLookup) {
  TempDir dir;
  const std::string arq = (dir / "TabServicos.txt").string();
  WriteFile(arq,
            "010101 Analise\r\n"
            "0101\r\n"
            "  0101   \r\n"
            "0101 - Desenvolvimento\r\n");
  // The code matches inside a longer number; only its first occurrence is removed.
  EXPECT_EQ(ObterDescricaoServicoArquivo("0101", arq), "01 Analise");
  EXPECT_EQ(ObterDescricaoServicoArquivo("01.01", arq), "");

  WriteFile(arq, "0101\n   0101 \n0101 - Desenvolvimento\n0101 - Outro\n");
  EXPECT_EQ(ObterDescricaoServicoArquivo("0101", arq), "- Desenvolvimento");  // lines giving nothing skipped
  EXPECT_EQ(ObterDescricaoServicoArquivo("", arq), "");
  EXPECT_EQ(ObterDescricaoServicoArquivo("0101", (dir / "ausente.txt").string()), "");

  // Windows-1252 text is decoded.
  WriteFile(arq, "1401 Lubrifica\xE7\xE3o\r\n");
  EXPECT_EQ(ObterDescricaoServicoArquivo("1401", arq), "Lubrificação");
  // A byte-order mark selects UTF-16.
  WriteFile(arq, std::string("\xFF\xFE" "1\0" "4\0" "0\0" "1\0" " \0" "\xE7\0" "\r\0" "\n\0", 18));
  EXPECT_EQ(ObterDescricaoServicoArquivo("1401", arq), "ç");
}

TEST(GerarNomeNFSe, FieldsAndWidths) {
  const TDateTime marco2024 = EncodeDate(2024, 3, 15);
  const std::string nome = GerarNomeNFSe(35, marco2024, "12345678000195", 123, 56);
  EXPECT_EQ(nome, "35240312345678000195" "56" "000000000000123");
  EXPECT_EQ(nome.size(), 37u);
  // Over-long numbers are cut to their width.
  EXPECT_EQ(GerarNomeNFSe(355, marco2024, "1", 1, 5).substr(0, 2), "35");
  EXPECT_EQ(GerarNomeNFSe(3, marco2024, "", 0, 567), "032403" "56" "000000000000000");
  EXPECT_EQ(GerarNomeNFSe(35, marco2024, "", 1234567890123456789LL, 56).size(), 2u + 4 + 2 + 15);
}

TEST(SepararDados, Cases) {
  const std::string doc = "<Nfse><NumeroLote>5</NumeroLote><Numero>12</Numero></Nfse>";
  struct Caso {
    std::string texto;
    std::string chave;
    bool mantem;
    bool prefixo;
    std::string esperado;
  } casos[] = {
      {"<a><Numero>12</Numero></a>", "Numero", false, false, "12"},
      {"<a><Numero>12</Numero></a>", "Numero", true, false, "<Numero>12</Numero>"},
      {"<a><Numero id=\"1\">12</Numero></a>", "Numero", false, false, "12"},
      // "<Numero" does not match "<NumeroLote".
      {doc, "Numero", false, false, "12"},
      {doc, "Numero", true, false, "<Numero>12</Numero>"},
      {doc, "NumeroLote", false, false, "5"},
      // Namespace prefix gathered only when allowed.
      {"<ns2:Nfse><ns2:Numero>12</ns2:Numero></ns2:Nfse>", "Numero", false, true, "12"},
      {"<ns2:Nfse><ns2:Numero>12</ns2:Numero></ns2:Nfse>", "Numero", true, true, "<ns2:Numero>12</ns2:Numero>"},
      {"<ns2:Nfse><ns2:Numero>12</ns2:Numero></ns2:Nfse>", "Numero", false, false, ""},
      // Letter case counts.
      {"<a><Numero>12</Numero></a>", "numero", false, true, ""},
      // Missing closing tag: empty, with or without the tags.
      {"<a><Numero>12</a>", "Numero", false, true, ""},
      {"<a><Numero>12</a>", "Numero", true, true, ""},
      {"<Numero>12", "Numero", true, false, ""},
      // Self-closing element.
      {"<a><Numero/></a>", "Numero", false, false, ""},
      {"<a><Numero/></a>", "Numero", true, false, "<Numero/>"},
      // Not present, or empty key.
      {"<a>1</a>", "b", false, true, ""},
      {"<a>1</a>", "", false, true, ""},
      {"", "a", true, true, ""},
  };
  for (const auto& c : casos)
    EXPECT_EQ(SepararDados(c.texto, c.chave, c.mantem, c.prefixo), c.esperado)
        << c.texto << " / " << c.chave << " mantem=" << c.mantem << " prefixo=" << c.prefixo;
}

TEST(TabServicos, CommittedListMatchesGenerator) {
  QV_REQUIRE_SHARED("data/servicos-lc116.csv");
  QV_REQUIRE_SHARED("data/servicos-ctribnac.csv");
  TempDir tmp;
  const auto gerado = tmp / "TabServicos.ini";
  std::string saida;
  const std::string cmd =
      testsupport::PythonShell() + " '" + (testsupport::SourceDir() / "tools/gen_tabservicos.py").string() + "' '" +
      (testsupport::SharedDir() / "data/servicos-lc116.csv").string() + "' '" +
      (testsupport::SharedDir() / "data/servicos-ctribnac.csv").string() + "' '" + gerado.string() + "'";
  ASSERT_EQ(testsupport::RunCommand(cmd, &saida), 0) << saida;
  EXPECT_EQ(testsupport::ReadFile(gerado),
            testsupport::ReadFile(testsupport::SourceDir() / "resources/data/TabServicos.ini"));
}

TEST(TabServicos, DefaultFilesSitInTheProgramFolder) {
  TempDir dir;
  const char* antes = std::getenv("QUORVANE_HOME");
  const std::string salvo = antes ? antes : "";
  setenv("QUORVANE_HOME", dir.str().c_str(), 1);
  WriteFile(dir / "TabServicos.ini", "[0101]\r\nDescricao=Propria\r\n");
  WriteFile(dir / "TabServicos.txt", "0101 Do arquivo texto\r\n");
  EXPECT_TRUE(TTabServicos().Externa());
  EXPECT_EQ(ObterDescricaoTabServicos("0101"), "Propria");
  EXPECT_EQ(ObterDescricaoServico("0101"), "Do arquivo texto");
  if (antes)
    setenv("QUORVANE_HOME", salvo.c_str(), 1);
  else
    unsetenv("QUORVANE_HOME");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
