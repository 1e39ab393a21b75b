/*
 * Checks how a provider name, a municipality code, an environment number and a program folder
 * become the component's configuration. Each test calls MontarConfigComponenteVexa with literal
 * arguments and compares the returned fields, so no database, file or window is needed. The cases
 * separate what depends on the name (schema path, certificate form, signing, provider override)
 * from what depends on the municipality (timing) or the environment number. The last test covers
 * CredencialDoProvedor, which starts from the provider enum instead of the name.
 */
#include <gtest/gtest.h>

#include "VexaBase.hpp"
#include "uConfigComponente.hpp"

using namespace quorvane;

TEST(uConfigComponente, SchemaPathAndCertificateByProviderName) {
  const struct {
    const char* nome;
    // When true, the expected schema path is the shared root with its trailing slash; when false,
    // it is the root plus the provider's name, with no slash at the end. So BETHA gives
    // "/opt/q/NFSeSchemas/" and RLZ gives "/opt/q/NFSeSchemas/RLZ".
    bool montar;
    const char* schemas;
    bool pfx;
  } cases[] = {
      {"ISS.NET", true, "/opt/q/NFSeSchemas/", false},
      {"BETHA", true, "/opt/q/NFSeSchemas/", false},
      {"WEBISS", true, "/opt/q/NFSeSchemas/", false},
      {"FIORILLI", true, "/opt/q/NFSeSchemas/", false},
      {"AssessorPublico", false, "/opt/q/NFSeSchemas/AssessorPublico", false},
      {"ISSDSF", false, "/opt/q/NFSeSchemas/ISSDSF", false},
      {"COPLAN", false, "/opt/q/NFSeSchemas/COPLAN", false},
      {"RLZ", false, "/opt/q/NFSeSchemas/RLZ", false},
      {"AGILI", false, "/opt/q/NFSeSchemas/AGILI", false},
      {"ISSRio", false, "/opt/q/NFSeSchemas/ISSRio", true},
      {"SAATRI", false, "/opt/q/NFSeSchemas/SAATRI", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nome);
    // The folder is passed with its trailing slash, and the expected paths are that text followed
    // directly by the subfolder name.
    auto cfg = MontarConfigComponenteVexa(c.nome, 3550308, 1, "/opt/q/");
    EXPECT_EQ(cfg.MontarPathSchema, c.montar);
    EXPECT_EQ(cfg.PathSchemas, c.schemas);
    EXPECT_EQ(cfg.UsaArquivoPFX, c.pfx);
    EXPECT_EQ(cfg.PathGer, "/opt/q/LogNotaFiscalEletronica/");
    EXPECT_EQ(cfg.PathNFSe, "/opt/q/NfsXml");
    EXPECT_EQ(cfg.PathPDF, "/opt/q/NfsXml/PDF");
    // The whole vector is compared, so the order and number of folders matter. The entries have no
    // trailing slash, unlike PathGer, and the PDF folder is not among them.
    EXPECT_EQ(cfg.Pastas, (std::vector<std::string>{"/opt/q/LogNotaFiscalEletronica",
                                                    "/opt/q/LogNotaFiscalEletronica/RPS", "/opt/q/NfsXml"}));
  }
}

TEST(uConfigComponente, BrasiliaGetsTheLongTiming) {
  const struct {
    int municipio, aguardar, tentativas, intervalo, timeout;
  } cases[] = {{5300108, 60000, 6, 60000, 60000}, {3550308, 12000, 4, 12000, 12000}, {0, 12000, 4, 12000, 12000}};
  // The provider stays the same in every row, so a difference in timing can only come from the
  // municipality; code 0 gets the ordinary values.
  for (const auto& c : cases) {
    auto cfg = MontarConfigComponenteVexa("ISS.NET", c.municipio, 1, "/q/");
    EXPECT_EQ(cfg.AguardarConsultaRet, c.aguardar) << c.municipio;
    EXPECT_EQ(cfg.Tentativas, c.tentativas) << c.municipio;
    EXPECT_EQ(cfg.IntervaloTentativas, c.intervalo) << c.municipio;
    EXPECT_EQ(cfg.TimeOut, c.timeout) << c.municipio;
  }
}

// 1 is production and 2 homologation, for every name; any other value is neither, and no
// component is set up with it.
TEST(uConfigComponente, EnvironmentIsOneOrTwo) {
  for (const char* nome : {"BETHA", "ISSRio", "SAATRI"}) {
    EXPECT_EQ(MontarConfigComponenteVexa(nome, 1, 1, "/q/").Ambiente, vexa::taProducao);
    EXPECT_EQ(MontarConfigComponenteVexa(nome, 1, 2, "/q/").Ambiente, vexa::taHomologacao);
    // The values just outside the range, 0 and 3, and a negative one must throw instead of falling
    // back to either environment.
    for (int amb : {0, 3, -1}) EXPECT_THROW(MontarConfigComponenteVexa(nome, 1, amb, "/q/"), vexa::EVexaException);
  }
}

TEST(uConfigComponente, OverridesByProviderName) {
  auto rio = MontarConfigComponenteVexa("ISSRio", 3304557, 1, "/q/");
  EXPECT_TRUE(rio.SubstituirProvedor);
  EXPECT_EQ(rio.Provedor, vexa::proISSRio);
  EXPECT_EQ(rio.Versao, vexa::ve202);
  EXPECT_EQ(rio.LayoutNFSe, vexa::lnfsProvedor);
  EXPECT_FALSE(rio.AssinarLoteERps);

  auto saatri = MontarConfigComponenteVexa("SAATRI", 1, 1, "/q/");
  EXPECT_TRUE(saatri.SubstituirProvedor);
  EXPECT_EQ(saatri.Provedor, vexa::proSaatri);
  EXPECT_EQ(saatri.Versao, vexa::ve203);

  auto fiorilli = MontarConfigComponenteVexa("FIORILLI", 1, 1, "/q/");
  EXPECT_TRUE(fiorilli.AlterarAssinaturas);
  EXPECT_EQ(fiorilli.Assinaturas, vexa::taNaoAssinar);
  // Changing the signatures does not imply replacing the provider: the two override flags are set
  // independently.
  EXPECT_FALSE(fiorilli.SubstituirProvedor);

  auto agili = MontarConfigComponenteVexa("AGILI", 1, 1, "/q/");
  EXPECT_TRUE(agili.AlterarAssinaturas);
  EXPECT_EQ(agili.Assinaturas, vexa::taAssinar);
  EXPECT_TRUE(agili.AssinarLoteERps);

  auto rlz = MontarConfigComponenteVexa("RLZ", 1, 1, "/q/");
  // RLZ signs the batch and RPS without the signature override, whereas AGILI above needs both.
  EXPECT_FALSE(rlz.AlterarAssinaturas);
  EXPECT_TRUE(rlz.AssinarLoteERps);

  auto betha = MontarConfigComponenteVexa("BETHA", 1, 1, "/q/");
  EXPECT_FALSE(betha.AlterarAssinaturas);
  EXPECT_FALSE(betha.AssinarLoteERps);
  EXPECT_FALSE(betha.SubstituirProvedor);
}

TEST(uConfigComponente, CredentialsOfTheSelectedProvider) {
  using vexa::TnfseProvedor;
  const struct {
    TnfseProvedor p;
    TCredencialProvedor c;
  } cases[] = {
      {vexa::proAgili, TCredencialProvedor::ChaveAcesso},        {vexa::proEloTech, TCredencialProvedor::ChaveAcesso},
      {vexa::proiiBrasil, TCredencialProvedor::ChaveAcesso},     {vexa::proISSNet, TCredencialProvedor::ChaveAcesso},
      {vexa::proSigep, TCredencialProvedor::ChaveAcesso},        {vexa::proAssessorPublico, TCredencialProvedor::UsuarioSenha},
      {vexa::proFiorilli, TCredencialProvedor::UsuarioSenha},    {vexa::proIPM, TCredencialProvedor::UsuarioSenha},
      {vexa::proSaatri, TCredencialProvedor::UsuarioSenha},      {vexa::proBetha, TCredencialProvedor::Nenhuma},
      {vexa::proNenhum, TCredencialProvedor::Nenhuma},
  };
  // The streamed enum number identifies the failing row, since the loop continues after a
  // mismatch.
  for (const auto& c : cases) EXPECT_EQ(CredencialDoProvedor(c.p), c.c) << static_cast<int>(c.p);
}
