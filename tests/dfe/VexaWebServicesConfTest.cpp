/*
 * Checks how the web service settings in TConfiguracoes take, refuse, copy and store values, and
 * how the service catalogue gets into Params. The early tests go through setters and read back
 * what was kept, while TVexaDFe adds the facade that receives transport settings. GravarIni and
 * LerIni are paired through an in-memory ini. The catalogue tests choose a resource name and a
 * file path first and then load, because the load looks at both. Tests build their own
 * configuration objects; what they could share is the QUORVANE_HOME variable, which is put back
 * after use.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.hpp"
#include "VexaDFe.hpp"
#include "VexaDFeConfiguracoes.hpp"
#include "VexaIniFile.hpp"
#include "VexaResources.hpp"
#include "VexaUtil.Strings.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(WebServicesConf, DefaultsAndCorrections) {
  TConfiguracoes cfg;
  TWebServicesConf& ws = cfg.WebServices();
  EXPECT_EQ(ws.ResourceName, "VexaServicos");
  EXPECT_EQ(ws.UF(), "SP");
  EXPECT_EQ(ws.UFCodigo(), 35);
  EXPECT_EQ(ws.Ambiente, taHomologacao);
  EXPECT_EQ(ws.AmbienteCodigo(), 2);
  EXPECT_EQ(ws.Tentativas(), 5);
  EXPECT_EQ(ws.IntervaloTentativas(), 1000u);
  EXPECT_EQ(ws.TimeOut(), 5000);
  EXPECT_EQ(ws.TamanhoMaximoResposta(), 64 * 1024 * 1024);
  EXPECT_EQ(ws.QuebradeLinha, "|");
  EXPECT_EQ(ws.SSLType(), LT_TLSv1_2);
  EXPECT_TRUE(ws.Params.empty());

  ws.SetTentativas(0);
  EXPECT_EQ(ws.Tentativas(), 5);
  ws.SetTentativas(-3);
  EXPECT_EQ(ws.Tentativas(), 5);
  ws.SetTentativas(2);
  EXPECT_EQ(ws.Tentativas(), 2);
  ws.SetIntervaloTentativas(200);
  EXPECT_EQ(ws.IntervaloTentativas(), 1000u);
  ws.SetIntervaloTentativas(3000);
  EXPECT_EQ(ws.IntervaloTentativas(), 3000u);

  // Only the exact upper-case abbreviations are taken.
  for (const char* ruim : {"sp", "Rj", "XX", "", " RJ"}) {
    ws.SetUF(ruim);
    EXPECT_EQ(ws.UF(), "SP") << ruim;
    EXPECT_EQ(ws.UFCodigo(), 35) << ruim;
  }
  // The numeric code follows the abbreviation with no setter call of its own: SP gave 35, RJ gives
  // 33.
  ws.SetUF("RJ");
  EXPECT_EQ(ws.UF(), "RJ");
  EXPECT_EQ(ws.UFCodigo(), 33);

  ws.Ambiente = taProducao;
  EXPECT_EQ(ws.AmbienteCodigo(), 1);

  // No limit is no setting: 0 and below keep the default.
  ws.SetTamanhoMaximoResposta(1000);
  EXPECT_EQ(ws.TamanhoMaximoResposta(), 1000);
  // The limit is 1000 at this point, so getting 67108864 back shows that 0 restores the default
  // instead of keeping the last value.
  ws.SetTamanhoMaximoResposta(0);
  EXPECT_EQ(ws.TamanhoMaximoResposta(), 64 * 1024 * 1024);
  ws.SetTamanhoMaximoResposta(-5);
  EXPECT_EQ(ws.TamanhoMaximoResposta(), 64 * 1024 * 1024);
}

TEST(WebServicesConf, TransportSettingsReachTheFacade) {
  TVexaDFe dfe;
  TWebServicesConf& ws = dfe.Configuracoes().WebServices();
  ws.SetProxyHost("proxy.local");
  ws.SetProxyPort("3128");
  ws.SetProxyUser("joao");
  ws.SetProxyPass("segredo");
  ws.SetTimeOut(9000);
  ws.SetTimeOutPorThread(true);
  ws.SetSSLType(LT_TLSv1_3);
  ws.SetTamanhoMaximoResposta(1 << 20);
  EXPECT_EQ(dfe.SSL().ProxyHost, "proxy.local");
  EXPECT_EQ(dfe.SSL().ProxyPort, "3128");
  EXPECT_EQ(dfe.SSL().ProxyUser, "joao");
  EXPECT_EQ(dfe.SSL().ProxyPass, "segredo");
  EXPECT_EQ(dfe.SSL().TimeOut, 9000);
  EXPECT_TRUE(dfe.SSL().TimeOutPorThread);
  EXPECT_EQ(dfe.SSL().SSLType, LT_TLSv1_3);
  EXPECT_EQ(dfe.SSL().TamanhoMaximoResposta, 1 << 20);

  // Setting the current value leaves the facade alone.
  dfe.SSL().TimeOut = 1234;
  // The setter compares with its own stored 9000, not with the facade's 1234, so it sees no change
  // and pushes nothing. A value written straight to the facade therefore survives until the
  // setting really changes.
  ws.SetTimeOut(9000);
  EXPECT_EQ(dfe.SSL().TimeOut, 1234);
}

TEST(WebServicesConf, AssignCopiesEverySetting) {
  TConfiguracoes a, b;
  TWebServicesConf& wa = a.WebServices();
  wa.ResourceName = "Outro";
  wa.SetUF("MG");
  wa.Ambiente = taProducao;
  wa.SetProxyHost("h");
  wa.SetProxyPass("p");
  wa.SetTentativas(9);
  wa.SetIntervaloTentativas(4000);
  wa.Salvar = true;
  wa.QuebradeLinha = ";";
  wa.SetTimeOut(7000);
  wa.SetTamanhoMaximoResposta(123456);
  wa.Params = {"[A]", "x=1"};
  wa.TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  wa.TimeZoneConf().SetTimeZoneStr("-04:00");

  TWebServicesConf& wb = b.WebServices();
  wb.Assign(wa);
  EXPECT_EQ(wb.ResourceName, "Outro");
  // Only "MG" was set on the source, so 31 shows that the code still agrees with the abbreviation
  // after the copy.
  EXPECT_EQ(wb.UFCodigo(), 31);
  EXPECT_EQ(wb.Ambiente, taProducao);
  EXPECT_EQ(wb.ProxyHost(), "h");
  EXPECT_EQ(wb.ProxyPass(), "p");
  EXPECT_EQ(wb.Tentativas(), 9);
  EXPECT_EQ(wb.IntervaloTentativas(), 4000u);
  EXPECT_TRUE(wb.Salvar);
  EXPECT_EQ(wb.QuebradeLinha, ";");
  EXPECT_EQ(wb.TimeOut(), 7000);
  EXPECT_EQ(wb.TamanhoMaximoResposta(), 123456);
  EXPECT_EQ(wb.Params, wa.Params);
  EXPECT_EQ(wb.TimeZoneConf().TimeZoneStr(), "-04:00");
  // Assign fills the target's own time zone object. Sharing the source's would let later changes
  // to one configuration leak into the other.
  EXPECT_NE(&wb.TimeZoneConf(), &wa.TimeZoneConf());
}

TEST(WebServicesConf, IniRoundTripKeepsProxyPasswordOnlyScrambled) {
  TConfiguracoes a(nullptr, "NFSe");
  // Reader and writer are given the same key, since the password is scrambled with it and has to
  // come back as "senha-do-proxy".
  a.ChaveCryptINI = "chave";
  TWebServicesConf& wa = a.WebServices();
  wa.SetUF("PR");
  wa.SetProxyHost("proxy");
  wa.SetProxyPass("senha-do-proxy");
  wa.Ambiente = taProducao;
  wa.SetTentativas(7);
  wa.SetIntervaloTentativas(2500);
  // Above 2147483647, so a trip through a signed 32-bit integer would not bring it back.
  wa.AguardarConsultaRet = 4000000000u;
  wa.SetSSLType(LT_TLSv1_1);
  // These are two characters, a backslash and an n, not a line break; they must come back
  // unexpanded.
  wa.QuebradeLinha = "\\n";
  // Larger than 4294967296, so the value needs 64 bits both when written and when read.
  wa.SetTamanhoMaximoResposta(5000000000);
  TMemIniFile ini;
  wa.GravarIni(ini);
  // The whole ini text is searched, so the plain password would be found under whatever key it was
  // written.
  EXPECT_EQ(ini.GetText().find("senha-do-proxy"), std::string::npos);
  // The ini holds the enum's ordinal, 0 for taProducao, not the 1 that AmbienteCodigo returns. The
  // fallback of -1 tells a missing key from a stored 0.
  EXPECT_EQ(ini.ReadInteger("NFSe", "Ambiente", -1), 0);

  TConfiguracoes b(nullptr, "NFSe");
  b.ChaveCryptINI = "chave";
  TWebServicesConf& wb = b.WebServices();
  wb.LerIni(ini);
  EXPECT_EQ(wb.UF(), "PR");
  EXPECT_EQ(wb.ProxyHost(), "proxy");
  EXPECT_EQ(wb.ProxyPass(), "senha-do-proxy");
  EXPECT_EQ(wb.Ambiente, taProducao);
  EXPECT_EQ(wb.Tentativas(), 7);
  EXPECT_EQ(wb.IntervaloTentativas(), 2500u);
  EXPECT_EQ(wb.AguardarConsultaRet, 4000000000u);
  EXPECT_EQ(wb.SSLType(), LT_TLSv1_1);
  EXPECT_EQ(wb.QuebradeLinha, "\\n");
  EXPECT_EQ(wb.TamanhoMaximoResposta(), 5000000000);

  // Without a key the password is not written at all; without a document section
  // neither are the document keys.
  TConfiguracoes c;
  c.WebServices().SetProxyPass("outra");
  TMemIniFile ini2;
  c.WebServices().GravarIni(ini2);
  EXPECT_FALSE(ini2.ValueExists("Proxy", "Senha"));
  EXPECT_FALSE(ini2.SectionExists("NFSe"));
  EXPECT_TRUE(ini2.ValueExists("DFe", "UF"));

  // Out-of-range ordinals keep the current values.
  TMemIniFile ruim;
  ruim.WriteInteger("NFSe", "Ambiente", 7);
  ruim.WriteInteger("NFSe", "SSLType", 99);
  ruim.WriteInteger("NFSe", "Tentativas", 0);
  wb.LerIni(ruim);
  // Production and TLS 1.1 both differ from the defaults, so finding them here rules out a silent
  // reset.
  EXPECT_EQ(wb.Ambiente, taProducao);
  EXPECT_EQ(wb.SSLType(), LT_TLSv1_1);
  // The retry count behaves differently: it was 7, and reading 0 puts it back to the default 5.
  EXPECT_EQ(wb.Tentativas(), 5);
}

// ---------------------------------------------------------------------------------------
// Catalogue loading

namespace {
const char* kResourceName = "VexaNFSeXServicos";
}

TEST(WebServicesConf, ExternalCatalogueOverridesTheEmbeddedOneUnlessAbsent) {
  // The fallback half of this test needs the embedded catalogue, so nothing further runs without
  // it.
  ASSERT_TRUE(ResourceExists(kResourceName));
  TempDir dir;
  const std::string arquivo = (dir / "catalogo.ini").string();

  {
    TVexaDFe dfe;
    dfe.Configuracoes().WebServices().ResourceName = kResourceName;
    dfe.Configuracoes().Arquivos().SetIniServicos(arquivo);
    // "Usuário" in Windows-1252.
    WriteFile(arquivo, "[Externo]\r\nNome=Usu\xE1rio\r\nx=1\n");
    dfe.Configuracoes().WebServices().LerParams();
    // Byte E1 becomes "á" in the program's own encoding, CRLF and LF both end a line, and the
    // final break adds no empty entry.
    const std::vector<std::string> esperado{"[Externo]", "Nome=Usuário", "x=1"};
    EXPECT_EQ(dfe.Configuracoes().WebServices().Params, esperado);
  }
  {
    TVexaDFe dfe;
    dfe.Configuracoes().WebServices().ResourceName = kResourceName;
    dfe.Configuracoes().Arquivos().SetIniServicos((dir / "ausente.ini").string());
    dfe.Configuracoes().WebServices().LerParams();
    EXPECT_EQ(dfe.Configuracoes().WebServices().Params,
              SplitLines(AnsiToNativeString(FindResource(kResourceName))));
    // Guards the comparison above, which would also hold if both sides were empty.
    EXPECT_GT(dfe.Configuracoes().WebServices().Params.size(), 1000u);
    // An empty file is no absent one: refused, naming it, whether a resource exists or not.
    dfe.Configuracoes().WebServices().Params.clear();
    dfe.Configuracoes().Arquivos().SetIniServicos(arquivo);
    WriteFile(arquivo, "");
    const std::string vazio =
        "Não foi possível usar o catálogo da instalação " + arquivo + ": o arquivo está vazio. Corrija o arquivo, "
        "ou apague-o para usar o catálogo embutido no programa.";
    EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { dfe.Configuracoes().WebServices().LerParams(); }), vazio);
    EXPECT_TRUE(dfe.Configuracoes().WebServices().Params.empty());
    dfe.Configuracoes().WebServices().ResourceName = "NaoExiste";
    // The empty file is reported even though the resource is missing too, so the file is judged
    // before the resource.
    EXPECT_EQ(testsupport::MessageOf<EVexaDFeException>([&] { dfe.Configuracoes().WebServices().CatalogoDaOrigem(); }),
              vazio);
  }
  {
    // No file and no resource of that name.
    TVexaDFe dfe;
    dfe.Configuracoes().WebServices().ResourceName = "NaoExiste";
    dfe.Configuracoes().Arquivos().SetIniServicos((dir / "ausente.ini").string());
    EXPECT_THROW(dfe.Configuracoes().WebServices().LerParams(), EVexaDFeException);
    EXPECT_TRUE(dfe.Configuracoes().WebServices().Params.empty());
  }
}

TEST(WebServicesConf, DefaultCatalogueFileLivesInTheProgramFolder) {
  TempDir dir;
  const char* antes = std::getenv("QUORVANE_HOME");
  // The text is copied because setenv may invalidate the pointer from getenv; afterwards that
  // pointer serves only as a null test.
  const std::string salvo = antes ? antes : "";
  // Must come before TVexaDFe is built, since the default path is taken from the variable at
  // construction.
  setenv("QUORVANE_HOME", dir.str().c_str(), 1);
  {
    TVexaDFe dfe;
    TConfiguracoes& c = dfe.Configuracoes();
    EXPECT_EQ(c.Arquivos().IniServicos(), dir.str() + "/VexaServicos.ini");
    // Fixed at construction: a later resource name does not move the file.
    c.WebServices().ResourceName = "Outro";
    EXPECT_EQ(c.Arquivos().IniServicos(), dir.str() + "/VexaServicos.ini");
    WriteFile(dir / "VexaServicos.ini", "[NFe_SP_H]\nStatus=https://exemplo/status\n");
    // No explicit load is needed: the lookup reads the file written just before. "NFe", "SP" and
    // homologation lead to section [NFe_SP_H], where key Status holds the address.
    EXPECT_EQ(dfe.LerURLDeParams("NFe", "SP", taHomologacao, "Status", 0), "https://exemplo/status");
  }
  // A variable that was unset is removed again, not left empty, and later tests do not inherit the
  // temporary folder.
  if (antes)
    setenv("QUORVANE_HOME", salvo.c_str(), 1);
  else
    unsetenv("QUORVANE_HOME");
}

TEST(WebServicesConf, ConfiguracoesLerParamsFromAFile) {
  TempDir dir;
  TConfiguracoes cfg;
  // A marker that shows whether a failed load touches the list.
  cfg.WebServices().Params = {"antes"};
  const std::string ausente = (dir / "nao.ini").string();
  try {
    // Given an explicit path, a missing file is an error here; there is no fallback to an embedded
    // catalogue.
    cfg.LerParams(ausente);
    FAIL() << "no exception";
  } catch (const EVexaDFeException& e) {
    EXPECT_EQ(e.Message(), "Arquivo de Parâmetro não encontrado: " + ausente);
  }
  EXPECT_EQ(cfg.WebServices().Params, std::vector<std::string>{"antes"});
  WriteFile(dir / "p.ini", "[A]\r\nk=v\rz=\xE7\n");
  cfg.LerParams((dir / "p.ini").string());
  // The new lines replace the marker instead of following it. CRLF, a lone CR and LF each count as
  // one break, giving three entries, and byte E7 becomes "ç".
  EXPECT_EQ(cfg.WebServices().Params, (std::vector<std::string>{"[A]", "k=v", "z=ç"}));
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
