// The program itself, run as the management system runs it.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "QuorvaneArgumentos.hpp"
#include "TestSupport.hpp"

namespace fs = std::filesystem;

namespace {

// The program built with the tests: $QUORVANE_PROGRAMA, else the one of this build.
#ifndef QUORVANE_PROGRAMA_PADRAO
#define QUORVANE_PROGRAMA_PADRAO ""
#endif
std::string Programa() {
  const char* p = std::getenv("QUORVANE_PROGRAMA");
  if (p && *p) return p;
  return fs::exists(QUORVANE_PROGRAMA_PADRAO) ? QUORVANE_PROGRAMA_PADRAO : "";
}

// The demo runs as an installer runs it: its test municipality starts xmlsec1 and xmllint
// themselves, without the test build's stand-in for them.
std::string SemConferidor() { return "unset QUORVANE_TEST_CONFERIDOR; "; }

}  // namespace

TEST(Programa, HelpPrintsTheUsageAndEndsWithoutARun) {
  if (Programa().empty()) GTEST_SKIP() << "the program is not built (quorvane, or QUORVANE_PROGRAMA)";
  for (const char* opcao : {"--help", "-h"}) {
    SCOPED_TRACE(opcao);
    testsupport::TempDir home;
    std::string out;
    const int rc = testsupport::RunCommand("QUORVANE_HOME='" + home.str() + "' DISPLAY= '" + Programa() + "' " +
                                               opcao,
                                           &out);
    EXPECT_EQ(rc, 0) << out;
    for (const char* trecho :
         {"Uso: quorvane [--console] <filial> <nota> <profissional>", "--console", "--version", "--help, -h",
          "VELMOR.udl", "quorvane.conf", "Código de saída", "NOTA_SERVICO_PROFISSIONAL",
          // What the log keeps: every run's entry, headed with its time zone, in at most
          // three files of 5 MB.
          "cada execução acrescenta a sua entrada", "fuso (UTC-04:00)", "passaria de 5 MB",
          "LogNotaServico.log.1", "no máximo 3 arquivos"})
      EXPECT_NE(out.find(trecho), std::string::npos) << trecho << "\n" << out;
    EXPECT_EQ(out.find("última execução"), std::string::npos) << out;
    // No run started: nothing was looked for or written in the program's folder.
    EXPECT_EQ(out.find("Ocorreu um erro"), std::string::npos) << out;
    EXPECT_TRUE(fs::is_empty(home.path()));
  }
  // Without it, a run starts (and here stops at the missing data-link file), and leaves
  // its entry in the log file like every run.
  testsupport::TempDir home;
  std::string out;
  EXPECT_NE(testsupport::RunCommand("QUORVANE_HOME='" + home.str() + "' '" + Programa() + "' --console 1 2 0",
                                    &out),
            0);
  EXPECT_NE(out.find("VELMOR.udl"), std::string::npos) << out;
  const std::string log = testsupport::ReadFile(home / "LogNotaFiscalEletronica/LogNotaServico.log");
  EXPECT_NE(log.find(" | filial 1 | nota 2 | profissional 0 | provedor (não informado) ===\nERRO\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("VELMOR.udl"), std::string::npos) << log;
}

// A command line the program does not understand is refused with the usage line and
// exit code 2 before anything is opened: nothing is looked for or written.
TEST(Programa, MalformedCommandLineIsRefusedBeforeTheRun) {
  if (Programa().empty()) GTEST_SKIP() << "QUORVANE_PROGRAMA is not set (run through ctest)";
  const struct {
    const char* args;
    const char* erro;
  } casos[] = {
      {"--consle 1 5 0", "quorvane: opção desconhecida: --consle\n"},
      {"-x", "quorvane: opção desconhecida: -x\n"},
      {"1 2.5 0", "quorvane: <nota> deve ser um número inteiro de 0 em diante: \"2.5\"\n"},
      {"--console 1 5 0a", "quorvane: <profissional> deve ser um número inteiro de 0 em diante: \"0a\"\n"},
      {"1 -5", "quorvane: <nota> deve ser um número inteiro de 0 em diante: \"-5\"\n"},
      {"99999999999 1", "quorvane: <filial> deve ser um número inteiro de 0 em diante: \"99999999999\"\n"},
      {"1 2 3 4", "quorvane: argumento a mais: 4 (são no máximo três códigos)\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.args);
    testsupport::TempDir home;
    std::string out;
    const int rc = testsupport::RunCommand(
        "QUORVANE_HOME='" + home.str() + "' DISPLAY= '" + Programa() + "' " + c.args + " 2>&1", &out);
    EXPECT_EQ(rc, 2) << out;
    EXPECT_EQ(out, std::string(c.erro) + "Uso: quorvane [--console] <filial> <nota> <profissional>\n");
    EXPECT_TRUE(fs::is_empty(home.path()));
  }
}

TEST(Programa, CommandLines) {
  using quorvane::LerLinhaDeComando;
  using A = quorvane::TLinhaDeComando::TAcao;
  const struct {
    std::vector<std::string> args;
    A acao;
    bool console;
    std::vector<std::string> codigos;
  } casos[] = {
      {{}, A::Executar, false, {}},
      {{"1", "5"}, A::Executar, false, {"1", "5"}},
      {{"1", "--console", "5", "0"}, A::Executar, true, {"1", "5", "0"}},
      {{"007", "2147483647", "0"}, A::Executar, false, {"007", "2147483647", "0"}},
      {{"2147483648"}, A::Invalida, false, {}},
      {{"-x", "--help"}, A::Ajuda, false, {}},
      {{"1", "-V"}, A::Versao, false, {}},
      {{""}, A::Invalida, false, {}},
      {{" 1"}, A::Invalida, false, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const quorvane::TLinhaDeComando l = LerLinhaDeComando(c.args);
    EXPECT_EQ(l.Acao, c.acao);
    EXPECT_EQ(l.Console, c.console);
    EXPECT_EQ(l.Codigos, c.codigos);
    EXPECT_EQ(l.Erro.empty(), c.acao != A::Invalida);
  }
}

// scripts/demo takes the provider name as TIPO_NFSE spells it, in any letter case, and says
// which of the emitter's names the test municipality does not serve yet.
TEST(Demo, ProviderNamesAsTheManagementSystemSpellsThem) {
  const std::string script = (testsupport::SourceDir() / "scripts/demo_ambiente.py").string();
  const struct {
    const char* nome;
    int rc;
    const char* saida;
  } casos[] = {
      {"coplan", 0, "COPLAN\n"},
      {"Fiorilli", 0, "FIORILLI\n"},
      {"saatri", 0, "SAATRI\n"},
      {"bauhaus", 0, "BAUHAUS\n"},
      {"assessorpublico", 0, "AssessorPublico\n"},
      {"ISSNET", 2, "is not a provider name of the emitter; TIPO_NFSE takes one of: BAUHAUS, BETHA, ISSDSF, "
                    "COPLAN, IPM, ISS.NET, AssessorPublico, WEBISS, FIORILLI, AGILI, PUBLICA, RLZ, ISSRio, SAATRI"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::string out;
    const int rc = testsupport::RunCommand("/usr/bin/python3 '" + script + "' provedor --nome '" + c.nome + "'", &out);
    EXPECT_EQ(rc, c.rc) << out;
    if (c.rc == 0) {
      EXPECT_EQ(out, c.saida);
    } else {
      EXPECT_NE(out.find(c.saida), std::string::npos) << out;
    }
  }
  // Every one of the fourteen names, in lower case, is either served (and spelt back as
  // TIPO_NFSE holds it) or named as not served yet.
  for (const std::string nome : {"BAUHAUS", "BETHA", "ISSDSF", "COPLAN", "IPM", "ISS.NET", "AssessorPublico", "WEBISS",
                                 "FIORILLI", "AGILI", "PUBLICA", "RLZ", "ISSRio", "SAATRI"}) {
    SCOPED_TRACE(nome);
    std::string minusculo = nome;
    for (char& ch : minusculo) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::string out;
    const int rc = testsupport::RunCommand("/usr/bin/python3 '" + script + "' provedor --nome '" + minusculo + "'", &out);
    if (rc == 0) {
      EXPECT_EQ(out, nome + "\n");
    }
    else {
      EXPECT_EQ(rc, 3) << out;
      EXPECT_NE(out.find("demo: " + nome + " is not served by the test municipality yet"), std::string::npos) << out;
    }
  }
}

// scripts/demo runs the test municipality in the time zone of the demo municipality's
// state, whatever the machine's: on a machine in UTC, the NFS-e of a Cuiaba note (UTC-04:00)
// is dated in Cuiaba's time, as the municipality would date it and the DANFSe prints it.
TEST(Demo, TestMunicipalityDatesTheNfseInTheIssuersTime) {
  if (Programa().empty()) GTEST_SKIP() << "the program is not built (quorvane, or QUORVANE_PROGRAMA)";
  testsupport::TempDir dir;
  const fs::path pasta = dir / "demo";
  // The demo's python3 is the tests' interpreter, started straight rather than through a
  // version manager's launcher in front of it (a shell and several programs each time).
  const fs::path python = testsupport::Python();
  const std::string caminho = SemConferidor() + (python.is_absolute() ? "PATH='" + python.parent_path().string() + "':\"$PATH\" " : "");
  const std::string cmd = caminho + "TZ=UTC0 DEMO_PROVEDOR=COPLAN DEMO_PROGRAMA='" + Programa() + "' DEMO_DIR='" +
                          pasta.string() + "' QUORVANE_TEST_KEYS='" + testsupport::TestKeysDir().string() + "' '" +
                          (testsupport::SourceDir() / "scripts/demo").string() + "'";
  const auto segundos = [](std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
  };
  const long long antes = segundos(std::chrono::system_clock::now());
  std::string out;
  ASSERT_EQ(testsupport::RunCommand(cmd, &out), 0) << out;
  const long long depois = segundos(std::chrono::system_clock::now());

  std::vector<fs::path> nfse;
  for (const auto& e : fs::recursive_directory_iterator(pasta / "NfsXml"))
    if (e.is_regular_file() && e.path().filename().string().ends_with("-nfse.xml"))
      nfse.push_back(e.path());
  ASSERT_EQ(nfse.size(), 1u) << out;
  const std::string xml = testsupport::ReadFile(nfse[0]);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(xml, m, std::regex("<DataEmissao>([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):"
                                                   "([0-9]{2})</DataEmissao>")))
      << xml;
  std::tm tm{};
  tm.tm_year = std::stoi(m[1]) - 1900;
  tm.tm_mon = std::stoi(m[2]) - 1;
  tm.tm_mday = std::stoi(m[3]);
  tm.tm_hour = std::stoi(m[4]);
  tm.tm_min = std::stoi(m[5]);
  tm.tm_sec = std::stoi(m[6]);
  // The date and time read in Cuiaba's offset are the instant the note was issued.
  const long long emissao = static_cast<long long>(timegm(&tm)) + 4 * 3600;
  EXPECT_GE(emissao, antes) << m[0];
  EXPECT_LE(emissao, depois) << m[0];
}

// DEMO_NACIONAL=1 puts the demo municipality on the national standard: the demo issues
// through the national emission service with a name served through the component, its
// note drawing no warning, and refuses BAUHAUS, which speaks to its own service.
TEST(Demo, IssuesThroughTheNationalStandard) {
  if (Programa().empty()) GTEST_SKIP() << "the program is not built (quorvane, or QUORVANE_PROGRAMA)";
  testsupport::TempDir dir;
  const fs::path python = testsupport::Python();
  const std::string caminho = SemConferidor() + (python.is_absolute() ? "PATH='" + python.parent_path().string() + "':\"$PATH\" " : "");
  auto demo = [&](const std::string& ANome, std::string& AOut) {
    return testsupport::RunCommand(caminho + "DEMO_NACIONAL=1 DEMO_PROVEDOR=" + ANome + " DEMO_PROGRAMA='" + Programa() +
                                       "' DEMO_DIR='" + (dir / ANome).string() + "' QUORVANE_TEST_KEYS='" +
                                       testsupport::TestKeysDir().string() + "' '" +
                                       (testsupport::SourceDir() / "scripts/demo").string() + "' 2>&1",
                                   &AOut);
  };
  std::string out;
  ASSERT_EQ(demo("ipm", out), 0) << out;
  EXPECT_NE(out.find("/SefinNacional NFSe_Post "), std::string::npos) << out;
  EXPECT_NE(out.find("SITUACAO_NFSE=4"), std::string::npos) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("Assinatura=DPS[0-9]{42}"))) << out;
  EXPECT_EQ(out.find("FALHA"), std::string::npos) << out;
  // The demo note holds what the national route needs: no warning on a column of it.
  EXPECT_EQ(out.find("ATENÇÃO"), std::string::npos) << out;
  EXPECT_EQ(demo("bauhaus", out), 2) << out;
  EXPECT_NE(out.find("not the national standard"), std::string::npos) << out;
}
