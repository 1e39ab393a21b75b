#include <gtest/gtest.h>

#include "TestCerts.hpp"
#include "TestSupport.hpp"
#include "VexaCertStore.hpp"

using namespace vexa::platform;

TEST(CertStore, Base64) {
  struct Caso {
    std::string bin, b64;
  } casos[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
               {std::string("\0\xff\x10", 3), "AP8Q"}};
  for (const auto& c : casos) {
    EXPECT_EQ(Base64Encode(c.bin), c.b64);
    EXPECT_EQ(Base64Decode(c.b64), c.bin);
  }
  EXPECT_EQ(Base64Decode("Zm9v\r\nYg=="), "foob");
  EXPECT_EQ(Base64Decode("Zm9"), "");
  EXPECT_EQ(Base64Decode("Z@9v"), "");
}

TEST(CertStore, FolderListsOnlyPfxThatOpen) {
  testsupport::TempDir dir;
  testsupport::TestCertOptions a;
  a.Serial = "0x05";
  testsupport::MakeTestCert(dir.path(), "a", a);
  testsupport::TestCertOptions b;
  b.Password = "outra";
  testsupport::MakeTestCert(dir.path(), "b", b);
  testsupport::WriteFile(dir / "c.pfx", "lixo");
  testsupport::WriteFile(dir / "d.txt", "lixo");
  EXPECT_EQ(ArquivosPfxDaPasta(dir.str()).size(), 3u);
  auto lidos = LerPastaCertificados(dir.str(), "1234");
  ASSERT_EQ(lidos.size(), 1u);
  EXPECT_EQ(NumeroSerieHex(lidos[0].Conteudo.Certificado.get()), "05");
  EXPECT_TRUE(ArquivosPfxDaPasta((dir / "nada").string()).empty());

  TConteudoPfx c;
  EXPECT_EQ(AbrirPfx(testsupport::ReadFile(dir / "b.pfx"), "1234", c), TResultadoPfx::SenhaErrada);
  EXPECT_EQ(AbrirPfx("lixo", "1234", c), TResultadoPfx::NaoEhPfx);
}
