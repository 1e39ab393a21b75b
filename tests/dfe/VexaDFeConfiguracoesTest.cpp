#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <sys/stat.h>

#include "TestCerts.hpp"
#include "TestSupport.hpp"
#include "VexaDFeConfiguracoes.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.FilesIO.hpp"

namespace {
namespace QUORVANE_UNIDADE {

namespace fs = std::filesystem;
using namespace vexa;

namespace {

// A component stand-in: owns the facade the configuration forwards to.
class Dono : public IDFeConfigOwner {
public:
  TDFeSSL ssl;
  TDFeSSL& GetSSL() override { return ssl; }
  std::string GetNomeModeloDFe() override { return "NFSe"; }
};

}  // namespace

TEST(DFeConfiguracoes, LibraryBundleFansOutAndIsRecomputed) {
  Dono dono;
  TConfiguracoes cfg(&dono);
  TGeralConf& g = cfg.Geral();
  g.SetSSLLib(libWinCrypt);
  EXPECT_EQ(g.SSLCryptLib(), cryWinCrypt);
  EXPECT_EQ(g.SSLHttpLib(), httpWinHttp);
  EXPECT_EQ(g.SSLXmlSignLib(), xsLibXml2);
  EXPECT_EQ(dono.ssl.SSLCryptLib(), cryWinCrypt);
  EXPECT_EQ(dono.ssl.SSLHttpLib(), httpWinHttp);
  EXPECT_EQ(dono.ssl.SSLXmlSignLib(), xsLibXml2);
  g.SetSSLHttpLib(httpWinINet);
  EXPECT_EQ(g.SSLLib(), libCustom);
  g.SetSSLLib(libCustom);
  EXPECT_EQ(g.SSLCryptLib(), cryWinCrypt);
  EXPECT_EQ(g.SSLHttpLib(), httpWinINet);
  g.SetSSLHttpLib(httpWinHttp);
  EXPECT_EQ(g.SSLLib(), libWinCrypt);

  // A library the facade refuses keeps the group's selection.
  EXPECT_THROW(g.SetSSLCryptLib(cryCapicom), EVexaDFeException);
  EXPECT_EQ(g.SSLCryptLib(), cryWinCrypt);
  EXPECT_THROW(g.SetSSLLib(libCapicom), EVexaDFeException);
  EXPECT_EQ(g.SSLLib(), libWinCrypt);
  // Recomputation is back on after the failed fan-out.
  g.SetSSLHttpLib(httpOpenSSL);
  EXPECT_EQ(g.SSLLib(), libCustom);
}

TEST(DFeConfiguracoes, GeneralGroupFields) {
  TConfiguracoes cfg;
  TGeralConf& g = cfg.Geral();
  EXPECT_EQ(g.FormatoAlerta(), "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
  g.SetFormatoAlerta("abc");
  EXPECT_EQ(g.FormatoAlerta(), TGeralConf::CFormatoAlertaPadrao);
  g.SetFormatoAlerta("%MSG%");
  EXPECT_EQ(g.FormatoAlerta(), "%MSG%");
  EXPECT_EQ(g.FormaEmissaoCodigo(), 1);
  g.FormaEmissao = teOffLine;
  EXPECT_EQ(g.FormaEmissaoCodigo(), 9);

  TConfiguracoes outra;
  g.IdentarXML = true;
  g.SetFormatoAlerta("xyz");
  outra.Geral().Assign(g);
  EXPECT_TRUE(outra.Geral().IdentarXML);
  EXPECT_EQ(outra.Geral().FormatoAlerta(), TGeralConf::CFormatoAlertaPadrao);
}

TEST(DFeConfiguracoes, CertificateGroupForwardsAndScramblesThePassword) {
  Dono dono;
  TConfiguracoes cfg(&dono);
  TCertificadosConf& c = cfg.Certificados();
  c.SetNumeroSerie("  1a 2b ");
  EXPECT_EQ(c.NumeroSerie(), "1A2B");
  EXPECT_EQ(dono.ssl.NumeroSerie(), "1A2B");
  c.SetSenha("segredo");
  EXPECT_EQ(c.Senha(), "segredo");
  EXPECT_EQ(dono.ssl.Senha(), "segredo");
  c.SetArquivoPFX("/tmp/x.pfx");
  EXPECT_EQ(dono.ssl.ArquivoPFX(), "/tmp/x.pfx");
  EXPECT_EQ(dono.ssl.NumeroSerie(), "");

  TConfiguracoes copia;
  copia.Certificados().Assign(c);
  EXPECT_EQ(copia.Certificados().Senha(), "segredo");
  EXPECT_EQ(copia.Certificados().ArquivoPFX(), "/tmp/x.pfx");
}

TEST(DFeConfiguracoes, MonthAndDaySwitchesFollowEachOther) {
  TConfiguracoes cfg;
  TArquivosConf& a = cfg.Arquivos();
  a.SetSepararPorDia(true);
  EXPECT_TRUE(a.SepararPorMes());
  a.SetSepararPorMes(false);
  EXPECT_FALSE(a.SepararPorDia());
}

TEST(DFeConfiguracoes, GetPathBuildsTheFolders) {
  testsupport::TempDir tmp;
  const std::string base = tmp.str();
  const TDateTime marco5 = EncodeDate(2024, 3, 5);
  struct Caso {
    bool ano, mes, dia;
    std::string esperado;
  } casos[] = {
      {false, true, false, "/202403"},
      {true, true, true, "/2024/03/05"},
      {true, false, false, "/2024"},
      {false, false, true, "/202403/05"},  // the day switch turns the month on
  };
  for (const auto& c : casos) {
    TConfiguracoes cfg;
    TArquivosConf& a = cfg.Arquivos();
    a.SepararPorAno = c.ano;
    a.SetSepararPorMes(c.mes);
    if (c.dia) a.SetSepararPorDia(true);
    const std::string dir = a.GetPath(base, "", "", "", marco5);
    EXPECT_EQ(dir, base + c.esperado);
    EXPECT_TRUE(fs::is_directory(dir));
  }

  // Literal: not repeated when the folder already ends with it.
  {
    TConfiguracoes cfg;
    cfg.Arquivos().AdicionarLiteral = true;
    EXPECT_EQ(cfg.Arquivos().GetPath(base + "/NFSe", "NFSe"), base + "/NFSe");
    TConfiguracoes cfg2;
    cfg2.Arquivos().AdicionarLiteral = true;
    EXPECT_EQ(cfg2.Arquivos().GetPath(base + "/", "NFSe"), base + "/NFSe");
  }
  // Nothing switched on: the start folder as it is, created.
  {
    TConfiguracoes cfg;
    EXPECT_EQ(cfg.Arquivos().GetPath(base + "/novo/", ""), base + "/novo/");
    EXPECT_TRUE(fs::is_directory(base + "/novo"));
  }
  // CNPJ, IE and model in order; the model from the owner when none is given.
  {
    Dono dono;
    TConfiguracoes cfg(&dono);
    TArquivosConf& a = cfg.Arquivos();
    a.SepararPorCNPJ = true;
    a.SepararPorIE = true;
    a.SepararPorModelo = true;
    EXPECT_EQ(a.GetPath(base, "", "11.222.333/0001-81", "123.456"), base + "/11222333000181/123456/NFSe");
    // The order, once filled, stays.
    a.SepararPorAno = true;
    EXPECT_EQ(a.GetPath(base, "", "11222333000181", "", marco5, "X"), base + "/11222333000181/X");
  }
}

TEST(DFeConfiguracoes, GetPathTakesTheCertificateCNPJ) {
  testsupport::TempDir tmp;
  testsupport::TestCertOptions o;
  const auto cert = testsupport::MakeTestCert(tmp.path(), "c", o);
  Dono dono;
  TConfiguracoes cfg(&dono);
  cfg.Geral().SetSSLLib(libOpenSSL);
  cfg.Certificados().SetDadosPFX(cert.PfxBytes);
  cfg.Certificados().SetSenha("1234");
  cfg.Arquivos().SepararPorCNPJ = true;
  EXPECT_EQ(cfg.Arquivos().GetPath(tmp.str(), ""), tmp.str() + "/11222333000181");
}

TEST(DFeConfiguracoes, DefaultFoldersWithAnOwner) {
  unsetenv("QUORVANE_HOME");  // the defaults sit beside the executable
  Dono dono;
  TConfiguracoes semDono;
  EXPECT_EQ(semDono.Arquivos().PathSalvar(), "");
  TConfiguracoes cfg(&dono);
  cfg.WebServices().ResourceName = "VexaNFSeXServicos";
  EXPECT_EQ(cfg.Arquivos().PathSalvar(), ApplicationPath() + "Docs/");
  EXPECT_EQ(cfg.Arquivos().PathSchemas(), ApplicationPath() + "Schemas/");
  EXPECT_EQ(cfg.Arquivos().IniServicos(), ApplicationPath() + "VexaNFSeXServicos.ini");
  // Fixed at the first read.
  cfg.WebServices().ResourceName = "Outro";
  EXPECT_EQ(cfg.Arquivos().IniServicos(), ApplicationPath() + "VexaNFSeXServicos.ini");
}

TEST(DFeConfiguracoes, IniRoundTripNeverHoldsAPlainPassword) {
  testsupport::TempDir tmp;
  TConfiguracoes cfg(nullptr, "NFSe");
  cfg.ChaveCryptINI = "chave-do-chamador";
  cfg.Geral().SetSSLLib(libOpenSSL);
  cfg.Geral().IdentarXML = true;
  cfg.Certificados().SetNumeroSerie("ab cd");
  cfg.Certificados().SetSenha("senha-secreta");
  cfg.Certificados().SetDadosPFX(std::string("\x30\x82\x00\x01", 4));
  cfg.Arquivos().SetPathSalvar(tmp.str() + "/docs");
  cfg.Arquivos().SetSepararPorDia(true);
  cfg.RespTec().IdCSRT = 7;
  cfg.RespTec().CSRT = "ABC";
  const std::string arq = (tmp / "cfg.ini").string();
  cfg.GravarIniArquivo(arq);

  struct stat st {};
  ASSERT_EQ(stat(arq.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string texto = testsupport::ReadFile(arq);
  EXPECT_EQ(texto.find("senha-secreta"), std::string::npos);
  EXPECT_NE(texto.find("[DFe]"), std::string::npos);
  EXPECT_NE(texto.find("SSLCryptLib=1"), std::string::npos);

  TConfiguracoes lido(nullptr, "NFSe");
  lido.ChaveCryptINI = "chave-do-chamador";
  lido.LerIniArquivo(arq);
  EXPECT_EQ(lido.Geral().SSLLib(), libOpenSSL);
  EXPECT_TRUE(lido.Geral().IdentarXML);
  EXPECT_EQ(lido.Certificados().NumeroSerie(), "ABCD");
  EXPECT_EQ(lido.Certificados().Senha(), "senha-secreta");
  EXPECT_EQ(lido.Certificados().DadosPFX(), std::string("\x30\x82\x00\x01", 4));
  EXPECT_EQ(lido.Arquivos().PathSalvar(), tmp.str() + "/docs/");
  EXPECT_TRUE(lido.Arquivos().SepararPorDia());
  EXPECT_EQ(lido.RespTec().IdCSRT, 7);
  EXPECT_EQ(lido.RespTec().CSRT, "ABC");

  // Without a key the password is not written, and reading keeps the current one.
  TConfiguracoes semChave(nullptr, "NFSe");
  semChave.Certificados().SetSenha("outra-senha");
  TMemIniFile ini;
  semChave.GravarIni(ini);
  EXPECT_FALSE(ini.ValueExists("DFe", "Senha"));
  EXPECT_EQ(ini.GetText().find("outra-senha"), std::string::npos);
  semChave.LerIni(ini);
  EXPECT_EQ(semChave.Certificados().Senha(), "outra-senha");
}

TEST(DFeConfiguracoes, IniWithoutSectionWritesOnlyTheFixedKeys) {
  TConfiguracoes cfg;
  TMemIniFile ini;
  cfg.GravarIni(ini);
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"DFe", "Proxy"}));
  EXPECT_EQ(ini.ReadSection("DFe"),
            (std::vector<std::string>{"SSLCryptLib", "SSLHttpLib", "SSLXmlSignLib", "UF", "TimeZone.Modo",
                                      "TimeZone.Str", "URLPFX", "ArquivoPFX", "DadosPFX", "NumeroSerie",
                                      "VerificarValidade"}));
  EXPECT_EQ(ini.ReadSection("Proxy"), (std::vector<std::string>{"Servidor", "Porta", "Usuario"}));
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
