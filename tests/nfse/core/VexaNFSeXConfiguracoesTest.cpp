#include "VexaNFSeXConfiguracoes.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.hpp"
#include "VexaBase.hpp"
#include "VexaNFSeXParametros.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;

namespace {

// The NFS-e component as the configuration sees it: counts the provider rebuilds and
// hands out a provider parameter object once a provider was built.
class Componente : public IDFeConfigOwner, public INFSeConfigOwner {
public:
  TDFeSSL ssl;
  int cidadesLidas = 0;
  int provedoresCriados = 0;
  TLayout layoutDoProvedor = loProprio;
  // Null until the first SetProvider call, which is how the tests tell "no provider yet" from a
  // built one. The configuration gets only a raw pointer; this object keeps ownership.
  std::unique_ptr<TConfigGeral> configGeral;

  TDFeSSL& GetSSL() override { return ssl; }
  std::string GetNomeModeloDFe() override { return "NFSe"; }
  void LerCidades() override { ++cidadesLidas; }
  // Each call destroys the previous parameter object, so pointers taken from ConfigGeralProvedor
  // earlier no longer hold. The layout is copied at this moment: changing layoutDoProvedor
  // afterwards has no effect until the next rebuild.
  void SetProvider() override {
    ++provedoresCriados;
    configGeral = std::make_unique<TConfigGeral>();
    configGeral->Layout = layoutDoProvedor;
  }
  TConfigGeral* ConfigGeralProvedor() override { return configGeral.get(); }
};

// Member order matters: cfg is built with the address of dono, so dono is declared first and
// destroyed after cfg. The temporary folder is declared before both and outlives them.
class ConfiguracoesNFSe : public ::testing::Test {
protected:
  // Each section serves one case: a complete entry, a lower-case provider without a version, an
  // empty provider and a misspelled provider. The hex escapes work because the letter after each
  // one is not a hex digit; a name with a to f in that place would need the literal split.
  void SetUp() override {
    // Windows-1252, as the catalogue file is stored.
    testsupport::WriteFile(dir / "VexaNFSeXServicos.ini",
                           "[4106902]\r\nNome=Curitiba\r\nUF=PR\r\nProvedor=Betha\r\nVersao=2.02\r\n"
                           "[4205407]\r\nNome=Florian\xf3polis\r\nUF=SC\r\nProvedor=betha\r\n"
                           "[3550308]\r\nNome=S\xe3o Paulo\r\nUF=SP\r\nProvedor=\r\n"
                           "[1100015]\r\nNome=Alta Floresta\r\nUF=RO\r\nProvedor=Bethaa\r\nVersao=2.02\r\n");
    // Every test starts with the path set but nothing selected, so both owner counters are still
    // 0.
    cfg.Arquivos().SetIniServicos((dir / "VexaNFSeXServicos.ini").string());
  }

  testsupport::TempDir dir;
  Componente dono;
  TConfiguracoesNFSe cfg{&dono};
};

std::string MensagemDe(const std::function<void()>& f) { return testsupport::MessageOf<EVexaNFSeException>(f); }

}  // namespace

TEST_F(ConfiguracoesNFSe, ConstructionState) {
  EXPECT_EQ(cfg.SessaoIni(), "NFSe");
  EXPECT_EQ(cfg.WebServices().ResourceName, "VexaNFSeXServicos");
  // With no owner there is no provider to ask, so Layout() answers loABRASF here, and the
  // parameter pointer is null.
  TConfiguracoesNFSe semDono;
  EXPECT_EQ(semDono.Geral().Provedor, proNenhum);
  EXPECT_EQ(semDono.Geral().Versao, ve100);
  EXPECT_TRUE(semDono.Geral().ConsultaLoteAposEnvio);
  EXPECT_TRUE(semDono.Geral().MontarPathSchema);
  EXPECT_EQ(semDono.Geral().Layout(), loABRASF);
  EXPECT_FALSE(semDono.Geral().Autenticacao().RequerLogin);
  EXPECT_EQ(semDono.Geral().PIniParams(), nullptr);
  // Without an owner the code is only stored.
  semDono.Geral().SetCodigoMunicipio(9999998);
  EXPECT_EQ(semDono.Geral().CodigoMunicipio(), 9999998);
  EXPECT_EQ(semDono.Geral().Provedor, proNenhum);
}

TEST_F(ConfiguracoesNFSe, AMunicipalitySelectsProviderVersionAndLayout) {
  cfg.Geral().SetCodigoMunicipio(4106902);
  EXPECT_EQ(cfg.Geral().Provedor, proBetha);
  EXPECT_EQ(cfg.Geral().Versao, ve202);
  EXPECT_EQ(cfg.Geral().xProvedor(), "Betha");
  EXPECT_EQ(cfg.Geral().xMunicipio(), "Curitiba");
  EXPECT_EQ(cfg.Geral().xUF(), "PR");
  // The fake owner builds with loProprio, which differs from the ownerless loABRASF, so this value
  // can only have come through the provider object.
  EXPECT_EQ(cfg.Geral().Layout(), loProprio);  // follows the built provider
  EXPECT_EQ(dono.cidadesLidas, 1);
  EXPECT_EQ(dono.provedoresCriados, 1);
  ASSERT_NE(cfg.Geral().PIniParams(), nullptr);
  EXPECT_EQ(cfg.Geral().PIniParams()->ReadString("4106902", "UF"), "PR");

  // Another letter case, no version: ve100; the name is read as Windows-1252.
  cfg.Geral().SetCodigoMunicipio(4205407);
  EXPECT_EQ(cfg.Geral().Provedor, proBetha);
  EXPECT_EQ(cfg.Geral().Versao, ve100);
  EXPECT_EQ(cfg.Geral().xMunicipio(), "Florianópolis");
  EXPECT_EQ(dono.provedoresCriados, 2);

  // 0 keeps the provider and what the catalogue said.
  cfg.Geral().SetCodigoMunicipio(0);
  // Only the code changes. The remaining values are still those of 4205407, including the provider
  // name in the catalogue's own spelling, "betha", and the rebuild count stays at 2.
  EXPECT_EQ(cfg.Geral().CodigoMunicipio(), 0);
  EXPECT_EQ(cfg.Geral().Provedor, proBetha);
  EXPECT_EQ(cfg.Geral().xProvedor(), "betha");
  EXPECT_EQ(cfg.Geral().xUF(), "SC");
  EXPECT_EQ(dono.provedoresCriados, 2);
}

// Starts from a successful selection so that each failure can be checked against an existing
// provider. Three failures are told apart by their text: no section, a section with an empty
// provider, and a section whose provider name is unknown.
TEST_F(ConfiguracoesNFSe, SelectionFailures) {
  cfg.Geral().SetCodigoMunicipio(4106902);
  ASSERT_EQ(dono.provedoresCriados, 1);

  // The message names the catalogue searched (the installation's file) and, for a section
  // that is there, what it says.
  const std::string procurado = " Procurado no catálogo da instalação " + (dir / "VexaNFSeXServicos.ini").string() + ".";
  EXPECT_EQ(MensagemDe([&] { cfg.Geral().SetCodigoMunicipio(9999998); }),
            "Código do Município [9999998] não Encontrado." + procurado);
  // An empty Provedor is reported with the municipality's name and without the catalogue path,
  // since the section was found and read.
  EXPECT_EQ(MensagemDe([&] { cfg.Geral().SetCodigoMunicipio(3550308); }),
            "CodIBGE/Município: [3550308/São Paulo] não está associado a nenhum Provedor.");
  // A misspelled provider name is no provider.
  EXPECT_EQ(MensagemDe([&] { cfg.Geral().SetCodigoMunicipio(1100015); }),
            "Código do Município [1100015] não Encontrado." + procurado +
                " A seção [1100015] diz Provedor=Bethaa, que não é o nome de um provedor.");
  EXPECT_EQ(cfg.Geral().xMunicipio(), "Alta Floresta");  // read before the failure
  // After a failure the selected provider is proNenhum while the owner still holds the object
  // built for 4106902. Code that relies on the owner's object must therefore check Provedor too.
  EXPECT_EQ(cfg.Geral().Provedor, proNenhum);
  // The provider built before stays.
  EXPECT_EQ(dono.provedoresCriados, 1);
}

TEST_F(ConfiguracoesNFSe, TheComponentsCatalogueLinesComeFirst) {
  cfg.WebServices().Params = {"[5300108]", "Nome=Brasília", "UF=DF", "Provedor=ISSNet", "Versao=2.04"};
  cfg.Geral().SetCodigoMunicipio(5300108);
  EXPECT_EQ(cfg.Geral().Provedor, proISSNet);
  EXPECT_EQ(cfg.Geral().Versao, ve204);
  EXPECT_EQ(cfg.Geral().xMunicipio(), "Brasília");
  // 4106902 is in the file but not in Params, and the lookup fails: once the component supplies
  // its own lines, the file does not fill in what they lack.
  EXPECT_THROW(cfg.Geral().SetCodigoMunicipio(4106902), EVexaNFSeException);
}

// The layout is chosen before the code because selection reads it. One code has no section and the
// other has an empty provider; both would throw with the default layout, yet here both give
// proPadraoNacional with ve101.
TEST_F(ConfiguracoesNFSe, NationalStandardWhateverTheCatalogueSays) {
  cfg.Geral().LayoutNFSe = lnfsPadraoNacionalv1;
  dono.layoutDoProvedor = loABRASF;
  cfg.Geral().SetCodigoMunicipio(9999998);
  EXPECT_EQ(cfg.Geral().Provedor, proPadraoNacional);
  EXPECT_EQ(cfg.Geral().Versao, ve101);
  EXPECT_EQ(cfg.Geral().xProvedor(), "PadraoNacional");
  cfg.Geral().SetCodigoMunicipio(3550308);
  EXPECT_EQ(cfg.Geral().Provedor, proPadraoNacional);
  // The second selection rebuilds even though the provider is the same as before.
  EXPECT_EQ(dono.provedoresCriados, 2);
}

TEST_F(ConfiguracoesNFSe, NFSeFolders) {
  auto& a = cfg.Arquivos();
  a.SetPathSalvar((dir / "docs").string());
  // Read back instead of reusing the string passed in, because the folder names below are appended
  // to it without a separator.
  const std::string salvar = a.PathSalvar();
  EXPECT_EQ(a.GetPathNFSe(), salvar + "Notas");
  EXPECT_EQ(a.GetPathRPS(), salvar + "Recibos");
  EXPECT_EQ(a.GetPathCan(), salvar + "Can");
  EXPECT_EQ(a.GetPathEvento(), salvar + "Eventos");
  // Nothing in the test creates this folder, so asking for the path has made it.
  EXPECT_TRUE(std::filesystem::is_directory(salvar + "Notas"));

  a.PathNFSe = (dir / "notas").string();
  // A folder given explicitly is returned as it is while AdicionarLiteral is off; with it on, the
  // document literal is appended, giving notas/Notas.
  EXPECT_EQ(a.GetPathNFSe(), a.PathNFSe);
  a.AdicionarLiteral = true;
  EXPECT_EQ(a.GetPathNFSe(), a.PathNFSe + "/Notas");
  // Events now follow PathNFSe instead of the general save folder used above.
  EXPECT_EQ(a.GetPathEvento(), a.PathNFSe + "/Eventos");

  a.PathGer = (dir / "ger").string();
  EXPECT_EQ(a.GetPathGer(), a.PathGer + "/NFSe");
  // RPS has no folder of its own here, so it goes under the PathGer result: ger, then NFSe, then
  // Recibos.
  EXPECT_EQ(a.GetPathRPS(), a.PathGer + "/NFSe/Recibos");
}

TEST_F(ConfiguracoesNFSe, TabServicosExtReachesTheProvider) {
  cfg.Arquivos().SetTabServicosExt(true);  // no provider yet: only stored
  EXPECT_TRUE(cfg.Arquivos().TabServicosExt());
  cfg.Geral().SetCodigoMunicipio(4106902);
  ASSERT_NE(dono.configGeral, nullptr);
  // The value stored earlier is not carried into the object this owner builds, so it has to be set
  // again after the selection to reach it.
  EXPECT_FALSE(dono.configGeral->TabServicosExt);
  cfg.Arquivos().SetTabServicosExt(true);
  EXPECT_TRUE(dono.configGeral->TabServicosExt);
  const std::string tab = cfg.Arquivos().IniTabServicos();
  // 15 is the length of "TabServicos.ini", so only the file name is compared and the folder in
  // front of it is left open.
  EXPECT_EQ(tab.substr(tab.size() - 15), "TabServicos.ini");
}

TEST_F(ConfiguracoesNFSe, IniKeepsCredentialsOut) {
  auto& g = cfg.Geral();
  g.CNPJPrefeitura = "123";
  g.Assinaturas = taNaoAssinar;
  g.FormatoDiscriminacao = fdJson;
  g.Emitente().CNPJ = "11222333000181";
  g.Emitente().WSUser = "usuario";
  // The four secrets share the prefix "segredo", so a single search of the saved text covers them
  // all. A new secret field should get a value with the same prefix.
  g.Emitente().WSSenha = "segredo-1";
  g.Emitente().WSFraseSecr = "segredo-2";
  g.Emitente().WSChaveAcesso = "segredo-3";
  g.Emitente().WSChaveAutoriz = "segredo-4";
  g.Emitente().DadosEmitente().Email = "a@b.c";
  g.SetCodigoMunicipio(4106902);
  cfg.Arquivos().PathRPS = "/rps";
  cfg.Arquivos().NomeLongoNFSe = true;

  TMemIniFile ini;
  cfg.GravarIni(ini);
  const std::string texto = ini.GetText();
  EXPECT_EQ(texto.find("segredo"), std::string::npos);
  EXPECT_EQ(texto.find("usuario"), std::string::npos);
  EXPECT_EQ(ini.ReadString("NFSe", "CodigoMunicipio", ""), "4106902");
  // Enumerations are saved as their ordinal, here 2 for taNaoAssinar, so reordering the values
  // would change the meaning of existing files.
  EXPECT_EQ(ini.ReadString("NFSe", "Assinaturas", ""), "2");
  EXPECT_EQ(ini.ReadString("NFSe", "PathRps", ""), "/rps");

  Componente outro;
  TConfiguracoesNFSe lido(&outro);
  // The path comes before LerIni because reading the municipality code already performs the
  // selection, which needs the catalogue.
  lido.Arquivos().SetIniServicos(cfg.Arquivos().IniServicos());
  // GravarIni leaves this key out, yet LerIni still accepts it, so files that contain a user name
  // keep working.
  ini.WriteString("NFSe", "Emitente.WSUser", "de-arquivo-antigo");
  lido.LerIni(ini);
  EXPECT_EQ(lido.Geral().Provedor, proBetha);
  EXPECT_EQ(lido.Geral().Versao, ve202);
  // Loading the whole configuration selects once; a second rebuild would show up here as 2.
  EXPECT_EQ(outro.provedoresCriados, 1);
  EXPECT_EQ(lido.Geral().CNPJPrefeitura, "123");
  EXPECT_EQ(lido.Geral().Assinaturas, taNaoAssinar);
  EXPECT_EQ(lido.Geral().FormatoDiscriminacao, fdJson);
  EXPECT_EQ(lido.Geral().Emitente().CNPJ, "11222333000181");
  EXPECT_EQ(lido.Geral().Emitente().WSUser, "de-arquivo-antigo");
  EXPECT_EQ(lido.Geral().Emitente().WSSenha, "");
  EXPECT_EQ(lido.Geral().Emitente().DadosEmitente().Email, "a@b.c");
  EXPECT_EQ(lido.Arquivos().PathRPS, "/rps");
  EXPECT_TRUE(lido.Arquivos().NomeLongoNFSe);
}

// Unlike the INI round trip, Assign carries the password over, since the copy stays in memory.
TEST_F(ConfiguracoesNFSe, AssignCopiesAndSelectsAgain) {
  cfg.Geral().SetCodigoMunicipio(4106902);
  cfg.Geral().Emitente().WSSenha = "s";
  cfg.Geral().Emitente().DadosEmitente().UF = "PR";
  cfg.Arquivos().PathCan = "/can";

  Componente outro;
  TConfiguracoesNFSe copia(&outro);
  copia.Assign(cfg);
  EXPECT_EQ(copia.Geral().CodigoMunicipio(), 4106902);
  EXPECT_EQ(copia.Geral().Provedor, proBetha);
  EXPECT_EQ(copia.Geral().Versao, ve202);
  EXPECT_EQ(copia.Geral().Emitente().WSSenha, "s");
  EXPECT_EQ(copia.Geral().Emitente().DadosEmitente().UF, "PR");
  EXPECT_EQ(copia.Arquivos().PathCan, "/can");
  EXPECT_EQ(copia.Arquivos().IniServicos(), cfg.Arquivos().IniServicos());
  // The copy selects through its own owner, so the new provider object belongs to outro and the
  // source's owner is not involved.
  EXPECT_EQ(outro.provedoresCriados, 1);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
