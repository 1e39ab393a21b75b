#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BaseGestaoTeste.hpp"
#include "TestSupport.hpp"
#include "VexaDatabase.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "uConfigComponente.hpp"
#include "uDANFSe.hpp"
#include "uPrincipal.hpp"

using namespace vexa::platform;
using quorvane::kMsgImpressaoIndisponivel;
using quorvane::TfrmPrincipal;

namespace {

// 07/03/2025 09:05:03 as days since 30/12/1899.
constexpr double kFixo = 45723.0 + (9 * 3600 + 5 * 60 + 3) / 86400.0;

struct TFixedClock : IVexaClock {
  double now = kFixo;
  double Now() override { return now; }
};

struct TRecordingSleeper : IVexaSleeper {
  std::vector<int64_t> waits;
  void Sleep(int64_t ms) override { waits.push_back(ms); }
};

// A window whose cycle only records that it ran; Sucesso decides the headless result.
class TJanelaTeste : public TfrmPrincipal {
public:
  using TfrmPrincipal::TfrmPrincipal;
  std::vector<std::vector<int>> ciclos;
  bool sucesso = true;
  void pEnviaNotaPrefeitura(int f, int n, int p) override {
    ciclos.push_back({f, n, p});
    ExecucaoComSucesso = sucesso;
  }
};

std::string Utf16LeComBom(const std::string& ascii) {
  std::string out("\xFF\xFE", 2);
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// The program's folder with a data-link file and an SQLite database holding the
// parameter, branch and locality tables.
struct TFixture {
  testsupport::TempDir dir;
  std::unique_ptr<TVexaDbConnection> db;

  TFixture() {
    testsupport::WriteFile(dir / "VELMOR.udl",
                           Utf16LeComBom("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                                         "Provider=SQLite;Data Source=velmor.db\r\n"));
    db = OpenSQLiteDatabase((dir / "velmor.db").string(), true);
    db->Execute("CREATE TABLE PARAMETRO (ID_PARAMETRO VARCHAR(60) PRIMARY KEY, VLR_CARACTER VARCHAR(250))");
    db->Execute("CREATE TABLE LOCALIDADE (COD_LOCALIDADE INTEGER PRIMARY KEY, COD_LOCALIDADE_PAI INTEGER, "
                "NOME VARCHAR(100), SIGLA VARCHAR(2), COD_IBGE_CIDADE INTEGER)");
    db->Execute("CREATE TABLE FILIAL (COD_FILIAL INTEGER PRIMARY KEY, COD_LOCALIDADE INTEGER, "
                "CODIGO_REGIME_TRIBUTARIO VARCHAR(2), NOME VARCHAR(100), CERTIFICADO_NFSE VARCHAR(250), "
                "AMBIENTE_NFSE INTEGER, CNPJ VARCHAR(20), INSC_MUNICIPAL VARCHAR(20), "
                "NFSE_CERTIFICADO_SENHA VARCHAR(50), NFSE_CERTIFICADO_SERIE VARCHAR(60), NFSE_CHAVE_ACESSO VARCHAR(200), "
                "NFSE_UNIDADE_GESTORA VARCHAR(20), NFSE_CODIGO_CNAE VARCHAR(20), NFSE_LISTA_SERVICO_NFSE VARCHAR(20), "
                "NFSE_PORTAL_USUARIO VARCHAR(60), NFSE_PORTAL_SENHA VARCHAR(60))");
    db->Execute("INSERT INTO LOCALIDADE VALUES (1, NULL, 'Mato Grosso', 'MT', NULL)");
    db->Execute("INSERT INTO LOCALIDADE VALUES (2, 1, 'Cuiabá', NULL, 5103403)");
    db->Execute("INSERT INTO LOCALIDADE VALUES (3, NULL, 'Sem sigla', NULL, NULL)");
    db->Execute("INSERT INTO LOCALIDADE VALUES (4, 3, 'São Paulo', NULL, 3550308)");
    db->Execute(
        "INSERT INTO FILIAL VALUES (5, 2, '1', 'Salão Exemplo Ltda', '/certs/a1.pfx', 2, '12345678000199', '4567', "
        "'segredo', '0A1B', '  chave  ', ' 001 ', '9602501', '06.01', 'portal', 'senhaportal')");
    db->Execute("INSERT INTO FILIAL (COD_FILIAL, COD_LOCALIDADE, NOME, AMBIENTE_NFSE) VALUES (6, 4, 'Outra', NULL)");
  }
  void Parametro(const char* chave, const char* valor) {
    db->Execute("INSERT OR REPLACE INTO PARAMETRO VALUES (?, ?)",
                {TVexaDbValue::Text(chave), valor ? TVexaDbValue::Text(valor) : TVexaDbValue::Null()});
  }
};

struct TRun {
  std::ostringstream out, err;
  TFixedClock clock;
  TRecordingSleeper sleeper;
  TConsoleWindow janela{out, err, sleeper};
};

}  // namespace

TEST(uPrincipal, LogLinesCarryTheTimeStampAndTheComponentPrefix) {
  testsupport::TFusoDaMaquina fuso("UTC");
  TRun r;
  testsupport::TempDir dir;
  TfrmPrincipal frm(r.janela, r.clock, r.sleeper, dir.str());
  frm.AdicionarLog("x");
  bool tratado = true;
  frm.VexaNFSeXGerarLog("abc", tratado);
  EXPECT_FALSE(tratado);
  EXPECT_EQ(r.janela.LogText(), "07/03/2025 09:05:03 - x\n07/03/2025 09:05:03 - [LOG] abc");
  frm.GravarArquivoLog();
  EXPECT_TRUE(frm.LogGravado);
  EXPECT_EQ(testsupport::ReadFile(dir / "LogNotaFiscalEletronica/LogNotaServico.log"),
            "=== 07/03/2025 09:05:03 UTC+00:00 | filial 0 | nota 0 | profissional 0 | provedor (não informado) ===\n"
            "07/03/2025 09:05:03 - x\n07/03/2025 09:05:03 - [LOG] abc\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "LogNotaFiscalEletronica/LogNotaServico.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

// A run's entry in the log file: its header once, then each write adds only the lines the
// file does not have yet, the branch's secrets masked; a file others could read is made
// its owner's only.
TEST(uPrincipal, LogFileEntryIsHeadedAppendedOnceAndMasked) {
  testsupport::TFusoDaMaquina fuso("UTC");
  TRun r;
  testsupport::TempDir dir;
  const auto arquivo = dir / "LogNotaFiscalEletronica/LogNotaServico.log";
  std::filesystem::create_directories(arquivo.parent_path());
  testsupport::WriteFile(arquivo, "=== entrada anterior ===\nlinha antiga\n");
  ::chmod(arquivo.c_str(), 0644);
  TfrmPrincipal frm(r.janela, r.clock, r.sleeper, dir.str());
  frm.FormCreate({"3", "42", "7"});
  frm.vTipoNFSE = "ISS.NET";
  frm.vCertificadoSenhaNFSE = "segredo-do-pfx";
  frm.AdicionarLog("um");
  r.janela.AppendLog("senha segredo-do-pfx sem carimbo");
  frm.GravarArquivoLog();
  frm.AdicionarLog("dois");
  frm.GravarArquivoLog();
  frm.GravarArquivoLog();  // nothing new: nothing written
  EXPECT_EQ(testsupport::ReadFile(arquivo),
            "=== entrada anterior ===\nlinha antiga\n"
            "=== 07/03/2025 09:05:03 UTC+00:00 | filial 3 | nota 42 | profissional 7 | provedor ISS.NET ===\n"
            "07/03/2025 09:05:03 - um\nsenha ******** sem carimbo\n07/03/2025 09:05:03 - dois\n");
  struct stat st {};
  ASSERT_EQ(::stat(arquivo.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Past the size limit the file is renamed .1 (the older .1 becomes .2, the oldest goes)
// and the entry starts a new file: at most the given number of files, each whole.
TEST(uPrincipal, LogFileRotatesAtTheSizeLimitKeepingThreeFiles) {
  testsupport::TempDir dir;
  const std::string arquivo = (dir / "log/LogNotaServico.log").string();
  const std::string entrada(40, 'x');
  for (int i = 0; i < 6; ++i) quorvane::AnexarArquivoLog(arquivo, std::to_string(i) + entrada + "\n", 100, 3);
  // 42 bytes an entry: two fit under 100, the third starts a new file.
  EXPECT_EQ(testsupport::ReadFile(arquivo), "4" + entrada + "\n5" + entrada + "\n");
  EXPECT_EQ(testsupport::ReadFile(arquivo + ".1"), "2" + entrada + "\n3" + entrada + "\n");
  EXPECT_EQ(testsupport::ReadFile(arquivo + ".2"), "0" + entrada + "\n1" + entrada + "\n");
  EXPECT_FALSE(std::filesystem::exists(arquivo + ".3"));
  for (const std::string& f : {arquivo, arquivo + ".1", arquivo + ".2"}) {
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
  }
  // An entry larger than the limit still goes whole into a file of its own.
  quorvane::AnexarArquivoLog(arquivo, std::string(150, 'y'), 100, 3);
  EXPECT_EQ(testsupport::ReadFile(arquivo), std::string(150, 'y'));
  EXPECT_EQ(testsupport::ReadFile(arquivo + ".2"), "2" + entrada + "\n3" + entrada + "\n");
}

// A rotation stopped after any of its steps (removing the oldest, each rename), as a kill
// stops it, loses no generation: the next run's write goes on from the files as they
// stand and ends with what an uninterrupted rotation leaves (the new entry, then the
// two newest generations), from a full set of files and from a set with a gap.
TEST(uPrincipal, LogRotationStoppedBetweenItsStepsLosesNoGeneration) {
  struct TParada : std::runtime_error {
    TParada() : std::runtime_error("parada") {}
  };
  const std::string g0 = "g0" + std::string(60, 'x') + "\n", g1 = "g1\n", g2 = "g2\n";
  for (const bool lacuna : {false, true}) {
    for (int parada = 1; parada <= 3; ++parada) {
      SCOPED_TRACE(std::string(lacuna ? "log and .2" : "log, .1 and .2") + ", stopped after step " +
                   std::to_string(parada));
      testsupport::TempDir dir;
      const std::string arquivo = (dir / "log/LogNotaServico.log").string();
      std::filesystem::create_directories(dir / "log");
      // The gap: a rotation stopped between the two renames by an older version.
      testsupport::WriteFile(arquivo, g0);
      if (lacuna) {
        testsupport::WriteFile(arquivo + ".2", g1);
      } else {
        testsupport::WriteFile(arquivo + ".1", g1);
        testsupport::WriteFile(arquivo + ".2", g2);
      }
      int etapas = 0;
      bool parou = false;
      try {
        quorvane::AnexarArquivoLog(arquivo, "parada\n", 50, 3, [&] {
          if (++etapas == parada) throw TParada();
        });
      } catch (const TParada&) {
        parou = true;
      }
      if (!parou) {
        EXPECT_LT(etapas, parada) << "a rotation from a gap has fewer steps";
      }
      quorvane::AnexarArquivoLog(arquivo, "depois\n", 50, 3);
      const std::string esperado = parou ? "depois\n" : "parada\ndepois\n";
      EXPECT_EQ(testsupport::ReadFile(arquivo), esperado);
      ASSERT_TRUE(std::filesystem::exists(arquivo + ".1"));
      EXPECT_EQ(testsupport::ReadFile(arquivo + ".1"), g0);
      ASSERT_TRUE(std::filesystem::exists(arquivo + ".2"));
      EXPECT_EQ(testsupport::ReadFile(arquivo + ".2"), g1);
      EXPECT_FALSE(std::filesystem::exists(arquivo + ".3"));
    }
  }
}

// Files an older version left readable by others (0644) end their owner's only, the
// renamed ones too: the mode is set before the rename, and also when nothing is renamed.
TEST(uPrincipal, LogFilesLeftReadableByAnOlderVersionEndOwnersOnly) {
  const std::string entrada(40, 'x');
  for (const bool gira : {true, false}) {
    SCOPED_TRACE(gira ? "rotated" : "appended");
    testsupport::TempDir dir;
    const std::string arquivo = (dir / "log/LogNotaServico.log").string();
    std::filesystem::create_directories(dir / "log");
    const std::vector<std::string> arquivos = {arquivo, arquivo + ".1", arquivo + ".2"};
    for (size_t i = 0; i < arquivos.size(); ++i) {
      testsupport::WriteFile(arquivos[i], std::to_string(i) + entrada + "\n");
      ASSERT_EQ(::chmod(arquivos[i].c_str(), 0644), 0);
    }
    quorvane::AnexarArquivoLog(arquivo, "novo\n", gira ? 45 : 100, 3);
    EXPECT_EQ(testsupport::ReadFile(arquivo), gira ? "novo\n" : "0" + entrada + "\nnovo\n");
    EXPECT_EQ(testsupport::ReadFile(arquivo + ".1"), (gira ? "0" : "1") + entrada + "\n");
    EXPECT_EQ(testsupport::ReadFile(arquivo + ".2"), (gira ? "1" : "2") + entrada + "\n");
    for (const std::string& f : arquivos) {
      struct stat st {};
      ASSERT_EQ(::stat(f.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
    }
  }
}

TEST(uPrincipal, LogLinesNeverShowTheBranchSecrets) {
  TRun r;
  TfrmPrincipal frm(r.janela, r.clock, r.sleeper, "/tmp");
  frm.vCertificadoSenhaNFSE = "segredo";
  frm.vNFSE_PORTAL_SENHA = "pw";  // too short to mask safely
  frm.vNFSE_CHAVE_ACESSO = "chave-123";
  bool tratado = true;
  frm.VexaNFSeXGerarLog("senha=segredo key=chave-123 pw", tratado);
  EXPECT_EQ(r.janela.LogText(), "07/03/2025 09:05:03 - [LOG] senha=******** key=******** pw");
}

TEST(uPrincipal, ArgumentsThatAreNotWholeNumbersGiveZero) {
  const struct {
    std::vector<std::string> args;
    int filial, nota, prof;
  } cases[] = {
      {{}, 0, 0, 0},
      {{"5", "120", "3"}, 5, 120, 3},
      {{"12a", "1.5", ""}, 0, 0, 0},
      {{"7"}, 7, 0, 0},
  };
  for (const auto& c : cases) {
    TRun r;
    TfrmPrincipal frm(r.janela, r.clock, r.sleeper, "/tmp");
    frm.FormCreate(c.args);
    EXPECT_EQ(frm.vCodFilial, c.filial);
    EXPECT_EQ(frm.vNotaServico, c.nota);
    EXPECT_EQ(frm.vCodProfissional, c.prof);
    EXPECT_NE(frm.memoLog, nullptr);
  }
}

TEST(uPrincipal, TextHelpers) {
  using quorvane::Empty;
  EXPECT_TRUE(Empty(""));
  EXPECT_TRUE(Empty("   "));
  EXPECT_FALSE(Empty(" a "));
  EXPECT_FALSE(Empty("\t"));
  EXPECT_EQ(quorvane::fRetiraCaracter("ISS.NET", {"."}), "ISSNET");
  EXPECT_EQ(quorvane::fRetiraCaracter("a.b-c", {".", "-"}), "abc");
  EXPECT_EQ(quorvane::StrTran("aabb", "ab", ""), "ab");
  EXPECT_EQ(quorvane::StrTran("x", "", "y"), "x");
  EXPECT_EQ(quorvane::StrTran("a.a", ".", ".."), "a..a");  // no endless loop
}

TEST(uPrincipal, ParametersAndBranchFromTheEmbeddedDatabase) {
  TFixture fx;
  fx.Parametro("TIPO_NFSE", nullptr);  // NULL: ISS.NET
  fx.Parametro("TIPO_EMISSAO_NFSE", nullptr);  // NULL: N
  TRun r;
  TfrmPrincipal frm(r.janela, r.clock, r.sleeper, fx.dir.str());
  frm.FormCreate({"5", "10", "0"});
  ASSERT_TRUE(frm.pConectBD()) << r.err.str();
  EXPECT_TRUE(frm.ConfigurarComponente());
  EXPECT_EQ(frm.vTipoNFSE, "ISS.NET");
  EXPECT_EQ(frm.vTIPO_EMISSAO_NFSE, "N");
  EXPECT_EQ(frm.vSALAO_PARCEIRO_NAO_DEDUZIR, "N");  // no row
  EXPECT_EQ(frm.vVALIDAR_CPF_COMANDA_NFSE, "");      // no row
  EXPECT_FALSE(r.janela.Terminated());
  EXPECT_EQ(frm.vRegime, "1");
  EXPECT_EQ(frm.vRazaoSocial, "Salão Exemplo Ltda");
  EXPECT_EQ(frm.vCertificadoNFSE, "/certs/a1.pfx");
  EXPECT_EQ(frm.vAmbienteNFSE, 2);
  EXPECT_EQ(frm.vCnpjCliente, "12345678000199");
  EXPECT_EQ(frm.vInscricaoMunicipal, "4567");
  EXPECT_EQ(frm.vMunicipioIBGE, 5103403);
  EXPECT_EQ(frm.vCertificadoSenhaNFSE, "segredo");
  EXPECT_EQ(frm.vCertificadoNumeroSerie, "0A1B");
  EXPECT_EQ(frm.vPrestadorUF, "mt");
  EXPECT_EQ(frm.QryAux.Field(0, "UF").AsString(), "MT");  // left as stored for the component set-up
  EXPECT_EQ(frm.vNFSE_CHAVE_ACESSO, "chave");
  EXPECT_EQ(frm.vNFSE_UNIDADE_GESTORA, " 001 ");
  EXPECT_EQ(frm.vNFSE_CODIGO_CNAE, "9602501");
  EXPECT_EQ(frm.vNFSE_LISTA_SERVICO_NFSE, "06.01");
  EXPECT_EQ(frm.vPrestadorCidade, "cuiabá");
  EXPECT_EQ(frm.vNFSE_PORTAL_USUARIO, "portal");
  EXPECT_EQ(frm.vNFSE_PORTAL_SENHA, "senhaportal");
}

TEST(uPrincipal, ParameterRowsMissingOrSet) {
  TFixture fx;
  fx.Parametro("TIPO_NFSE", "BETHA");
  fx.Parametro("SALAO_PARCEIRO_NAO_DEDUZIR", "S");
  fx.Parametro("VALIDAR_CPF_COMANDA_NFSE", nullptr);
  TRun r;
  TfrmPrincipal frm(r.janela, r.clock, r.sleeper, fx.dir.str());
  frm.FormCreate({"6"});
  ASSERT_TRUE(frm.pConectBD());
  // The branch's environment is NULL: every parameter and field is read, then the run stops.
  EXPECT_FALSE(frm.ConfigurarComponente());
  EXPECT_EQ(r.err.str(), "A coluna FILIAL.AMBIENTE_NFSE (nota 0, filial 6) tem NULL, que não é um ambiente de "
                         "emissão: use 1 (produção) ou 2 (homologação). Corrija esse valor no cadastro da filial e "
                         "emita a nota de novo.\n");
  EXPECT_EQ(frm.vTipoNFSE, "BETHA");
  EXPECT_EQ(frm.vTIPO_EMISSAO_NFSE, "T");  // no row
  EXPECT_EQ(frm.vSALAO_PARCEIRO_NAO_DEDUZIR, "S");
  EXPECT_EQ(frm.vVALIDAR_CPF_COMANDA_NFSE, "S");
  // Parent locality without abbreviation: MT; NULL environment and texts: 0 and empty.
  EXPECT_EQ(frm.vPrestadorUF, "mt");
  EXPECT_EQ(frm.vAmbienteNFSE, 0);
  EXPECT_EQ(frm.vCnpjCliente, "");
  EXPECT_EQ(frm.vMunicipioIBGE, 3550308);
}

TEST(uPrincipal, ProviderNamesAreComparedExactly) {
  const struct {
    const char* nome;
    bool aceito;
  } cases[] = {{"ISS.NET", true}, {"iss.net", false}, {"SAATRI", true}, {"Saatri", false},
               {"AssessorPublico", true}, {"ISSRio", true}, {"ISSRIO", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(quorvane::ProvedorAceito(c.nome), c.aceito) << c.nome;
}

TEST(uPrincipal, UnservedProviderEndsTheRunBeforeTheCycle) {
  TFixture fx;
  fx.Parametro("TIPO_NFSE", "iss.net");
  TRun r;
  TJanelaTeste frm(r.janela, r.clock, r.sleeper, fx.dir.str());
  EXPECT_EQ(frm.Executar({"5", "10"}), 1);
  // The message names the value read and where it was read from.
  EXPECT_EQ(r.err.str(),
            "Emissor desenvolvido apenas para provedores [BAUHAUS, BETHA, ISSDSF, COPLAN, IPM, ISS.NET, "
            "AssessorPublico, WEBISS, FIORILLI, AGILI, PUBLICA, RLZ, ISSRio, SAATRI]: PARAMETRO.TIPO_NFSE contém "
            "\"iss.net\".\n");
  {
    // No row for the parameter at all.
    TFixture semLinha;
    TRun r2;
    TJanelaTeste frm2(r2.janela, r2.clock, r2.sleeper, semLinha.dir.str());
    EXPECT_EQ(frm2.Executar({"5", "10"}), 1);
    EXPECT_EQ(r2.err.str(), std::string(quorvane::kMsgProvedorNaoAceito) + ": PARAMETRO.TIPO_NFSE não está cadastrado.\n");
    EXPECT_NE(r2.janela.LogText().find("PARAMETRO.TIPO_NFSE não está cadastrado."), std::string::npos);
  }
  // Every name the refusal lists is accepted as it is written there, and they are fourteen.
  const std::string msg = quorvane::kMsgProvedorNaoAceito;
  const size_t a = msg.find('['), b = msg.find(']');
  ASSERT_TRUE(a != std::string::npos && b != std::string::npos);
  std::stringstream lista(msg.substr(a + 1, b - a - 1));
  int nomes = 0;
  for (std::string nome; std::getline(lista, nome, ',');) {
    nome = vexa::Trim(nome);
    EXPECT_TRUE(quorvane::ProvedorAceito(nome)) << nome;
    ++nomes;
  }
  EXPECT_EQ(nomes, 14);
  EXPECT_TRUE(frm.ciclos.empty());
  EXPECT_TRUE(r.sleeper.waits.empty());
  // The branch was still read.
  EXPECT_EQ(frm.vMunicipioIBGE, 5103403);
}

TEST(uPrincipal, JsonPathStopsOnlyWithoutCityAndState) {
  TFixture fx;
  fx.Parametro("TIPO_NFSE", "BAUHAUS");
  {
    TRun r;
    TJanelaTeste frm(r.janela, r.clock, r.sleeper, fx.dir.str());
    // A branch whose city has neither name nor state.
    fx.db->Execute("INSERT INTO LOCALIDADE VALUES (8, NULL, ' ', '', NULL)");
    fx.db->Execute("INSERT INTO LOCALIDADE VALUES (9, 8, ' ', NULL, 5103403)");
    fx.db->Execute("INSERT INTO FILIAL (COD_FILIAL, COD_LOCALIDADE, NOME) VALUES (98, 9, 'Sem cidade')");
    EXPECT_EQ(frm.Executar({"98"}), 1);
    EXPECT_EQ(r.err.str(), "Não foi informado a cidade e/ou estado no cadastro do estabelecimento\n");
    EXPECT_TRUE(frm.ciclos.empty());
    EXPECT_FALSE(r.janela.Terminated());
  }
  {
    TRun r;
    TJanelaTeste frm(r.janela, r.clock, r.sleeper, fx.dir.str());
    fx.db->Execute("UPDATE FILIAL SET AMBIENTE_NFSE = 1 WHERE COD_FILIAL = 6");
    EXPECT_EQ(frm.Executar({"6"}), 0);
    EXPECT_EQ(r.err.str(), "");
    EXPECT_EQ(frm.ciclos.size(), 1u);
  }
}

TEST(uPrincipal, TimerRunsTheCycleOnceAfterOneSecond) {
  TFixture fx;
  fx.Parametro("TIPO_NFSE", "WEBISS");
  TRun r;
  TJanelaTeste frm(r.janela, r.clock, r.sleeper, fx.dir.str());
  EXPECT_EQ(frm.Executar({"5", "10", "2"}), 0);
  ASSERT_EQ(frm.ciclos.size(), 1u);
  EXPECT_EQ(frm.ciclos[0], (std::vector<int>{5, 10, 2}));
  EXPECT_EQ(r.sleeper.waits, std::vector<int64_t>{1000});
  EXPECT_EQ(frm.memoLog, nullptr);  // freed with the window

  TRun r2;
  TJanelaTeste falha(r2.janela, r2.clock, r2.sleeper, fx.dir.str());
  falha.sucesso = false;
  EXPECT_EQ(falha.Executar({"5", "10"}), 1);  // headless: a failed cycle is a failed run
}

TEST(uPrincipal, DatabaseThatCannotBeOpenedLeavesTheWindowOpenWithTheDialog) {
  testsupport::TempDir dir;
  TRun r;
  TJanelaTeste frm(r.janela, r.clock, r.sleeper, dir.str());
  EXPECT_EQ(frm.Executar({"5", "10"}), 1);
  const std::string err = r.err.str();
  EXPECT_EQ(err.rfind("Ocorreu um erro ao tentar encontrar o Servidor de banco de dados.\n"
                      "Por favor, tente NOVAMENTE e verifique o aquivo de configuração.\n"
                      "Caso o problema persista, entre em contato com o departamento de Suporte.\n\n"
                      "Mensagem Original: \n",
                      0),
            0u)
      << err;
  EXPECT_NE(err.find("VELMOR.udl"), std::string::npos);
  // The window tells the outcome and the log has the message on one line.
  EXPECT_EQ(r.janela.Banner(), quorvane::kBannerErro);
  EXPECT_EQ(r.janela.LogText().rfind("ERRO\nOcorreu um erro ao tentar encontrar o Servidor de banco de dados. Por "
                                     "favor, tente NOVAMENTE",
                                     0),
            0u)
      << r.janela.LogText();
  EXPECT_TRUE(frm.ciclos.empty());
  EXPECT_EQ(std::string(quorvane::kMsgErroConexao).find('\n'), std::string::npos);  // CR only
}

// Every run leaves its entry in the log file, the ones that stop before the cycle too:
// no data-link file, a provider name refused, a branch missing or without its city, the
// JSON path without city and state, an error while reading the parameters. The banner
// then says the run stopped, and the entry holds the message of the dialog.
TEST(uPrincipal, EveryRunThatStopsBeforeTheCycleLeavesItsEntry) {
  const struct {
    const char* nome;
    std::function<void(TFixture&)> preparar;
    std::vector<std::string> args;
    std::string cabecalho, mensagem;
  } casos[] = {
      {"no data-link file", [](TFixture& fx) { std::filesystem::remove(fx.dir / "VELMOR.udl"); }, {"5", "10"},
       "| filial 5 | nota 10 | profissional 0 | provedor (não informado) ===",
       "Ocorreu um erro ao tentar encontrar o Servidor de banco de dados."},
      {"provider name refused", [](TFixture& fx) { fx.Parametro("TIPO_NFSE", "iss.net"); }, {"5", "10"},
       "| filial 5 | nota 10 | profissional 0 | provedor iss.net ===", quorvane::kMsgProvedorNaoAceito},
      {"branch missing", [](TFixture& fx) { fx.Parametro("TIPO_NFSE", "COPLAN"); }, {"99", "10", "2"},
       "| filial 99 | nota 10 | profissional 2 | provedor COPLAN ===", quorvane::MsgFilialNaoEncontrada(99)},
      {"branch without its city",
       [](TFixture& fx) {
         fx.Parametro("TIPO_NFSE", "COPLAN");
         fx.db->Execute("INSERT INTO FILIAL (COD_FILIAL, COD_LOCALIDADE, NOME) VALUES (7, 999, 'Sem localidade')");
       },
       {"7", "10"}, "| filial 7 | nota 10 | profissional 0 | provedor COPLAN ===", quorvane::MsgFilialSemCidade(7)},
      {"JSON path without city and state",
       [](TFixture& fx) {
         fx.Parametro("TIPO_NFSE", "BAUHAUS");
         fx.db->Execute("INSERT INTO LOCALIDADE VALUES (8, NULL, ' ', '', NULL)");
         fx.db->Execute("INSERT INTO LOCALIDADE VALUES (9, 8, ' ', NULL, 5103403)");
         fx.db->Execute("INSERT INTO FILIAL (COD_FILIAL, COD_LOCALIDADE, NOME) VALUES (98, 9, 'Sem cidade')");
       },
       {"98", "3"}, "| filial 98 | nota 3 | profissional 0 | provedor BAUHAUS ===", quorvane::kMsgCidadeEstado},
      {"read error", [](TFixture& fx) { fx.db->Execute("DROP TABLE PARAMETRO"); }, {"5", "10"},
       "| filial 5 | nota 10 | profissional 0 | provedor (não informado) ===", "PARAMETRO"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TFixture fx;
    c.preparar(fx);
    TRun r;
    TJanelaTeste frm(r.janela, r.clock, r.sleeper, fx.dir.str());
    EXPECT_EQ(frm.Executar(c.args), 1);
    EXPECT_TRUE(frm.ciclos.empty());
    EXPECT_EQ(r.janela.Banner(), quorvane::kBannerErro);
    EXPECT_NE(r.err.str().find(c.mensagem), std::string::npos) << r.err.str();
    const auto arquivo = fx.dir / "LogNotaFiscalEletronica/LogNotaServico.log";
    ASSERT_TRUE(std::filesystem::exists(arquivo));
    const std::string log = testsupport::ReadFile(arquivo);
    const std::string primeira = log.substr(0, log.find('\n'));
    EXPECT_EQ(primeira.rfind("=== 07/03/2025 ", 0), 0u) << log;
    EXPECT_NE(primeira.find(" UTC"), std::string::npos) << log;
    EXPECT_NE(primeira.find(c.cabecalho), std::string::npos) << log;
    EXPECT_EQ(log.substr(primeira.size(), 6), "\nERRO\n") << log;
    EXPECT_NE(log.find(quorvane::UmaLinha(c.mensagem)), std::string::npos) << log;
    struct stat st {};
    ASSERT_EQ(::stat(arquivo.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

// The header of the log's entry gives the offset of its times: the issuer's state's once
// the branch is read (or the one quorvane.conf fixes), the machine's before.
TEST(uPrincipal, LogHeaderGivesTheTimeZoneOfItsTimes) {
  for (const auto& [tz, esperado] : {std::pair{"UTC", " UTC+00:00 |"}, std::pair{"America/Sao_Paulo", " UTC-03:00 |"},
                                     std::pair{"Asia/Kolkata", " UTC+05:30 |"}}) {
    SCOPED_TRACE(tz);
    testsupport::TFusoDaMaquina fuso(tz);
    TRun r;
    TfrmPrincipal frm(r.janela, r.clock, r.sleeper, "/tmp");
    EXPECT_NE(frm.CabecalhoLog().find(std::string("09:05:03") + esperado), std::string::npos) << frm.CabecalhoLog();
  }
  testsupport::TFusoDaMaquina fuso("UTC");
  TFixture fx;
  fx.Parametro("TIPO_NFSE", "COPLAN");
  const struct {
    const char* conf;  // quorvane.conf, when there is one
    const char* cabecalho;
  } casos[] = {
      // Cuiabá, Mato Grosso: 09:05:03 UTC is 05:05:03 there.
      {nullptr, "=== 07/03/2025 05:05:03 UTC-04:00 | filial 5 |"},
      {"[FusoHorario]\nDeslocamento=+02:00\n", "=== 07/03/2025 11:05:03 UTC+02:00 | filial 5 |"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cabecalho);
    if (c.conf) {
      testsupport::WriteFile(fx.dir / "quorvane.conf", c.conf);
      ::chmod((fx.dir / "quorvane.conf").c_str(), 0600);
    }
    TRun r;
    TfrmPrincipal frm(r.janela, r.clock, r.sleeper, fx.dir.str());
    frm.FormCreate({"5", "10", "0"});
    ASSERT_TRUE(frm.pConectBD());
    ASSERT_TRUE(frm.ConfigurarComponente());
    EXPECT_EQ(frm.CabecalhoLog().rfind(c.cabecalho, 0), 0u) << frm.CabecalhoLog();
  }
}

TEST(uPrincipal, ReadErrorIsShownAndTheTimerStaysOff) {
  TFixture fx;
  fx.db->Execute("DROP TABLE PARAMETRO");
  TRun r;
  TJanelaTeste frm(r.janela, r.clock, r.sleeper, fx.dir.str());
  EXPECT_EQ(frm.Executar({"5"}), 1);
  EXPECT_NE(r.err.str().find("PARAMETRO"), std::string::npos) << r.err.str();
  EXPECT_TRUE(frm.ciclos.empty());
}

TEST(uPrincipal, SqlServerLoginFromTheLinkFileAndTheSettings) {
  using vexa::platform::TDataLink;
  quorvane::TQuorvaneConfig cfg;
  cfg.HostServidorHospedado = "db.exemplo.com.br";
  cfg.IPServidorHospedado = "10.1.2.3";
  cfg.UsuarioServidorHospedado = "hosp1";
  cfg.SenhaServidorHospedado = "senhahosp";
  const struct {
    const char* fonte;
    const char* servidor;
    const char* usuario;
    const char* senha;
  } cases[] = {
      {"db.exemplo.com.br", "10.1.2.3", "hosp1", "senhahosp"},
      {"10.1.2.3", "10.1.2.3", "hosp1", "senhahosp"},
      {"DB.EXEMPLO.COM.BR", "DB.EXEMPLO.COM.BR", "sa", "dolink"},  // exact comparison
      {"SERVIDOR\\SQLEXPRESS", "SERVIDOR\\SQLEXPRESS", "sa", "dolink"},
  };
  for (const auto& c : cases) {
    auto link = TDataLink::FromConnectionString(std::string("Provider=SQLOLEDB.1;Password=dolink;Initial Catalog=VELMOR;"
                                                            "Data Source=") + c.fonte);
    auto l = quorvane::MontarLoginSqlServer(link, cfg);
    EXPECT_EQ(l.DataSource, c.servidor) << c.fonte;
    EXPECT_EQ(l.User, c.usuario) << c.fonte;
    EXPECT_EQ(l.Password, c.senha) << c.fonte;
    EXPECT_EQ(l.Catalog, "VELMOR");
  }
  // Empty settings never match an empty data source.
  quorvane::TQuorvaneConfig vazio;
  auto l = quorvane::MontarLoginSqlServer(TDataLink::FromConnectionString("Password=p"), vazio);
  EXPECT_EQ(l.User, "sa");
  EXPECT_EQ(l.Password, "p");
}

TEST(uPrincipal, SqlServerPathUsesTheSettingsFileOnlyWhenPrivate) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "VELMOR.udl", "[oledb]\r\nProvider=SQLOLEDB.1;Password=pw;Initial Catalog=C;Data Source=S\r\n");
  testsupport::WriteFile(dir / "quorvane.conf", "[BancoDados]\nUsuario=emissor\nDriverODBC=MeuDriver\n");
  ::chmod((dir / "quorvane.conf").c_str(), 0644);
  TRun r;
  TfrmPrincipal frm(r.janela, r.clock, r.sleeper, dir.str());
  TVexaSqlServerLogin visto;
  frm.AbrirSqlServer = [&](const TVexaSqlServerLogin& l) -> std::unique_ptr<TVexaDbConnection> {
    visto = l;
    return OpenSQLiteDatabase((dir / "x.db").string(), true);
  };
  EXPECT_FALSE(frm.pConectBD());
  EXPECT_NE(r.err.str().find("chmod 600"), std::string::npos) << r.err.str();
  EXPECT_EQ(frm.DataBase, nullptr);

  ::chmod((dir / "quorvane.conf").c_str(), 0600);
  EXPECT_TRUE(frm.pConectBD());
  EXPECT_EQ(visto.User, "emissor");
  EXPECT_EQ(visto.Password, "pw");
  EXPECT_EQ(visto.Driver, "MeuDriver");
  EXPECT_EQ(visto.DataSource, "S");
  EXPECT_EQ(visto.Catalog, "C");
}

namespace {

// A window read from the fixture's branch 5 (Cuiabá, MT, homologation), then given the
// provider name and municipality of the case.
struct TJanelaConfigurada {
  TFixture fx;
  TRun r;
  std::unique_ptr<TfrmPrincipal> frm;
  explicit TJanelaConfigurada(const char* tipo, int municipio, const char* siglaUF = "MT") {
    fx.db->Execute("UPDATE LOCALIDADE SET SIGLA = ? WHERE COD_LOCALIDADE = 1", {TVexaDbValue::Text(siglaUF)});
    fx.Parametro("TIPO_NFSE", tipo);
    frm = std::make_unique<TfrmPrincipal>(r.janela, r.clock, r.sleeper, fx.dir.str());
    frm->FormCreate({"5", "10", "0"});
    EXPECT_TRUE(frm->pConectBD()) << r.err.str();
    EXPECT_TRUE(frm->ConfigurarComponente());
    frm->vMunicipioIBGE = municipio;
  }
};

}  // namespace

TEST(uPrincipal, ComponentConfiguredByProviderNameAndMunicipality) {
  const struct {
    const char* tipo;
    int municipio;
    bool montar;
    const char* schemas;  // under the program's folder, as the getter gives it
    bool pfx;
    vexa::TnfseProvedor provedor;
    const char* wsUser;
    const char* wsSenha;
    int tentativas, timeout;
    vexa::TAssinaturas assinaturas;
  } cases[] = {
      {"ISS.NET", 5103403, true, "NFSeSchemas/", false, vexa::proISSNet, "", "", 4, 12000, vexa::taConfigProvedor},
      {"ISS.NET", 5300108, true, "NFSeSchemas/", false, vexa::proISSNet, "", "", 6, 60000, vexa::taConfigProvedor},
      {"AssessorPublico", 3502804, false, "NFSeSchemas/AssessorPublico/", false, vexa::proAssessorPublico, "portal",
       "senhaportal", 4, 12000, vexa::taConfigProvedor},
      {"FIORILLI", 1100023, true, "NFSeSchemas/", false, vexa::proFiorilli, "portal", "senhaportal", 4, 12000,
       vexa::taNaoAssinar},
      {"AGILI", 5104104, false, "NFSeSchemas/AGILI/", false, vexa::proAgili, "", "", 4, 12000, vexa::taAssinar},
      // Cuiabá's catalogue entry names ISSNet: the override writes the configuration only.
      {"ISSRio", 5103403, false, "NFSeSchemas/ISSRio/", true, vexa::proISSRio, "", "", 4, 12000,
       vexa::taConfigProvedor},
      {"SAATRI", 1400100, false, "NFSeSchemas/SAATRI/", true, vexa::proSaatri, "portal", "senhaportal", 4, 12000,
       vexa::taConfigProvedor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tipo) + " " + std::to_string(c.municipio));
    TJanelaConfigurada j(c.tipo, c.municipio);
    TfrmPrincipal& frm = *j.frm;
    frm.ConfigurarComponenteVexa();
    const std::string base = j.fx.dir.str() + "/";
    auto& conf = frm.VexaNFSeX1->Configuracoes();
    auto& geral = conf.Geral();
    auto& ws = conf.WebServices();
    auto& arq = conf.Arquivos();

    EXPECT_EQ(geral.MontarPathSchema, c.montar);
    EXPECT_EQ(arq.PathSchemas(), base + c.schemas);
    EXPECT_EQ(conf.Certificados().ArquivoPFX(), c.pfx ? "/certs/a1.pfx" : "");
    EXPECT_EQ(conf.Certificados().NumeroSerie(), "0A1B");
    EXPECT_EQ(conf.Certificados().Senha(), "segredo");
    EXPECT_EQ(geral.CodigoMunicipio(), c.municipio);
    EXPECT_EQ(geral.Provedor, c.provedor);
    EXPECT_EQ(geral.Emitente().WSUser, c.wsUser);
    EXPECT_EQ(geral.Emitente().WSSenha, c.wsSenha);
    EXPECT_EQ(geral.Emitente().WSChaveAcesso, "chave");
    EXPECT_EQ(geral.Emitente().CNPJ, "12345678000199");
    EXPECT_EQ(geral.Emitente().InscMun, "4567");
    EXPECT_EQ(geral.Emitente().RazSocial, "Salão Exemplo Ltda");
    EXPECT_EQ(geral.CNPJPrefeitura, "001");
    EXPECT_EQ(geral.Assinaturas, c.assinaturas);
    EXPECT_FALSE(geral.ExibirErroSchema);
    EXPECT_EQ(geral.SSLCryptLib(), vexa::cryWinCrypt);
    EXPECT_EQ(geral.SSLHttpLib(), vexa::httpWinHttp);
    EXPECT_EQ(geral.SSLXmlSignLib(), vexa::xsLibXml2);
    EXPECT_EQ(frm.VexaNFSeX1->SSL().SSLType, vexa::LT_TLSv1_2);
    EXPECT_EQ(ws.SSLType(), vexa::LT_TLSv1_2);
    EXPECT_EQ(ws.Ambiente, vexa::taHomologacao);  // AMBIENTE_NFSE 2
    EXPECT_EQ(ws.UF(), "MT");
    EXPECT_EQ(ws.Tentativas(), c.tentativas);
    EXPECT_EQ(ws.TimeOut(), c.timeout);
    EXPECT_EQ(ws.AguardarConsultaRet, static_cast<uint32_t>(c.timeout));
    EXPECT_EQ(ws.IntervaloTentativas(), static_cast<uint32_t>(c.timeout));
    EXPECT_TRUE(ws.AjustaAguardaConsultaRet);
    // The offsets written beside dates are the issuer's state's.
    EXPECT_EQ(ws.TimeZoneConf().ModoDeteccao(), vexa::TTimeZoneModoDeteccao::tzQVD);
    EXPECT_EQ(arq.PathGer, base + "LogNotaFiscalEletronica/");
    EXPECT_EQ(arq.PathSalvar().rfind(base + "LogNotaFiscalEletronica/", 0), 0u) << arq.PathSalvar();
    EXPECT_EQ(arq.PathCan + "/", arq.PathSalvar());
    EXPECT_EQ(arq.PathNFSe, base + "NfsXml");
    EXPECT_TRUE(arq.SepararPorMes());
    EXPECT_TRUE(geral.ConsultaLoteAposEnvio);
    for (const char* pasta : {"LogNotaFiscalEletronica/RPS", "NfsXml/PDF"})
      EXPECT_TRUE(std::filesystem::is_directory(base + pasta)) << pasta;
    // The window's DANFSe: linked, default layout, no logos, the PDF folder, 5 mm margins.
    vexa::TVexaNFSeXDANFSeClass* danfse = frm.VexaNFSeX1->DANFSE();
    ASSERT_NE(danfse, nullptr);
    EXPECT_EQ(danfse, frm.VexaNFSeXDANFSe1.get());
    EXPECT_EQ(danfse->TipoDANFSE, vexa::tpPadrao);
    EXPECT_EQ(danfse->Logo, "");
    EXPECT_EQ(danfse->Prefeitura, "");
    EXPECT_EQ(danfse->Prestador().Logo, "");
    EXPECT_EQ(danfse->PathPDF(), base + "NfsXml/PDF/");
    EXPECT_EQ(danfse->NomeDocumento(), "");
    EXPECT_EQ(danfse->MargemDireita(), 5.0);
    EXPECT_EQ(danfse->MargemEsquerda(), 5.0);
    EXPECT_EQ(danfse->MargemSuperior(), 5.0);
    EXPECT_EQ(danfse->MargemInferior(), 5.0);
    if (std::string(c.tipo) == "ISSRio") {
      EXPECT_EQ(geral.Versao, vexa::ve202);
      EXPECT_EQ(geral.LayoutNFSe, vexa::lnfsProvedor);
    }
    if (std::string(c.tipo) == "SAATRI") {
      EXPECT_EQ(geral.Versao, vexa::ve203);
    }
    if (std::string(c.tipo) == "AGILI") {
      // The selected Agili provider object has its RPS and lot switches on.
      ASSERT_NE(frm.VexaNFSeX1->Provider(), nullptr);
      EXPECT_TRUE(frm.VexaNFSeX1->Provider()->ConfigAssinar().LoteRps);
      EXPECT_TRUE(frm.VexaNFSeX1->Provider()->ConfigAssinar().Rps);
    }
  }
}

// The provider name and the family the catalogue selects for the branch's municipality
// may disagree: the run goes on, and the log names the mismatch and the name that goes
// with the catalogue's family, if any.
TEST(uPrincipal, ProviderNameThatDisagreesWithTheCatalogueIsNamed) {
  const struct {
    const char* tipo;
    int municipio;
    const char* aviso;  // nullptr: they go together
  } casos[] = {
      {"ISS.NET", 5103403, nullptr},           // Cuiabá: ISSNet
      {"IPM", 4214805, nullptr},               // Rio do Sul: IPM
      {"ISSDSF", 2211001, nullptr},            // Teresina: ISSDSF
      {"WEBISS", 3170107, nullptr},            // Uberaba: WebISS
      {"COPLAN", 5103403,
       "ATENÇÃO: PARAMETRO.TIPO_NFSE é COPLAN, mas o catálogo indica o provedor ISSNet 1.00 para o município 5103403 "
       "(Cuiaba/MT): o nome que corresponde a ele é ISS.NET. A nota segue o nome COPLAN e a mensagem, o provedor do "
       "catálogo; confira TIPO_NFSE e o código IBGE da cidade da filial."},
      {"BETHA", 3550308,
       "ATENÇÃO: PARAMETRO.TIPO_NFSE é BETHA, mas o catálogo indica o provedor ISSSaoPaulo 1.00 para o município "
       "3550308 (Sao Paulo/SP): esse provedor não corresponde a nenhum dos nomes do emissor. A nota segue o nome "
       "BETHA e a mensagem, o provedor do catálogo; confira TIPO_NFSE e o código IBGE da cidade da filial."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.tipo) + " " + std::to_string(c.municipio));
    TJanelaConfigurada j(c.tipo, c.municipio);
    j.frm->ConfigurarComponenteVexa();
    const std::string log = j.r.janela.LogText();
    if (c.aviso) {
      EXPECT_NE(log.find(std::string(" - ") + c.aviso), std::string::npos) << log;
    } else {
      EXPECT_EQ(log.find("ATENÇÃO"), std::string::npos) << log;
    }
  }
  // BAUHAUS does not use the catalogue: nothing to compare.
  EXPECT_EQ(quorvane::MsgFamiliaDoCatalogo("BAUHAUS", vexa::proISSNet, "ISSNet", "1.00", 5103403, "Cuiaba", "MT"), "");
  // Every name but BAUHAUS goes with at least one family, and each family back with it.
  for (const char* nome : {"BETHA", "ISSDSF", "COPLAN", "IPM", "ISS.NET", "AssessorPublico", "WEBISS", "FIORILLI",
                           "AGILI", "PUBLICA", "RLZ", "ISSRio", "SAATRI"}) {
    SCOPED_TRACE(nome);
    const auto familias = quorvane::FamiliasDoNome(nome);
    ASSERT_FALSE(familias.empty());
    for (vexa::TnfseProvedor f : familias) EXPECT_EQ(quorvane::NomeDaFamilia(f), nome);
  }
}

// The installer's list of municipalities and provider names (docs/municipios-por-provedor.md,
// generated from the embedded catalogue) gives, for each municipality, the name the
// emitter's own table pairs with the catalogue's family, and a run with that name in that
// municipality draws no warning.
TEST(uPrincipal, MunicipalityListOfTheGuideAgreesWithTheEmitter) {
  std::stringstream doc(testsupport::ReadFile(testsupport::SourceDir() / "docs/municipios-por-provedor.md"));
  int linhas = 0;
  std::map<std::string, std::pair<int, std::string>> umPorNome;  // a municipality of each name
  for (std::string l; std::getline(doc, l);) {
    // "| UF | municipality | IBGE | family | version | `NAME` |"
    std::vector<std::string> c;
    std::stringstream ss(l);
    for (std::string campo; std::getline(ss, campo, '|');) c.push_back(vexa::Trim(campo));
    if (c.size() != 7 || c[3].size() != 7 || c[3].find_first_not_of("0123456789") != std::string::npos) continue;
    ++linhas;
    const std::string nome = c[6].substr(1, c[6].size() - 2);
    SCOPED_TRACE(l);
    const vexa::TnfseProvedor familia = vexa::StrToProvedor(c[4]);
    ASSERT_NE(familia, vexa::proNenhum);
    EXPECT_EQ(quorvane::NomeDaFamilia(familia), nome);
    umPorNome.emplace(nome, std::pair{std::stoi(c[3]), c[4]});
  }
  EXPECT_GT(linhas, 600);
  EXPECT_EQ(umPorNome.size(), 13u);  // every name but BAUHAUS
  for (const auto& [nome, municipio] : umPorNome) {
    SCOPED_TRACE(nome + " " + std::to_string(municipio.first));
    TJanelaConfigurada j(nome.c_str(), municipio.first);
    j.frm->ConfigurarComponenteVexa();
    EXPECT_EQ(j.frm->VexaNFSeX1->Configuracoes().Geral().xProvedor(), municipio.second);
    EXPECT_EQ(j.r.janela.LogText().find("ATENÇÃO"), std::string::npos) << j.r.janela.LogText();
  }
}

TEST(uPrincipal, ComponentStateOnlyFromCapitalAbbreviationsAndProductionForOne) {
  {
    TJanelaConfigurada j("ISS.NET", 5103403, "mt");
    // Settings left by an earlier use are replaced, not kept.
    auto& danfse = *j.frm->VexaNFSeXDANFSe1;
    danfse.TipoDANFSE = vexa::tpFiorilli;
    danfse.Logo = "logo.png";
    danfse.Prefeitura = "Prefeitura";
    danfse.Prestador().Logo = "prestador.png";
    j.frm->vAmbienteNFSE = 1;
    j.frm->ConfigurarComponenteVexa();
    EXPECT_EQ(j.frm->VexaNFSeX1->Configuracoes().WebServices().UF(), "SP");
    EXPECT_EQ(j.frm->VexaNFSeX1->Configuracoes().WebServices().Ambiente, vexa::taProducao);
    EXPECT_EQ(danfse.TipoDANFSE, vexa::tpPadrao);
    EXPECT_EQ(danfse.Logo, "");
    EXPECT_EQ(danfse.Prefeitura, "");
    EXPECT_EQ(danfse.Prestador().Logo, "");
  }
}

TEST(uPrincipal, WindowDanfseRefusesToPrint) {
  TRun r;
  TfrmPrincipal frm(r.janela, r.clock, r.sleeper, "/tmp");
  vexa::TMemoryStream ms;
  auto& danfse = *frm.VexaNFSeXDANFSe1;
  EXPECT_EQ(frm.VexaNFSeX1->DANFSE(), &danfse);
  for (const auto& imprimir : std::vector<std::function<void()>>{
           [&] { danfse.ImprimirDANFSe(); }, [&] { danfse.ImprimirDANFSePDF(); },
           [&] { danfse.ImprimirDANFSePDF(ms); }}) {
    try {
      imprimir();
      ADD_FAILURE() << "printed";
    } catch (const vexa::EVexaNFSeException& e) {
      EXPECT_EQ(std::string(e.what()).rfind(kMsgImpressaoIndisponivel, 0), 0u) << e.what();
    }
  }
  EXPECT_EQ(danfse.ArquivoPDF, "");
}

TEST(uPrincipal, UnknownMunicipalityLeavesTheComponentSetUpWithTheCatalogueError) {
  TJanelaConfigurada j("ISS.NET", 9999999);
  try {
    j.frm->ConfigurarComponenteVexa();
    ADD_FAILURE() << "no error";
  } catch (const vexa::Exception& e) {
    // The message names the catalogue searched: the embedded one, the program's folder
    // having no catalogue of its own.
    const std::string m = e.what();
    EXPECT_EQ(m.rfind("Código do Município [9999999] não Encontrado. Procurado no catálogo embutido no programa (não "
                      "existe o arquivo ",
                      0),
              0u)
        << m;
    EXPECT_NE(m.find("/VexaNFSeXServicos.ini, que o substituiria)."), std::string::npos) << m;
  }
}

TEST(uPrincipal, ComponentLogLinesReachTheStepLog) {
  TRun r;
  TfrmPrincipal frm(r.janela, r.clock, r.sleeper, "/tmp");
  frm.vCertificadoSenhaNFSE = "segredo";
  bool tratado = true;
  frm.VexaNFSeX1->FazerLog("abc <senha>segredo</senha> segredos", tratado);
  EXPECT_FALSE(tratado);
  EXPECT_EQ(r.janela.LogText(), "07/03/2025 09:05:03 - [LOG] abc <senha>********</senha> segredos");
}

// A branch the command line names but FILIAL lacks (or whose city is missing) is said so
// before anything else happens.
TEST(uPrincipal, MissingBranchHasItsOwnMessage) {
  TFixture fx;
  fx.db->Execute("INSERT INTO FILIAL (COD_FILIAL, COD_LOCALIDADE, NOME) VALUES (7, 999, 'Sem localidade')");
  const struct {
    const char* tipo;
    const char* filial;
    std::string mensagem;
  } casos[] = {
      {"ISS.NET", "99", quorvane::MsgFilialNaoEncontrada(99)},
      {"BAUHAUS", "99", quorvane::MsgFilialNaoEncontrada(99)},
      {"COPLAN", "7", quorvane::MsgFilialSemCidade(7)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.tipo) + " " + c.filial);
    fx.Parametro("TIPO_NFSE", c.tipo);
    TRun r;
    TJanelaTeste frm(r.janela, r.clock, r.sleeper, fx.dir.str());
    EXPECT_EQ(frm.Executar({c.filial, "10", "0"}), 1);
    EXPECT_EQ(r.err.str(), c.mensagem + "\n");
    EXPECT_TRUE(frm.ciclos.empty());
  }
  EXPECT_EQ(quorvane::MsgFilialNaoEncontrada(99),
            "Filial 99 não encontrada no cadastro de filiais (FILIAL): confira o código da filial, o primeiro "
            "argumento do programa.");
}

// The ODBC connection of the data-link file: a relative SQLite file is the one beside
// the data-link file, wherever the program was started, and a file that is not there is
// never created.
TEST(uPrincipal, OdbcSQLiteFileIsTakenBesideTheDataLinkFileAndNeverCreated) {
  TFixture fx;
  fx.Parametro("TIPO_NFSE", "COPLAN");
  testsupport::TempDir outra;
  const std::filesystem::path antes = std::filesystem::current_path();
  std::filesystem::current_path(outra.path());
  struct TVolta {
    std::filesystem::path p;
    ~TVolta() { std::filesystem::current_path(p); }
  } volta{antes};

  auto udl = [&](const std::string& conexao) {
    testsupport::WriteFile(fx.dir / "VELMOR.udl", "[oledb]\nProvider=MSDASQL.1;Extended Properties=\"" + conexao + "\"\n");
  };
  udl("Driver=SQLite3;Database=velmor.db");
  {
    TRun r;
    TfrmPrincipal frm(r.janela, r.clock, r.sleeper, fx.dir.str());
    frm.FormCreate({"5", "10", "0"});
    ASSERT_TRUE(frm.pConectBD()) << r.err.str();
    EXPECT_TRUE(frm.ConfigurarComponente()) << r.err.str();
    EXPECT_EQ(frm.vRazaoSocial, "Salão Exemplo Ltda");
  }
  EXPECT_TRUE(std::filesystem::is_empty(outra.path()));

  for (const char* nome : {"nao_existe.db", "sub/nao_existe.db"}) {
    SCOPED_TRACE(nome);
    udl(std::string("Driver=SQLite3;Database=") + nome);
    TRun r;
    TfrmPrincipal frm(r.janela, r.clock, r.sleeper, fx.dir.str());
    EXPECT_FALSE(frm.pConectBD());
    EXPECT_NE(r.err.str().find("O banco de dados " + (fx.dir / nome).string() + " não existe"), std::string::npos)
        << r.err.str();
    EXPECT_FALSE(std::filesystem::exists(fx.dir / nome));
    EXPECT_TRUE(std::filesystem::is_empty(outra.path()));
  }
}

TEST(uPrincipal, OdbcConnectionStringOfTheDataLinkFile) {
  using quorvane::ConexaoOdbcNaPasta;
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "a.db", "");
  const std::string pasta = dir.str() + "/";
  const std::string abs = (dir / "a.db").string();
  const struct {
    std::string entrada, saida;
  } casos[] = {
      {"Driver=SQLite3;Database=a.db", "Driver=SQLite3;Database=" + abs + ";NoCreat=1"},
      {"Database= a.db ;Driver={SQLite3 ODBC Driver};", "Database=" + abs + ";Driver={SQLite3 ODBC Driver};NoCreat=1"},
      {"Driver=SQLite3;Database=" + abs + ";NoCreat=0", "Driver=SQLite3;Database=" + abs + ";NoCreat=0"},
      // Not the SQLite driver, or no file named: as given.
      {"Driver=FreeTDS;Server=s;Database=velmor", "Driver=FreeTDS;Server=s;Database=velmor"},
      {"DSN=gestao", "DSN=gestao"},
  };
  for (const auto& c : casos) EXPECT_EQ(ConexaoOdbcNaPasta(c.entrada, pasta), c.saida) << c.entrada;
  EXPECT_THROW(ConexaoOdbcNaPasta("Driver=SQLite3;Database=", pasta), EVexaDbError);
}

// A fault of the settings file (an encoding that is none, an offset that is none, a file
// others may read, a code or an address with a comment after it, a section written twice)
// stops the start-up with its own message, naming the key, the file and the line: no
// database server was looked for, and the message does not say one was not found.
TEST(uPrincipal, SettingsFileFaultsAreNotConnectionErrors) {
  const struct {
    const char* conteudo;
    mode_t modo;
    std::string mensagem;
  } casos[] = {
      {"[BancoDados]\nCodificacao=UTF-16\n", 0600,
       "Codificação inválida em [BancoDados] Codificacao do arquivo de configuração: \"UTF-16\" não é uma página de "
       "código de um byte. Use UTF-8 ou o nome de uma página de código de um byte, como WINDOWS-1252 ou ISO-8859-1."},
      {"[BancoDados]\nCodificacao=LATIM\n", 0600,
       "Codificação inválida em [BancoDados] Codificacao do arquivo de configuração: \"LATIM\" não é uma codificação "
       "conhecida."},
      {"[FusoHorario]\nDeslocamento=-3:00\n", 0600, "Deslocamento inválido em [FusoHorario]"},
      {"", 0644, "deve ser acessível apenas pelo seu dono (chmod 600)."},
      // A code or an address followed by a comment: the INI line has none, the value would
      // keep it (the guide's old example of the national standard's keys, word for word).
      {"[BancoDados]\nUsuario=sa\n\n[PadraoNacional]\n; o PIS e a COFINS\nCSTPisCofins=01            ; o CST do "
       "PIS/COFINS, 2 dígitos (01, 02, ..., 49, 99)\nBasePisCofins=ValorServicos\n",
       0600,
       "Não foi possível usar o arquivo de configuração @/quorvane.conf: linha 6 (\"CSTPisCofins=01            ; o CST "
       "do PIS/COFINS, 2 dígitos …\"): o valor da chave CSTPisCofins da seção [PadraoNacional] tem "
       "um comentário depois dele (\"; o CST do PIS/COFINS, 2 dígitos (01, 02, ..., 49, 99)\"): o \";\" só começa um "
       "comentário no começo da linha; ponha o comentário numa linha só dele, acima da chave, e deixe nela só o valor "
       "(\"01\"). Corrija o arquivo."},
      {"[schemas]\r\nValidar=N\t; sem validar\r\n", 0600,
       "Não foi possível usar o arquivo de configuração @/quorvane.conf: linha 2 (\"Validar=N ; sem validar\"): o "
       "valor da chave Validar da seção [schemas] tem um comentário depois dele"},
      {"[ServidorHospedado]\nHost=banco.salao ;o servidor\nSenha=a ;b\n", 0600,
       "Não foi possível usar o arquivo de configuração @/quorvane.conf: linha 2 (\"Host=banco.salao ;o servidor\"): "
       "o valor da chave Host da seção [ServidorHospedado] tem um comentário depois dele"},
      // A section written twice: the second is not dropped.
      {"[PadraoNacional]\nCSTPisCofins=\n\n[PadraoNacional]\nCSTPisCofins=01\n", 0600,
       "Não foi possível usar o arquivo de configuração @/quorvane.conf: 2 linhas não podem ser usadas como estão "
       "escritas:\n- linha 4 (\"[PadraoNacional]\"): a seção [PadraoNacional] aparece de novo (ela começa na linha 1): "
       "cada seção aparece uma vez só; junte as linhas das duas;\n- linha 5 (\"CSTPisCofins=01\"): a chave "
       "CSTPisCofins aparece de novo na seção [PadraoNacional] (ela está na linha 2, vazia): deixe esta, que tem o "
       "valor, e apague a da linha 2.\nCorrija o arquivo."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.conteudo);
    TFixture fx;
    fx.Parametro("TIPO_NFSE", "COPLAN");
    testsupport::WriteFile(fx.dir / "quorvane.conf", c.conteudo);
    ::chmod((fx.dir / "quorvane.conf").c_str(), c.modo);
    TRun r;
    TJanelaTeste frm(r.janela, r.clock, r.sleeper, fx.dir.str());
    EXPECT_EQ(frm.Executar({"5", "10"}), 1);
    std::string mensagem = c.mensagem;
    if (const size_t p = mensagem.find("@/"); p != std::string::npos) mensagem.replace(p, 1, fx.dir.str());
    EXPECT_NE(r.err.str().find(mensagem), std::string::npos) << r.err.str();
    EXPECT_EQ(r.err.str().find("Servidor de banco de dados"), std::string::npos) << r.err.str();
    EXPECT_EQ(r.janela.Banner(), quorvane::kBannerErro);
    EXPECT_TRUE(frm.ciclos.empty());
  }
}

// The settings may fix the offset of the issuer's dates; one that is not an offset
// stops the start-up naming the setting.
TEST(uPrincipal, IssuerTimeZoneFromTheSettings) {
  TFixture fx;
  fx.Parametro("TIPO_NFSE", "COPLAN");
  testsupport::WriteFile(fx.dir / "quorvane.conf", "[FusoHorario]\nDeslocamento=-3:00\n");
  ::chmod((fx.dir / "quorvane.conf").c_str(), 0600);
  {
    TRun r;
    TJanelaTeste frm(r.janela, r.clock, r.sleeper, fx.dir.str());
    EXPECT_EQ(frm.Executar({"5", "10"}), 1);
    EXPECT_NE(r.err.str().find("Deslocamento inválido em [FusoHorario]"), std::string::npos) << r.err.str();
    EXPECT_NE(r.err.str().find("Tamanho de TimeZone deve ser 6. Ex: -03:00"), std::string::npos) << r.err.str();
    EXPECT_TRUE(frm.ciclos.empty());
  }
  testsupport::WriteFile(fx.dir / "quorvane.conf", "[FusoHorario]\nDeslocamento=+02:00\n");
  TRun r;
  TfrmPrincipal frm(r.janela, r.clock, r.sleeper, fx.dir.str());
  frm.FormCreate({"5", "10", "0"});
  ASSERT_TRUE(frm.pConectBD());
  ASSERT_TRUE(frm.ConfigurarComponente());
  // 09:05:03 of the machine (UTC in the test's zone is set below) at +02:00.
  const char* tz = std::getenv("TZ");
  const std::string tzAntes = tz ? tz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(vexa::FormatDateTimeBr(frm.Agora()), "07/03/2025 11:05:03");
  if (tz)
    setenv("TZ", tzAntes.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(uPrincipal, OneLineOfText) {
  using quorvane::UmaLinha;
  EXPECT_EQ(UmaLinha("Erro Interno: 0\r\nErro HTTP: 500\r\n  URL: x\n"), "Erro Interno: 0 Erro HTTP: 500 URL: x");
  EXPECT_EQ(UmaLinha("  a  b\tc "), "a  b c");
  const std::string longo(3000, 'x');
  EXPECT_EQ(UmaLinha(longo), std::string(1000, 'x') + " [...]");
  EXPECT_EQ(UmaLinha(std::string(999, 'x') + "çé"), std::string(999, 'x') + "ç [...]");
}
