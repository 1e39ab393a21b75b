#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

#include "TestCerts.hpp"
#include "TestSupport.hpp"
#include "VexaCertStore.hpp"

namespace {
namespace QUORVANE_UNIDADE {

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

// A PFX opened once is not decoded again in the process: a second opening with the same
// bytes and password shares the first one's certificate and key. Other bytes (the file
// changed) or another password go through the decoding, so a wrong password still fails.
TEST(CertStore, OpenedPfxIsKeptForTheProcess) {
  testsupport::TempDir dir;
  testsupport::TestCertOptions a;
  a.Serial = "0x0A";
  const testsupport::TestCert ca = testsupport::MakeTestCert(dir.path(), "a", a);
  testsupport::TestCertOptions b;
  b.Serial = "0x0B";
  const testsupport::TestCert cb = testsupport::MakeTestCert(dir.path(), "b", b);
  const std::string pfxA = testsupport::ReadFile(ca.PfxFile), pfxB = testsupport::ReadFile(cb.PfxFile);

  TConteudoPfx primeiro, segundo, outro;
  ASSERT_EQ(AbrirPfx(pfxA, a.Password, primeiro), TResultadoPfx::Ok);
  ASSERT_EQ(AbrirPfx(pfxA, a.Password, segundo), TResultadoPfx::Ok);
  EXPECT_EQ(segundo.Certificado.get(), primeiro.Certificado.get());
  EXPECT_EQ(segundo.Chave.get(), primeiro.Chave.get());
  EXPECT_EQ(AbrirPfx(pfxA, a.Password + "x", outro), TResultadoPfx::SenhaErrada);

  ASSERT_EQ(AbrirPfx(pfxB, b.Password, outro), TResultadoPfx::Ok);
  EXPECT_EQ(NumeroSerieHex(outro.Certificado.get()), "0B");
  EXPECT_NE(outro.Certificado.get(), primeiro.Certificado.get());

  // Each holder frees only its own reference.
  primeiro = TConteudoPfx{};
  EXPECT_EQ(NumeroSerieHex(segundo.Certificado.get()), "0A");
}

// A key made ready ahead of its first signature (any number of times, by any holder)
// signs as before: its signature verifies with the certificate. No key: nothing.
TEST(CertStore, KeyPreparedForSigningStillSigns) {
  testsupport::TempDir dir;
  testsupport::TestCertOptions o;
  const testsupport::TestCert cert = testsupport::MakeTestCert(dir.path(), "p", o);
  TConteudoPfx c;
  ASSERT_EQ(AbrirPfx(testsupport::ReadFile(cert.PfxFile), o.Password, c), TResultadoPfx::Ok);
  EXPECT_NO_THROW(PrepararChaveParaAssinar(nullptr));
  PrepararChaveParaAssinar(c.Chave.get());
  PrepararChaveParaAssinar(c.Chave.get());

  const std::string texto = "<InfRps Id=\"r1\">1</InfRps>";
  using Ctx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
  Ctx assinar(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::string assinatura(static_cast<size_t>(EVP_PKEY_get_size(c.Chave.get())), '\0');
  size_t n = assinatura.size();
  ASSERT_EQ(EVP_DigestSignInit(assinar.get(), nullptr, EVP_sha1(), nullptr, c.Chave.get()), 1);
  ASSERT_EQ(EVP_DigestSign(assinar.get(), reinterpret_cast<unsigned char*>(assinatura.data()), &n,
                           reinterpret_cast<const unsigned char*>(texto.data()), texto.size()),
            1);
  Ctx verificar(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  ASSERT_EQ(EVP_DigestVerifyInit(verificar.get(), nullptr, EVP_sha1(), nullptr,
                                 X509_get0_pubkey(c.Certificado.get())),
            1);
  EXPECT_EQ(EVP_DigestVerify(verificar.get(), reinterpret_cast<const unsigned char*>(assinatura.data()), n,
                             reinterpret_cast<const unsigned char*>(texto.data()), texto.size()),
            1);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
