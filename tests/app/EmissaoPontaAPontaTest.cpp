// The emitter end to end: the program's folder made by scripts/demo_ambiente.py (SQLite
// database of the management system, certificates, data-link file, catalogue), the test
// municipality (tests/municipio/municipio_teste.py) on 127.0.0.1, and one run of the
// emitter in this process with every pause at zero.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "EmissaoPontaAPontaTeste.hpp"
#include "QuorvaneSql.hpp"
#include "TestHttpsServer.hpp"
#include "TestProcesso.hpp"
#include "TestRestServer.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "TestXmlsec.hpp"
#include "VexaClock.hpp"
#include "VexaDFeHttpWinApi.hpp"
#include "VexaDatabase.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaXmlDocument.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaWindow.hpp"
#include "uPrincipal.hpp"

namespace fs = std::filesystem;
using namespace vexa::platform;
using namespace pontaaponta;
using testsupport::TempDir;

namespace {

// A component pointed at a program folder's catalogue and CA, saving into ASalvar, in
// homologation, for the demo company; with ACertificado it signs with the folder's
// company certificate. The caller adds what its family needs, then the municipality.
void ConfigurarComponente(vexa::TVexaNFSeX& c, const fs::path& APrograma, const std::string& ASalvar,
                          bool ACertificado = true) {
  vexa::TConfiguracoesNFSe& cfg = c.Configuracoes();
  cfg.Arquivos().SetIniServicos((APrograma / "VexaNFSeXServicos.ini").string());
  cfg.Arquivos().SetPathSalvar(ASalvar);
  cfg.Arquivos().PathNFSe = ASalvar;
  cfg.Geral().SetSSLLib(vexa::libOpenSSL);
  if (ACertificado) {
    cfg.Geral().SetSSLXmlSignLib(vexa::xsLibXml2);
    cfg.Certificados().SetArquivoPFX((APrograma / "certificados/My/empresa.pfx").string());
    cfg.Certificados().SetSenha("demo1234");
  }
  c.SSL().CAFile = (APrograma / "certificados/ca.crt").string();
  cfg.WebServices().Ambiente = vexa::taHomologacao;
  cfg.Geral().Emitente().CNPJ = "11222333000181";
}

// The send of this run was journaled with its client certificate and signatures.
void ConferirEnvio(const std::vector<std::string>& diario, const std::string& caminho, const std::string& cert,
                   bool assinado) {
  const std::regex envio("^" + caminho + " EnviarLoteRpsSincronoEnvio cert=" + cert +
                         " assinaturas=([0-9]+) -> (emitida|pendente) [0-9]+$");
  int achados = 0;
  for (const auto& l : diario) {
    std::smatch m;
    if (!std::regex_match(l, m, envio)) continue;
    ++achados;
    // Signed road: the RPS and the lot, both verified by xmlsec1.
    if (assinado) {
      EXPECT_GE(std::stoi(m[1]), 2) << l;
    } else {
      EXPECT_EQ(m[1], "0") << l;
    }
  }
  EXPECT_EQ(achados, 1) << testing::PrintToString(diario);
}

// Every XML file the run saved under the program's folder that holds a signature
// verifies with xmlsec1 against the demo CA (the company's and the municipality's
// certificates are issued by it); returns how many signed files there were.
int ConferirAssinaturas(const fs::path& pasta) {
  int assinados = 0;
  for (const auto& e : fs::recursive_directory_iterator(pasta)) {
    if (!e.is_regular_file() || e.path().extension() != ".xml") continue;
    int n = 0;
    try {
      n = testsupport::ContarAssinaturas(e.path());
    } catch (const std::exception& x) {
      ADD_FAILURE() << e.path() << " is not XML: " << x.what();
      continue;
    }
    if (n == 0) continue;
    ++assinados;
    EXPECT_EQ(testsupport::FalhasDeAssinatura(e.path(), pasta / "certificados/ca.crt"), std::vector<std::string>{});
  }
  return assinados;
}

}  // namespace

class PontaAPonta : public testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Bancos, PontaAPonta, testing::Values(kSQLite, kOdbc),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

TEST_P(PontaAPonta, InvoiceIssuedForEachProviderName) {
  QV_REQUIRE_FAMILIAS();
  const struct {
    const char* provedor;
    const char* caminho;
    const char* cert;  // the client certificate the municipality saw
    bool assinado;
  } casos[] = {
      {"COPLAN", "/coplan", "SALAO EXEMPLO LTDA:11222333000181", true},
      {"FIORILLI", "/fiorilli", "SALAO EXEMPLO LTDA:11222333000181", false},
      {"SAATRI", "/saatri", "-", true},
      {"RLZ", "/rlz", "-", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.provedor);
    TEmissor e(c.provedor, GetParam());
    EXPECT_EQ(e.Executar(), 0) << e.memo;

    auto n = e.NotaDb();
    EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
    EXPECT_TRUE(std::regex_match(n["NumeroNFSe"], std::regex("[0-9]{12}"))) << n["NumeroNFSe"];
    EXPECT_TRUE(std::regex_match(n["CodigoVerificacao"], std::regex("[0-9A-F]{8}"))) << n["CodigoVerificacao"];
    EXPECT_NE(n["Assinatura"], "<NULL>");
    EXPECT_TRUE(fs::exists(n["NOME_ARQUIVO"])) << n["NOME_ARQUIVO"];
    EXPECT_NE(n["XML"].find("<CompNfse"), std::string::npos) << n["XML"];
    EXPECT_NE(n["XML"].find(n["NumeroNFSe"]), std::string::npos);
    EXPECT_NE(n["XML_RETORNO"].find("InfDeclaracaoPrestacaoServico"), std::string::npos) << n["XML_RETORNO"];
    auto db = e.Db();
    const auto rps = db->Query("SELECT PROTOCOLO, XML_RPS FROM COMANDA_RPS WHERE COD_NOTA_SERVICO = ?",
                               {TVexaDbValue::Integer(std::stoi(e.nota))});
    ASSERT_EQ(rps.Rows.size(), 1u);
    EXPECT_FALSE(rps.Rows[0][0].AsString().empty());
    EXPECT_NE(rps.Rows[0][1].AsString().find("InfDeclaracaoPrestacaoServico"), std::string::npos);

    for (const char* linha :
         {"Nota Fiscal gerada com sucesso", "Protocolo/Lote..: ", "Cod. Verificação: ", "Data de Emissão.: "})
      EXPECT_NE(e.memo.find(linha), std::string::npos) << linha << "\n" << e.memo;
    EXPECT_NE(e.memo.find("NFS-e Número....: " + n["NumeroNFSe"]), std::string::npos) << e.memo;
    // The run's entry: its header line, then what the window showed.
    const auto entradas = e.EntradasLog();
    ASSERT_EQ(entradas.size(), 1u);
    EXPECT_NE(entradas[0].find(e.CabecalhoLog(c.provedor) + "\n" + e.memo + "\n"), std::string::npos) << entradas[0];
    struct stat st {};
    ASSERT_EQ(::stat(e.ArquivoLog().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    // Every folder the run made (logs, saved documents, PDF) is its owner's only.
    int pastas = 0;
    for (const auto& d : fs::recursive_directory_iterator(e.pasta)) {
      if (!d.is_directory() || fs::exists(e.m.modelo / fs::relative(d.path(), e.pasta))) continue;
      ++pastas;
      ASSERT_EQ(::stat(d.path().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 077, 0u) << d.path();
    }
    EXPECT_GE(pastas, 3);

    ConferirEnvio(e.m.Diario(e.inicioDiario), c.caminho, c.cert, c.assinado);

    // The municipality signed the NFS-e: the saved file keeps the answer's namespace and
    // verifies, as does every other signed file of the run (RPS, lot, answers).
    EXPECT_GE(testsupport::ContarAssinaturas(n["NOME_ARQUIVO"]), c.assinado ? 2 : 1) << n["NOME_ARQUIVO"];
    EXPECT_NE(testsupport::ReadFile(n["NOME_ARQUIVO"]).find("<CompNfse xmlns=\"http://www.abrasf.org.br/nfse.xsd\""),
              std::string::npos);
    EXPECT_GE(ConferirAssinaturas(e.pasta), c.assinado ? 4 : 2);
  }
}

TEST_P(PontaAPonta, LotWithoutNfseStoresTheProtocolAndTheRerunQueries) {
  QV_REQUIRE_FAMILIAS();
  for (const char* provedor : {"COPLAN", "FIORILLI"}) {
    SCOPED_TRACE(provedor);
    TEmissor e(provedor, GetParam());
    e.m.Modo("pendente");
    EXPECT_NE(e.Executar(), 0);
    auto n = e.NotaDb();
    EXPECT_EQ(n["SITUACAO_NFSE"], "2") << e.memo;
    EXPECT_EQ(n["NumeroNFSe"], "<NULL>");
    const auto envio = e.m.Diario(e.inicioDiario);
    ASSERT_FALSE(envio.empty());
    const std::string protocolo = envio.front().substr(envio.front().rfind(' ') + 1);
    EXPECT_EQ(n["Assinatura"], protocolo);
    EXPECT_EQ(e.memo.find("Nota Fiscal gerada com sucesso"), std::string::npos) << e.memo;
    EXPECT_EQ(e.banner, quorvane::kBannerAguardando);
    ASSERT_EQ(e.EntradasLog().size(), 1u);

    // The municipality has processed the lot; the next run queries, it does not send.
    e.m.Modo("emitir");
    const size_t antes = e.m.TamanhoDiario();
    EXPECT_EQ(e.Executar(), 0) << e.memo;
    const auto consulta = e.m.Diario(antes);
    EXPECT_TRUE(Contem(consulta, std::string(provedor) == "COPLAN" ? "ConsultarNfseRpsEnvio" : "ConsultarLoteRpsEnvio"))
        << testing::PrintToString(consulta);
    EXPECT_FALSE(Contem(consulta, "EnviarLoteRps"));
    n = e.NotaDb();
    EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
    EXPECT_TRUE(std::regex_match(n["NumeroNFSe"], std::regex("[0-9]{12}")));
    EXPECT_NE(e.memo.find("Nota Fiscal gerada com sucesso"), std::string::npos) << e.memo;
    EXPECT_EQ(e.banner, quorvane::kBannerEmitida);
    // Two runs, two entries, each under its header; the first one is still there.
    const auto entradas = e.EntradasLog();
    ASSERT_EQ(entradas.size(), 2u);
    for (const auto& entrada : entradas) EXPECT_NE(entrada.find(e.CabecalhoLog(provedor)), std::string::npos);
    EXPECT_EQ(entradas[0].find("Nota Fiscal gerada com sucesso"), std::string::npos);
    EXPECT_NE(entradas[1].find(e.memo), std::string::npos);
    EXPECT_GE(ConferirAssinaturas(e.pasta), 1);
  }
}

TEST_P(PontaAPonta, SendInterruptedBeforeTheWriteBackLeavesOnlyTheSendMark) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("COPLAN", GetParam());
  // The write-back breaks off at the note's update, after the answer came in.
  e.Db()->Execute(
      "CREATE TRIGGER interrompe BEFORE UPDATE OF NumeroNFSe ON NOTA_SERVICO "
      "BEGIN SELECT RAISE(ABORT, 'gravação interrompida'); END");
  const std::string antes = e.Estado();
  EXPECT_NE(e.Executar(), 0);
  EXPECT_TRUE(Contem(e.m.Diario(e.inicioDiario), "-> emitida"));
  // Marked as sent before the send (status 2 with the lot and RPS numbers, no protocol):
  // the next run asks the municipality for the RPS instead of sending it again.
  auto n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "2");
  EXPECT_EQ(n["Assinatura"], "<NULL>");
  e.Db()->Execute("UPDATE NOTA_SERVICO SET SITUACAO_NFSE = NULL, NUMERO_LOTE = NULL");
  EXPECT_EQ(e.Estado(), antes);
  EXPECT_NE(e.memo.find("ERRO\n"), std::string::npos) << e.memo;
  EXPECT_NE(e.memo.find("gravação interrompida"), std::string::npos) << e.memo;
}

// BAUHAUS goes through the program's own JSON client: the test municipality's Bauhaus
// service checks the branch's key, issues the note and answers the query of it.
TEST_P(PontaAPonta, BauhausNoteIssuedByTheDirectClient) {
  TEmissor e("BAUHAUS", GetParam());
  EXPECT_EQ(e.Executar(), 0) << e.memo;
  auto n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
  EXPECT_TRUE(std::regex_match(n["NumeroNFSe"], std::regex("[0-9]{12}"))) << n["NumeroNFSe"];
  EXPECT_TRUE(std::regex_match(n["CodigoVerificacao"], std::regex("[0-9A-F]{8}"))) << n["CodigoVerificacao"];
  EXPECT_EQ(n["Assinatura"], n["CodigoVerificacao"]);
  EXPECT_NE(n["XML"].find("\"NumeroNfse\":\"" + n["NumeroNFSe"] + "\""), std::string::npos) << n["XML"];
  EXPECT_NE(n["XML_RETORNO"].find("\"DadosNota\""), std::string::npos) << n["XML_RETORNO"];
  EXPECT_NE(e.memo.find("Nota Fiscal gerada com sucesso\n"), std::string::npos) << e.memo;
  EXPECT_NE(e.memo.find("Cod. Verificação: " + n["CodigoVerificacao"]), std::string::npos) << e.memo;
  EXPECT_EQ(e.m.Diario(e.inicioDiario),
            (std::vector<std::string>{"/ws/services/gerar POST chave=ok -> emitida " + n["NumeroNFSe"],
                                      "/ws/services/consultar GET chave=ok -> consultada " + n["NumeroNFSe"]}));
}

// ---------------------------------------------------------------------------
// A run killed (SIGKILL) at any step and run again: the municipality issued exactly one
// NFS-e for the RPS, and the note holds it.

namespace {

enum class TEtapa { AntesDoEnvio, DepoisDoEnvio, DepoisDaResposta, DuranteAGravacao };

const char* NomeEtapa(TEtapa e) {
  switch (e) {
    case TEtapa::AntesDoEnvio: return "before the send";
    case TEtapa::DepoisDoEnvio: return "after the send, before the answer is read";
    case TEtapa::DepoisDaResposta: return "after the answer, before the write-back";
    case TEtapa::DuranteAGravacao: return "during the write-back";
  }
  return "";
}

// The transport that dies once the request went out and the answer came in, before the
// component reads it.
class TTransporteQueMorre : public vexa::TDFeHttpWinHttp {
public:
  using TDFeHttpWinHttp::TDFeHttpWinHttp;
  void Execute() override {
    TDFeHttpWinHttp::Execute();
    raise(SIGKILL);
  }
};

// The database that dies at the note's update of the write-back, after COMANDA_RPS was
// already replaced in the same transaction.
class TBancoQueMorre : public TVexaDbConnection {
public:
  explicit TBancoQueMorre(std::unique_ptr<TVexaDbConnection> ADb) : FDb(std::move(ADb)) {}
  TVexaDbDialect Dialect() const override { return FDb->Dialect(); }
  TVexaDbResult Query(std::string_view ASql, const TVexaDbParams& AParams) override { return FDb->Query(ASql, AParams); }
  int64_t Execute(std::string_view ASql, const TVexaDbParams& AParams) override {
    if (ASql.find("SET NumeroNFSe") != std::string_view::npos) raise(SIGKILL);
    return FDb->Execute(ASql, AParams);
  }
  void BeginTransaction() override { FDb->BeginTransaction(); }
  void Commit() override { FDb->Commit(); }
  void Rollback() override { FDb->Rollback(); }

private:
  std::unique_ptr<TVexaDbConnection> FDb;
};

// The program's main window, killed at one step of its run.
class TJanelaInterrompida : public quorvane::TfrmPrincipal {
public:
  using TfrmPrincipal::TfrmPrincipal;
  TEtapa etapa = TEtapa::AntesDoEnvio;

  void ConfigurarComponenteVexa() override {
    TfrmPrincipal::ConfigurarComponenteVexa();
    if (etapa == TEtapa::DepoisDoEnvio)
      VexaNFSeX1->SSL().SetSSLHttpClass(std::make_unique<TTransporteQueMorre>(VexaNFSeX1->SSL()));
    if (etapa == TEtapa::DuranteAGravacao) DataBase = std::make_unique<TBancoQueMorre>(std::move(DataBase));
  }

protected:
  void EmitirNotas(const std::string& ALote, vexa::TmodoEnvio AModo) override {
    if (etapa == TEtapa::AntesDoEnvio) raise(SIGKILL);
    TfrmPrincipal::EmitirNotas(ALote, AModo);
    if (etapa == TEtapa::DepoisDaResposta) raise(SIGKILL);
  }
};

// Runs the program in a child process that is killed at AEtapa; true when it was.
bool RodarAteMorrer(TEmissor& e, TEtapa AEtapa) {
  return RodarEMorrer<TJanelaInterrompida>(e, [&](TJanelaInterrompida& j) { j.etapa = AEtapa; });
}

}  // namespace

// One provider name (its journal's name of the send) and the step its run is killed at.
using TMorteEmEtapa = std::tuple<const char*, TEtapa>;
std::string NomeMorteEmEtapa(const testing::TestParamInfo<TMorteEmEtapa>& AInfo) {
  static const char* const kEtapas[] = {"BeforeTheSend", "AfterTheSend", "AfterTheAnswer", "DuringTheWriteBack"};
  return std::string(std::get<0>(AInfo.param)) + "_" + kEtapas[static_cast<int>(std::get<1>(AInfo.param))];
}
class PontaAPontaMorta : public testing::TestWithParam<TMorteEmEtapa> {};

TEST_P(PontaAPontaMorta, RunKilledAtAnyStepNeverIssuesTwice) {
  QV_REQUIRE_FAMILIAS();
  const char* provedor = std::get<0>(GetParam());
  const TEtapa etapa = std::get<1>(GetParam());
  const std::string envio = "EnviarLoteRpsSincronoEnvio";  // the journal's name of the send
  SCOPED_TRACE(std::string(provedor) + ", killed " + NomeEtapa(etapa));
  TEmissor e(provedor);
  ASSERT_TRUE(RodarAteMorrer(e, etapa));
  const auto primeira = e.m.Diario(e.inicioDiario);
  EXPECT_EQ(Contar(primeira, envio), etapa == TEtapa::AntesDoEnvio ? 0 : 1) << testing::PrintToString(primeira);
  // Killed before the request went out: the note is as it was. At any later step it is
  // marked as sent and awaiting, without protocol.
  auto n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], etapa == TEtapa::AntesDoEnvio ? "<NULL>" : "2");
  EXPECT_EQ(n["Assinatura"], "<NULL>");
  EXPECT_EQ(n["NumeroNFSe"], "<NULL>");

  const size_t antes = e.m.TamanhoDiario();
  EXPECT_EQ(e.Executar(), 0) << e.memo;
  const auto segunda = e.m.Diario(antes);
  // The rerun of a marked note asks for the RPS first; it sends only what the
  // municipality never got.
  EXPECT_EQ(Contar(segunda, "ConsultarNfseRpsEnvio"), etapa == TEtapa::AntesDoEnvio ? 0 : 1)
      << testing::PrintToString(segunda);
  EXPECT_EQ(Contar(segunda, envio), etapa == TEtapa::AntesDoEnvio ? 1 : 0) << testing::PrintToString(segunda);
  // Exactly one lot holding the RPS was ever issued, and the note holds its NFS-e.
  const auto todas = e.m.Diario(e.inicioDiario);
  EXPECT_EQ(Contar(todas, envio), 1);
  EXPECT_EQ(Contar(todas, "-> emitida"), 1) << testing::PrintToString(todas);
  n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
  EXPECT_TRUE(std::regex_match(n["NumeroNFSe"], std::regex("[0-9]{12}"))) << n["NumeroNFSe"];
  EXPECT_NE(n["Assinatura"], "<NULL>");
  EXPECT_NE(n["XML"].find(n["NumeroNFSe"]), std::string::npos);
  EXPECT_EQ(e.Db()->Query("SELECT COUNT(*) FROM COMANDA_RPS").Rows.at(0).at(0).AsInteger(), 1);
  EXPECT_NE(e.memo.find("Nota Fiscal gerada com sucesso"), std::string::npos) << e.memo;
}

// Every provider name at every step: one test each, so that the runs spread over the
// test entries.
INSTANTIATE_TEST_SUITE_P(
    Provedores, PontaAPontaMorta,
    testing::Combine(testing::Values("COPLAN", "FIORILLI", "SAATRI"),
                     testing::Values(TEtapa::AntesDoEnvio, TEtapa::DepoisDoEnvio, TEtapa::DepoisDaResposta,
                                     TEtapa::DuranteAGravacao)),
    NomeMorteEmEtapa);

// ---------------------------------------------------------------------------
// Each of the fourteen provider names after the two faults that leave a note sent but not
// recorded: the run killed (SIGKILL, by the municipality itself) the moment the NFS-e is
// issued, before its answer reaches the emitter; and the lot held "not yet processed" for
// two runs. Within at most two further runs the note is recorded, the municipality having
// received the note once and issued exactly one NFS-e for it. No run waits: the pauses
// are the injected sleeper's, the faults the municipality's.

namespace {

enum class TFalhaEnvio { MortaAoEmitir, RetidaDuasExecucoes };

}  // namespace

using TFalhaDoNome = std::tuple<const char*, TFalhaEnvio>;
class PontaAPontaRecuperada : public testing::TestWithParam<TFalhaDoNome> {};

TEST_P(PontaAPontaRecuperada, NoteEndsRecordedWithOneNfse) {
  QV_REQUIRE_FAMILIAS();
  const std::string provedor = std::get<0>(GetParam());
  TEmissor e(provedor);
  auto diario = [&] { return testing::PrintToString(e.m.Diario(e.inicioDiario)); };
  if (std::get<1>(GetParam()) == TFalhaEnvio::MortaAoEmitir) {
    ASSERT_TRUE(RodarAteAEmissao(e)) << diario();
    ASSERT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u) << diario();
    EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "2");
  } else {
    e.m.Modo("pendente");
    for (int i = 1; i <= 2; ++i) {
      SCOPED_TRACE("held, run " + std::to_string(i));
      EXPECT_NE(e.Executar(), 0);
      auto n = e.NotaDb();
      EXPECT_EQ(n["SITUACAO_NFSE"], "2") << e.memo << "\n" << diario();
      EXPECT_EQ(n["NumeroNFSe"], "<NULL>");
      EXPECT_EQ(e.banner, quorvane::kBannerAguardando) << e.memo;
      EXPECT_TRUE(e.m.NFSeDoRps(e.rps).empty()) << diario();
    }
    e.m.Modo("emitir");
  }

  // At most two further runs record it.
  for (int i = 0; i < 2 && e.NotaDb()["SITUACAO_NFSE"] != "4"; ++i) e.Executar();
  auto n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo << "\n" << diario();
  EXPECT_EQ(e.banner, quorvane::kBannerEmitida) << e.memo;
  const auto emitidas = e.m.NFSeDoRps(e.rps);
  ASSERT_EQ(emitidas.size(), 1u) << diario();
  EXPECT_EQ(n["NumeroNFSe"], emitidas[0]);
  EXPECT_NE(n["CodigoVerificacao"], "<NULL>");
  EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 1) << diario();

  // A further run finds nothing to send and changes nothing.
  const std::string estado = e.Estado();
  e.Executar();
  EXPECT_EQ(e.Estado(), estado);
  EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 1) << diario();
}

// One entry per name and fault, so that ctest spreads them over its entries.
INSTANTIATE_TEST_SUITE_P(
    Nomes, PontaAPontaRecuperada,
    testing::Combine(testing::ValuesIn(kNomesDoEmissor),
                     testing::Values(TFalhaEnvio::MortaAoEmitir, TFalhaEnvio::RetidaDuasExecucoes)),
    [](const testing::TestParamInfo<TFalhaDoNome>& i) {
      std::string nome;
      for (const char* p = std::get<0>(i.param); *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) nome += *p;
      return nome + (std::get<1>(i.param) == TFalhaEnvio::MortaAoEmitir ? "_KilledWhenIssued" : "_HeldTwoRuns");
    });

// ---------------------------------------------------------------------------
// The emitter as a process of its own, its pauses real (the start-up timer's aside), killed (SIGKILL) a given time
// after the municipality answered its send, then run again: the municipality issued
// exactly one NFS-e for the note, and the note holds that number.

namespace {

// The providers the trials run, with the journal's mark of the send's answer.
struct TProvedorMorto {
  const char* provedor;
  const char* envio;  // what the journal line of the send holds
  bool retem;         // the municipality can hold its lot "not yet processed"
};
constexpr TProvedorMorto kProvedoresMortos[] = {
    {"BAUHAUS", "/ws/services/gerar POST", false},
    {"AssessorPublico", "/assessorpublico Operacao1 ", true},
    {"COPLAN", "/coplan EnviarLoteRpsSincronoEnvio ", true},
    {"PUBLICA", "/publica EnviarLoteRpsEnvio ", true},
};

// One emitter of a trial and what became of its first run.
struct TTentativa {
  const TProvedorMorto* p = nullptr;
  std::unique_ptr<TEmissor> e;
  int atraso = 0;       // ms between the journal line of the answer and the kill
  pid_t pid = -1;
  bool respondida = false;
  std::chrono::steady_clock::time_point matar;
  bool morta = false;    // killed by the test
  bool terminou = false;  // ended by itself before the kill
};

// The program's pauses for real, but for the first, the start-up timer's: each kill is
// timed from the municipality's answer, and what comes before the send is not on trial,
// so the second it waits would only lengthen every round.
class TPausasReaisAposInicio : public IVexaSleeper {
public:
  void Sleep(int64_t AMilissegundos) override {
    if (FInicio) {
      FInicio = false;
      return;
    }
    SystemSleeper().Sleep(AMilissegundos);
  }

private:
  bool FInicio = true;
};

// Runs every trial's emitter in a child process at once and kills each ATentativa.atraso
// ms after the municipality journaled the answer to its send (the journal line is
// written before the answer goes out). A run that ends first is left to end.
void RodarEMatar(std::vector<TTentativa>& ATentativas) {
  std::cout.flush();
  for (auto& t : ATentativas) {
    t.pid = fork();
    if (t.pid == 0) {
      TPausasReaisAposInicio pausas;
      const int rc = t.e->Executar<quorvane::TfrmPrincipal>(nullptr, &pausas);
      _exit(rc == 0 ? 10 : 11);
    }
    ASSERT_GT(t.pid, 0);
  }
  using Relogio = std::chrono::steady_clock;
  const auto limite = Relogio::now() + std::chrono::seconds(60);
  size_t lido = 0;  // the journal's size when it was last read
  for (size_t vivas = ATentativas.size(); vivas > 0 && Relogio::now() < limite;) {
    vivas = 0;
    const size_t tamanho = TMunicipio::Get().TamanhoDiario();
    const bool novo = tamanho != lido;
    lido = tamanho;
    for (auto& t : ATentativas) {
      if (t.morta || t.terminou) continue;
      int estado = 0;
      if (waitpid(t.pid, &estado, WNOHANG) == t.pid) {
        t.terminou = true;
        continue;
      }
      ++vivas;
      if (!t.respondida && novo && Contar(t.e->m.Diario(t.e->inicioDiario), t.p->envio) > 0) {
        t.respondida = true;
        t.matar = Relogio::now() + std::chrono::milliseconds(t.atraso);
      }
      if (t.respondida && Relogio::now() >= t.matar) {
        kill(t.pid, SIGKILL);
        waitpid(t.pid, &estado, 0);
        t.morta = WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL;
        t.terminou = !t.morta;
      }
    }
    usleep(1000);
  }
  for (auto& t : ATentativas) {
    if (t.morta || t.terminou) continue;
    kill(t.pid, SIGKILL);
    waitpid(t.pid, nullptr, 0);
    ADD_FAILURE() << t.p->provedor << ": the municipality never answered the send";
  }
}

bool ProvedorPresente(const char* provedor) {
  using M = vexa::TVexaNFSeXProviderManager;
  const std::string p = provedor;
  if (p == "AssessorPublico") return M::Registrado(vexa::proAssessorPublico, vexa::ve100);
  if (p == "PUBLICA") return M::Registrado(vexa::proPublica, vexa::ve100);
  if (p == "COPLAN") return M::Registrado(vexa::proCoplan, vexa::ve201);
  return true;  // BAUHAUS: the program's own client
}

// After the last run of a trial: one send, one NFS-e issued for the RPS, and the note
// holding that number as issued.
void ConferirUmaNFSe(TTentativa& t) {
  const auto diario = t.e->m.Diario(t.e->inicioDiario);
  EXPECT_EQ(Contar(diario, t.p->envio), 1) << testing::PrintToString(diario);
  const auto emitidas = t.e->m.NFSeDoRps(t.e->rps);
  ASSERT_EQ(emitidas.size(), 1u) << testing::PrintToString(emitidas) << "\n" << testing::PrintToString(diario);
  auto n = t.e->NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4") << t.e->memo;
  EXPECT_EQ(n["NumeroNFSe"], emitidas[0]) << t.e->memo;
  EXPECT_NE(n["Assinatura"], "<NULL>");
}

// One program folder per provider of the trials (ARetem: only those whose municipality
// can hold a lot unprocessed); each trial renews its note.
std::vector<TTentativa> Tentativas(bool ARetem) {
  std::vector<TTentativa> r;
  for (const auto& p : kProvedoresMortos) {
    if ((ARetem && !p.retem) || !ProvedorPresente(p.provedor)) continue;
    TTentativa t;
    t.p = &p;
    t.e = std::make_unique<TEmissor>(p.provedor);
    r.push_back(std::move(t));
  }
  return r;
}

void Renovar(std::vector<TTentativa>& ATentativas, int AAtraso) {
  for (auto& t : ATentativas) {
    t.e->Renovar();
    t.atraso = AAtraso;
    t.respondida = t.morta = t.terminou = false;
  }
}

}  // namespace

// Killed from at once to two seconds after the municipality answered (the answer read or
// not, the write-back done or not), run again: exactly one NFS-e, recorded.
TEST(PontaAPonta, KilledAfterTheMunicipalityAnsweredIssuesOneNfse) {
  TMunicipio::Get().Modo("emitir");
  std::vector<TTentativa> tentativas = Tentativas(false);
  int mortas = 0, terminadas = 0;
  const int atrasos[] = {0, 2, 10, 50, 300, 2000};
  for (int atraso : atrasos) {
    Renovar(tentativas, atraso);
    RodarEMatar(tentativas);
    for (auto& t : tentativas) {
      SCOPED_TRACE(std::string(t.p->provedor) + ", killed " + std::to_string(t.atraso) + " ms after the answer");
      mortas += t.morta;
      terminadas += t.terminou;
      t.e->Executar();
      ConferirUmaNFSe(t);
      if (atraso != atrasos[0]) continue;
      // A further run finds nothing to send and changes nothing.
      const std::string estado = t.e->Estado();
      t.e->Executar();
      EXPECT_EQ(t.e->Estado(), estado);
      EXPECT_EQ(Contar(t.e->m.Diario(t.e->inicioDiario), t.p->envio), 1);
      EXPECT_EQ(t.e->m.NFSeDoRps(t.e->rps).size(), 1u);
    }
  }
  std::cout << "[ trials   ] killed after the answer: " << mortas << " killed, " << terminadas
            << " ended before the kill\n";
  EXPECT_GT(mortas, 0);
}

// The municipality holds the lot "not yet processed": the runs that follow, killed or
// not, never send it again; once it is processed the note is recorded.
TEST(PontaAPonta, LotHeldUnprocessedIsNeverSentTwice) {
  TMunicipio& m = TMunicipio::Get();
  std::vector<TTentativa> tentativas = Tentativas(true);
  int mortas = 0, terminadas = 0;
  for (int atraso : {0, 30, 1000}) {
    Renovar(tentativas, atraso);
    m.Modo("pendente");
    RodarEMatar(tentativas);
    for (auto& t : tentativas) {
      SCOPED_TRACE(std::string(t.p->provedor) + ", killed " + std::to_string(t.atraso) + " ms after the answer");
      mortas += t.morta;
      terminadas += t.terminou;
      // Still held: the run asks, sends nothing, and says to run again later.
      EXPECT_NE(t.e->Executar(), 0);
      EXPECT_EQ(Contar(t.e->m.Diario(t.e->inicioDiario), t.p->envio), 1) << t.e->memo;
      EXPECT_TRUE(t.e->m.NFSeDoRps(t.e->rps).empty());
      auto n = t.e->NotaDb();
      EXPECT_EQ(n["SITUACAO_NFSE"], "2") << t.e->memo;
      EXPECT_EQ(n["NumeroNFSe"], "<NULL>");
      EXPECT_NE(t.e->memo.find("execute o envio de novo mais tarde"), std::string::npos) << t.e->memo << "\n" << testing::PrintToString(t.e->m.Diario(t.e->inicioDiario));
    }
    m.Modo("emitir");
    for (auto& t : tentativas) {
      SCOPED_TRACE(std::string(t.p->provedor) + ", processed");
      t.e->Executar();
      ConferirUmaNFSe(t);
    }
  }
  std::cout << "[ trials   ] held unprocessed: " << mortas << " killed, " << terminadas << " ended before the kill\n";
  EXPECT_GT(mortas, 0);
}

// What the user meets with unusual data or settings, and the messages that say so.
TEST(PontaAPonta, LongDescriptionIsIssuedCutWithTheAlertInTheLogFile) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("COPLAN");
  e.Db()->Execute("UPDATE NOTA_SERVICO SET Discriminacao = ?", {TVexaDbValue::Text(std::string(10000, 'a'))});
  EXPECT_EQ(e.Executar(), 0) << e.memo;
  const std::string alerta =
      "ATENÇÃO: o campo Discriminacao da nota " + e.nota + " tem 10000 caracteres; só os primeiros 1000 vão na NFS-e";
  EXPECT_NE(e.memo.find(alerta), std::string::npos) << e.memo;
  EXPECT_NE(testsupport::ReadFile(e.ArquivoLog()).find(alerta), std::string::npos);
  const std::string xml = e.NotaDb()["XML"];
  EXPECT_NE(xml.find("<Discriminacao>" + std::string(1000, 'a') + "</Discriminacao>"), std::string::npos) << xml;
}

// ISSRio and SAATRI write the RPS and lot numbers with zeros before them up to ten digits:
// a number of fifteen digits (what their layouts take) goes out whole, is issued under its
// own number, and the note keeps the number it stated.
TEST(PontaAPonta, FifteenDigitRpsGoesOutWholeAndTheNoteKeepsIt) {
  QV_REQUIRE_FAMILIAS();
  for (const char* provedor : {"ISSRio", "SAATRI"}) {
    SCOPED_TRACE(provedor);
    TEmissor e(provedor);
    // Fifteen digits, and used by no other run against the municipality.
    e.rps = "9" + std::string(14 - e.rps.size(), '0') + e.rps;
    e.Db()->Execute("UPDATE NOTA_SERVICO SET NumeroRPS = ? WHERE COD_NOTA_SERVICO = ?",
                    {TVexaDbValue::Integer(std::stoll(e.rps)), TVexaDbValue::Integer(std::stoi(e.nota))});
    EXPECT_EQ(e.Executar(), 0) << e.memo;
    EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "4") << e.memo;
    EXPECT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u) << testing::PrintToString(e.m.Diario(e.inicioDiario));
    const TVexaDbResult nota = e.Db()->Query("SELECT NumeroRPS, NUMERO_LOTE FROM NOTA_SERVICO WHERE COD_NOTA_SERVICO = ?",
                                             {TVexaDbValue::Integer(std::stoi(e.nota))});
    EXPECT_EQ(nota.Rows.at(0)[0].AsString(), e.rps);
    EXPECT_EQ(nota.Rows.at(0)[1].AsString(), e.rps);
    EXPECT_NE(e.NotaDb()["XML_RETORNO"].find("<Numero>" + e.rps + "</Numero>"), std::string::npos)
        << e.NotaDb()["XML_RETORNO"];
  }
}

// A folder or file of the installation that cannot be made or written is named with its
// reason in Portuguese and what to do: the notes' locks folder (something else in its
// place) and the log folder stop the run before anything is sent; a log file that cannot
// be written leaves the run's outcome as it is and is said in a message, not only in a log
// line.
TEST(PontaAPonta, FoldersAndFilesThatCannotBeWrittenAreNamedWithTheirReason) {
  QV_REQUIRE_FAMILIAS();
  {
    SCOPED_TRACE("the locks' folder");
    TEmissor e("COPLAN");
    testsupport::WriteFile(e.PastaTravas(), "");
    const std::string antes = e.Estado();
    EXPECT_NE(e.Executar(), 0);
    EXPECT_NE(e.memo.find("ERRO\nNão foi possível criar a pasta das travas das notas " + e.PastaTravas().string() +
                          ": há um arquivo com esse nome, que não é uma pasta. Tire esse arquivo de lá para que o "
                          "emissor crie a pasta.\nNada foi enviado à prefeitura. A nota " + e.nota +
                          " continua como estava."),
              std::string::npos)
        << e.memo;
    EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 0);
    EXPECT_EQ(e.Estado(), antes);
  }
  {
    SCOPED_TRACE("the log folder");
    TEmissor e("COPLAN");
    const fs::path pasta = e.pasta / "LogNotaFiscalEletronica";
    fs::remove_all(pasta);
    testsupport::WriteFile(pasta, "");
    EXPECT_NE(e.Executar(), 0);
    EXPECT_NE(e.memo.find("ERRO\nNão foi possível criar a pasta " + pasta.string() +
                          ": uma parte do caminho não é uma pasta. Há um arquivo no lugar de uma das pastas do "
                          "caminho: tire-o de lá para que o emissor crie a pasta."),
              std::string::npos)
        << e.memo;
    EXPECT_NE(e.memo.find("Não foi possível criar a pasta do arquivo de log " + pasta.string() +
                          ": uma parte do caminho não é uma pasta."),
              std::string::npos)
        << e.memo;
    EXPECT_NE(e.dialogos.find("O registro desta execução não foi gravado no arquivo de log " + e.ArquivoLog().string()),
              std::string::npos)
        << e.dialogos;
    EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 0);
  }
  {
    SCOPED_TRACE("the log file");
    TEmissor e("COPLAN");
    fs::create_directories(e.ArquivoLog());
    EXPECT_EQ(e.Executar(), 0) << e.memo;
    EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "4");
    EXPECT_EQ(e.banner, quorvane::kBannerEmitida);
    const std::string motivo = "Não foi possível abrir o arquivo de log " + e.ArquivoLog().string() + ": é uma pasta";
    EXPECT_NE(e.memo.find(motivo), std::string::npos) << e.memo;
    EXPECT_EQ(e.dialogos, "O registro desta execução não foi gravado no arquivo de log " + e.ArquivoLog().string() +
                              ". " + motivo + ". Libere espaço no disco ou corrija a permissão da pasta "
                              "LogNotaFiscalEletronica; o resultado da nota é o que a janela mostra.\n");
  }
}

namespace {

using testsupport::kGrupoGestao;
using testsupport::kUsuarioA;
using testsupport::kUsuarioB;

// One run of the emitter in a child process as the user AUsuario of the group
// kGrupoGestao, under the program's own umask, from the program folder APasta; its exit
// code, with its log in AMemo.
int ExecutarComo(TEmissor& e, uid_t AUsuario, const fs::path& APasta, std::string& AMemo) {
  return testsupport::ComoUsuario(AUsuario, [&](std::string& ASaida) {
    const int rc = e.Executar<quorvane::TfrmPrincipal>(nullptr, nullptr, APasta);
    ASaida = e.memo;
    return rc;
  }, AMemo);
}

}  // namespace

// Two system users of the machine share the management system's database through its
// group (each with a program folder of their own): the first user's run makes the notes'
// locks folder beside the database, and the second user's run takes its note's lock there
// and issues the note.
TEST(PontaAPonta, TwoSystemUsersOfTheDatabasesGroupIssueItsNotes) {
  QV_REQUIRE_FAMILIAS();
  if (::geteuid() != 0) GTEST_SKIP() << "running as two system users needs root";
  TEmissor e("COPLAN");
  const fs::path segunda = e.SegundaPasta();
  const std::string grupoA = std::to_string(kUsuarioA) + ":" + std::to_string(kGrupoGestao);
  // The first user's folder holds the database, which the group may write.
  auto compartilharBanco = [&] {
    Rodar("chown " + grupoA + " " + Q(e.pasta / "velmor.db") + " && chmod 660 " + Q(e.pasta / "velmor.db"));
  };
  Rodar("chmod 755 " + Q(e.dir.path()) + " && chown -R " + grupoA + " " + Q(e.pasta) + " && chmod 2770 " +
        Q(e.pasta) + " && chown -R " + std::to_string(kUsuarioB) + ":" + std::to_string(kGrupoGestao) + " " +
        Q(segunda));
  compartilharBanco();
  std::string memo;
  ASSERT_EQ(ExecutarComo(e, kUsuarioA, e.pasta, memo), 0) << memo;
  ASSERT_EQ(e.NotaDb()["SITUACAO_NFSE"], "4");
  ASSERT_TRUE(fs::is_directory(e.PastaTravas()));

  // The note again, under a new RPS, run by the second user.
  e.Renovar();
  compartilharBanco();
  EXPECT_EQ(ExecutarComo(e, kUsuarioB, segunda, memo), 0) << memo;
  EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "4") << memo;
  EXPECT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u);
  EXPECT_TRUE(fs::is_empty(e.PastaTravas()));
}

// A description holding a CDATA opener is data: it goes out and comes back as written.
TEST(PontaAPonta, DescriptionWithACDataOpenerIsIssuedIntact) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("COPLAN");
  e.Db()->Execute("UPDATE NOTA_SERVICO SET Discriminacao = ?", {TVexaDbValue::Text("Ver item <![CDATA[ do manual")});
  EXPECT_EQ(e.Executar(), 0) << e.memo;
  auto n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
  EXPECT_NE(n["XML"].find("<Discriminacao>Ver item &lt;![CDATA[ do manual</Discriminacao>"), std::string::npos)
      << n["XML"];
}

// A send that fails before its request goes out leaves the note as it was (the status
// included) and says so: a wrong certificate password (COPLAN signs the lot; FIORILLI
// presents the certificate to the server only), a server whose authority is not trusted,
// a schema file missing.
TEST(PontaAPonta, NothingLeavesTheMachineTheNoteStaysAsItWas) {
  QV_REQUIRE_FAMILIAS();
  const std::string nada = "Nada foi enviado à prefeitura. A nota ";
  const struct {
    const char* nome;
    const char* provedor;
    std::function<void(TEmissor&)> prepara;
    const char* causa;
    const char* ausente = "\x01";  // what the run must not say
    const char* correcao = "";      // what the run says must be done, besides
  } casos[] = {
      {"wrong certificate password, signed lot", "COPLAN",
       [](TEmissor& e) { e.Db()->Execute("UPDATE FILIAL SET NFSE_CERTIFICADO_SENHA = 'errada'"); },
       "ERRO\nSenha do certificado inválida."},
      {"wrong certificate password, client certificate", "FIORILLI",
       [](TEmissor& e) { e.Db()->Execute("UPDATE FILIAL SET NFSE_CERTIFICADO_SENHA = 'errada'"); },
       "Senha do certificado inválida"},
      {"unknown authority", "COPLAN",
       [](TEmissor& e) {
         testsupport::WriteFile(e.pasta / "quorvane.conf", "[HTTPS]\n");  // the test CA not trusted
         ::chmod((e.pasta / "quorvane.conf").c_str(), 0600);
       },
       "Erro de Conexão"},
      {"schema missing", "COPLAN",
       [](TEmissor& e) {
         fs::remove_all(e.pasta / "NFSeSchemas/COPLAN");
         fs::remove_all(e.pasta / "NFSeSchemas/Coplan");
       },
       "Não encontrado"},
      // A catalogue without the service's address names the key the installation adds,
      // and is no failure of the connection.
      {"catalogue without the address", "COPLAN",
       [](TEmissor& e) {
         const fs::path catalogo = e.pasta / "VexaNFSeXServicos.ini";
         testsupport::WriteFile(
             catalogo, std::regex_replace(testsupport::ReadFile(catalogo), std::regex("(Pro|Hom)Recepcionar=[^\n]*\n"), ""));
       },
       "Não informado a URL de Homologação do provedor Coplan no catálogo de municípios (chave HomRecepcionar ou "
       "HomRecepcionarSincrono)",
       "Erro de Conexão",
       "Correção: Acrescente a linha \"HomRecepcionar=<endereço do serviço>\" (todas as operações) ou "
       "\"HomRecepcionarSincrono=<endereço da operação>\" à seção [5103403] (Cuiaba) ou à seção [Coplan] (todos os "
       "municípios do provedor) do catálogo de municípios da instalação (VexaNFSeXServicos.ini)."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TEmissor e(c.provedor);
    c.prepara(e);
    const std::string antes = e.Estado();
    EXPECT_NE(e.Executar(), 0);
    EXPECT_TRUE(e.m.Diario(e.inicioDiario).empty()) << testing::PrintToString(e.m.Diario(e.inicioDiario));
    EXPECT_EQ(e.Estado(), antes);
    EXPECT_NE(e.memo.find(c.causa), std::string::npos) << e.memo;
    EXPECT_EQ(e.memo.find(c.ausente), std::string::npos) << e.memo;
    EXPECT_NE(e.memo.find(c.correcao), std::string::npos) << e.memo;
    EXPECT_NE(e.memo.find(nada + e.nota + " continua como estava."), std::string::npos) << e.memo;
    EXPECT_EQ(e.banner, quorvane::kBannerErro);
  }
}

// An installation's catalogue that exists but cannot be used stops the run before anything
// is built or sent, naming the file and the cause: the embedded catalogue (which gives the
// municipality another family, at its real address) never takes its place. A run as root
// reads any file: the run without read permission is then made by another user, the owner
// of the program's folder.
TEST(PontaAPonta, InstallationCatalogueThatCannotBeUsedStopsTheRunNamingIt) {
  QV_REQUIRE_FAMILIAS();
  // The first bytes of a zip archive: no line of them opens a section.
  constexpr char kBytes[] = "PK\x03\x04\x14\0\0\0\x08\0\xa3\x5b\x8c\x58\xd2\x1e\r\n\x9b\xff\xfe[\x80\n\x93\xc4";
  const struct {
    const char* nome;
    std::function<void(const fs::path&)> prepara;
    const char* causa;
  } casos[] = {
      {"a folder",
       [](const fs::path& f) {
         fs::remove(f);
         fs::create_directory(f);
       },
       "é uma pasta, não um arquivo"},
      {"a FIFO",
       [](const fs::path& f) {
         fs::remove(f);
         ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
       },
       "não é um arquivo comum"},
      {"empty", [](const fs::path& f) { testsupport::WriteFile(f, ""); }, "o arquivo está vazio"},
      {"random bytes", [&](const fs::path& f) { testsupport::WriteFile(f, std::string(kBytes, sizeof kBytes - 1)); },
       "não é um catálogo, não tem nenhuma seção ([nome])"},
      {"no read permission", [](const fs::path& f) { ASSERT_EQ(::chmod(f.c_str(), 0), 0); }, "permissão negada"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TEmissor e("COPLAN");
    const fs::path catalogo = e.pasta / "VexaNFSeXServicos.ini";
    const std::string antes = e.Estado();
    int rc = 0;
    if (::geteuid() == 0 && std::string(c.nome) == "no read permission") {
      Rodar("chmod 755 " + Q(e.dir.path()) + " && chown -R " + std::to_string(kUsuarioA) + ":" +
            std::to_string(kGrupoGestao) + " " + Q(e.pasta));
      c.prepara(catalogo);
      rc = ExecutarComo(e, kUsuarioA, e.pasta, e.memo);
    } else {
      c.prepara(catalogo);
      rc = e.Executar();
    }
    EXPECT_NE(rc, 0);
    EXPECT_NE(e.memo.find("ERRO\nNão foi possível usar o catálogo da instalação " + catalogo.string() + ": " + c.causa +
                          ". Corrija o arquivo, ou apague-o para usar o catálogo embutido no programa.\nNada foi "
                          "enviado à prefeitura. A nota " + e.nota + " continua como estava."),
              std::string::npos)
        << e.memo;
    EXPECT_EQ(e.m.Diario(e.inicioDiario), std::vector<std::string>{});
    EXPECT_EQ(e.Estado(), antes);
  }
}

// The installation's catalogue is read as it is written, or the run stops before anything
// is built or sent, naming the file and the line of what cannot be read (a broken heading
// of the municipality's section, a section written twice, a line that is no key, the
// guide's old example of an address with a comment after it, UTF-16 without its mark) or
// the size of a file larger than a catalogue can be. Saved with a UTF-8 mark (as Windows
// editors save it) right before the municipality's section, it issues the note.
TEST(PontaAPonta, InstallationCatalogueIsReadAsWrittenOrRefusedNamingTheLine) {
  QV_REQUIRE_FAMILIAS();
  const std::string secao = "\n[5103403]\n";  // the demo municipality of COPLAN
  // The line (from 1) of ATexto where ATrecho begins.
  auto linha = [](const std::string& ATexto, const std::string& ATrecho) {
    const size_t p = ATexto.find(ATrecho);
    if (p == std::string::npos) throw std::runtime_error("the demo catalogue has no " + ATrecho);
    return std::to_string(1 + std::count(ATexto.begin(), ATexto.begin() + static_cast<std::ptrdiff_t>(p), '\n'));
  };
  const struct {
    const char* nome;
    // Changes the catalogue's text; gives the beginning of the cause (up to the quoted line,
    // when there is one) and its end.
    std::function<std::pair<std::string, std::string>(std::string&)> muda;
  } casos[] = {
      {"a heading without its ']'",
       [&](std::string& t) {
         t.replace(t.find(secao), secao.size(), "\n[5103403\n");
         return std::make_pair("linha " + linha(t, "[5103403\n") + " (\"[5103403\"): ",
                               "a linha começa com \"[\", mas não é um cabeçalho de seção, que termina em \"]\" e não "
                               "tem mais nada depois dele ([código IBGE] ou [nome do provedor])");
       }},
      {"the section twice",
       [&](std::string& t) {
         // Its keys are read as the first one's: the name written again is told too, with
         // the line where it already is, in the same refusal.
         const std::string primeira = linha(t, secao.substr(1));
         (void)linha(t, secao + "Nome=");  // its first key, on the line after the heading
         t += "\n[5103403]\nNome=Outra\n";
         const long ultima = std::count(t.begin(), t.end(), '\n');
         return std::make_pair("2 linhas não podem ser usadas como estão escritas: - linha " +
                                   std::to_string(ultima - 1) + " (\"[5103403]\"): a seção [5103403] aparece de novo " +
                                   "(ela começa na linha " + primeira + "): cada seção aparece uma vez só; junte as " +
                                   "linhas das duas; - linha " + std::to_string(ultima) + " (",
                               "a chave Nome aparece de novo na seção [5103403] (ela está na linha " +
                                   std::to_string(std::stol(primeira) + 1) + ", com outro valor): deixe uma só, a do " +
                                   "valor certo");
       }},
      {"a line without '='",
       [&](std::string& t) {
         t.insert(t.find(secao) + secao.size(), "Nome Cuiaba\n");
         return std::make_pair("linha " + linha(t, "Nome Cuiaba\n") + " (\"Nome Cuiaba\"): ",
                               "a linha não é um cabeçalho de seção ([nome]), um comentário (começa com \";\") nem "
                               "uma chave (nome=valor)");
       }},
      {"the guide's old example: a comment after the address",
       [&](std::string& t) {
         const size_t chave = t.find("ProRecepcionar=", t.find(secao));
         const size_t fim = t.find('\n', chave);
         const std::string endereco = t.substr(chave + 15, fim - chave - 15);
         t.insert(fim, "      ; endereço de produção");
         return std::make_pair("linha " + linha(t, "      ; endereço de produção") + " (",
                               "o valor da chave ProRecepcionar da seção [5103403] tem um comentário depois dele (\"; "
                               "endereço de produção\"): o \";\" só começa um comentário no começo da linha; ponha o "
                               "comentário numa linha só dele, acima da chave, e deixe nela só o valor (\"" +
                                   endereco + "\")");
       }},
      {"UTF-16 without its mark",
       [&](std::string& t) {
         std::string u;
         for (char c : t) u += std::string(1, c) + '\0';
         t = u;
         return std::make_pair(std::string("linha 1: "),
                               "tem um byte nulo (0), que não há num texto: salve o arquivo como Windows-1252 ou UTF-8 "
                               "(um arquivo UTF-16 precisa começar com a sua marca, o BOM)");
       }},
  };
  auto conferir = [](TEmissor& e, const std::string& AInicio, const std::string& AFim) {
    const std::string antes = e.Estado();
    EXPECT_NE(e.Executar(), 0);
    const std::string arquivo = "Não foi possível usar o catálogo da instalação " +
                                (e.pasta / "VexaNFSeXServicos.ini").string() + ": ";
    EXPECT_NE(e.memo.find("ERRO\n" + arquivo + AInicio), std::string::npos) << e.memo;
    EXPECT_NE(e.memo.find(AFim + ". Corrija o arquivo, ou apague-o para usar o catálogo embutido no programa.\nNada "
                          "foi enviado à prefeitura. A nota " + e.nota + " continua como estava."),
              std::string::npos)
        << e.memo;
    EXPECT_EQ(e.m.Diario(e.inicioDiario), std::vector<std::string>{});
    EXPECT_EQ(e.Estado(), antes);
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TEmissor e("COPLAN");
    std::string texto = testsupport::ReadFile(e.pasta / "VexaNFSeXServicos.ini");
    const auto [inicio, fim] = c.muda(texto);
    testsupport::WriteFile(e.pasta / "VexaNFSeXServicos.ini", texto);
    conferir(e, inicio, fim);
  }
  {
    // The demo catalogue followed by 1 GB of NUL bytes (a sparse file).
    SCOPED_TRACE("larger than a catalogue can be");
    TEmissor e("COPLAN");
    fs::resize_file(e.pasta / "VexaNFSeXServicos.ini", uint64_t{1} << 30);
    conferir(e, "o arquivo tem 1073741824 bytes, e um catálogo tem no máximo 16777216 (16 MB; o embutido no programa, "
                "com todos os municípios, tem cerca de 400 KB)",
             "");
  }
  {
    SCOPED_TRACE("a UTF-8 mark before the municipality's section");
    TEmissor e("COPLAN");
    std::string texto = testsupport::ReadFile(e.pasta / "VexaNFSeXServicos.ini");
    const size_t i = texto.find(secao) + 1, f = std::min(texto.find("\n[", i), texto.size());
    const std::string propria = texto.substr(i, f - i);
    texto.erase(i, f - i);
    testsupport::WriteFile(e.pasta / "VexaNFSeXServicos.ini", "\xEF\xBB\xBF" + propria + "\n" + texto);
    EXPECT_EQ(e.Executar(), 0) << e.memo;
    EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "4") << e.memo;
  }
}

namespace {

// The program's main window with a cap on the size of the answers far below any answer
// of the municipality: the request goes out, its answer is cut off.
class TJanelaRespostaLimitada : public quorvane::TfrmPrincipal {
public:
  using TfrmPrincipal::TfrmPrincipal;
  void ConfigurarComponenteVexa() override {
    TfrmPrincipal::ConfigurarComponenteVexa();
    VexaNFSeX1->Configuracoes().WebServices().SetTamanhoMaximoResposta(64);
  }
};

}  // namespace

// An answer over the size cap is a failure of the exchange after the note went out: the
// note waits (its outcome is open), the message gives the engine's code once, and the
// next run asks the municipality and records the one NFS-e it issued.
TEST(PontaAPonta, AnswerOverTheSizeCapLeavesTheOutcomeOpen) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("COPLAN");
  EXPECT_NE(e.Executar<TJanelaRespostaLimitada>(), 0);
  ASSERT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u) << testing::PrintToString(e.m.Diario(e.inicioDiario));
  auto n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "2") << e.memo;
  EXPECT_EQ(n["NumeroNFSe"], "<NULL>");
  // The answer was not read: the note waits for it.
  EXPECT_NE(e.memo.find("A nota " + e.nota + quorvane::kMsgAguardandoPrefeitura), std::string::npos) << e.memo;
  // One message: the connection, the step, the engine's code and text, the address.
  const std::string falha = "Erro de Conexão: Falha ao Receber Resposta. Erro: 12184 - A resposta excede o tamanho "
                            "máximo permitido (TamanhoMaximoResposta: 64 bytes)";
  const size_t p = e.memo.find(falha);
  ASSERT_NE(p, std::string::npos) << e.memo;
  const std::string linha = e.memo.substr(p, e.memo.find('\n', p) - p);
  EXPECT_EQ(linha.find("12184"), linha.rfind("12184")) << linha;
  EXPECT_EQ(linha.find("Erro Interno"), std::string::npos) << linha;

  EXPECT_EQ(e.Executar(), 0) << e.memo;
  n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
  EXPECT_EQ(n["NumeroNFSe"], e.m.NFSeDoRps(e.rps).at(0));
  EXPECT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u);
}

// A note no invoice may carry is refused before anything is built, marked or sent: the
// step log (and its file) says which field of which note; the database is as it was and
// the municipality never heard of it.
TEST(PontaAPonta, NoteWithoutValueOrWithAnInvalidTakerDocumentIsRefused) {
  QV_REQUIRE_FAMILIAS();
  const struct {
    const char* provedor;
    const char* coluna;
    TVexaDbValue valor;
    std::string mensagem;  // after "<note>"
  } casos[] = {
      {"COPLAN", "ValorServicos", TVexaDbValue::Null(), " está vazia (NULL): a nota precisa do valor dos serviços."},
      {"COPLAN", "ValorServicos", TVexaDbValue::Float(-150), " é negativo: -150,00"},
      {"COPLAN", "CnpjTomador", TVexaDbValue::Text("1234567890"), ""},
      {"COPLAN", "CnpjTomador", TVexaDbValue::Text("52998224724"), ""},
      {"FIORILLI", "CnpjTomador", TVexaDbValue::Text("11.222.333/0001-80"), ""},
      {"BAUHAUS", "ValorServicos", TVexaDbValue::Null(), " está vazia (NULL): a nota precisa do valor dos serviços."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.provedor) + " " + c.coluna + " " + c.valor.AsString());
    TEmissor e(c.provedor);
    e.Db()->Execute(std::string("UPDATE NOTA_SERVICO SET ") + c.coluna + " = ? WHERE COD_NOTA_SERVICO = ?",
                    {c.valor, TVexaDbValue::Integer(std::stoi(e.nota))});
    const std::string antes = e.Estado();
    EXPECT_NE(e.Executar(), 0);
    const std::string esperado =
        std::string(c.coluna) == "ValorServicos"
            ? "ERRO\n" + std::string(c.valor.IsNull() ? "A coluna" : "O valor da coluna") +
                  " NOTA_SERVICO.ValorServicos da nota " + e.nota + c.mensagem
            : "ERRO\nCPF/CNPJ do tomador inválido: " + c.valor.AsString() + " (nota " + e.nota + "). ";
    EXPECT_NE(e.memo.find(esperado), std::string::npos) << e.memo;
    EXPECT_EQ(e.Estado(), antes);
    EXPECT_EQ(e.m.Diario(e.inicioDiario), std::vector<std::string>{});
    ASSERT_TRUE(fs::exists(e.ArquivoLog()));
    EXPECT_NE(testsupport::ReadFile(e.ArquivoLog()).find(esperado), std::string::npos);
  }
}

// The demo database holds the certificate's and the portal's passwords: the demo folder
// makes it its owner's only, and so again one that an older demo left readable.
TEST(PontaAPonta, DemoDatabaseIsItsOwnersOnly) {
  TempDir dir;
  const fs::path pasta = dir / "demo";
  const fs::path banco = pasta / "velmor.db";
  auto modo = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(banco.c_str(), &st), 0);
    return st.st_mode & 07777;
  };
  // Under the usual umask, which would leave a new file readable by others.
  const std::string preparar = "umask 022; " + DemoAmbiente("preparar --pasta " + Q(pasta) + " --raiz " +
                                                            Q(testsupport::SourceDir()) + " --provedor COPLAN");
  Rodar(preparar + " > /dev/null");
  EXPECT_EQ(modo(), 0600u);
  ASSERT_EQ(::chmod(banco.c_str(), 0644), 0);
  Rodar(preparar + " > /dev/null");
  EXPECT_EQ(modo(), 0600u);
  // The note is still there: the database was kept, not made again.
  EXPECT_EQ(OpenSQLiteDatabase(banco.string())->Query("SELECT COUNT(*) FROM NOTA_SERVICO").Rows.at(0).at(0).AsInteger(),
            1);
}

// An amount that no field holds is never sent: for the service value, a deduction and
// the rate, a value that is not finite (INF, NaN), 1e20 and the smallest value above the
// field's largest stop the note before anything is built, marked or sent (the step log
// names the field and the note; the database is as it was; the municipality heard
// nothing), and the largest value that fits is issued, written exactly. Amounts have 15
// digits with 2 decimals; COPLAN's rate 4 digits with 2 decimals; IPM's unit value (the
// services' value) 15 digits that keep the decimals the whole part leaves room for, so
// that R$ 100.000,00 and more are issued. An amount the builder computes that its field
// cannot hold stops the note as well.
TEST(PontaAPonta, AmountsThatNoFieldHoldsAreNeverSent) {
  QV_REQUIRE_FAMILIAS();
  struct TCaso {
    const char* provedor;
    std::vector<std::pair<const char*, TVexaDbValue>> colunas;
    std::string mensagem;  // refused: what the log says, the column named by its table; <nota> is the note's code
    std::string escrito;   // issued: as the request carries it
  };
  // For each field: INF, NaN and 1e20 refused, the largest value that fits issued (with
  // the services' value as large, so that a deduction leaves a base of zero), the
  // smallest above it refused.
  const struct {
    const char* provedor;
    const char* coluna;
    double maior;
    std::string escrito;
    double acima;
    std::string maximo;
  } campos[] = {
      {"COPLAN", "ValorServicos", 9999999999999.99, "<ValorServicos>9999999999999.99</ValorServicos>", 10000000000000,
       "9.999.999.999.999,99"},
      {"COPLAN", "ValorDeducoes", 9999999999999.99, "<ValorDeducoes>9999999999999.99</ValorDeducoes>", 10000000000000,
       "9.999.999.999.999,99"},
      {"COPLAN", "AliquotaServicos", 99.99, "<Aliquota>99.99</Aliquota>", 100, "99,99"},
      {"IPM", "ValorServicos", 9999999999999.99, "<unidade_valor_unitario>9999999999999,99</unidade_valor_unitario>",
       10000000000000, "9.999.999.999.999,99"},
      {"BAUHAUS", "ValorServicos", 9999999999999.99, "\"ValorServicos\": 9999999999999.99", 10000000000000,
       "9.999.999.999.999,99"},
  };
  std::vector<TCaso> casos;
  for (const auto& f : campos) {
    const std::string coluna = std::string("NOTA_SERVICO.") + f.coluna;
    const std::string naoNumero = "A coluna " + coluna + " (nota <nota>, filial 1) tem o valor ";
    const std::string cabe = "O valor da coluna " + coluna + " da nota <nota> não cabe no campo da NFS-e (máximo ";
    casos.push_back({f.provedor, {{f.coluna, TVexaDbValue::Float(std::numeric_limits<double>::infinity())}},
                     naoNumero + "\"inf\", que não é um número.", ""});
    casos.push_back(
        {f.provedor, {{f.coluna, TVexaDbValue::Text("NaN")}}, naoNumero + "\"NaN\", que não é um número.", ""});
    // Every amount is checked against the amounts' own field first.
    casos.push_back({f.provedor, {{f.coluna, TVexaDbValue::Float(1e20)}}, cabe + "9.999.999.999.999,99): 1e+20", ""});
    TCaso maior{f.provedor, {{f.coluna, TVexaDbValue::Float(f.maior)}}, "", f.escrito};
    if (std::string(f.coluna) == "ValorDeducoes")
      maior.colunas.insert(maior.colunas.begin(), {"ValorServicos", TVexaDbValue::Float(f.maior)});
    casos.push_back(maior);
    casos.push_back({f.provedor, {{f.coluna, TVexaDbValue::Float(f.acima)}},
                     cabe + f.maximo + "): " + TVexaDbValue::Float(f.acima).AsString(), ""});
  }
  // IPM: from R$ 100.000,00 on, the unit value goes with fewer decimals.
  casos.push_back({"IPM", {{"ValorServicos", TVexaDbValue::Float(100000)}}, "",
                   "<unidade_valor_unitario>100000,00000000</unidade_valor_unitario>"});
  casos.push_back({"IPM", {{"ValorServicos", TVexaDbValue::Float(123456.78)}}, "",
                   "<unidade_valor_unitario>123456,78000000</unidade_valor_unitario>"});
  const bool ipm = vexa::TVexaNFSeXProviderManager::Registrado(vexa::proIPM, vexa::ve100);
  for (const TCaso& c : casos) {
    if (std::string(c.provedor) == "IPM" && !ipm) continue;
    SCOPED_TRACE(std::string(c.provedor) + " " + c.colunas.back().first + " " + c.colunas.back().second.AsString());
    TEmissor e(c.provedor);
    for (const auto& [coluna, valor] : c.colunas)
      e.Db()->Execute(std::string("UPDATE NOTA_SERVICO SET ") + coluna + " = ? WHERE COD_NOTA_SERVICO = ?",
                      {valor, TVexaDbValue::Integer(std::stoi(e.nota))});
    const std::string antes = e.Estado();
    const int rc = e.Executar();
    const auto diario = e.m.Diario(e.inicioDiario);
    if (!c.escrito.empty()) {
      EXPECT_EQ(rc, 0) << e.memo;
      EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "4") << e.memo;
      EXPECT_TRUE(Contem(diario, "emitida")) << testing::PrintToString(diario);
      // What went out: the RPS the municipality issued (for the direct client, its document).
      const std::string enviado =
          std::string(c.provedor) == "BAUHAUS"
              ? e.NotaDb()["XML_RETORNO"]
              : e.Db()->Query("SELECT XML_RPS FROM COMANDA_RPS WHERE COD_NOTA_SERVICO = ?",
                              {TVexaDbValue::Integer(std::stoi(e.nota))})
                    .Rows.at(0)
                    .at(0)
                    .AsString();
      EXPECT_NE(enviado.find(c.escrito), std::string::npos) << enviado;
      continue;
    }
    const std::string esperado = "ERRO\n" + std::regex_replace(c.mensagem, std::regex("<nota>"), e.nota);
    EXPECT_NE(rc, 0);
    EXPECT_NE(e.memo.find(esperado), std::string::npos) << e.memo;
    EXPECT_EQ(e.Estado(), antes);
    EXPECT_EQ(diario, std::vector<std::string>{});
    ASSERT_TRUE(fs::exists(e.ArquivoLog()));
    EXPECT_NE(testsupport::ReadFile(e.ArquivoLog()).find(esperado), std::string::npos);
  }

  // Retentions that each fit, whose net value does not: refused once computed, before
  // anything is sent.
  TEmissor e("COPLAN");
  for (const char* coluna : {"ValorPIS", "ValorCOFINS", "ValorINSS", "ValorIR", "ValorCSLL"})
    e.Db()->Execute(std::string("UPDATE NOTA_SERVICO SET ") + coluna + " = ? WHERE COD_NOTA_SERVICO = ?",
                    {TVexaDbValue::Float(9999999999999.99), TVexaDbValue::Integer(std::stoi(e.nota))});
  const std::string antes = e.Estado();
  EXPECT_NE(e.Executar(), 0);
  EXPECT_EQ(e.m.Diario(e.inicioDiario), std::vector<std::string>{});
  EXPECT_EQ(e.Estado(), antes);
  EXPECT_NE(e.memo.find("ERRO\nValor líquido calculado da nota " + e.nota +
                        " não cabe no campo da NFS-e (máximo 9.999.999.999.999,99): -4"),
            std::string::npos)
      << e.memo;
}

// Deductions or an unconditional discount above the services' value, and an amount the
// builder computes below zero (the base, the net value), are never sent: the run stops
// before anything is built, marked or sent, names the fields and the note, and the
// database is as it was; the municipality heard nothing.
TEST(PontaAPonta, NoteThatWouldGoOutWithANegativeAmountIsNeverSent) {
  QV_REQUIRE_FAMILIAS();
  const bool ipm = vexa::TVexaNFSeXProviderManager::Registrado(vexa::proIPM, vexa::ve100);
  const struct {
    const char* provedor;
    std::vector<std::pair<const char*, TVexaDbValue>> colunas;
    std::string mensagem;  // after "ERRO\n"; <nota> is the note's code
  } casos[] = {
      {"COPLAN", {{"ValorServicos", TVexaDbValue::Float(100)}, {"ValorDeducoes", TVexaDbValue::Float(150)}},
       "O valor da coluna NOTA_SERVICO.ValorDeducoes da nota <nota> é maior que o valor dos serviços: 150,00 "
       "(NOTA_SERVICO.ValorServicos: 100,00)"},
      {"IPM", {{"ValorServicos", TVexaDbValue::Float(100)}, {"ValorDeducoes", TVexaDbValue::Float(150)}},
       "O valor da coluna NOTA_SERVICO.ValorDeducoes da nota <nota> é maior que o valor dos serviços: 150,00 "
       "(NOTA_SERVICO.ValorServicos: 100,00)"},
      {"BAUHAUS", {{"ValorServicos", TVexaDbValue::Float(100)}, {"ValorDeducoes", TVexaDbValue::Float(150)}},
       "O valor da coluna NOTA_SERVICO.ValorDeducoes da nota <nota> é maior que o valor dos serviços: 150,00 "
       "(NOTA_SERVICO.ValorServicos: 100,00)"},
      {"FIORILLI",
       {{"ValorServicos", TVexaDbValue::Float(100)}, {"ValorDescontoIncondicionado", TVexaDbValue::Float(100.5)}},
       "O valor da coluna NOTA_SERVICO.ValorDescontoIncondicionado da nota <nota> é maior que o valor dos serviços: "
       "100,50 (NOTA_SERVICO.ValorServicos: 100,00)"},
      {"COPLAN",
       {{"ValorServicos", TVexaDbValue::Float(100)},
        {"ValorDeducoes", TVexaDbValue::Float(60)},
        {"ValorDescontoIncondicionado", TVexaDbValue::Float(50)}},
       "Base de cálculo calculada da nota <nota> negativa: -10,00 (valor dos serviços menos deduções e desconto "
       "incondicionado)"},
      {"RLZ", {{"ValorServicos", TVexaDbValue::Float(100)}, {"ValorDescontoCondicionado", TVexaDbValue::Float(150)}},
       "Valor líquido calculado da nota <nota> negativo: -50,00"},
  };
  for (const auto& c : casos) {
    if (std::string(c.provedor) == "IPM" && !ipm) continue;
    SCOPED_TRACE(std::string(c.provedor) + " " + c.colunas.back().first);
    TEmissor e(c.provedor);
    for (const auto& [coluna, valor] : c.colunas)
      e.Db()->Execute(std::string("UPDATE NOTA_SERVICO SET ") + coluna + " = ? WHERE COD_NOTA_SERVICO = ?",
                      {valor, TVexaDbValue::Integer(std::stoi(e.nota))});
    const std::string antes = e.Estado();
    EXPECT_NE(e.Executar(), 0);
    const std::string esperado = "ERRO\n" + std::regex_replace(c.mensagem, std::regex("<nota>"), e.nota);
    EXPECT_NE(e.memo.find(esperado), std::string::npos) << e.memo;
    EXPECT_EQ(e.Estado(), antes);
    EXPECT_EQ(e.m.Diario(e.inicioDiario), std::vector<std::string>{});
    EXPECT_EQ(e.m.NFSeDoRps(e.rps), std::vector<std::string>{});
  }
}

namespace {

// The program folder's Coplan municipality moved to the scripted server, whose
// certificate the program then trusts.
void CoplanNoServidor(TEmissor& e, const testsupport::TestRestServer& AServidor) {
  const fs::path ini = e.pasta / "VexaNFSeXServicos.ini";
  testsupport::WriteFile(ini, std::regex_replace(testsupport::ReadFile(ini),
                                                 std::regex("https://127\\.0\\.0\\.1:[0-9]+/coplan"),
                                                 "https://" + AServidor.Host() + "/coplan"));
  const fs::path ca = e.pasta / "certificados/ca.crt";
  testsupport::WriteFile(ca, testsupport::ReadFile(ca) + testsupport::ReadFile(testsupport::TestPki::Get().CaCert));
}

}  // namespace

// Whatever a municipality answers, the user reads one line saying what came back: no
// "Erro de Conexão" for an answer that did come, no piece of it and no control
// character on the screen; the answer itself is in the saved answer files.
TEST(PontaAPonta, HostileAnswersAreNamedInOneLine) {
  QV_REQUIRE_FAMILIAS();
  using testsupport::TestRestServer;
  auto rota = [](int status, const char* tipo, const std::string& corpo) {
    TestRestServer::Route r;
    r.Method = "POST";
    r.Path = "/coplan";
    r.Status = status;
    r.SetBytes(corpo);
    r.Headers = {{"Content-Type", tipo}};
    return r;
  };
  const std::string marca = "CORPO-HOSTIL";
  std::string html = "<html><head><title>Erro</title></head><body>" + marca;
  html += std::string(3277 - html.size() - 14, 'x') + "</body></html>";
  const std::string falha =
      "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
      "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Servico indisponivel " + marca +
      "\r\n  tente mais tarde</faultstring></soap:Fault></soap:Body></soap:Envelope>";
  std::string bomba = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a0 \"" + marca + "\">";
  for (int i = 1; i < 10; ++i)
    bomba += "<!ENTITY a" + std::to_string(i) + " \"&a" + std::to_string(i - 1) + ";&a" + std::to_string(i - 1) + ";\">";
  bomba += "]><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><x>&a9;</x>"
           "</soap:Body></soap:Envelope>";
  std::string binario = marca;
  for (int i = 0; binario.size() < 10240; ++i) binario += static_cast<char>(i % 256);
  const std::string xhtml = "<html><body><p>" + marca + " em manutencao</p></body></html>";
  const std::string truncado =
      "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
      "<EnviarLoteRpsSincronoResposta><" + marca;
  std::string terminal = "\x1b[31m" + marca + "\x1b[0m\r\n\x07";
  terminal += '\0';
  terminal += "fim";
  // Accents of Windows-1252 in an answer that declares UTF-8, and a stray byte.
  const std::string inicioSoap =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<soap:Body><EnviarLoteRpsSincronoResposta><ListaMensagemRetorno><MensagemRetorno><Codigo>E1</Codigo><Mensagem>" +
      marca + " ";
  const std::string fimSoap =
      "</Mensagem></MensagemRetorno></ListaMensagemRetorno></EnviarLoteRpsSincronoResposta></soap:Body></soap:Envelope>";
  const std::string cp1252 = inicioSoap + "C\xF3" "digo inv\xE1lido" + fimSoap;
  const std::string ff = inicioSoap + "ok\xFF" + fimSoap;
  auto coluna = [&](size_t n) { return "XML mal formado na linha 1, coluna " + std::to_string(inicioSoap.size() + n); };
  auto bytes = [](size_t n) { return std::to_string(n) + " bytes"; };
  // The saved answer file the line names (its full name, filled in by the run).
  const std::string arquivo = "{arquivo}";

  TestRestServer::Route semFim = rota(200, "text/xml", "");
  semFim.EndlessHeaders = true;
  const struct {
    const char* nome;
    TestRestServer::Route rota;
    std::string linha;     // the message line, whole or (with prefixo) its start
    bool prefixo;
    bool guardada;         // the answer is in a saved file
  } casos[] = {
      {"HTTP 500 page", rota(500, "text/html; charset=utf-8", html),
       "Resposta inválida da prefeitura: HTTP 500, text/html, 3.2 KB (guardada em " + arquivo + ")", false, true},
      {"SOAP fault", rota(500, "text/xml; charset=utf-8", falha),
       "Falha informada pela prefeitura (HTTP 500): soap:Server - Servico indisponivel " + marca +
           " tente mais tarde",
       false, true},
      {"entity bomb", rota(200, "text/xml", bomba),
       "Resposta inválida da prefeitura: HTTP 200, text/xml, " + bytes(bomba.size()) +
           " (documento com DTD; guardada em " + arquivo + ")",
       false, true},
      {"binary", rota(200, "application/octet-stream", binario),
       "Resposta inválida da prefeitura: HTTP 200, application/octet-stream, 10.0 KB (guardada em " + arquivo + ")",
       false, true},
      {"maintenance page", rota(200, "text/html", xhtml),
       "Resposta inválida da prefeitura: HTTP 200, text/html, " + bytes(xhtml.size()) + " (guardada em " + arquivo +
           ")",
       false, true},
      {"truncated XML", rota(200, "text/xml", truncado),
       "Resposta ilegível da prefeitura: HTTP 200, text/xml, " + bytes(truncado.size()) + " (guardada em " + arquivo +
           "): ",
       true, true},
      {"Windows-1252 declared UTF-8", rota(200, "text/xml; charset=utf-8", cp1252),
       "Resposta ilegível da prefeitura: HTTP 200, text/xml, " + bytes(cp1252.size()) + " (guardada em " + arquivo +
           "): " + coluna(2) + ": bytes que não estão na codificação do documento (UTF-8): 0xF3",
       false, true},
      {"stray 0xFF", rota(200, "text/xml", ff),
       "Resposta ilegível da prefeitura: HTTP 200, text/xml, " + bytes(ff.size()) + " (guardada em " + arquivo +
           "): " + coluna(3) + ": bytes que não estão na codificação do documento (UTF-8): 0xFF",
       false, true},
      {"terminal codes", rota(502, "text/plain", terminal),
       "Resposta inválida da prefeitura: HTTP 502, text/plain, " + bytes(terminal.size()) + " (guardada em " +
           arquivo + ")",
       false, true},
      // Nothing came back: no file, and no failure of the connection either.
      {"empty body", rota(200, "text/xml", ""),
       "WebService retornou um XML vazio. A prefeitura respondeu sem conteúdo (HTTP 200, text/xml, 0 bytes).", false,
       false},
      {"endless header lines", semFim,
       "Resposta inválida da prefeitura (HTTP 200): Falha ao Receber Resposta. Erro: 12152 - O servidor retornou uma "
       "resposta inválida ou não reconhecida (o cabeçalho da resposta passa de 131072 bytes)",
       false, false},
  };
  TestRestServer& servidor = TestRestServer::Shared();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TEmissor e("COPLAN");
    CoplanNoServidor(e, servidor);
    servidor.Reset();
    servidor.SetRoutes({c.rota});
    EXPECT_NE(e.Executar(), 0);
    EXPECT_EQ(servidor.Requests().size(), 1u);
    // The answer files the run saved that hold the answer.
    std::vector<std::string> guardadas;
    for (const auto& f : fs::recursive_directory_iterator(e.pasta / "LogNotaFiscalEletronica"))
      if (f.is_regular_file() && testsupport::ReadFile(f.path()).find(marca) != std::string::npos &&
          f.path().filename() != "LogNotaServico.log")
        guardadas.push_back(f.path().string());
    EXPECT_EQ(!guardadas.empty(), c.guardada) << testing::PrintToString(guardadas);
    // The line names the file the answer was saved in, the one written.
    std::string linha = c.linha;
    if (const size_t a = linha.find(arquivo); a != std::string::npos) {
      ASSERT_EQ(guardadas.size(), 1u) << testing::PrintToString(guardadas);
      linha.replace(a, arquivo.size(), guardadas[0]);
    }
    const size_t p = e.memo.find("Mensagem: " + linha);
    ASSERT_NE(p, std::string::npos) << linha << "\n" << e.memo;
    if (!c.prefixo) {
      EXPECT_EQ(e.memo.find('\n', p), p + 10 + linha.size()) << e.memo;
    }
    EXPECT_EQ(e.memo.find("Erro de Conex"), std::string::npos) << e.memo;
    for (unsigned char ch : e.memo) EXPECT_TRUE(ch >= 0x20 || ch == '\n') << static_cast<int>(ch) << "\n" << e.memo;
    // The answer shows nowhere but in the saved files; the fault's own text is its message.
    if (std::string(c.nome) != "SOAP fault") {
      EXPECT_EQ(e.memo.find(marca), std::string::npos) << e.memo;
    }
  }
}

// The answers saved for support are the answers as the municipality sent them, byte for
// byte: a text that is no XML (told unreadable at line 1, column 1 of the file the message
// names) and a valid answer declared ISO-8859-1 (the note issued; the file saved stays
// well-formed in the encoding it declares). No declaration is put in front of them.
TEST(PontaAPonta, TheAnswersSavedAreTheAnswersTheMunicipalitySent) {
  QV_REQUIRE_FAMILIAS();
  for (const char* modo : {"resposta-lixo", "resposta-latin1"}) {
    SCOPED_TRACE(modo);
    TEmissor e("COPLAN");
    e.m.Modo(modo);
    const size_t antes = e.m.QuantasRespostas();
    const int rc = e.Executar();
    const std::vector<std::string> enviadas = e.m.Respostas(antes + 1);
    ASSERT_FALSE(enviadas.empty());
    // The answer files the run saved, by their bytes.
    std::map<std::string, std::string> guardadas;
    for (const auto& f : fs::recursive_directory_iterator(e.pasta / "LogNotaFiscalEletronica"))
      if (f.is_regular_file() && f.path().filename() != "LogNotaServico.log")
        guardadas.emplace(testsupport::ReadFile(f.path()), f.path().string());
    for (const std::string& r : enviadas)
      EXPECT_TRUE(guardadas.count(r)) << "an answer of " << r.size() << " bytes is in no file as it came";
    if (std::string(modo) == "resposta-lixo") {
      EXPECT_NE(rc, 0);
      // The message names that file, and the place in it where the text breaks.
      const auto lixo = guardadas.find("isto nao e um XML");
      if (lixo == guardadas.end()) continue;
      const std::string linha = "Resposta ilegível da prefeitura: HTTP 200, text/xml, 17 bytes (guardada em " +
                                lixo->second +
                                "): XML mal formado na linha 1, coluna 1: o texto não começa com um elemento";
      EXPECT_NE(e.memo.find(linha), std::string::npos) << linha << "\n" << e.memo;
    } else {
      EXPECT_EQ(rc, 0) << e.memo;
      EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "4") << e.memo;
      for (const std::string& r : enviadas) {
        EXPECT_EQ(r.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u);
        EXPECT_NE(r.find("S\xC3O JO\xC3O"), std::string::npos);
        EXPECT_TRUE(vexa::XmlBemFormado(r));
      }
    }
  }
}

// A catalogue address that leads a name whose service answers in XML to another service (the
// national service's, which answers a path it does not serve with 404 and its JSON message):
// the answer is no XML of the municipality's service at all, so it is never "XML mal formado
// na linha 1, coluna 1"; a 404 that carries no answer of the service says the address is
// none of the municipality's, with what came (status, type, size) and the file it was saved
// in; the note stays as it was, not waiting.
TEST(PontaAPonta, AJson404AnswerToAnXmlServiceNamesTheAddress) {
  QV_REQUIRE_FAMILIAS();
  // Every name whose service answers in XML (IPM's takes JSON "retorno" objects).
  for (const char* provedor : kNomesNacionais) {
    if (std::string(provedor) == "IPM") continue;
    SCOPED_TRACE(provedor);
    TEmissor e(provedor);
    const fs::path ini = e.pasta / "VexaNFSeXServicos.ini";
    testsupport::WriteFile(ini, std::regex_replace(testsupport::ReadFile(ini),
                                                   std::regex("(https://127\\.0\\.0\\.1:[0-9]+)/"),
                                                   "$1/SefinNacional/"));
    EXPECT_NE(e.Executar(), 0) << e.memo;
    const auto diario = e.m.Diario(e.inicioDiario);
    EXPECT_TRUE(Contem(diario, "servico inexistente POST /")) << testing::PrintToString(diario);
    // The file the answer was saved in, as it came: the service's JSON message.
    std::string arquivo, json;
    for (const auto& f : fs::recursive_directory_iterator(e.pasta / "LogNotaFiscalEletronica"))
      if (f.is_regular_file() && testsupport::ReadFile(f.path()).rfind("{", 0) == 0) {
        EXPECT_TRUE(arquivo.empty()) << arquivo << " and " << f.path();
        arquivo = f.path().string();
        json = testsupport::ReadFile(f.path());
      }
    ASSERT_FALSE(arquivo.empty()) << "the answer is in no file as it came";
    const std::string linha = " não é de um serviço da prefeitura: ela respondeu HTTP 404, application/json, " +
                              std::to_string(json.size()) + " bytes (guardada em " + arquivo + ").";
    EXPECT_NE(e.memo.find(linha), std::string::npos) << linha << e.memo;
    EXPECT_NE(e.memo.find("/SefinNacional/"), std::string::npos) << e.memo;
    EXPECT_EQ(e.memo.find("Resposta ilegível"), std::string::npos) << e.memo;
    EXPECT_EQ(e.memo.find("XML mal formado"), std::string::npos) << e.memo;
    ConferirLinhaDoGuia("O endereço ... não é de um serviço da prefeitura", e.memo);
    EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "<NULL>") << e.memo;
    EXPECT_EQ(e.banner, quorvane::kBannerErro) << e.memo;
  }
}

// The AssessorPublico name: the lot sent with the user and the password digest, the NFS-e
// taken from the lot query that follows the send, and, for a lot still being processed,
// the protocol stored and the note queried by its lot on the next run.
TEST(PontaAPonta, AssessorPublicoInvoiceFromTheLotQuery) {
  if (!vexa::TVexaNFSeXProviderManager::Registrado(vexa::proAssessorPublico, vexa::ve100))
    GTEST_SKIP() << "the AssessorPublico family is not in this build";
  TEmissor e("AssessorPublico");
  EXPECT_EQ(e.Executar(), 0) << e.memo;
  auto n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
  // The writer's notes on fields the note leaves empty are no news once the NFS-e is
  // recorded: the summary shows only what the answer warned of.
  EXPECT_EQ(e.memo.find("Alerta(s):"), std::string::npos) << e.memo;
  EXPECT_TRUE(std::regex_match(n["NumeroNFSe"], std::regex("[0-9]{12}"))) << n["NumeroNFSe"];
  EXPECT_TRUE(std::regex_match(n["CodigoVerificacao"], std::regex("[0-9A-F]{8}"))) << n["CodigoVerificacao"];
  EXPECT_TRUE(fs::exists(n["NOME_ARQUIVO"])) << n["NOME_ARQUIVO"];
  EXPECT_NE(n["XML"].find("<COD>" + n["NumeroNFSe"] + "</COD><RPS>" + n["CodigoVerificacao"] + "</RPS>"),
            std::string::npos)
      << n["XML"];
  const auto diario = e.m.Diario(e.inicioDiario);
  ASSERT_EQ(diario.size(), 2u) << testing::PrintToString(diario);
  // The municipality checked the user and the digest of the password.
  EXPECT_TRUE(std::regex_match(diario[0], std::regex("^/assessorpublico Operacao1 cert=- -> protocolo [0-9]+$")))
      << diario[0];
  EXPECT_EQ(n["Assinatura"], diario[0].substr(diario[0].rfind(' ') + 1));
  EXPECT_TRUE(std::regex_match(diario[1], std::regex("^/assessorpublico Operacao3 cert=- lote [0-9]+ processado .*")))
      << diario[1];
  EXPECT_NE(e.memo.find("NFS-e Número....: " + n["NumeroNFSe"]), std::string::npos) << e.memo;
  EXPECT_TRUE(fs::exists(e.ArquivoLog()));

  TEmissor pendente("AssessorPublico");
  pendente.m.Modo("pendente");
  EXPECT_NE(pendente.Executar(), 0);
  n = pendente.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "2") << pendente.memo;
  EXPECT_EQ(n["NumeroNFSe"], "<NULL>");
  EXPECT_NE(pendente.memo.find("Lote em processamento"), std::string::npos) << pendente.memo;
  pendente.m.Modo("emitir");
  const size_t antes = pendente.m.TamanhoDiario();
  EXPECT_EQ(pendente.Executar(), 0) << pendente.memo;
  const auto consulta = pendente.m.Diario(antes);
  EXPECT_TRUE(Contem(consulta, "/assessorpublico Operacao3")) << testing::PrintToString(consulta);
  EXPECT_FALSE(Contem(consulta, "Operacao1"));
  n = pendente.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4") << pendente.memo;
  EXPECT_TRUE(std::regex_match(n["NumeroNFSe"], std::regex("[0-9]{12}")));
}

// The AGILI road: one RPS sent alone ("GerarNfseEnvio") with the branch's digital key,
// issued at once; the note keeps the NFS-e number and the authenticity code the
// municipality gave, and no saved file shows the key.
TEST(PontaAPonta, AgiliInvoiceIssuedWithTheDigitalKey) {
  if (!vexa::TVexaNFSeXProviderManager::Registrado(vexa::proAgili, vexa::ve100))
    GTEST_SKIP() << "the Agili family is not in this build";
  TEmissor e("AGILI");
  EXPECT_EQ(e.Executar(), 0) << e.memo;

  const auto diario = e.m.Diario(e.inicioDiario);
  ASSERT_EQ(diario.size(), 1u) << testing::PrintToString(diario);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(diario[0], m,
                               std::regex("^/api/GerarNfse GerarNfseEnvio cert=- chave=verificada assinaturas=0 -> "
                                          "emitida ([0-9]+) ([0-9]{12}) ([0-9A-F]{4}-[0-9A-F]{4})$")))
      << diario[0];
  auto n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
  EXPECT_EQ(n["NumeroNFSe"], m[2].str());
  EXPECT_EQ(n["CodigoVerificacao"], m[3].str());
  EXPECT_EQ(n["Assinatura"], m[1].str());
  EXPECT_TRUE(fs::exists(n["NOME_ARQUIVO"])) << n["NOME_ARQUIVO"];
  EXPECT_NE(n["XML"].find("<CodigoAutenticidade>" + m[3].str()), std::string::npos) << n["XML"];
  EXPECT_NE(e.memo.find("Cod. Verificação: " + m[3].str()), std::string::npos) << e.memo;

  const std::string chave = ChaveAgili();
  for (const auto& f : fs::recursive_directory_iterator(e.pasta)) {
    if (!f.is_regular_file() || f.path().filename() == "velmor.db") continue;
    EXPECT_EQ(testsupport::ReadFile(f.path()).find(chave), std::string::npos) << f.path();
  }
  // Nor any column of the database but the branch's own key: the stored copies of the
  // RPS and of the answers show it masked.
  {
    auto db = e.Db();
    int mascaradas = 0;
    for (const auto& t : db->Query("SELECT name FROM sqlite_master WHERE type = 'table'").Rows) {
      const TVexaDbResult r = db->Query("SELECT * FROM \"" + t[0].AsString() + "\"");
      for (const auto& linha : r.Rows)
        for (size_t i = 0; i < linha.size(); ++i) {
          if (t[0].AsString() == "FILIAL" && r.Columns[i] == "NFSE_CHAVE_ACESSO") continue;
          const std::string v = linha[i].AsString();
          EXPECT_EQ(v.find(chave), std::string::npos) << t[0].AsString() << "." << r.Columns[i];
          mascaradas += v.find("<ChaveDigital>********</ChaveDigital>") != std::string::npos;
        }
    }
    EXPECT_GE(mascaradas, 2);  // COMANDA_RPS.XML_RPS and NOTA_SERVICO.XML_RETORNO
  }

  // Another key is refused by the municipality: nothing is issued.
  TEmissor outra("AGILI");
  outra.Db()->Execute("UPDATE FILIAL SET NFSE_CHAVE_ACESSO = 'outra-chave-digital-000000000001'");
  EXPECT_NE(outra.Executar(), 0);
  EXPECT_TRUE(Contem(outra.m.Diario(outra.inicioDiario), "GerarNfseEnvio cert=- erro: Chave digital do prestador invalida"));
  EXPECT_NE(outra.NotaDb()["SITUACAO_NFSE"], "4");
  EXPECT_NE(outra.memo.find("Chave digital do prestador invalida"), std::string::npos) << outra.memo;
}

// The Agili service of the test municipality through the component over HTTPS: a signed
// lot of two RPS, the signed lot query that issues them, the query by RPS, a signed
// cancellation and the range query that follows it; the municipality checks the key and
// verifies every signature against the demo CA.
TEST(PontaAPonta, AgiliServiceOfTheTestMunicipality) {
  if (!vexa::TVexaNFSeXProviderManager::Registrado(vexa::proAgili, vexa::ve100))
    GTEST_SKIP() << "the Agili family is not in this build";
  TMunicipio& m = TMunicipio::Get();
  m.Modo("emitir");
  const size_t inicio = m.TamanhoDiario();
  TempDir dir;
  vexa::TVexaNFSeX c;
  vexa::TConfiguracoesNFSe& cfg = c.Configuracoes();
  cfg.Arquivos().SetIniServicos((m.modelo / "VexaNFSeXServicos.ini").string());
  cfg.Arquivos().SetPathSchemas((m.modelo / "NFSeSchemas/AGILI").string());
  cfg.Arquivos().SetPathSalvar(dir.str());
  cfg.Arquivos().PathNFSe = dir.str();
  cfg.Geral().MontarPathSchema = false;
  cfg.Geral().ConsultaLoteAposEnvio = false;
  cfg.Geral().SetSSLLib(vexa::libOpenSSL);
  cfg.Geral().SetSSLXmlSignLib(vexa::xsLibXml2);
  cfg.Certificados().SetArquivoPFX((m.modelo / "certificados/My/empresa.pfx").string());
  cfg.Certificados().SetSenha("demo1234");
  c.SSL().CAFile = (m.modelo / "certificados/ca.crt").string();
  cfg.WebServices().Ambiente = vexa::taHomologacao;
  cfg.Geral().CNPJPrefeitura = "03347101000121";
  auto& e = cfg.Geral().Emitente();
  e.CNPJ = "11222333000181";
  e.InscMun = "12345";
  e.WSChaveAcesso = ChaveAgili();
  c.LerCidades();
  cfg.Geral().SetCodigoMunicipio(5107602);
  ASSERT_NE(c.Provider(), nullptr);
  vexa::TConfigAssinar& assinar = c.Provider()->ConfigAssinar();
  assinar.Rps = assinar.LoteRps = assinar.ConsultarLote = assinar.CancelarNFSe = true;

  for (const char* numero : {"501", "502"}) {
    vexa::TNFSe& n = c.NotasFiscais().New()->NFSe();
    n.IdentificacaoRps.Numero = numero;
    n.IdentificacaoRps.Serie = "A1";
    n.IdentificacaoRps.Tipo = vexa::trRPS;
    n.DataEmissao = vexa::EncodeDateTime(2026, 3, 10, 9, 30, 0);
    n.Prestador.IdentificacaoPrestador.CpfCnpj = e.CNPJ;
    n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = e.InscMun;
    n.Tomador.IdentificacaoTomador.CpfCnpj = "52998224725";
    n.Tomador.RazaoSocial = "Maria Cliente";
    n.Servico.ItemListaServico = "06.01";
    n.Servico.MunicipioIncidencia = 5107602;
    n.Servico.Valores.ValorServicos = 150;
    n.Servico.Valores.BaseCalculo = 150;
    n.Servico.Valores.Aliquota = 2;
    n.Servico.Valores.ValorIss = 3;
    n.Servico.Valores.ValorLiquidoNfse = 150;
    auto* item = n.Servico.ItemServico.New();
    item->Descricao = "Corte e escova";
    item->CodServ = "0601";
    item->Quantidade = 1;
    item->ValorUnitario = 150;
  }
  c.Emitir("88", vexa::meLoteAssincrono, false);
  const auto& envio = c.WebService().Emite();
  ASSERT_TRUE(envio.Sucesso) << testing::PrintToString(envio.ArquivoRetorno);
  ASSERT_FALSE(envio.Protocolo.empty());

  c.ConsultarLoteRps(envio.Protocolo);
  const auto& lote = c.WebService().ConsultaLoteRps();
  EXPECT_TRUE(lote.Sucesso) << lote.ArquivoRetorno;
  EXPECT_EQ(lote.Situacao, "4");
  const std::string numero502 = c.NotasFiscais().Items(1)->NFSe().Numero;
  EXPECT_TRUE(std::regex_match(c.NotasFiscais().Items(0)->NFSe().Numero, std::regex("[0-9]{12}")));
  EXPECT_TRUE(std::regex_match(numero502, std::regex("[0-9]{12}")));

  c.ConsultarNFSePorRps("502", "A1", "-2");
  EXPECT_TRUE(c.WebService().ConsultaNFSeporRps().Sucesso) << c.WebService().ConsultaNFSeporRps().ArquivoRetorno;
  EXPECT_EQ(c.NotasFiscais().Items(1)->NFSe().Numero, numero502);

  vexa::TInfCancelamento inf;
  inf.NumeroNFSe = numero502;
  inf.CodCancelamento = "2";
  inf.MotCancelamento = "Servico nao prestado";
  c.CancelarNFSe(inf);
  const auto& canc = c.WebService().CancelaNFSe();
  EXPECT_TRUE(canc.Sucesso) << canc.ArquivoRetorno;
  EXPECT_FALSE(canc.Protocolo.empty());
  // The query after the cancellation brings the note back cancelled, as an invoice of its
  // own (a query's NFS-e are matched to no invoice sent).
  EXPECT_TRUE(c.WebService().ConsultaNFSe().Sucesso) << c.WebService().ConsultaNFSe().ArquivoRetorno;
  ASSERT_EQ(c.NotasFiscais().Count(), 3);
  const vexa::TNFSe& consultada = c.NotasFiscais().Items(2)->NFSe();
  EXPECT_EQ(consultada.Numero, numero502);
  EXPECT_EQ(consultada.SituacaoNfse, vexa::snCancelado);
  EXPECT_EQ(consultada.MotivoCancelamento, "Servico nao prestado");

  const auto diario = m.Diario(inicio);
  const std::vector<std::string> esperado = {
      "^/api/EnviarLoteRps EnviarLoteRpsEnvio cert=- chave=verificada assinaturas=1 -> protocolo [0-9]+$",
      "^/api/ConsultarLoteRps ConsultarLoteRpsEnvio cert=- chave=verificada assinaturas=1 -> lote [0-9]+ processado$",
      "^/api/ConsultarNfseRps ConsultarNfseRpsEnvio cert=- chave=verificada assinaturas=0 -> rps .* processado .*$",
      "^/api/CancelarNfse CancelarNfseEnvio cert=- chave=verificada assinaturas=1 -> cancelada " + numero502 + "$",
      "^/api/ConsultarNfseFaixa ConsultarNfseFaixaEnvio cert=- chave=verificada assinaturas=0 -> faixa " + numero502 +
          "-" + numero502 + ": 1 NFS-e$",
  };
  ASSERT_EQ(diario.size(), esperado.size()) << testing::PrintToString(diario);
  for (size_t i = 0; i < esperado.size(); ++i) EXPECT_TRUE(std::regex_match(diario[i], std::regex(esperado[i]))) << diario[i];
}


// ISSRio: the asynchronous lot of ABRASF 1.00 escaped in the Nota Carioca wrappers, with
// the client certificate; the component follows the lot (situation, then the lot query)
// and the note is recorded issued. A lot left pending is stored with its protocol and the
// next run queries it by RPS.
TEST(PontaAPonta, ISSRioLotFollowedAndPendingNoteQueriedByRps) {
  if (!vexa::TVexaNFSeXProviderManager::Registrado(vexa::proISSRio, vexa::ve202))
    GTEST_SKIP() << "the ISSRio family is not in this build";
  const std::string cert = "cert=SALAO EXEMPLO LTDA:11222333000181 ";
  {
    TEmissor e("ISSRio");
    EXPECT_EQ(e.Executar(), 0) << e.memo;
    auto n = e.NotaDb();
    EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
    EXPECT_TRUE(std::regex_match(n["NumeroNFSe"], std::regex("[0-9]{12}"))) << n["NumeroNFSe"];
    EXPECT_TRUE(std::regex_match(n["CodigoVerificacao"], std::regex("[0-9A-F]{8}"))) << n["CodigoVerificacao"];
    EXPECT_NE(n["XML_RETORNO"].find("<InfRps"), std::string::npos) << n["XML_RETORNO"];
    EXPECT_NE(e.memo.find("NFS-e Número....: " + n["NumeroNFSe"]), std::string::npos) << e.memo;
    const auto diario = e.m.Diario(e.inicioDiario);
    ASSERT_EQ(diario.size(), 3u) << testing::PrintToString(diario);
    EXPECT_EQ(diario[0].rfind("/issrio EnviarLoteRpsEnvio " + cert + "assinaturas=0 -> protocolo ", 0), 0u);
    EXPECT_EQ(diario[1].rfind("/issrio ConsultarSituacaoLoteRpsEnvio " + cert, 0), 0u);
    EXPECT_EQ(diario[2].rfind("/issrio ConsultarLoteRpsEnvio " + cert, 0), 0u);
    EXPECT_EQ(n["Assinatura"], diario[0].substr(diario[0].rfind(' ') + 1));
    EXPECT_NE(testsupport::ReadFile(n["NOME_ARQUIVO"])
                  .find("<CompNfse xmlns=\"http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd\""),
              std::string::npos);
    EXPECT_GE(ConferirAssinaturas(e.pasta), 2);
  }
  TEmissor e("ISSRio");
  e.m.Modo("pendente");
  EXPECT_NE(e.Executar(), 0);
  auto n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "2") << e.memo;
  EXPECT_EQ(n["NumeroNFSe"], "<NULL>");
  EXPECT_TRUE(Contem(e.m.Diario(e.inicioDiario), "ConsultarNfseRpsEnvio"));

  e.m.Modo("emitir");
  const size_t antes = e.m.TamanhoDiario();
  EXPECT_EQ(e.Executar(), 0) << e.memo;
  const auto consulta = e.m.Diario(antes);
  ASSERT_EQ(consulta.size(), 1u) << testing::PrintToString(consulta);
  EXPECT_NE(consulta[0].find("/issrio ConsultarNfseRpsEnvio " + cert), std::string::npos) << consulta[0];
  n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
  EXPECT_TRUE(std::regex_match(n["NumeroNFSe"], std::regex("[0-9]{12}")));
  EXPECT_GE(ConferirAssinaturas(e.pasta), 1);
}

// Betha 2.02: the synchronous lot in "tns:RecepcionarLoteRpsSincrono", header and message
// escaped, no client certificate, the lot and its RPS signed; the note is recorded
// issued. A lot left pending is stored with its protocol and the next run queries it by
// RPS.
TEST(PontaAPonta, BethaSynchronousLotAndPendingNoteQueriedByRps) {
  if (!vexa::TVexaNFSeXProviderManager::Registrado(vexa::proBetha, vexa::ve202))
    GTEST_SKIP() << "the Betha family is not in this build";
  {
    TEmissor e("BETHA");
    EXPECT_EQ(e.Executar(), 0) << e.memo;
    auto n = e.NotaDb();
    EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
    EXPECT_TRUE(std::regex_match(n["NumeroNFSe"], std::regex("[0-9]{12}"))) << n["NumeroNFSe"];
    EXPECT_TRUE(std::regex_match(n["CodigoVerificacao"], std::regex("[0-9A-F]{8}"))) << n["CodigoVerificacao"];
    EXPECT_NE(e.memo.find("NFS-e Número....: " + n["NumeroNFSe"]), std::string::npos) << e.memo;
    ConferirEnvio(e.m.Diario(e.inicioDiario), "/betha", "-", true);
    EXPECT_NE(testsupport::ReadFile(n["NOME_ARQUIVO"])
                  .find("<CompNfse xmlns=\"http://www.betha.com.br/e-nota-contribuinte-ws\""),
              std::string::npos);
    EXPECT_GE(ConferirAssinaturas(e.pasta), 4);
  }
  TEmissor e("BETHA");
  e.m.Modo("pendente");
  EXPECT_NE(e.Executar(), 0);
  auto n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "2") << e.memo;
  EXPECT_EQ(n["NumeroNFSe"], "<NULL>");

  e.m.Modo("emitir");
  const size_t antes = e.m.TamanhoDiario();
  EXPECT_EQ(e.Executar(), 0) << e.memo;
  const auto consulta = e.m.Diario(antes);
  ASSERT_EQ(consulta.size(), 1u) << testing::PrintToString(consulta);
  EXPECT_EQ(consulta[0].rfind("/betha ConsultarNfseRpsEnvio cert=- rps ", 0), 0u) << consulta[0];
  n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
  EXPECT_TRUE(std::regex_match(n["NumeroNFSe"], std::regex("[0-9]{12}")));
}

// ISSNet, version 1 layout: the emitter sends the signed lot (the municipality verifies
// its signature and the issuer's CpfCnpj group), follows it (situation, lot query) and
// records the note issued; then the component cancels that NFS-e with the signed
// p1:CancelarNfseEnvio and the NFS-e query brings it back cancelled.
TEST(PontaAPonta, ISSNetLotIssuedAndCancelled) {
  if (!vexa::TVexaNFSeXProviderManager::Registrado(vexa::proISSNet, vexa::ve100))
    GTEST_SKIP() << "the ISSNet family is not in this build";
  const std::string cert = "cert=SALAO EXEMPLO LTDA:11222333000181 ";
  TEmissor e("ISS.NET");
  EXPECT_EQ(e.Executar(), 0) << e.memo;
  auto n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
  EXPECT_TRUE(std::regex_match(n["NumeroNFSe"], std::regex("[0-9]{12}"))) << n["NumeroNFSe"];
  EXPECT_NE(e.memo.find("NFS-e Número....: " + n["NumeroNFSe"]), std::string::npos) << e.memo;
  const auto diario = e.m.Diario(e.inicioDiario);
  ASSERT_EQ(diario.size(), 3u) << testing::PrintToString(diario);
  EXPECT_EQ(diario[0].rfind("/issnet EnviarLoteRpsEnvio " + cert + "assinaturas=1 -> protocolo ", 0), 0u) << diario[0];
  EXPECT_EQ(diario[1].rfind("/issnet ConsultarSituacaoLoteRpsEnvio " + cert, 0), 0u) << diario[1];
  EXPECT_EQ(diario[2].rfind("/issnet ConsultarLoteRpsEnvio " + cert, 0), 0u) << diario[2];
  EXPECT_EQ(ConferirAssinaturas(e.pasta), 3);  // the lot sent, the lot answer, the NFS-e

  TempDir dir;
  vexa::TVexaNFSeX c;
  ConfigurarComponente(c, e.pasta, dir.str());
  vexa::TConfiguracoesNFSe& cfg = c.Configuracoes();
  cfg.Geral().ConsultaAposCancelar = false;
  cfg.Geral().Emitente().InscMun = "12345";
  c.LerCidades();
  cfg.Geral().SetCodigoMunicipio(5100250);
  ASSERT_NE(c.Provider(), nullptr);
  c.Provider()->ConfigSchemas().Validar = false;
  const size_t antes = e.m.TamanhoDiario();
  vexa::TInfCancelamento inf;
  inf.NumeroNFSe = n["NumeroNFSe"];
  inf.CodCancelamento = "2";
  c.CancelarNFSe(inf);
  EXPECT_TRUE(c.WebService().CancelaNFSe().Sucesso) << c.WebService().CancelaNFSe().ArquivoRetorno;
  EXPECT_EQ(c.WebService().CancelaNFSe().RetCancelamento().Situacao, "Cancelado");
  c.ConsultarNFSePorNumero(n["NumeroNFSe"]);
  EXPECT_TRUE(c.WebService().ConsultaNFSe().Sucesso) << c.WebService().ConsultaNFSe().ArquivoRetorno;
  EXPECT_EQ(c.WebService().ConsultaNFSe().DescSituacao, "Nota Cancelada");
  const auto consultas = e.m.Diario(antes);
  ASSERT_EQ(consultas.size(), 2u) << testing::PrintToString(consultas);
  EXPECT_EQ(consultas[0], "/issnet CancelarNfseEnvio " + cert + "assinaturas=1 -> cancelada " + n["NumeroNFSe"]);
  EXPECT_EQ(consultas[1].rfind("/issnet ConsultarNfseEnvio " + cert, 0), 0u) << consultas[1];
}

// Publica: the asynchronous lot of ABRASF 1.00 in CDATA sections of the Publica
// wrappers, without client certificate; the lot, the situation query and the lot query
// are signed (identifiers "id") and verified by the municipality; the note is recorded
// issued, and every signed file the run saved verifies.
TEST(PontaAPonta, PublicaLotSignedWithoutClientCertificate) {
  if (!vexa::TVexaNFSeXProviderManager::Registrado(vexa::proPublica, vexa::ve100))
    GTEST_SKIP() << "the Publica family is not in this build";
  TEmissor e("PUBLICA");
  EXPECT_EQ(e.Executar(), 0) << e.memo;
  auto n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
  EXPECT_TRUE(std::regex_match(n["NumeroNFSe"], std::regex("[0-9]{12}"))) << n["NumeroNFSe"];
  EXPECT_TRUE(std::regex_match(n["CodigoVerificacao"], std::regex("[0-9A-F]{8}"))) << n["CodigoVerificacao"];
  const auto diario = e.m.Diario(e.inicioDiario);
  const std::vector<std::string> esperado = {
      "^/publica EnviarLoteRpsEnvio cert=- assinaturas=1 -> protocolo [0-9]+$",
      "^/publica ConsultarSituacaoLoteRpsEnvio cert=- assinaturas=1 -> lote [0-9]+ processado$",
      "^/publica ConsultarLoteRpsEnvio cert=- assinaturas=1 -> lote [0-9]+ processado$",
  };
  ASSERT_EQ(diario.size(), esperado.size()) << testing::PrintToString(diario);
  for (size_t i = 0; i < esperado.size(); ++i) EXPECT_TRUE(std::regex_match(diario[i], std::regex(esperado[i]))) << diario[i];
  EXPECT_NE(testsupport::ReadFile(n["NOME_ARQUIVO"]).find("<CompNfse xmlns=\"http://www.publica.inf.br\""),
            std::string::npos);
  EXPECT_GE(ConferirAssinaturas(e.pasta), 2);
}

// ISSDSF: the DSF lot (signed, each RPS with the digest of its fixed-width text, which
// the municipality recomputes) sent asynchronously, and the NFS-e taken from the query
// by RPS that follows; a lot left pending is stored with its protocol and the next run
// queries the note by RPS; a note with deductions (a value, as the emitter's notes carry
// them) is issued too, its RPS stating them as the digest counts them. Through the
// component: an RPS whose services' value differs from its items and whose deductions
// are a value has the digest of what it states (the municipality recomputes it), the
// NFS-e query and the cancellation.
TEST(PontaAPonta, ISSDSFInvoiceIssuedAndPendingNoteQueriedByRps) {
  if (!vexa::TVexaNFSeXProviderManager::Registrado(vexa::proISSDSF, vexa::ve100))
    GTEST_SKIP() << "the ISSDSF family is not in this build";
  const std::string cert = "cert=SALAO EXEMPLO LTDA:11222333000181 ";
  {
    TEmissor e("ISSDSF");
    EXPECT_EQ(e.Executar(), 0) << e.memo;
    const auto diario = e.m.Diario(e.inicioDiario);
    ASSERT_EQ(diario.size(), 3u) << testing::PrintToString(diario);
    std::smatch envio, rps;
    ASSERT_TRUE(std::regex_match(diario[0], envio,
                                 std::regex("^/issdsf enviar " + cert + "assinaturas=1 -> protocolo ([0-9]+)$")))
        << diario[0];
    EXPECT_EQ(diario[1], "/issdsf consultarLote " + cert + "assinaturas=0 -> lote " + envio[1].str() + " processado");
    ASSERT_TRUE(std::regex_match(diario[2], rps,
                                 std::regex("^/issdsf consultarNFSeRps " + cert +
                                            "assinaturas=1 -> emitida ([0-9]+) ([0-9a-f]{8})$")))
        << diario[2];
    auto n = e.NotaDb();
    EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
    EXPECT_EQ(n["NumeroNFSe"], rps[1].str());
    EXPECT_EQ(n["CodigoVerificacao"], rps[2].str());
    EXPECT_EQ(n["Assinatura"], envio[1].str());
    EXPECT_TRUE(fs::exists(n["NOME_ARQUIVO"])) << n["NOME_ARQUIVO"];
    EXPECT_NE(n["XML"].find("<NumeroNota>" + rps[1].str() + "</NumeroNota>"), std::string::npos) << n["XML"];
    EXPECT_NE(e.memo.find("NFS-e Número....: " + rps[1].str()), std::string::npos) << e.memo;
    EXPECT_GE(ConferirAssinaturas(e.pasta), 2);
  }
  {
    TEmissor e("ISSDSF");
    e.m.Modo("pendente");
    EXPECT_NE(e.Executar(), 0);
    auto n = e.NotaDb();
    EXPECT_EQ(n["SITUACAO_NFSE"], "2") << e.memo;
    EXPECT_EQ(n["NumeroNFSe"], "<NULL>");
    e.m.Modo("emitir");
    const size_t antes = e.m.TamanhoDiario();
    EXPECT_EQ(e.Executar(), 0) << e.memo;
    const auto consulta = e.m.Diario(antes);
    ASSERT_EQ(consulta.size(), 1u) << testing::PrintToString(consulta);
    EXPECT_EQ(consulta[0].rfind("/issdsf consultarNFSeRps " + cert + "assinaturas=1 -> emitida ", 0), 0u);
    EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "4") << e.memo;
  }
  {
    TEmissor e("ISSDSF");
    e.Db()->Execute("UPDATE NOTA_SERVICO SET ValorDeducoes = 20 WHERE COD_NOTA_SERVICO = ?",
                    {TVexaDbValue::Integer(std::stoi(e.nota))});
    EXPECT_EQ(e.Executar(), 0) << e.memo;
    const auto diario = e.m.Diario(e.inicioDiario);
    ASSERT_FALSE(diario.empty());
    const std::regex enviado("^/issdsf enviar " + cert + "assinaturas=1 -> protocolo [0-9]+$");
    EXPECT_TRUE(std::regex_match(diario[0], enviado)) << diario[0];
    auto n = e.NotaDb();
    EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
    EXPECT_NE(n["XML"].find("<ValorDeduzir>20</ValorDeduzir>"), std::string::npos) << n["XML"];
  }

  TMunicipio& m = TMunicipio::Get();
  m.Modo("emitir");
  TempDir dir;
  vexa::TVexaNFSeX c;
  ConfigurarComponente(c, m.modelo, dir.str());
  vexa::TConfiguracoesNFSe& cfg = c.Configuracoes();
  cfg.Arquivos().SetPathSchemas((m.modelo / "NFSeSchemas/ISSDSF").string());
  cfg.Geral().MontarPathSchema = false;
  cfg.Geral().ConsultaLoteAposEnvio = false;
  cfg.Geral().ConsultaAposCancelar = false;
  cfg.Geral().Emitente().InscMun = "0370835";
  cfg.Geral().Emitente().RazSocial = "Salao Exemplo Ltda";
  c.LerCidades();
  cfg.Geral().SetCodigoMunicipio(2211001);
  ASSERT_NE(c.Provider(), nullptr);
  // Numbers no other run against this municipality uses: it answers by the last RPS it
  // received, and a fixed number here would be "received" before the notes other tests send.
  auto Nota = [&](double servicos) {
    c.NotasFiscais().Clear();
    vexa::TNFSe& n = c.NotasFiscais().New()->NFSe();
    n.IdentificacaoRps.Numero = std::to_string(TEmissor::ProximoRps());
    n.DataEmissao = n.DataEmissaoRps = vexa::EncodeDateTime(2026, 3, 10, 9, 30, 0);
    n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "0370835";
    n.Tomador.IdentificacaoTomador.CpfCnpj = "52998224725";
    n.Tomador.RazaoSocial = "Maria Cliente";
    n.Servico.CodigoCnae = "9602501";
    n.Servico.Tributacao = vexa::ttTributavel;
    n.Servico.Valores.ValorServicos = servicos;
    n.Servico.ItemServico.New()->ValorTotal = 150;
  };
  const size_t inicio = m.TamanhoDiario();
  // The services' value differs from its items, the deductions are a value: the digest is
  // of the items and the deduction the RPS states, as the municipality recomputes it.
  Nota(200);
  c.NotasFiscais().Items(0)->NFSe().Servico.Valores.ValorDeducoes = 12.5;
  c.Emitir("91", vexa::meLoteSincrono, false);
  EXPECT_TRUE(c.WebService().Emite().Sucesso) << c.WebService().Emite().ArquivoRetorno;
  Nota(150);
  c.Emitir("92", vexa::meLoteSincrono, false);
  const auto& emite = c.WebService().Emite();
  ASSERT_TRUE(emite.Sucesso) << emite.ArquivoRetorno;
  const std::string numero = emite.NumeroNota;
  EXPECT_TRUE(std::regex_match(numero, std::regex("[0-9]+"))) << emite.ArquivoRetorno;

  vexa::TInfConsultaNFSe& consulta = c.WebService().ConsultaNFSe().InfConsultaNFSe();
  consulta.tpConsulta = vexa::tcPorNumero;
  consulta.DataInicial = vexa::EncodeDate(2026, 3, 1);
  consulta.DataFinal = vexa::EncodeDate(2026, 3, 31);
  c.ConsultarNFSe();
  EXPECT_TRUE(c.WebService().ConsultaNFSe().Sucesso) << c.WebService().ConsultaNFSe().ArquivoRetorno;

  vexa::TInfCancelamento inf;
  inf.NumeroNFSe = numero;
  inf.CodVerificacao = emite.CodigoVerificacao;
  inf.MotCancelamento = "Servico nao prestado";
  c.CancelarNFSe(inf);
  EXPECT_TRUE(c.WebService().CancelaNFSe().Sucesso) << c.WebService().CancelaNFSe().ArquivoRetorno;

  const auto diario = m.Diario(inicio);
  const std::vector<std::string> esperado = {
      "^/issdsf enviarSincrono " + cert + "assinaturas=1 -> protocolo [0-9]+$",
      "^/issdsf enviarSincrono " + cert + "assinaturas=1 -> protocolo [0-9]+$",
      "^/issdsf consultarNota " + cert + "assinaturas=1 -> [0-9]+ nota\\(s\\)$",
      "^/issdsf cancelar " + cert + "assinaturas=1 -> cancelada " + numero + "$",
  };
  ASSERT_EQ(diario.size(), esperado.size()) << testing::PrintToString(diario);
  for (size_t i = 0; i < esperado.size(); ++i)
    EXPECT_TRUE(std::regex_match(diario[i], std::regex(esperado[i]))) << diario[i];
}

// WebISS: the emitter sends the asynchronous lot, signed, in the .NET-style wrappers of
// version 1 (the municipality verifies the lot's signature and the client certificate),
// the lot is followed (situation, lot query) and the note recorded issued; then the same
// note road with the municipality's section at Versao 2.02, over the ABRASF 2 wrapper; and
// a version 1 lot left pending, queried by lot on the next run, whose NFS-e the component
// then cancels and queries.
TEST(PontaAPonta, WebISSLotIssuedInBothLayouts) {
  if (!vexa::TVexaNFSeXProviderManager::Registrado(vexa::proWebISS, vexa::ve100))
    GTEST_SKIP() << "the WebISS family is not in this build";
  const std::string cert = "cert=SALAO EXEMPLO LTDA:11222333000181 ";
  for (const std::string versao : {"", "2.02"}) {
    SCOPED_TRACE(versao.empty() ? "version 1" : versao);
    TEmissor e("WEBISS");
    const std::string caminho = versao.empty() ? "/webiss" : "/webiss202";
    if (!versao.empty()) {
      const fs::path ini = e.pasta / "VexaNFSeXServicos.ini";
      const std::string secao = "[3170107]";
      std::string texto = testsupport::ReadFile(ini);
      const size_t i = texto.find(secao), f = texto.find("\n[", texto.find(secao));
      ASSERT_NE(i, std::string::npos);
      std::string s = texto.substr(i, f == std::string::npos ? std::string::npos : f - i);
      s = std::regex_replace(s, std::regex("Versao=\n"), "Versao=" + versao + "\n");
      s = std::regex_replace(s, std::regex("/webiss\n"), caminho + "\n");
      texto.replace(i, f == std::string::npos ? std::string::npos : f - i, s);
      testsupport::WriteFile(ini, texto);
    }
    EXPECT_EQ(e.Executar(), 0) << e.memo;
    auto n = e.NotaDb();
    EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
    EXPECT_TRUE(std::regex_match(n["NumeroNFSe"], std::regex("[0-9]{12}"))) << n["NumeroNFSe"];
    EXPECT_NE(e.memo.find("NFS-e Número....: " + n["NumeroNFSe"]), std::string::npos) << e.memo;
    const auto diario = e.m.Diario(e.inicioDiario);
    ASSERT_GE(diario.size(), 2u) << testing::PrintToString(diario);
    const std::string assinaturas = versao.empty() ? "assinaturas=1" : "assinaturas=2";
    EXPECT_EQ(diario[0].rfind(caminho + " EnviarLoteRpsEnvio " + cert + assinaturas + " -> protocolo ", 0), 0u)
        << diario[0];
    EXPECT_TRUE(Contem(diario, caminho + " ConsultarLoteRpsEnvio " + cert)) << testing::PrintToString(diario);
    if (versao.empty()) {
      EXPECT_TRUE(Contem(diario, caminho + " ConsultarSituacaoLoteRpsEnvio " + cert)) << testing::PrintToString(diario);
    }
    for (const auto& l : diario) EXPECT_EQ(l.find("erro"), std::string::npos) << l;
    EXPECT_GE(ConferirAssinaturas(e.pasta), 2);
  }
  // A lot left pending is stored with its protocol; the next run queries the lot.
  TEmissor e("WEBISS");
  e.m.Modo("pendente");
  e.Executar();
  auto n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "2") << e.memo;
  EXPECT_EQ(n["NumeroNFSe"], "<NULL>");
  e.m.Modo("emitir");
  const size_t antes = e.m.TamanhoDiario();
  EXPECT_EQ(e.Executar(), 0) << e.memo;
  const auto consulta = e.m.Diario(antes);
  ASSERT_FALSE(consulta.empty());
  EXPECT_FALSE(Contem(consulta, "EnviarLoteRpsEnvio")) << testing::PrintToString(consulta);
  EXPECT_TRUE(Contem(consulta, "/webiss ConsultarLoteRpsEnvio " + cert)) << testing::PrintToString(consulta);
  n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
  EXPECT_TRUE(std::regex_match(n["NumeroNFSe"], std::regex("[0-9]{12}"))) << n["NumeroNFSe"];

  // The component cancels that NFS-e at the municipality, and the NFS-e query by number
  // brings it back cancelled.
  TempDir dir;
  vexa::TVexaNFSeX c;
  ConfigurarComponente(c, e.pasta, dir.str());
  vexa::TConfiguracoesNFSe& cfg = c.Configuracoes();
  cfg.Geral().ConsultaAposCancelar = false;
  cfg.Geral().Emitente().InscMun = "12345";
  c.LerCidades();
  cfg.Geral().SetCodigoMunicipio(3170107);
  ASSERT_NE(c.Provider(), nullptr);
  c.Provider()->ConfigSchemas().Validar = false;
  const size_t inicio = e.m.TamanhoDiario();
  vexa::TInfCancelamento inf;
  inf.NumeroNFSe = n["NumeroNFSe"];
  inf.CodCancelamento = "2";
  c.CancelarNFSe(inf);
  EXPECT_TRUE(c.WebService().CancelaNFSe().Sucesso) << c.WebService().CancelaNFSe().ArquivoRetorno;
  c.ConsultarNFSePorNumero(n["NumeroNFSe"]);
  EXPECT_TRUE(c.WebService().ConsultaNFSe().Sucesso) << c.WebService().ConsultaNFSe().ArquivoRetorno;
  EXPECT_EQ(c.WebService().ConsultaNFSe().DescSituacao, "Nota Cancelada");
  const auto pedidos = e.m.Diario(inicio);
  ASSERT_EQ(pedidos.size(), 2u) << testing::PrintToString(pedidos);
  EXPECT_EQ(pedidos[0], "/webiss CancelarNfseEnvio " + cert + "assinaturas=0 -> cancelada " + n["NumeroNFSe"]);
  EXPECT_EQ(pedidos[1], "/webiss ConsultarNfseEnvio " + cert + "assinaturas=0 -> nfse " + n["NumeroNFSe"] + " consultada");
}

// IPM, layout 1.00: the emitter's unitary emission uploads the signed RPS with the
// login fields (the municipality verifies the signature and the login) and records the
// NFS-e whose number and verification code the answer carried, the stored RPS completed
// with them as the NFS-e document. A wrong password gets the service's plain-text
// answer, an error of the component's own code 999.
TEST(PontaAPonta, IPMInvoiceIssuedFromTheAnswerData) {
  if (!vexa::TVexaNFSeXProviderManager::Registrado(vexa::proIPM, vexa::ve100))
    GTEST_SKIP() << "the IPM family is not in this build";
  TEmissor e("IPM");
  EXPECT_EQ(e.Executar(), 0) << e.memo;
  auto n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
  EXPECT_TRUE(std::regex_match(n["NumeroNFSe"], std::regex("[0-9]{12}"))) << n["NumeroNFSe"];
  EXPECT_TRUE(std::regex_match(n["CodigoVerificacao"], std::regex("[0-9A-F]{8}"))) << n["CodigoVerificacao"];
  EXPECT_EQ(n["Assinatura"], n["CodigoVerificacao"]);
  EXPECT_NE(e.memo.find("NFS-e Número....: " + n["NumeroNFSe"]), std::string::npos) << e.memo;
  EXPECT_NE(e.memo.find("Cod. Verificação: " + n["CodigoVerificacao"]), std::string::npos) << e.memo;
  const auto diario = e.m.Diario(e.inicioDiario);
  ASSERT_EQ(diario.size(), 1u) << testing::PrintToString(diario);
  EXPECT_EQ(diario[0], "/ipm nfse cert=SALAO EXEMPLO LTDA:11222333000181 assinaturas=1 -> emitida " + n["NumeroNFSe"] +
                           " " + n["CodigoVerificacao"]);
  // The NFS-e document: the RPS sent, its "nf" completed with the answer's data.
  EXPECT_NE(n["XML"].find("<numero_nfse>" + n["NumeroNFSe"] + "</numero_nfse>"), std::string::npos) << n["XML"];
  EXPECT_NE(n["XML"].find("<nro_recibo_provisorio>" + e.rps + "</nro_recibo_provisorio>"), std::string::npos);
  EXPECT_EQ(n["XML"].find("Signature"), std::string::npos);
  EXPECT_TRUE(fs::exists(n["NOME_ARQUIVO"])) << n["NOME_ARQUIVO"];
  EXPECT_NE(n["XML_RETORNO"].find("<nro_recibo_provisorio>" + e.rps), std::string::npos) << n["XML_RETORNO"];
  auto db = e.Db();
  const auto rps = db->Query("SELECT PROTOCOLO, XML_RPS FROM COMANDA_RPS WHERE COD_NOTA_SERVICO = ?",
                             {TVexaDbValue::Integer(std::stoi(e.nota))});
  ASSERT_EQ(rps.Rows.size(), 1u);
  EXPECT_EQ(rps.Rows[0][0].AsString(), n["CodigoVerificacao"]);
  EXPECT_NE(rps.Rows[0][1].AsString().find("<nro_recibo_provisorio>"), std::string::npos);
  // The signed RPS as sent and as saved verifies; the completed NFS-e carries no signature.
  EXPECT_GE(ConferirAssinaturas(e.pasta), 2);

  // The component's other operations at the same service: the lot query by the
  // verification code, the RPS query, then the cancellation and the query showing it.
  TempDir dir;
  vexa::TVexaNFSeX c;
  ConfigurarComponente(c, e.pasta, dir.str(), false);
  vexa::TConfiguracoesNFSe& cfg = c.Configuracoes();
  cfg.Geral().ConsultaAposCancelar = false;
  cfg.Geral().Emitente().WSUser = "demo";
  cfg.Geral().Emitente().WSSenha = "demo-senha";
  c.LerCidades();
  cfg.Geral().SetCodigoMunicipio(4214805);
  ASSERT_NE(c.Provider(), nullptr);
  // Unsigned here: no certificate is configured, and none is presented.
  c.Provider()->ConfigAssinar().CancelarNFSe = false;
  c.Provider()->ConfigGeral().UseCertificateHTTP = false;
  const size_t antes = e.m.TamanhoDiario();
  c.ConsultarLoteRps(n["CodigoVerificacao"]);
  EXPECT_TRUE(c.WebService().ConsultaLoteRps().Sucesso) << c.WebService().ConsultaLoteRps().ArquivoRetorno;
  EXPECT_EQ(c.WebService().ConsultaLoteRps().NumeroNota, n["NumeroNFSe"]);
  c.ConsultarNFSePorRps(e.rps, "85", "1");
  EXPECT_EQ(c.WebService().ConsultaNFSeporRps().NumeroNota, n["NumeroNFSe"]);
  vexa::TInfCancelamento inf;
  inf.NumeroNFSe = n["NumeroNFSe"];
  inf.SerieNFSe = "1";
  inf.MotCancelamento = "Erro & acerto";
  c.CancelarNFSe(inf);
  EXPECT_TRUE(c.WebService().CancelaNFSe().Sucesso) << c.WebService().CancelaNFSe().ArquivoRetorno;
  c.ConsultarLoteRps(n["CodigoVerificacao"]);
  EXPECT_EQ(c.WebService().ConsultaLoteRps().DescSituacao, "Cancelada");
  const auto consultas = e.m.Diario(antes);
  ASSERT_EQ(consultas.size(), 4u) << testing::PrintToString(consultas);
  EXPECT_EQ(consultas[0], "/ipm nfse cert=- assinaturas=0 -> consultada " + n["NumeroNFSe"]);
  EXPECT_EQ(consultas[1], "/ipm consulta_rps cert=- assinaturas=0 -> rps " + e.rps + " consultado");
  EXPECT_EQ(consultas[2], "/ipm nfse cert=- assinaturas=0 -> cancelada " + n["NumeroNFSe"]);

  TEmissor recusado("IPM");
  recusado.Db()->Execute("UPDATE FILIAL SET NFSE_PORTAL_SENHA = 'errada'", {});
  EXPECT_NE(recusado.Executar(), 0);
  EXPECT_NE(recusado.NotaDb()["SITUACAO_NFSE"], "4");
  EXPECT_NE(recusado.memo.find("Usuário ou senha inválidos."), std::string::npos) << recusado.memo;
  EXPECT_EQ(recusado.m.Diario(recusado.inicioDiario),
            std::vector<std::string>{"/ipm - cert=SALAO EXEMPLO LTDA:11222333000181 -> recusado: login"});
}

// Each of the fourteen provider names, as the front desk sees an issued note: the banner
// says so, the log closes with one summary block (dd/mm/yyyy date, a protocol or lot that
// is not the verification code), the lot follow-ups say each query, the NFS-e file is named
// with the issuer's CNPJ, BETHA's lot is numbered, and the log file holds the run under its
// header.
struct TNomeEmitido {
  const char* provedor;
  bool consultaLote;  // the component follows the sent lot with queries
};
// The summary's "Protocolo/Lote" (AResumo) is what the note records as its protocol
// (ANota's Assinatura, which COMANDA_RPS.PROTOCOLO holds too), said to be the NFS-e's
// verification code when it is.
static void ConferirResumoDoProtocolo(const std::string& AResumo, std::map<std::string, std::string>& ANota) {
  ASSERT_NE(ANota["Assinatura"], "<NULL>");
  ASSERT_FALSE(vexa::Trim(ANota["Assinatura"]).empty());
  const bool codigo = ANota["Assinatura"] == ANota["CodigoVerificacao"];
  EXPECT_EQ(AResumo, ANota["Assinatura"] + (codigo ? quorvane::kProtocoloECodigo : ""));
}

constexpr TNomeEmitido kNomesEmitidos[] = {
    {"BAUHAUS", false}, {"BETHA", false}, {"ISSDSF", false},  {"COPLAN", false},   {"IPM", false},
    {"ISS.NET", true},  {"AssessorPublico", false},           {"WEBISS", true},    {"FIORILLI", false},
    {"AGILI", false},   {"PUBLICA", true}, {"RLZ", false},    {"ISSRio", true},    {"SAATRI", false}};
class PontaAPontaNome : public testing::TestWithParam<TNomeEmitido> {};

TEST_P(PontaAPontaNome, EveryProviderNameClosesWithOneSummary) {
  QV_REQUIRE_FAMILIAS();
  auto contar = [](const std::string& texto, const std::string& trecho) {
    size_t n = 0;
    for (size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1)) ++n;
    return n;
  };
  const TNomeEmitido& c = GetParam();
  TEmissor e(c.provedor);
  ASSERT_EQ(e.Executar(), 0) << e.memo;
  auto n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
  EXPECT_EQ(e.banner, quorvane::kBannerEmitida);

  EXPECT_EQ(contar(e.memo, "Nota Fiscal gerada com sucesso"), 1u) << e.memo;
  EXPECT_EQ(e.memo.find("NOTA FISCAL GERADA COM SUCESSO"), std::string::npos) << e.memo;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(e.memo, m, std::regex("Data de Emissão\\.: ([^\n]*)"))) << e.memo;
  EXPECT_TRUE(std::regex_match(m[1].str(), std::regex("[0-3][0-9]/[01][0-9]/20[0-9]{2}"))) << m[1];
  EXPECT_FALSE(std::regex_search(e.memo, std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]T"))) << e.memo;
  ASSERT_TRUE(std::regex_search(e.memo, m, std::regex("Protocolo/Lote\\.\\.: ([^\n]*)"))) << e.memo;
  EXPECT_NE(m[1].str(), "0");
  ConferirResumoDoProtocolo(m[1].str(), n);
  EXPECT_NE(e.memo.find("NFS-e Número....: " + n["NumeroNFSe"]), std::string::npos) << e.memo;
  EXPECT_NE(e.memo.find("Cod. Verificação: " + n["CodigoVerificacao"]), std::string::npos) << e.memo;

  if (c.consultaLote) {
    EXPECT_TRUE(std::regex_search(
        e.memo, std::regex(" - Consultando o (lote|protocolo) [^ ]+ na prefeitura \\(tentativa 1 de [1-9][0-9]*\\)…")))
        << e.memo;
  }
  if (std::string(c.provedor) != "BAUHAUS") {
    EXPECT_NE(fs::path(n["NOME_ARQUIVO"]).filename().string().find("11222333000181"), std::string::npos)
        << n["NOME_ARQUIVO"];
  }
  if (std::string(c.provedor) == "BETHA") {
    // The lot goes under the note's number, never 0.
    for (const auto& f : fs::recursive_directory_iterator(e.pasta / "LogNotaFiscalEletronica")) {
      const std::string nome = f.path().filename().string();
      EXPECT_NE(nome.rfind("0-", 0), 0u) << nome;
      if (nome.find("env-lot") != std::string::npos) {
        EXPECT_EQ(testsupport::ReadFile(f.path()).find("Id=\"lote0\""), std::string::npos) << nome;
      }
    }
  }

  const auto entradas = e.EntradasLog();
  ASSERT_EQ(entradas.size(), 1u);
  EXPECT_NE(entradas[0].find(e.CabecalhoLog(c.provedor) + "\n" + e.memo + "\n"), std::string::npos) << entradas[0];
}

// A note recorded as issued (status 4, its NFS-e) that something set back to "sent"
// (status 2, its protocol and NFS-e kept): the next run asks the municipality, which
// answers with the NFS-e the note holds, and records it again. Nothing is sent.
TEST_P(PontaAPontaNome, RecordedNoteSetBackToSentIsRecordedAgainWithNothingSent) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e(GetParam().provedor);
  ASSERT_EQ(e.Executar(), 0) << e.memo;
  const auto emitida = e.NotaDb();
  ASSERT_EQ(emitida.at("SITUACAO_NFSE"), "4") << e.memo;
  e.Db()->Execute("UPDATE NOTA_SERVICO SET SITUACAO_NFSE = 2 WHERE COD_NOTA_SERVICO = ?",
                  {TVexaDbValue::Integer(std::stoi(e.nota))});
  const size_t inicio = e.m.TamanhoDiario();

  EXPECT_EQ(e.Executar(), 0) << e.memo;
  const auto diario = e.m.Diario(inicio);
  EXPECT_EQ(Envios(diario), 0) << testing::PrintToString(diario);
  EXPECT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u);
  auto n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
  EXPECT_EQ(n["NumeroNFSe"], emitida.at("NumeroNFSe"));
  EXPECT_EQ(n["CodigoVerificacao"], emitida.at("CodigoVerificacao"));
  EXPECT_EQ(e.memo.find(quorvane::kMsgNotaJaGravada), std::string::npos) << e.memo;
}

namespace {

// The demo database as a management system that keeps Latin-1 texts has it: every text of
// every table in ISO-8859-1, the note's taker a name with accents.
constexpr const char* kTomadorLatin1 = "Jo\xE3o da Concei\xE7\xE3o";

std::string Utf8ParaLatin1(const std::string& AUtf8) {
  std::string r;
  const std::u32string cps = vexa::Utf8ToCodePoints(AUtf8);
  for (char32_t c : cps) {
    if (c > 0xFF) throw std::runtime_error("no Latin-1 character: " + AUtf8);
    r += static_cast<char>(c);
  }
  return r;
}

void BancoEmLatin1(TEmissor& e) {
  auto db = e.Db();
  for (const auto& tabela : db->Query("SELECT name FROM sqlite_master WHERE type = 'table'").Rows) {
    const std::string t = tabela[0].AsString();
    const TVexaDbResult linhas = db->Query("SELECT rowid AS QV_ROWID, * FROM " + t);
    for (const auto& linha : linhas.Rows)
      for (size_t c = 1; c < linhas.Columns.size(); ++c) {
        const TVexaDbValue& v = linha[c];
        if (v.kind() != TVexaDbValue::Kind::Text) continue;
        const std::string texto = v.AsString();
        const std::string latin1 = Utf8ParaLatin1(texto);
        if (latin1 != texto)
          db->Execute("UPDATE " + t + " SET " + linhas.Columns[c] + " = ? WHERE rowid = ?",
                      {TVexaDbValue::Text(latin1), linha[0]});
      }
  }
  db->Execute("UPDATE NOTA_SERVICO SET RazaoSocialTomador = ? WHERE COD_NOTA_SERVICO = ?",
              {TVexaDbValue::Text(kTomadorLatin1), TVexaDbValue::Integer(std::stoi(e.nota))});
  db->Execute("UPDATE PESSOA SET NOME = ? WHERE COD_PESSOA = (SELECT COD_PESSOA FROM NOTA_SERVICO "
              "WHERE COD_NOTA_SERVICO = ?)",
              {TVexaDbValue::Text(kTomadorLatin1), TVexaDbValue::Integer(std::stoi(e.nota))});
}

// The text documents a run left in its folder (requests, answers, invoices, the note
// document), and the documents it wrote back into the note.
std::string DocumentosDaExecucao(TEmissor& e) {
  std::string r;
  for (const auto& f : fs::recursive_directory_iterator(e.pasta)) {
    const std::string ext = f.path().extension().string();
    if (f.is_regular_file() && (ext == ".xml" || ext == ".json" || ext == ".txt"))
      r += testsupport::ReadFile(f.path()) + "\n";
  }
  auto n = e.NotaDb();
  return r + n["XML"] + "\n" + n["XML_RETORNO"];
}

}  // namespace

// A database whose texts are Latin-1: under the default setting (UTF-8) the note is
// refused before anything is built, naming the note, the column and the setting, and
// nothing changes or goes out; with the setting naming the code page, the note is issued
// with every text as the database holds it, never a '?' in a character's place.
TEST_P(PontaAPontaNome, LatinOneTextsAreRefusedUnderUtf8AndIssuedWholeUnderTheirCodePage) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e(GetParam().provedor);
  BancoEmLatin1(e);
  const std::string antes = e.Estado();
  EXPECT_NE(e.Executar(), 0) << e.memo;
  EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 0) << testing::PrintToString(e.m.Diario(e.inicioDiario));
  EXPECT_EQ(e.Estado(), antes);
  EXPECT_NE(e.memo.find("não está em UTF-8, a codificação de textos do banco de dados"), std::string::npos) << e.memo;
  EXPECT_NE(e.memo.find("(nota " + e.nota + ", filial 1)"), std::string::npos) << e.memo;
  EXPECT_NE(e.memo.find("[BancoDados], chave Codificacao"), std::string::npos) << e.memo;
  // The column by its table, as the user finds it in the database.
  EXPECT_TRUE(std::regex_search(e.memo, std::regex("O texto da coluna [A-Z_]+\\.[A-Za-z_]+ \\(nota "))) << e.memo;
  EXPECT_NE(e.memo.find("Nada foi enviado à prefeitura. A nota " + e.nota + " continua como estava."),
            std::string::npos)
      << e.memo;
  EXPECT_EQ(e.banner, quorvane::kBannerErro);

  {
    std::ofstream conf(e.pasta / "quorvane.conf", std::ios::app);
    conf << "[BancoDados]\nCodificacao=ISO-8859-1\n";
  }
  ASSERT_EQ(e.Executar(), 0) << e.memo;
  EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "4") << e.memo;
  const std::string documentos = DocumentosDaExecucao(e);
  // The taker's name as written (the layouts that fold accents or upper-case texts
  // write it so), and nothing in the place of a character.
  EXPECT_TRUE(std::regex_search(documentos, std::regex("(Jo|JO)(ã|a|Ã|A)(o|O) (da|DA) (Concei|CONCEI)(ç|c|Ç|C)(ã|a|Ã|A)(o|O)")))
      << documentos;
  EXPECT_FALSE(std::regex_search(documentos, std::regex("(Jo|JO)\\?(o|O)|Concei\\?|CONCEI\\?"))) << documentos;
  // Every other text came through as the database holds it: no UTF-8 read as Latin-1.
  EXPECT_EQ(documentos.find("\xC3\x83\xC2"), std::string::npos) << documentos;
  EXPECT_TRUE(vexa::IsValidUtf8(e.NotaDb()["XML"] + e.NotaDb()["XML_RETORNO"]));
}

// A note whose NumeroNFSe holds what management systems born on Windows keep for "no
// NFS-e" (an empty text, a zero, blanks) is sent, and one run ends with the NFS-e the
// municipality issued recorded under its number.
TEST_P(PontaAPontaNome, NoteWhoseNfseNumberSaysNoneIsRecordedInOneRun) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e(GetParam().provedor);
  bool primeira = true;
  for (const char* nenhuma : {"", "0", "   "}) {
    SCOPED_TRACE(std::string("NumeroNFSe '") + nenhuma + "'");
    if (!std::exchange(primeira, false)) e.Renovar();
    e.Db()->Execute("UPDATE NOTA_SERVICO SET NumeroNFSe = ? WHERE COD_NOTA_SERVICO = ?",
                    {TVexaDbValue::Text(nenhuma), TVexaDbValue::Integer(std::stoi(e.nota))});
    EXPECT_EQ(e.Executar(), 0) << e.memo;
    const auto emitidas = e.m.NFSeDoRps(e.rps);
    ASSERT_EQ(emitidas.size(), 1u) << testing::PrintToString(e.m.Diario(e.inicioDiario));
    auto n = e.NotaDb();
    EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
    EXPECT_EQ(n["NumeroNFSe"], emitidas[0]) << e.memo;
    EXPECT_EQ(e.banner, quorvane::kBannerEmitida) << e.memo;
  }
}

// A note the municipality answered "pending" (the lot held unprocessed) and a later run
// completed by a query keeps what the earlier run recorded: its protocol (in the note and
// in COMANDA_RPS) and its first answer document (XML_RETORNO); the closed order's row is
// the one a direct issue writes (one row, the same closed order), and the summary names a
// protocol or lot.
TEST_P(PontaAPontaNome, NoteCompletedByAQueryKeepsWhatTheSendRecorded) {
  QV_REQUIRE_FAMILIAS();
  const std::string provedor = GetParam().provedor;
  TEmissor e(provedor);
  auto comandas = [&] {
    auto db = e.Db();
    return db->Query("SELECT COD_FILIAL, COD_COMANDA_FECH, PROTOCOLO FROM COMANDA_RPS WHERE COD_NOTA_SERVICO = ?",
                     {TVexaDbValue::Integer(std::stoi(e.nota))});
  };
  // A direct issue: the closed order's rows as the name writes them.
  ASSERT_EQ(e.Executar(), 0) << e.memo;
  const TVexaDbResult direta = comandas();

  e.Renovar();
  e.m.Modo("pendente");
  EXPECT_NE(e.Executar(), 0) << e.memo;
  const auto enviada = e.NotaDb();
  ASSERT_EQ(enviada.at("SITUACAO_NFSE"), "2") << e.memo;
  ASSERT_TRUE(e.m.NFSeDoRps(e.rps).empty());

  e.m.Modo("emitir");
  const size_t inicio = e.m.TamanhoDiario();
  EXPECT_EQ(e.Executar(), 0) << e.memo;
  EXPECT_EQ(Envios(e.m.Diario(inicio)), 0) << testing::PrintToString(e.m.Diario(inicio));
  const auto emitidas = e.m.NFSeDoRps(e.rps);
  ASSERT_EQ(emitidas.size(), 1u);
  auto n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
  EXPECT_EQ(n["NumeroNFSe"], emitidas[0]);
  EXPECT_NE(n["CodigoVerificacao"], "<NULL>");
  // What the send recorded stays.
  if (enviada.at("Assinatura") != "<NULL>") {
    EXPECT_EQ(n["Assinatura"], enviada.at("Assinatura")) << e.memo;
  }
  if (enviada.at("XML_RETORNO") != "<NULL>") {
    EXPECT_EQ(n["XML_RETORNO"], enviada.at("XML_RETORNO"));
  }
  EXPECT_NE(n["XML_RETORNO"], "") << e.memo;
  const TVexaDbResult completada = comandas();
  ASSERT_EQ(completada.Rows.size(), direta.Rows.size()) << e.memo;
  for (size_t i = 0; i < completada.Rows.size(); ++i) {
    EXPECT_EQ(completada.Rows[i][0].AsString(), direta.Rows[i][0].AsString());
    EXPECT_EQ(completada.Rows[i][1].AsString(), direta.Rows[i][1].AsString()) << "COD_COMANDA_FECH";
    EXPECT_EQ(completada.Rows[i][2].AsString(), n["Assinatura"]) << "PROTOCOLO";
  }
  std::smatch m;
  ASSERT_TRUE(std::regex_search(e.memo, m, std::regex("Protocolo/Lote\\.\\.: ([^\n]*)"))) << e.memo;
  ConferirResumoDoProtocolo(m[1].str(), n);
}

// A database that keeps its texts in UTF-8 while the setting names a single-byte code
// page: read in the code page, the taker's name would go out as mojibake ("JoÃ£o"). The
// note is refused before anything is built, naming the column, the setting and what the
// text would have become; nothing changes or goes out.
TEST(PontaAPonta, Utf8TextsUnderASingleByteCodePageAreRefused) {
  QV_REQUIRE_FAMILIAS();
  for (const char* provedor : {"COPLAN", "BAUHAUS"}) {
    SCOPED_TRACE(provedor);
    TEmissor e(provedor);
    e.Db()->Execute("UPDATE NOTA_SERVICO SET RazaoSocialTomador = ? WHERE COD_NOTA_SERVICO = ?",
                    {TVexaDbValue::Text("Jo\xC3\xA3o da Concei\xC3\xA7\xC3\xA3o"), TVexaDbValue::Integer(std::stoi(e.nota))});
    {
      std::ofstream conf(e.pasta / "quorvane.conf", std::ios::app);
      conf << "[BancoDados]\nCodificacao=WINDOWS-1252\n";
    }
    const std::string antes = e.Estado();
    EXPECT_NE(e.Executar(), 0) << e.memo;
    EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 0) << testing::PrintToString(e.m.Diario(e.inicioDiario));
    EXPECT_EQ(e.Estado(), antes);
    EXPECT_NE(e.memo.find("O texto da coluna NOTA_SERVICO.RazaoSocialTomador (nota " + e.nota +
                          ", filial 1) está em UTF-8 (\"Jo\xC3\xA3o da Concei\xC3\xA7\xC3\xA3o\"), mas a codificação de "
                          "textos do banco de dados é WINDOWS-1252: lido nela, ele iria como \"Jo\xC3\x83\xC2\xA3o"),
              std::string::npos)
        << e.memo;
    EXPECT_NE(e.memo.find("[BancoDados], chave Codificacao; hoje ela é WINDOWS-1252."), std::string::npos) << e.memo;
    EXPECT_EQ(e.banner, quorvane::kBannerErro);
  }
}

// A character the XML layouts cannot carry goes out as "?" (the component writes every
// text through Windows-1252): the log, and so the log file, names the column and the
// character. BAUHAUS's JSON carries it as it is, and says nothing.
TEST(PontaAPonta, CharactersTheLayoutCannotCarryAreNamedInTheLog) {
  QV_REQUIRE_FAMILIAS();
  const std::string nome = "Ana \xCE\xA9 Lima";
  for (const char* provedor : {"COPLAN", "IPM", "BAUHAUS"}) {
    SCOPED_TRACE(provedor);
    TEmissor e(provedor);
    e.Db()->Execute("UPDATE NOTA_SERVICO SET RazaoSocialTomador = ? WHERE COD_NOTA_SERVICO = ?",
                    {TVexaDbValue::Text(nome), TVexaDbValue::Integer(std::stoi(e.nota))});
    ASSERT_EQ(e.Executar(), 0) << e.memo;
    const std::string aviso = "ATENÇÃO: a coluna NOTA_SERVICO.RazaoSocialTomador da nota " + e.nota +
                              " tem caracteres que o leiaute XML da NFS-e não comporta: \xCE\xA9 (U+03A9); na NFS-e vai "
                              "\"?\" no lugar de cada um.";
    const auto n = e.NotaDb();
    if (std::string(provedor) == "BAUHAUS") {
      EXPECT_NE(n.at("XML_RETORNO").find(nome), std::string::npos) << n.at("XML_RETORNO");
      EXPECT_EQ(e.memo.find("ATENÇÃO: a coluna"), std::string::npos) << e.memo;
    } else {
      EXPECT_TRUE(std::regex_search(n.at("XML_RETORNO"), std::regex("(Ana|ANA) \\? (Lima|LIMA)"))) << n.at("XML_RETORNO");
      EXPECT_NE(e.memo.find(aviso), std::string::npos) << e.memo;
      EXPECT_NE(testsupport::ReadFile(e.ArquivoLog()).find(aviso), std::string::npos);
    }
  }
}

// A note whose send's answer was lost (the run ended as the municipality issued the NFS-e),
// completed by the next run's query by RPS, which answers no protocol: the summary shows
// what the note records in its place (the NFS-e's verification code, said so), never a lot
// the note does not hold.
TEST(PontaAPonta, TheSummaryOfANoteCompletedByAQueryShowsWhatTheNoteRecords) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("COPLAN");
  ASSERT_TRUE(RodarAteAEmissao(e));
  ASSERT_EQ(e.NotaDb()["Assinatura"], "<NULL>");
  ASSERT_EQ(e.Executar(), 0) << e.memo;
  auto n = e.NotaDb();
  ASSERT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(e.memo, m, std::regex("Protocolo/Lote\\.\\.: ([^\n]*)"))) << e.memo;
  ConferirResumoDoProtocolo(m[1].str(), n);
  EXPECT_EQ(e.Db()->Query("SELECT PROTOCOLO FROM COMANDA_RPS WHERE COD_NOTA_SERVICO = ?",
                          {TVexaDbValue::Integer(std::stoi(e.nota))}).Rows.at(0).at(0).AsString(),
            n["Assinatura"]);
}

// One test per name, so that the runs spread over the test entries.
INSTANTIATE_TEST_SUITE_P(Nomes, PontaAPontaNome, testing::ValuesIn(kNomesEmitidos),
                         [](const testing::TestParamInfo<TNomeEmitido>& i) {
                           std::string nome;
                           for (const char* p = i.param.provedor; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) nome += *p;
                           return nome;
                         });

// ---------------------------------------------------------------------------
// Two runs of one note at once (the management system started twice, a double click, a
// retry while the first run still works), started together, and the second once the first
// has marked the note as being sent, as processes of their own, for each of the fourteen
// provider names. The run that takes the note lingers between its send mark and the
// request it is made for (a slow link), so that the other one meets it at work: the
// municipality issues one NFS-e, the note holds it, and the other run says that another
// run is sending the note, with its own exit code and banner, having sent and changed
// nothing.

namespace pontaaponta {

// The run that took the note waits, for real, between its send mark and its request,
// until the other run has ended (its output file is there), so that the other run always
// meets it at work however slowly either starts; or until the other run marked the note
// too (its mark file is there), so that two runs that both send (the fault) still end.
constexpr int64_t kPassoDaEspera = 2;
// The output file of the other run of the pair (set in each child process).
fs::path gSaidaDaOutra;
// The file a run of the pair makes once it marked the note: its output file's name
// followed by ".marca".
fs::path Marca(const fs::path& ASaida) { return ASaida.string() + ".marca"; }
// This run's output file (set in each child process).
fs::path gSaida;
// Where the run says that it marked the note (the write end of a pipe the test reads), or -1.
int gAvisoDaMarca = -1;

class TJanelaLenta : public quorvane::TfrmPrincipal {
public:
  using TfrmPrincipal::TfrmPrincipal;
  void MarcarEnvio(const std::string& ANumeroRps) override {
    TfrmPrincipal::MarcarEnvio(ANumeroRps);
    if (gAvisoDaMarca >= 0) {
      (void)!write(gAvisoDaMarca, "m", 1);
      close(gAvisoDaMarca);
      gAvisoDaMarca = -1;
    }
    testsupport::WriteFile(Marca(gSaida), "");
    while (!fs::exists(gSaidaDaOutra) && !fs::exists(Marca(gSaidaDaOutra))) SystemSleeper().Sleep(kPassoDaEspera);
  }
};

// What one run in a child process left: its exit code, banner and log.
struct TExecucaoFilha {
  pid_t pid = -1;
  fs::path saida;
  int codigo = -1;
  std::string banner, memo;
};

// AAviso: the write end of a pipe through which the run says that it marked the note.
void IniciarFilha(TEmissor& e, TExecucaoFilha& AFilha, const TExecucaoFilha& AOutra, const fs::path& APasta = {},
                  int AAviso = -1) {
  std::cout.flush();
  AFilha.pid = fork();
  if (AFilha.pid == 0) {
    gSaidaDaOutra = AOutra.saida;
    gSaida = AFilha.saida;
    gAvisoDaMarca = AAviso;
    const int rc = e.Executar<TJanelaLenta>(nullptr, nullptr, APasta);
    testsupport::WriteFile(AFilha.saida, e.banner + "\n" + e.memo);
    _exit(rc);
  }
}

void EsperarFilha(TExecucaoFilha& AFilha) {
  int estado = 0;
  ASSERT_EQ(waitpid(AFilha.pid, &estado, 0), AFilha.pid);
  ASSERT_TRUE(WIFEXITED(estado)) << "the run did not end by itself";
  AFilha.codigo = WEXITSTATUS(estado);
  const std::string texto = testsupport::ReadFile(AFilha.saida);
  AFilha.banner = texto.substr(0, texto.find('\n'));
  AFilha.memo = texto.substr(std::min(texto.find('\n') + 1, texto.size()));
}

std::string NomeDeTeste(const char* AProvedor) {
  std::string nome;
  for (const char* p = AProvedor; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) nome += *p;
  return nome;
}

}  // namespace pontaaponta

// Where the second run starts from: the same program folder, or another installation of
// the program on the machine whose data-link file names the same SQLite database.
enum class TPastaDaSegunda { Mesma, Outra };
using TConcorrencia = std::tuple<const char*, TPastaDaSegunda>;
class PontaAPontaConcorrente : public testing::TestWithParam<TConcorrencia> {};

namespace {

// Two runs of the folder's note at once, the second from APastaDaSegunda: started together,
// then (the note renewed) the second once the first marked the note. Each time one run
// issues the note, the other leaves it alone and says so, and the municipality receives
// it once.
void DuasExecucoesDeUmaNota(TEmissor& e, const std::string& provedor, const fs::path& pastaDaSegunda) {
  for (const bool depoisDaMarca : {false, true}) {
    SCOPED_TRACE(std::string(provedor) + ", the second run started " +
                 (depoisDaMarca ? "once the first marked the note" : "with the first") + ", from " +
                 pastaDaSegunda.string());
    if (depoisDaMarca) e.Renovar();
    TExecucaoFilha filhas[2];
    filhas[0].saida = e.dir / "primeira.txt";
    filhas[1].saida = e.dir / "segunda.txt";
    for (const auto& f : filhas) {
      fs::remove(f.saida);
      fs::remove(Marca(f.saida));
    }
    int aviso[2] = {-1, -1};
    if (depoisDaMarca) {
      ASSERT_EQ(pipe(aviso), 0);
    }
    IniciarFilha(e, filhas[0], filhas[1], {}, aviso[1]);
    ASSERT_GT(filhas[0].pid, 0);
    if (depoisDaMarca) {
      // The first run's word that it marked the note, or the end of the pipe when it ended
      // without marking it (what the checks below then tell).
      close(aviso[1]);
      char c = 0;
      while (read(aviso[0], &c, 1) < 0 && errno == EINTR) {
      }
      close(aviso[0]);
    }
    IniciarFilha(e, filhas[1], filhas[0], pastaDaSegunda);
    ASSERT_GT(filhas[1].pid, 0);
    for (auto& f : filhas) EsperarFilha(f);
    const auto diario = e.m.Diario(e.inicioDiario);

    // One run issued the note, the other left it alone and said so.
    const int emissora = filhas[0].codigo == 0 ? 0 : 1;
    const TExecucaoFilha& emitiu = filhas[emissora];
    const TExecucaoFilha& deixou = filhas[1 - emissora];
    EXPECT_EQ(emitiu.codigo, 0) << emitiu.memo;
    EXPECT_EQ(emitiu.banner, quorvane::kBannerEmitida) << emitiu.memo;
    EXPECT_EQ(deixou.codigo, quorvane::kSaidaOutraExecucao) << deixou.memo << "\n" << testing::PrintToString(diario);
    EXPECT_EQ(deixou.banner, quorvane::kBannerOutraExecucao) << deixou.memo;
    EXPECT_NE(deixou.memo.find("A nota " + e.nota + " está sendo enviada por outra execução do emissor"),
              std::string::npos)
        << deixou.memo;
    if (depoisDaMarca) {
      EXPECT_EQ(emissora, 0) << "the first run took the note";
    }

    // The municipality received the note once and issued one NFS-e, which the note holds.
    EXPECT_EQ(Envios(diario), 1) << testing::PrintToString(diario);
    const auto emitidas = e.m.NFSeDoRps(e.rps);
    ASSERT_EQ(emitidas.size(), 1u) << testing::PrintToString(emitidas) << "\n" << testing::PrintToString(diario);
    auto n = e.NotaDb();
    EXPECT_EQ(n["SITUACAO_NFSE"], "4") << emitiu.memo;
    EXPECT_EQ(n["NumeroNFSe"], emitidas[0]) << emitiu.memo;
    // Nothing of the note is locked any more.
    EXPECT_TRUE(fs::is_empty(e.PastaTravas()));
  }
}

}  // namespace

TEST_P(PontaAPontaConcorrente, TwoRunsOfOneNoteIssueOneNfse) {
  QV_REQUIRE_FAMILIAS();
  const char* provedor = std::get<0>(GetParam());
  TEmissor e(provedor);
  DuasExecucoesDeUmaNota(e, provedor,
                         std::get<1>(GetParam()) == TPastaDaSegunda::Outra ? e.SegundaPasta() : e.pasta);
}

// One test per name and folder, so that the runs spread over the test entries.
INSTANTIATE_TEST_SUITE_P(
    Nomes, PontaAPontaConcorrente,
    testing::Combine(testing::ValuesIn(kNomesDoEmissor),
                     testing::Values(TPastaDaSegunda::Mesma, TPastaDaSegunda::Outra)),
    [](const testing::TestParamInfo<TConcorrencia>& i) {
      return NomeDeTeste(std::get<0>(i.param)) +
             (std::get<1>(i.param) == TPastaDaSegunda::Outra ? "_OutraPasta" : "_MesmaPasta");
    });

// ---------------------------------------------------------------------------
// Several notes of one database issued at once (the front desk issuing the day's notes,
// one run each, all started together), as processes of their own over one SQLite file on
// a slow disk: the runs of different notes wait for each other's writes, and each note
// ends recorded by its single run, with the one NFS-e the municipality issued for its RPS.

namespace {

// The database on a slow disk or share: each statement of a transaction takes a few
// milliseconds, so that the transactions of runs started together overlap.
class TBancoLento : public TVexaDbConnection {
public:
  explicit TBancoLento(std::unique_ptr<TVexaDbConnection> ADb) : FDb(std::move(ADb)) {}
  TVexaDbDialect Dialect() const override { return FDb->Dialect(); }
  TVexaDbResult Query(std::string_view ASql, const TVexaDbParams& AParams) override {
    Demorar();
    return FDb->Query(ASql, AParams);
  }
  int64_t Execute(std::string_view ASql, const TVexaDbParams& AParams) override {
    Demorar();
    return FDb->Execute(ASql, AParams);
  }
  void BeginTransaction() override {
    FDb->BeginTransaction();
    FEmTransacao = true;
  }
  void Commit() override {
    FEmTransacao = false;
    FDb->Commit();
  }
  void Rollback() override {
    FEmTransacao = false;
    FDb->Rollback();
  }

private:
  void Demorar() const {
    if (FEmTransacao) SystemSleeper().Sleep(3);
  }
  std::unique_ptr<TVexaDbConnection> FDb;
  bool FEmTransacao = false;
};

class TJanelaBancoLento : public quorvane::TfrmPrincipal {
public:
  using TfrmPrincipal::TfrmPrincipal;
  void pEnviaNotaPrefeitura(int ACodFilial, int ANotaServico, int ACodProfissional) override {
    if (DataBase) DataBase = std::make_unique<TBancoLento>(std::move(DataBase));
    TfrmPrincipal::pEnviaNotaPrefeitura(ACodFilial, ANotaServico, ACodProfissional);
  }
};

}  // namespace

using TNotasJuntas = std::tuple<const char*, int>;
class PontaAPontaNotasJuntas : public testing::TestWithParam<TNotasJuntas> {};

TEST_P(PontaAPontaNotasJuntas, EveryNoteStartedTogetherEndsRecordedByItsRun) {
  QV_REQUIRE_FAMILIAS();
  const char* provedor = std::get<0>(GetParam());
  const int quantas = std::get<1>(GetParam());
  TEmissor e(provedor);
  std::vector<std::pair<std::string, std::string>> notas{{e.nota, e.rps}};
  while (static_cast<int>(notas.size()) < quantas) notas.push_back(e.NovaNota());
  std::vector<TExecucaoFilha> filhas(notas.size());
  std::cout.flush();
  for (size_t i = 0; i < notas.size(); ++i) {
    filhas[i].saida = e.dir / ("nota-" + notas[i].first + ".txt");
    filhas[i].pid = fork();
    if (filhas[i].pid == 0) {
      e.nota = notas[i].first;
      const int rc = e.Executar<TJanelaBancoLento>();
      testsupport::WriteFile(filhas[i].saida, e.banner + "\n" + e.memo);
      _exit(rc);
    }
    ASSERT_GT(filhas[i].pid, 0);
  }
  for (auto& f : filhas) EsperarFilha(f);
  const auto diario = e.m.Diario(e.inicioDiario);
  for (size_t i = 0; i < notas.size(); ++i) {
    SCOPED_TRACE("note " + notas[i].first + ", RPS " + notas[i].second);
    EXPECT_EQ(filhas[i].codigo, 0) << filhas[i].memo;
    EXPECT_EQ(filhas[i].banner, quorvane::kBannerEmitida) << filhas[i].memo;
    EXPECT_EQ(filhas[i].memo.find("database is locked"), std::string::npos) << filhas[i].memo;
    const auto emitidas = e.m.NFSeDoRps(notas[i].second);
    ASSERT_EQ(emitidas.size(), 1u) << testing::PrintToString(diario);
    e.nota = notas[i].first;
    auto n = e.NotaDb();
    EXPECT_EQ(n["SITUACAO_NFSE"], "4") << filhas[i].memo;
    EXPECT_EQ(n["NumeroNFSe"], emitidas[0]) << filhas[i].memo;
  }
  EXPECT_EQ(Envios(diario), quantas) << testing::PrintToString(diario);
}

// Four and eight notes for names of each kind of send (a synchronous lot, a lot followed
// by its queries, the own path of ISSRio and SAATRI, the direct JSON client), one test each.
INSTANTIATE_TEST_SUITE_P(Nomes, PontaAPontaNotasJuntas,
                         testing::Combine(testing::Values("COPLAN", "ISS.NET", "SAATRI", "BAUHAUS"),
                                          testing::Values(4, 8)),
                         [](const testing::TestParamInfo<TNotasJuntas>& i) {
                           return NomeDeTeste(std::get<0>(i.param)) + "_" + std::to_string(std::get<1>(i.param)) +
                                  "Notas";
                         });

// The installer's guide's schema table (docs/guia-de-instalacao.md, section 6.3), read
// from the guide itself. For every row of each of the fourteen names, a note of the demo
// folder, its municipality set to the row's layout version, is run with validation on and,
// in its schema folder, exactly the files the row names as they are published (from the
// reference schemas): it ends as the row's "com Validar=S" column says. The files shipped
// in resources/NFSeSchemas, which the guide's install step copies, are the published ones.

namespace {

// One shipped schema file and the published file it is (under the reference folder's
// schemas/), with the one replacement made in it, when there is one.
struct TOrigemSchema {
  const char* instalado;  // under resources/NFSeSchemas/, as under the program's NFSeSchemas/
  const char* publicado;
  const char* de = nullptr;
  const char* para = nullptr;
};
// An ABRASF schema saved as nfse.xsd, with the signature schema it imports.
#define QV_ABRASF(pasta, versao, arquivo)              \
  {pasta "nfse.xsd", "abrasf_v" versao "/" arquivo}, { \
    pasta "xmldsig-core-schema20020212.xsd", "abrasf_v" versao "/xmldsig-core-schema20020212.xsd" }
#define QV_COLECAO "providers_uninfe_via_nfselib/"
const TOrigemSchema kOrigensSchemas[] = {
    QV_ABRASF("COPLAN/", "2.01", "nfse_v2-01.xsd"),
    QV_ABRASF("Fiorilli/1.00/", "2.01", "nfse_v2-01.xsd"),
    QV_ABRASF("Fiorilli/2.01/", "2.01", "nfse_v2-01.xsd"),
    QV_ABRASF("WebISS/2.02/", "2.02", "nfse_v2-02.xsd"),
    QV_ABRASF("SAATRI/", "2.03", "nfse_v2-03.xsd"),
    QV_ABRASF("ISSNet/2.04/", "2.04", "nfse_v2-04.xsd"),
    {"Betha/2.02/nfse_v202.xsd", QV_COLECAO "BETHA/nfse_v202.xsd"},
    {"Betha/2.02/xmldsig-core-schema20020212.xsd", QV_COLECAO "BETHA/xmldsig-core-schema20020212.xsd"},
    {"RLZ/nfse.xsd", QV_COLECAO "RLZ_INFORMATICA_02/XSDRLZ_Informatica_02.xsd"},
    {"RLZ/xmldsig-core-schema20020212.xsd", QV_COLECAO "RLZ_INFORMATICA_02/xmldsig-core-schema20020212.xsd"},
    {"Publica/1.00/nfse.xsd", QV_COLECAO "PUBLICA/schema_nfse_v03.xsd"},
    {"Publica/1.00/xmldsig-core-schema20020212.xsd", QV_COLECAO "PUBLICA/xmldsig-core-schema20020212.xsd"},
    {"ISSRio/nfse.xsd", QV_COLECAO "CARIOCA/tipos_nfse_v01.xsd"},
    {"ISSRio/xmldsig-core-schema_v01.xsd", QV_COLECAO "CARIOCA/xmldsig-core-schema_v01.xsd"},
    {"ISSDSF/ReqEnvioLoteRPS.xsd", QV_COLECAO "DSF/ReqEnvioLoteRPS.xsd"},
    {"ISSDSF/ReqConsultaLote.xsd", QV_COLECAO "DSF/ReqConsultaLote.xsd"},
    {"ISSDSF/ReqConsultaNFSeRPS.xsd", QV_COLECAO "DSF/ReqConsultaNFSeRPS.xsd"},
    {"ISSDSF/ReqConsultaNotas.xsd", QV_COLECAO "DSF/ReqConsultaNotas.xsd"},
    {"ISSDSF/ReqCancelamentoNFSe.xsd", QV_COLECAO "DSF/ReqCancelamentoNFSe.xsd"},
    {"ISSDSF/ConsultaSeqRps.xsd", QV_COLECAO "DSF/ConsultaSeqRps.xsd"},
    {"ISSDSF/Tipos.xsd", QV_COLECAO "DSF/Tipos.xsd"},
    {"ISSDSF/xmldsig-core-schema_v1.01.xsd", QV_COLECAO "DSF/xmldsig-core-schema_v1.01.xsd"},
    {"ISSNet/1.00/servico_enviar_lote_rps_envio.xsd", QV_COLECAO "ISSNET/servico_enviar_lote_rps_envio.xsd"},
    {"ISSNet/1.00/servico_consultar_situacao_lote_rps_envio.xsd",
     QV_COLECAO "ISSNET/servico_consultar_situacao_lote_rps_envio.xsd"},
    {"ISSNet/1.00/servico_consultar_lote_rps_envio.xsd", QV_COLECAO "ISSNET/servico_consultar_lote_rps_envio.xsd"},
    {"ISSNet/1.00/servico_consultar_nfse_rps_envio.xsd", QV_COLECAO "ISSNET/servico_consultar_nfse_rps_envio.xsd"},
    {"ISSNet/1.00/servico_consultar_nfse_envio.xsd", QV_COLECAO "ISSNET/servico_consultar_nfse_envio.xsd"},
    {"ISSNet/1.00/servico_cancelar_nfse_envio.xsd", QV_COLECAO "ISSNET/servico_cancelar_nfse_envio.xsd"},
    {"ISSNet/1.00/tipos_complexos.xsd", QV_COLECAO "ISSNET/tipos_complexos.xsd"},
    // The published pattern is a Perl-style expression that XML Schema does not compile.
    {"ISSNet/1.00/tipos_simples.xsd", QV_COLECAO "ISSNET/tipos_simples.xsd", R"(^20(?:09|[1-9]\d)(?:0[1-9]|1[0-2])$)",
     R"(20(09|[1-9]\d)(0[1-9]|1[0-2]))"},
    {"ISSNet/1.00/xmldsig-core-schema20020212.xsd", QV_COLECAO "ISSNET/xmldsig-core-schema20020212.xsd"},
    // The national standard's official package, both versions (no name of the fourteen
    // uses it; a municipality the catalogue gives the national provider does).
#define QV_NACIONAL(versao, arquivo) \
  {"PadraoNacional/" versao "/" arquivo, "nacional_official_zip_v1.01_20260209/" versao "/" arquivo}
    QV_NACIONAL("1.00", "CNC_v1.00.xsd"), QV_NACIONAL("1.00", "DPS_v1.00.xsd"),
    QV_NACIONAL("1.00", "NFSe_v1.00.xsd"), QV_NACIONAL("1.00", "evento_v1.00.xsd"),
    QV_NACIONAL("1.00", "pedRegEvento_v1.00.xsd"), QV_NACIONAL("1.00", "tiposCnc_v1.00.xsd"),
    QV_NACIONAL("1.00", "tiposComplexos_v1.00.xsd"), QV_NACIONAL("1.00", "tiposEventos_v1.00.xsd"),
    QV_NACIONAL("1.00", "tiposSimples_v1.00.xsd"), QV_NACIONAL("1.00", "xmldsig-core-schema.xsd"),
    QV_NACIONAL("1.01", "CNC_v1.00.xsd"), QV_NACIONAL("1.01", "DPS_v1.01.xsd"),
    QV_NACIONAL("1.01", "NFSe_v1.01.xsd"), QV_NACIONAL("1.01", "evento_v1.01.xsd"),
    QV_NACIONAL("1.01", "pedRegEvento_v1.01.xsd"), QV_NACIONAL("1.01", "tiposCnc_v1.00.xsd"),
    QV_NACIONAL("1.01", "tiposComplexos_v1.01.xsd"), QV_NACIONAL("1.01", "tiposEventos_v1.01.xsd"),
    QV_NACIONAL("1.01", "tiposSimples_v1.01.xsd"), QV_NACIONAL("1.01", "xmldsig-core-schema.xsd"),
#undef QV_NACIONAL
};
// The folders of the national standard's schemas (the guide's section 6.3 names them
// beside the table of the fourteen names).
const char* const kPastasNacionais[] = {"PadraoNacional/1.00/", "PadraoNacional/1.01/"};
// Folders the guide names files for that are published but not shipped (they refuse the
// note), and the published folder they are in.
const std::map<std::string, std::string> kPastasPublicadasNaoInstaladas = {{"WebISS/1.00/", QV_COLECAO "WEBISS/"}};
#undef QV_COLECAO
#undef QV_ABRASF

fs::path SchemasInstalados() { return testsupport::SourceDir() / "resources/NFSeSchemas"; }
fs::path SchemasPublicados() { return testsupport::SharedDir() / "schemas"; }

// The published file as it is shipped: with its replacement made, when it has one.
std::string ConteudoInstalado(const TOrigemSchema& o) {
  std::string texto = testsupport::ReadFile(SchemasPublicados() / o.publicado);
  if (o.de == nullptr) return texto;
  const size_t p = texto.find(o.de);
  if (p == std::string::npos || texto.find(o.de, p + 1) != std::string::npos)
    throw std::runtime_error(std::string(o.publicado) + " does not hold its replaced text exactly once");
  return texto.replace(p, std::string_view(o.de).size(), o.para);
}

// One row of the guide's schema table.
struct TLinhaSchemas {
  std::string texto;  // as the guide has it
  std::string nome, familia;
  bool fixaVersao = false;  // the row is for one version of the catalogue's section
  std::string versao;       // that version ("": the section without Versao)
  std::string pasta;        // under NFSeSchemas/ ("": none)
  std::vector<std::string> arquivos;
  std::string resultado;  // "emite", "não valida", "para com X800", "para com X001", "para com X999"
  std::string origem;     // where the files come from
};

std::vector<std::string> EntreCrases(const std::string& celula) {
  std::vector<std::string> r;
  for (size_t i = celula.find('`'); i != std::string::npos; i = celula.find('`', i + 1)) {
    const size_t f = celula.find('`', i + 1);
    if (f == std::string::npos) break;
    r.push_back(celula.substr(i + 1, f - i - 1));
    i = f;
  }
  return r;
}

std::vector<TLinhaSchemas> TabelaDeSchemasDoGuia() {
  const std::string guia = testsupport::ReadFile(testsupport::SourceDir() / "docs/guia-de-instalacao.md");
  const size_t secao = guia.find("\n### 6.3 ");
  const size_t tabela = guia.find("\n| nome (`TIPO_NFSE`) |", secao);
  if (secao == std::string::npos || tabela == std::string::npos || tabela > guia.find("\n## 7.", secao))
    throw std::runtime_error("the guide's section 6.3 has no schema table");
  std::istringstream in(guia.substr(tabela + 1));
  std::string linha;
  std::getline(in, linha);  // the header
  std::getline(in, linha);  // the separator
  std::vector<TLinhaSchemas> r;
  while (std::getline(in, linha) && linha.rfind("| ", 0) == 0) {
    std::vector<std::string> c;
    for (size_t i = 1, f; (f = linha.find(" |", i)) != std::string::npos; i = f + 2) c.push_back(linha.substr(i, f - i));
    for (auto& s : c) s = s.substr(s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    if (c.size() != 7) throw std::runtime_error("a row of the schema table without its 7 columns: " + linha);
    TLinhaSchemas l;
    l.texto = linha;
    l.nome = EntreCrases(c[0]).at(0);
    const auto familia = EntreCrases(c[1]);
    l.familia = familia.empty() ? "" : familia[0];
    l.fixaVersao = !c[2].empty() && c[2].rfind("qualquer", 0) != 0;
    if (l.fixaVersao && c[2].rfind("sem ", 0) != 0) l.versao = EntreCrases(c[2]).at(0);
    const auto pasta = EntreCrases(c[3]);
    l.pasta = pasta.empty() ? "" : pasta[0];
    for (const auto& a : EntreCrases(c[4]))
      if (a.ends_with(".xsd")) l.arquivos.push_back(a);
    for (const char* resultado : {"emite", "não valida", "para com X800", "para com X001", "para com X999"})
      if (c[5].rfind(resultado, 0) == 0) l.resultado = resultado;
    if (l.resultado.empty()) throw std::runtime_error("a row of the schema table says no outcome: " + linha);
    l.origem = c[6];
    r.push_back(std::move(l));
  }
  return r;
}


// Sets the catalogue section of the demo municipality of a family to a layout version
// (that of the row), at the path where the test municipality speaks that version.
void FixarVersao(const fs::path& APasta, const std::string& AFamilia, const std::string& AVersao) {
  const fs::path ini = APasta / "VexaNFSeXServicos.ini";
  std::string texto = testsupport::ReadFile(ini);
  const size_t p = texto.find("\nProvedor=" + AFamilia + "\n");
  if (p == std::string::npos) throw std::runtime_error("the demo catalogue has no section of " + AFamilia);
  const size_t i = texto.rfind("\n[", p) + 1, f = std::min(texto.find("\n[", p), texto.size());
  std::string s = std::regex_replace(texto.substr(i, f - i), std::regex("\nVersao=[^\n]*\n"), "\nVersao=" + AVersao + "\n");
  if (AFamilia == "WebISS" && AVersao == "2.02") s = std::regex_replace(s, std::regex("/webiss\n"), "/webiss202\n");
  texto.replace(i, f - i, s);
  testsupport::WriteFile(ini, texto);
}

// The lot the run sent (as it was saved), or an empty path when there is not exactly one.
fs::path LoteEnviado(const fs::path& APasta) {
  std::vector<fs::path> r;
  for (const auto& e : fs::recursive_directory_iterator(APasta / "LogNotaFiscalEletronica")) {
    const std::string n = e.path().filename().string();
    if (e.is_regular_file() && n.find("-env-lot") != std::string::npos && n.find("-soap") == std::string::npos)
      r.push_back(e.path());
  }
  return r.size() == 1 ? r[0] : fs::path();
}

// The layout versions of a name's rows that the test municipality does not speak: the
// note is validated and sent, and the municipality refuses the message.
bool VersaoServida(const TLinhaSchemas& l) { return !(l.nome == "ISS.NET" && l.versao == "2.04"); }

}  // namespace

TEST(GuiaDeInstalacao, SchemaTableCoversTheFourteenNamesWithTheShippedFiles) {
  const std::vector<TLinhaSchemas> linhas = TabelaDeSchemasDoGuia();
  std::set<std::string> nomes, pastas;
  for (const auto& l : linhas) {
    SCOPED_TRACE(l.texto);
    nomes.insert(l.nome);
    if (l.resultado != "emite") continue;
    ASSERT_FALSE(l.pasta.empty());
    ASSERT_FALSE(l.arquivos.empty());
    pastas.insert(l.pasta);
    for (const auto& a : l.arquivos) EXPECT_TRUE(fs::is_regular_file(SchemasInstalados() / l.pasta / a)) << a;
    // A file shipped under another name than its publisher's: the row says which it is.
    for (const auto& o : kOrigensSchemas) {
      if (l.pasta + l.arquivos[0] != o.instalado) continue;
      const std::string publicado = fs::path(o.publicado).filename().string();
      if (publicado != l.arquivos[0]) {
        EXPECT_NE(l.origem.find("`" + publicado + "`"), std::string::npos) << publicado;
      }
    }
  }
  EXPECT_EQ(nomes, std::set<std::string>(std::begin(kNomesDoEmissor), std::end(kNomesDoEmissor)));
  const std::string guia = testsupport::ReadFile(testsupport::SourceDir() / "docs/guia-de-instalacao.md");
  for (const char* p : kPastasNacionais) {
    EXPECT_NE(guia.find(std::string("NFSeSchemas/") + p), std::string::npos) << p;
    pastas.insert(p);
  }
  // Every shipped file is one of a row's folder (or the national standard's) and is known
  // for its published origin, and every known origin is shipped.
  std::set<std::string> instalados, conhecidos;
  for (const auto& o : kOrigensSchemas) conhecidos.insert(o.instalado);
  for (const auto& e : fs::recursive_directory_iterator(SchemasInstalados())) {
    if (!e.is_regular_file() || e.path().extension() != ".xsd") continue;
    const std::string r = fs::relative(e.path(), SchemasInstalados()).string();
    instalados.insert(r);
    EXPECT_EQ(pastas.count(r.substr(0, r.rfind('/') + 1)), 1u) << r;
  }
  EXPECT_EQ(instalados, conhecidos);
}

TEST(GuiaDeInstalacao, ShippedSchemasAreThePublishedFiles) {
  QV_REQUIRE_SHARED("schemas");
  for (const auto& o : kOrigensSchemas) {
    SCOPED_TRACE(o.instalado);
    const std::string instalado = testsupport::ReadFile(SchemasInstalados() / o.instalado);
    EXPECT_TRUE(instalado == ConteudoInstalado(o)) << "differs from " << o.publicado;
  }
}

class GuiaDeInstalacaoSchemas : public testing::TestWithParam<const char*> {};

TEST_P(GuiaDeInstalacaoSchemas, NoteOfEachRowEndsAsTheGuideSays) {
  QV_REQUIRE_SHARED("schemas");
  QV_REQUIRE_FAMILIAS();
  const std::string nome = GetParam();
  int linhas = 0;
  for (const TLinhaSchemas& l : TabelaDeSchemasDoGuia()) {
    if (l.nome != nome) continue;
    ++linhas;
    SCOPED_TRACE(l.texto);
    TEmissor e(nome);
    if (l.fixaVersao) FixarVersao(e.pasta, l.familia, l.versao);
    ASSERT_EQ(testsupport::ReadFile(e.pasta / "quorvane.conf").find("Validar"), std::string::npos);
    // The schema folder holds what the row names, as published, and nothing else.
    const fs::path schemas = e.pasta / "NFSeSchemas";
    fs::remove_all(schemas);
    fs::create_directories(schemas);
    int copiados = 0;
    if (l.resultado == "emite") {
      for (const auto& o : kOrigensSchemas) {
        if (std::string_view(o.instalado).rfind(l.pasta, 0) != 0) continue;
        fs::create_directories((schemas / o.instalado).parent_path());
        testsupport::WriteFile(schemas / o.instalado, ConteudoInstalado(o));
        ++copiados;
      }
    } else if (auto p = kPastasPublicadasNaoInstaladas.find(l.pasta); p != kPastasPublicadasNaoInstaladas.end()) {
      fs::create_directories(schemas / l.pasta);
      for (const auto& a : fs::directory_iterator(SchemasPublicados() / p->second)) {
        if (a.path().extension() != ".xsd") continue;
        fs::copy_file(a.path(), schemas / l.pasta / a.path().filename());
        ++copiados;
      }
    }
    if (nome == "ISSDSF") {
      // As the guide says for ISSDSF: the series NF, a registration of 6 to 11 digits.
      e.Db()->Execute("UPDATE NOTA_SERVICO SET SerieRPS = 'NF', InscricaoMunicipalPrestador = '123456'", {});
      e.Db()->Execute("UPDATE FILIAL SET INSC_MUNICIPAL = '123456'", {});
    }

    const int rc = e.Executar();
    const std::string situacao = e.NotaDb()["SITUACAO_NFSE"];
    if (l.resultado == "emite") {
      EXPECT_GT(copiados, 0);
      EXPECT_EQ(e.memo.find("X800"), std::string::npos) << e.memo;
      const fs::path lote = LoteEnviado(e.pasta);
      ASSERT_FALSE(lote.empty()) << e.memo;
      std::string out;
      EXPECT_EQ(testsupport::ValidarComoXmllint(schemas / l.pasta / l.arquivos[0], lote, &out), 0) << out;
      if (VersaoServida(l)) {
        EXPECT_EQ(rc, 0) << e.memo;
        EXPECT_EQ(situacao, "4") << e.memo;
      }
    } else if (l.resultado == "não valida") {
      EXPECT_EQ(rc, 0) << e.memo;
      EXPECT_EQ(situacao, "4") << e.memo;
      EXPECT_EQ(e.memo.find("X800"), std::string::npos) << e.memo;
    } else {
      // The note stops before anything leaves: nothing reached the municipality.
      EXPECT_NE(rc, 0) << e.memo;
      EXPECT_NE(situacao, "4");
      EXPECT_EQ(e.m.Diario(e.inicioDiario), std::vector<std::string>{});
      if (l.resultado != "para com X800") {
        EXPECT_NE(e.memo.find("Código  : " + l.resultado.substr(l.resultado.size() - 4)), std::string::npos) << e.memo;
        continue;
      }
      EXPECT_NE(e.memo.find("Erro de Validação"), std::string::npos) << e.memo;
      // The error block every name shows, its code with it.
      EXPECT_NE(e.memo.find("Código  : X800\nMensagem: Erro de Validação"), std::string::npos) << e.memo;
      if (copiados > 0) {
        // The published files are there, and they refuse the note.
        EXPECT_EQ(e.memo.find("Não encontrado"), std::string::npos) << e.memo;
      } else {
        EXPECT_NE(e.memo.find("NFSeSchemas/" + l.pasta + l.arquivos.at(0)), std::string::npos) << e.memo;
      }
      // What the guide says to do then: without the validation, the note is issued.
      testsupport::WriteFile(e.pasta / "quorvane.conf",
                             testsupport::ReadFile(e.pasta / "quorvane.conf") + "[Schemas]\nValidar=N\n");
      e.Renovar();
      EXPECT_EQ(e.Executar(), 0) << e.memo;
      EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "4") << e.memo;
    }
  }
  EXPECT_GT(linhas, 0) << "the guide's schema table has no row for " << nome;
}

INSTANTIATE_TEST_SUITE_P(Nomes, GuiaDeInstalacaoSchemas, testing::ValuesIn(kNomesDoEmissor),
                         [](const testing::TestParamInfo<const char*>& i) {
                           std::string nome;
                           for (const char* p = i.param; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) nome += *p;
                           return nome;
                         });

// The rows of the guide's message table say what the program says: for the messages of a
// text the database keeps in another encoding, of the notes' locks, of a character the
// layouts cannot carry, of the log file, of the settings file, of a branch without its
// portal login, of BAUHAUS's branch without city and state, of an answer that cannot be
// read (cut short, in another encoding than the one it declares, with a control
// character) or that came without a body (and the note left waiting for it), of a
// protocol the database refuses, of an NFS-e number of the note that the municipality does
// not know, of an installation's catalogue that cannot be used, of an NFS-e amount that is
// no number and of an NFS-e listed twice, the row that names the message (found by its
// beginning) matches what a run shows in its log or its dialogs.
TEST(GuiaDeInstalacao, MessageRowsSayWhatTheProgramSays) {
  QV_REQUIRE_FAMILIAS();
  ASSERT_GT(MensagensDoGuia().size(), 40u);
  const auto conferir = ConferirLinhaDoGuia;
  auto conf = [](TEmissor& e, const std::string& ATexto) {
    testsupport::WriteFile(e.pasta / "quorvane.conf", testsupport::ReadFile(e.pasta / "quorvane.conf") + ATexto);
  };
  {
    TEmissor e("COPLAN");
    BancoEmLatin1(e);
    e.Executar();
    conferir("O texto da coluna ... (nota 42, filial 1) não está em UTF-8", e.memo);
  }
  {
    TEmissor e("COPLAN");
    e.Db()->Execute("UPDATE NOTA_SERVICO SET RazaoSocialTomador = ?", {TVexaDbValue::Text("Jo\xC3\xA3o")});
    conf(e, "[BancoDados]\nCodificacao=WINDOWS-1252\n");
    e.Executar();
    conferir("O texto da coluna ... (nota 42, filial 1) está em UTF-8", e.memo);
  }
  {
    TEmissor e("COPLAN");
    conf(e, "[BancoDados]\nCodificacao=UTF-16\n");
    e.Executar();
    conferir("Codificação inválida", e.dialogos);
    EXPECT_EQ(e.dialogos.find("Servidor de banco de dados"), std::string::npos) << e.dialogos;
  }
  {
    TEmissor e("COPLAN");
    testsupport::WriteFile(e.PastaTravas(), "");
    e.Executar();
    conferir("Não foi possível criar a pasta das travas das notas", e.memo);
  }
  {
    TEmissor e("COPLAN");
    e.Db()->Execute("UPDATE NOTA_SERVICO SET RazaoSocialTomador = ?", {TVexaDbValue::Text("Ana \xCE\xA9")});
    fs::create_directories(e.ArquivoLog());
    EXPECT_EQ(e.Executar(), 0) << e.memo;
    conferir("ATENÇÃO: a coluna NOTA_SERVICO.RazaoSocialTomador", e.memo);
    conferir("Não foi possível abrir o arquivo de log", e.memo);
    conferir("O registro desta execução não foi gravado no arquivo de log", e.dialogos);
  }
  {
    TEmissor e("COPLAN");
    fs::remove_all(e.pasta / "LogNotaFiscalEletronica");
    testsupport::WriteFile(e.pasta / "LogNotaFiscalEletronica", "");
    e.Executar();
    conferir("Não foi possível criar a pasta ...: ...", e.memo);
  }
  // Without the portal login: a family that checks it with the others (Fiorilli), and one
  // that checks it as it writes the request (IPM).
  const struct {
    const char* provedor;
    std::vector<std::string> linhas;
  } semLogin[] = {{"FIORILLI", {"Emitente.WSUser não informado.", "Emitente.WSSenha não informada."}},
                  {"IPM", {"O provedor ... necessita que a propriedade"}}};
  for (const auto& c : semLogin) {
    SCOPED_TRACE(c.provedor);
    TEmissor e(c.provedor);
    e.Db()->Execute("UPDATE FILIAL SET NFSE_PORTAL_USUARIO = NULL, NFSE_PORTAL_SENHA = NULL");
    e.Executar();
    EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 0);
    for (const std::string& l : c.linhas) conferir(l, e.memo);
    // What the branch lacks is no failure of the connection.
    EXPECT_EQ(e.memo.find("Erro de Conex"), std::string::npos) << e.memo;
  }
  {
    // The branch's city without a name, its state without an abbreviation.
    TEmissor e("BAUHAUS");
    e.Db()->Execute("UPDATE LOCALIDADE SET NOME = ' ' WHERE COD_LOCALIDADE = (SELECT COD_LOCALIDADE FROM FILIAL "
                    "WHERE COD_FILIAL = 1)");
    e.Db()->Execute("UPDATE LOCALIDADE SET SIGLA = '' WHERE COD_LOCALIDADE = (SELECT L.COD_LOCALIDADE_PAI FROM "
                    "LOCALIDADE L JOIN FILIAL F ON F.COD_LOCALIDADE = L.COD_LOCALIDADE WHERE F.COD_FILIAL = 1)");
    e.Executar();
    conferir("Não foi informado a cidade e/ou estado", e.dialogos);
  }
  {
    // A UTF-8 text whose letter has a byte that is no character of Windows-1252 (Á).
    TEmissor e("COPLAN");
    e.Db()->Execute("UPDATE NOTA_SERVICO SET RazaoSocialTomador = ?", {TVexaDbValue::Text("\xC3\x81GUA LIMPA")});
    conf(e, "[BancoDados]\nCodificacao=WINDOWS-1252\n");
    e.Executar();
    conferir("O texto da coluna ... (nota 42, filial 1) está em UTF-8", e.memo);
  }
  {
    // A symbolic link that leads nowhere in the place of the locks' folder.
    TEmissor e("COPLAN");
    fs::create_directory_symlink(e.dir / "removida", e.PastaTravas());
    e.Executar();
    conferir("Não foi possível criar a pasta das travas das notas", e.memo);
    EXPECT_EQ(e.memo.find("espaço em disco"), std::string::npos) << e.memo;
  }
  {
    // Answers that cannot be read (an error page; cut short; in another encoding than the
    // one declared; with a stray byte; with a control character), and an answer without a
    // body: each said in Portuguese as its row has it; the note waits for its answer.
    using testsupport::TestRestServer;
    TestRestServer& servidor = TestRestServer::Shared();
    const std::string inicio =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<soap:Body><EnviarLoteRpsSincronoResposta><Protocolo>1";
    const std::string fim = "</Protocolo></EnviarLoteRpsSincronoResposta></soap:Body></soap:Envelope>";
    const std::string bytes = "Resposta ilegível da prefeitura: ...: XML mal formado na linha 1, coluna 240: bytes";
    const std::string caractere =
        "Resposta ilegível da prefeitura: ...: XML mal formado na linha 1, coluna 240: um caractere";
    const struct {
      const char* nome;
      std::string corpo;
      std::string linha;
      int status = 200;
      const char* tipo = "text/xml";
    } respostas[] = {
        {"error page", "<html><body>Erro interno</body></html>", "Resposta inválida da prefeitura", 500, "text/html"},
        {"cut short", inicio, "Resposta ilegível da prefeitura: HTTP"},
        {"Windows-1252 declared UTF-8", inicio + "S\xE3o Jos\xE9" + fim, bytes},
        {"stray 0xFF", inicio + "\xFF" + fim, bytes},
        // A line break before the declaration is passed over: the byte after it is told.
        {"a line break before the declaration, and a stray 0xFF", "\r\n" + inicio + "\xFF" + fim, bytes},
        {"a byte US-ASCII does not have",
         vexa::StringReplace(inicio, "UTF-8", "US-ASCII", vexa::rfReplaceAll) + "\xE7" + fim, bytes},
        {"control character", inicio + "\x1B" + fim, caractere},
        {"no body", "", "WebService retornou um XML vazio."},
    };
    for (const auto& r : respostas) {
      SCOPED_TRACE(r.nome);
      TEmissor e("COPLAN");
      CoplanNoServidor(e, servidor);
      servidor.Reset();
      TestRestServer::Route rota;
      rota.Method = "POST";
      rota.Path = "/coplan";
      rota.Status = r.status;
      rota.SetBytes(r.corpo);
      rota.Headers = {{"Content-Type", r.tipo}};
      servidor.SetRoutes({rota});
      e.Executar();
      conferir(r.linha, e.memo);
      conferir("A nota 42 ficou aguardando a resposta da prefeitura", e.memo);
      EXPECT_EQ(e.memo.find("Erro de Conex"), std::string::npos) << e.memo;
    }
  }
  {
    // The database refuses the protocol of the lot the municipality received.
    TEmissor e("COPLAN");
    e.m.Modo("pendente");
    e.Db()->Execute(
        "CREATE TRIGGER recusa BEFORE UPDATE OF Assinatura ON NOTA_SERVICO BEGIN SELECT RAISE(ABORT, 'disco cheio'); "
        "END");
    e.Executar();
    conferir("Não foi possível gravar o protocolo", e.memo);
  }
  {
    // A note marked as sent without protocol, holding an NFS-e, whose RPS the municipality
    // does not know: refused, on the error banner, nothing sent.
    TEmissor e("COPLAN");
    e.Db()->Execute("UPDATE NOTA_SERVICO SET SITUACAO_NFSE = 2, NUMERO_LOTE = NumeroRPS, NumeroNFSe = 12345");
    e.Executar();
    conferir("A nota 42 já tem a NFS-e 777 em NumeroNFSe, sem protocolo (Assinatura): a prefeitura", e.memo);
    EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 0);
    EXPECT_EQ(e.banner, quorvane::kBannerErro);
  }
  {
    // BAUHAUS: an NFS-e number the service does not know.
    TEmissor e("BAUHAUS");
    e.Db()->Execute("UPDATE NOTA_SERVICO SET NumeroNFSe = 999999999");
    e.Executar();
    conferir("A prefeitura não conhece a NFS-e", e.memo);
    EXPECT_EQ(e.banner, quorvane::kBannerErro);
  }
  // An NFS-e amount that is no number: its rate, with a no-break space inside it, read as
  // 0; its amount of services, with a stray byte inside it, whose net amount is smaller by
  // a withholding: the invoice holds the net amount, another fact. The note records the
  // NFS-e, and the alert names the element, the NFS-e, the text as it came and what the
  // invoice holds.
  const struct {
    const char* modo;
    const char* linha;     // the beginning of the guide's row
    std::string elemento;  // the element, the text and what the invoice holds, as patterns
    std::string texto;
    std::string fica;
    const char* estranho;  // the character inside the number, which the XML recorded keeps
  } ilegiveis[] = {
      {"valor-ilegivel", "Valor ilegível em ... da NFS-e 777: ... (lido", "ValoresNfse/Aliquota",
       "[0-9]\xC2\xA0\\.[0-9]+", "lido como 0", "\xC2\xA0"},
      {"servicos-ilegivel", "Valor ilegível em ... da NFS-e 777: ... (tomado de", "Valores/ValorServicos",
       "[0-9]\xC3\xBF[0-9.]+", "tomado de ValoresNfse/ValorLiquidoNfse: [0-9.]+,[0-9]{2}", "\xC3\xBF"},
  };
  for (const auto& k : ilegiveis) {
    SCOPED_TRACE(k.modo);
    TEmissor e("COPLAN");
    e.m.Modo(k.modo);
    EXPECT_EQ(e.Executar(), 0) << e.memo;
    auto n = e.NotaDb();
    EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
    conferir(k.linha, e.memo);
    const std::regex alerta("Valor ilegível em " + k.elemento + " da NFS-e " + n["NumeroNFSe"] + ": \"" + k.texto +
                            "\" \\(" + k.fica + "\\)");
    EXPECT_TRUE(std::regex_search(e.memo, alerta)) << e.memo;
    EXPECT_NE(n["XML"].find(k.estranho), std::string::npos) << n["XML"];
  }
  {
    // An NFS-e that states no net amount, with an income tax withheld: the note records it,
    // and the alert says the net amount computed (the services less the withholding).
    TEmissor e("COPLAN");
    e.m.Modo("sem-liquido");
    EXPECT_EQ(e.Executar(), 0) << e.memo;
    auto n = e.NotaDb();
    EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
    conferir("Valor calculado em ... da NFS-e 777", e.memo);
    const std::regex alerta("Valor calculado em ValorLiquidoNfse da NFS-e " + n["NumeroNFSe"] +
                            ": [0-9.]+,[0-9]{2} \\(serviços menos retenções e descontos\\)");
    EXPECT_TRUE(std::regex_search(e.memo, alerta)) << e.memo;
  }
  {
    // An answer that lists the NFS-e twice, the second listing with another ValorIss: one
    // NFS-e recorded, and the alert under its summary names the element.
    TEmissor e("COPLAN");
    e.m.Modo("listar-duas-vezes");
    EXPECT_EQ(e.Executar(), 0) << e.memo;
    EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "4") << e.memo;
    EXPECT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u);
    conferir("A NFS-e ... vem mais de uma vez", e.memo);
    EXPECT_NE(e.memo.find("ValorIss"), std::string::npos) << e.memo;
  }
  {
    // A folder in the place of the installation's catalogue.
    TEmissor e("COPLAN");
    const fs::path catalogo = e.pasta / "VexaNFSeXServicos.ini";
    fs::remove(catalogo);
    fs::create_directory(catalogo);
    e.Executar();
    conferir("Não foi possível usar o catálogo da instalação", e.memo);
  }
  {
    // The installation's catalogue without the branch's municipality.
    TEmissor e("COPLAN");
    const fs::path catalogo = e.pasta / "VexaNFSeXServicos.ini";
    testsupport::WriteFile(catalogo, std::regex_replace(testsupport::ReadFile(catalogo), std::regex("\n\\[5103403\\]\n"),
                                                        "\n[5103499]\n"));
    e.Executar();
    conferir("Código do Município [5103403] não Encontrado.", e.memo);
    EXPECT_NE(e.memo.find("Procurado no catálogo da instalação " + catalogo.string() + "."), std::string::npos) << e.memo;
  }
  for (const char* acrescimo : {"\n[PadraoNacional]\nCSTPisCofins=01   ; o CST\n",
                                "\n[PadraoNacional]\nCSTPisCofins=\n\n[PadraoNacional]\nCSTPisCofins=01\n"}) {
    // A code of the settings file with a comment after it; a section written twice.
    SCOPED_TRACE(acrescimo);
    TEmissor e("COPLAN");
    conf(e, acrescimo);
    e.Executar();
    conferir("Não foi possível usar o arquivo de configuração", e.dialogos);
  }
}

namespace pontaaponta {

// The banners of the guide's table (section 9, "O banner"), as the first column quotes them.
std::set<std::string> BannersDoGuia() {
  const std::vector<std::string> textos = TextosDaTabelaDoGuia("### O banner");
  return {textos.begin(), textos.end()};
}

// The banners a run showed, in order.
std::vector<std::string> BannersMostrados(const std::string& ATela) {
  std::vector<std::string> r;
  std::istringstream in(ATela);
  for (std::string linha; std::getline(in, linha);)
    if (linha.rfind("== ", 0) == 0) r.push_back(linha.substr(3));
  return r;
}

}  // namespace pontaaponta

// The guide's banner table holds every banner the program shows, as it shows it, and no
// other; the banners of a note left waiting and then queried are those the rows say, on
// a municipality's own service and on the national service.
TEST(GuiaDeInstalacao, BannerRowsAreTheBannersTheProgramShows) {
  QV_REQUIRE_FAMILIAS();
  using namespace quorvane;
  const std::set<std::string> programa = {kBannerInicial,   kBannerVerificandoRps, kBannerEnviandoRps,
                                          kBannerInicialNacional, kBannerVerificandoDps, kBannerEnviandoDps,
                                          kBannerNenhumRps, kBannerEmitida, kBannerErro, kBannerAguardando,
                                          kBannerAguardandoNacional, kBannerJaEmitida, kBannerOutraExecucao};
  EXPECT_EQ(BannersDoGuia(), programa);
  const struct {
    const char* provedor;
    bool nacional;
    const char* perder;  // the municipality's mode of the first run
    std::vector<std::string> primeira, segunda;
  } casos[] = {
      {"COPLAN", false, "pendente",
       {kBannerInicial, kBannerEnviandoRps, kBannerAguardando},
       {kBannerInicial, kBannerVerificandoRps, kBannerEmitida}},
      {"FIORILLI", true, "perder",
       {kBannerInicial, kBannerInicialNacional, kBannerEnviandoDps, kBannerAguardandoNacional},
       {kBannerInicial, kBannerInicialNacional, kBannerVerificandoDps, kBannerEmitida}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.provedor);
    TEmissor e(c.provedor);
    if (c.nacional) ParaOPadraoNacional(e, c.provedor);
    e.m.Modo(c.perder);
    e.Executar();
    EXPECT_EQ(BannersMostrados(e.tela), c.primeira) << e.tela;
    e.m.Modo("emitir");
    EXPECT_EQ(e.Executar(), 0) << e.memo;
    EXPECT_EQ(BannersMostrados(e.tela), c.segunda) << e.tela;
    EXPECT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u);
  }
}

// The guide's rows of a note value that is no number and of a locks' folder whose link
// loops say what a run says: the column by its table and the note, the link and what to do;
// nothing is sent.
TEST(GuiaDeInstalacao, RowsOfANoteValueThatIsNoNumberAndOfALinkThatLoops) {
  QV_REQUIRE_FAMILIAS();
  {
    TEmissor e("COPLAN");
    e.Db()->Execute("UPDATE NOTA_SERVICO SET NumeroRPS = 'abc'");
    e.Executar();
    ConferirLinhaDoGuia("A coluna ... (nota 42, filial 1) tem o valor", e.memo);
    EXPECT_NE(e.memo.find("A coluna NOTA_SERVICO.NumeroRPS (nota " + e.nota +
                          ", filial 1) tem o valor \"abc\", que não é um número inteiro."),
              std::string::npos)
        << e.memo;
    EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 0);
    EXPECT_EQ(e.banner, quorvane::kBannerErro);
  }
  {
    TEmissor e("COPLAN");
    fs::create_directory_symlink(e.PastaTravas(), e.PastaTravas());
    e.Executar();
    ConferirLinhaDoGuia("Não foi possível criar a pasta das travas das notas", e.memo);
    EXPECT_NE(e.memo.find("os links formam um ciclo"), std::string::npos) << e.memo;
    EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 0);
  }
}

// AGILI's service received the RPS and has not processed it yet (a protocol, no NFS-e):
// the run records the protocol and the first answer document as every other name does,
// and ends saying that the note waits; the next run asks for the RPS with that protocol,
// sends nothing, and records the NFS-e keeping them.
TEST(PontaAPonta, AgiliRpsReceivedNotProcessedRecordsItsProtocolAndTheRerunQueries) {
  if (!vexa::TVexaNFSeXProviderManager::Registrado(vexa::proAgili, vexa::ve100))
    GTEST_SKIP() << "the Agili family is not in this build";
  TEmissor e("AGILI");
  e.m.Modo("pendente");
  EXPECT_NE(e.Executar(), 0) << e.memo;
  const auto envio = e.m.Diario(e.inicioDiario);
  ASSERT_EQ(envio.size(), 1u) << testing::PrintToString(envio);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(envio[0], m, std::regex("GerarNfseEnvio .* -> pendente ([0-9]+)$"))) << envio[0];
  const std::string protocolo = m[1];
  auto n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "2") << e.memo;
  EXPECT_EQ(n["Assinatura"], protocolo) << e.memo;
  EXPECT_NE(n["XML_RETORNO"].find("DeclaracaoPrestacaoServico"), std::string::npos) << n["XML_RETORNO"];
  EXPECT_EQ(e.memo.find("X203"), std::string::npos) << e.memo;
  EXPECT_EQ(e.banner, quorvane::kBannerAguardando);
  EXPECT_NE(e.memo.find("ainda não foi confirmada pela prefeitura"), std::string::npos) << e.memo;
  const std::string primeiroRetorno = n["XML_RETORNO"];

  e.m.Modo("emitir");
  const size_t inicio = e.m.TamanhoDiario();
  EXPECT_EQ(e.Executar(), 0) << e.memo;
  const auto consulta = e.m.Diario(inicio);
  EXPECT_EQ(Envios(consulta), 0) << testing::PrintToString(consulta);
  EXPECT_TRUE(Contem(consulta, "ConsultarNfseRpsEnvio")) << testing::PrintToString(consulta);
  n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
  EXPECT_EQ(e.m.NFSeDoRps(e.rps), std::vector<std::string>{n["NumeroNFSe"]});
  EXPECT_EQ(n["Assinatura"], protocolo);
  EXPECT_EQ(n["XML_RETORNO"], primeiroRetorno);
  EXPECT_EQ(e.banner, quorvane::kBannerEmitida);
}

// ---------------------------------------------------------------------------
// The national standard: the branch's municipality put on it in the catalogue, as an
// installer does it (guide, section 6.2), the test municipality serving the national
// emission service. Every name served through the component issues the note there: one
// signed DPS, valid against the official schema, sent once; the NFS-e recorded; a run
// whose answer was lost completed by the next one without a second send.

namespace pontaaponta {

// Every DPS the run saved (a document whose root is "DPS") is valid against the official
// schema of version 1.01 and carries a signature that verifies; returns how many there are.
int ConferirDPSSalvas(const fs::path& APasta) {
  const fs::path xsd = testsupport::SharedFile("schemas/nacional_official_zip_v1.01_20260209/1.01/DPS_v1.01.xsd");
  int n = 0;
  for (const auto& f : fs::recursive_directory_iterator(APasta)) {
    if (!f.is_regular_file() || f.path().extension() != ".xml") continue;
    const std::string texto = testsupport::ReadFile(f.path());
    if (!std::regex_search(texto, std::regex("^(<\\?xml[^>]*\\?>)?\\s*<([A-Za-z0-9_]+:)?DPS[ >]"))) continue;
    ++n;
    EXPECT_EQ(testsupport::ContarAssinaturas(f.path()), 1) << f.path();
    EXPECT_EQ(testsupport::FalhasDeAssinatura(f.path(), APasta / "certificados/ca.crt"), std::vector<std::string>{});
    if (xsd.empty()) continue;  // skipped (no ../shared) or failed (no file) by SharedFile
    std::string saida;
    EXPECT_EQ(testsupport::ValidarComoXmllint(xsd, f.path(), &saida), 0) << f.path() << "\n" << saida;
  }
  return n;
}

}  // namespace pontaaponta

class PontaAPontaNacional : public testing::TestWithParam<const char*> {};

TEST_P(PontaAPontaNacional, NoteIsIssuedRecordedAndSentOnce) {
  QV_REQUIRE_FAMILIAS();
  const std::string provedor = GetParam();
  TEmissor e(provedor);
  ParaOPadraoNacional(e, provedor);
  ASSERT_EQ(e.Executar(), 0) << e.memo;
  const auto diario = e.m.Diario(e.inicioDiario);
  EXPECT_EQ(Nacionais(diario, "NFSe_Post"), 1) << testing::PrintToString(diario);
  EXPECT_TRUE(Contem(diario, "/SefinNacional NFSe_Post cert=SALAO EXEMPLO LTDA:11222333000181 assinaturas=1 -> emitida "))
      << testing::PrintToString(diario);
  const auto emitidas = e.m.NFSeDoRps(e.rps);
  ASSERT_EQ(emitidas.size(), 1u) << testing::PrintToString(diario);

  auto n = e.NotaDb();
  EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
  EXPECT_EQ(n["NumeroNFSe"], emitidas[0]);
  // The protocol is the DPS's Id, the verification code the NFS-e's access key.
  EXPECT_TRUE(std::regex_match(n["Assinatura"], std::regex("DPS[0-9]{42}"))) << n["Assinatura"];
  EXPECT_TRUE(std::regex_match(n["CodigoVerificacao"], std::regex("[0-9]{50}"))) << n["CodigoVerificacao"];
  EXPECT_TRUE(Contem(diario, n["CodigoVerificacao"])) << "the key the service gave";
  EXPECT_NE(n["XML"].find("<NFSe"), std::string::npos);
  EXPECT_NE(n["XML"].find(n["CodigoVerificacao"]), std::string::npos);
  ASSERT_TRUE(fs::exists(n["NOME_ARQUIVO"])) << n["NOME_ARQUIVO"];
  EXPECT_EQ(testsupport::ContarAssinaturas(n["NOME_ARQUIVO"]), 2) << "the service's and the DPS's";
  EXPECT_EQ(e.Db()->Query("SELECT PROTOCOLO FROM COMANDA_RPS WHERE COD_NOTA_SERVICO = ?",
                          {TVexaDbValue::Integer(std::stoi(e.nota))}).Rows.at(0).at(0).AsString(),
            n["Assinatura"]);
  EXPECT_EQ(e.banner, quorvane::kBannerEmitida);
  EXPECT_NE(e.memo.find("Protocolo/Lote..: " + n["Assinatura"]), std::string::npos) << e.memo;
  EXPECT_EQ(e.memo.find("ATENÇÃO: PARAMETRO.TIPO_NFSE"), std::string::npos) << e.memo;
  ConferirLinhaDoGuia("O catálogo indica o padrão nacional", e.memo);
  // The demo note made for the national standard holds what the route needs: no warning.
  EXPECT_EQ(e.memo.find("CodigoTributacaoMunicipio"), std::string::npos) << e.memo;
  EXPECT_NE(e.NotaDb()["XML"].find("<xDescServ>Corte e escova</xDescServ>"), std::string::npos);
  EXPECT_GE(ConferirDPSSalvas(e.pasta), 1);
  EXPECT_GE(ConferirAssinaturas(e.pasta), 2);

  // A second run finds the note issued: nothing goes out, nothing changes.
  const std::string estado = e.Estado();
  const size_t antes = e.m.TamanhoDiario();
  EXPECT_EQ(e.Executar(), 0) << e.memo;
  EXPECT_TRUE(e.m.Diario(antes).empty()) << testing::PrintToString(e.m.Diario(antes));
  EXPECT_EQ(e.Estado(), estado);
  EXPECT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Nomes, PontaAPontaNacional, testing::ValuesIn(kNomesNacionais),
                         [](const testing::TestParamInfo<const char*>& i) { return NomeDeTeste(i.param); });

// A note that keeps the municipal code of the municipal layouts (6 digits): the DPS goes
// without it, and the log says so.
TEST(PontaAPontaNacional, AMunicipalCodeOfAnotherFormGoesOutWithoutTheDpsSayingSo) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("COPLAN");
  ParaOPadraoNacional(e, "COPLAN");
  e.Db()->Execute("UPDATE NOTA_SERVICO SET CodigoTributacaoMunicipio = '060101' WHERE COD_NOTA_SERVICO = ?",
                  {TVexaDbValue::Integer(std::stoi(e.nota))});
  ASSERT_EQ(e.Executar(), 0) << e.memo;
  ConferirLinhaDoGuia("ATENÇÃO: NOTA_SERVICO.CodigoTributacaoMunicipio", e.memo);
  EXPECT_EQ(e.NotaDb()["XML"].find("cTribMun"), std::string::npos);
}

// The service issued the NFS-e and its answer never arrived: the connection closed
// without it, or the run killed the moment the NFS-e was issued. The note stays sent and
// awaiting; the next run asks for the DPS by its Id and for the NFS-e by the key the
// service gives, and records it: one send, one NFS-e.
TEST(PontaAPontaNacional, AnswerLostAfterTheServiceIssuedIsCompletedByTheNextRunWithOneSend) {
  QV_REQUIRE_FAMILIAS();
  for (const char* provedor : {"COPLAN", "IPM"}) {
    for (const bool morta : {false, true}) {
      SCOPED_TRACE(std::string(provedor) + (morta ? ", killed" : ", connection closed"));
      TEmissor e(provedor);
      ParaOPadraoNacional(e, provedor);
      if (morta) {
        ASSERT_TRUE(RodarAteAEmissao(e));
      } else {
        e.m.Modo("perder");
        EXPECT_NE(e.Executar(), 0) << e.memo;
        e.m.Modo("emitir");
      }
      ASSERT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u);
      auto n = e.NotaDb();
      ASSERT_EQ(n["SITUACAO_NFSE"], "2") << e.memo;
      EXPECT_EQ(n["NumeroNFSe"], "<NULL>");

      const size_t antes = e.m.TamanhoDiario();
      ASSERT_EQ(e.Executar(), 0) << e.memo;
      const auto segunda = e.m.Diario(antes);
      EXPECT_EQ(Nacionais(segunda, "NFSe_Post"), 0) << testing::PrintToString(segunda);
      EXPECT_EQ(Nacionais(segunda, "Dps_Get"), 1) << testing::PrintToString(segunda);
      EXPECT_EQ(Nacionais(segunda, "NFSe_Get"), 1) << testing::PrintToString(segunda);
      const auto emitidas = e.m.NFSeDoRps(e.rps);
      ASSERT_EQ(emitidas.size(), 1u);
      EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 1);
      n = e.NotaDb();
      EXPECT_EQ(n["SITUACAO_NFSE"], "4") << e.memo;
      EXPECT_EQ(n["NumeroNFSe"], emitidas[0]);
      EXPECT_TRUE(std::regex_match(n["Assinatura"], std::regex("DPS[0-9]{42}"))) << n["Assinatura"];
      EXPECT_TRUE(std::regex_match(n["CodigoVerificacao"], std::regex("[0-9]{50}"))) << n["CodigoVerificacao"];
      EXPECT_NE(n["XML"].find("<NFSe"), std::string::npos);
      EXPECT_EQ(e.banner, quorvane::kBannerEmitida);
      ConferirLinhaDoGuia("A DPS ... foi enviada sem que a resposta fosse gravada", e.memo);
      // It speaks to the national service, not to the municipality.
      EXPECT_NE(e.memo.find("Consultando a DPS DPS"), std::string::npos) << e.memo;
      EXPECT_NE(e.memo.find(" no serviço nacional (tentativa 1 de 1)…"), std::string::npos) << e.memo;
      EXPECT_EQ(e.memo.find("na prefeitura"), std::string::npos) << e.memo;
      EXPECT_GE(ConferirAssinaturas(e.pasta), 2);
    }
  }
}

// The service says it has no NFS-e for the DPS of a note left marked as sent (the run
// ended before the request went out, whatever the mark says): the DPS is sent then, once.
// A note with a protocol is never sent again: one sent to the municipality's own service
// before it moved to the national standard (its protocol no DPS's) ends in error saying
// what to check, without asking; one whose DPS the service does not know keeps waiting.
// Two runs of one note at once, from one folder or from two installations over one
// database: one DPS goes out, the other run leaves the note alone.
TEST(PontaAPontaNacional, TwoRunsOfOneNoteSendOneDps) {
  QV_REQUIRE_FAMILIAS();
  for (const bool outraPasta : {false, true}) {
    SCOPED_TRACE(outraPasta ? "from another installation" : "from the same folder");
    TEmissor e("BETHA");
    ParaOPadraoNacional(e, "BETHA");
    const size_t inicio = e.m.TamanhoDiario();
    DuasExecucoesDeUmaNota(e, "BETHA", outraPasta ? e.SegundaPasta() : e.pasta);
    EXPECT_EQ(Nacionais(e.m.Diario(inicio), "NFSe_Post"), 2) << "one DPS for each of the two times";
  }
}

namespace {

// The mark and the record of a send through the national service whose request never
// went out: the DPS's Id made of the branch's municipality, the company's CNPJ, the
// note's series and number.
void MarcarEnvioNacional(TEmissor& e) {
  auto db = e.Db();
  db->Execute("UPDATE NOTA_SERVICO SET SITUACAO_NFSE = 2 WHERE COD_NOTA_SERVICO = ?",
              {TVexaDbValue::Integer(std::stoi(e.nota))});
  db->Execute(quorvane::ComandoSqlEnvio(quorvane::TComandoEnvio::CriarTabela, db->Dialect()));
  const std::string municipio =
      db->Query("SELECT L.COD_IBGE_CIDADE FROM FILIAL F JOIN LOCALIDADE L ON L.COD_LOCALIDADE = F.COD_LOCALIDADE")
          .Rows.at(0).at(0).AsString();
  const std::string serie =
      db->Query("SELECT SerieRPS FROM NOTA_SERVICO WHERE COD_NOTA_SERVICO = " + e.nota).Rows.at(0).at(0).AsString();
  const std::string id = "DPS" + municipio + "211222333000181" + std::string(5 - serie.size(), '0') + serie +
                         std::string(15 - e.rps.size(), '0') + e.rps;
  db->Execute(quorvane::ComandoSqlEnvio(quorvane::TComandoEnvio::Gravar, db->Dialect()),
              {TVexaDbValue::Integer(1), TVexaDbValue::Integer(std::stoi(e.nota)), TVexaDbValue::Integer(0),
               TVexaDbValue::Text("nacional"), TVexaDbValue::Text("COPLAN"), TVexaDbValue::Text(e.rps),
               TVexaDbValue::Text(serie), TVexaDbValue::Text(e.rps), TVexaDbValue::Text(id),
               TVexaDbValue::Text("01/01/2026 10:00:00 -04:00"), TVexaDbValue::Text("52998224725"),
               TVexaDbValue::Text("150.00"), TVexaDbValue::Null(), TVexaDbValue::Null()});
}

}  // namespace

TEST(PontaAPontaNacional, DpsTheServiceDoesNotKnowIsSentOnlyWhenTheNoteHasNoProtocol) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("COPLAN");
  ParaOPadraoNacional(e, "COPLAN");
  MarcarEnvioNacional(e);
  ASSERT_EQ(e.Executar(), 0) << e.memo;
  auto diario = e.m.Diario(e.inicioDiario);
  EXPECT_EQ(Nacionais(diario, "Dps_Get"), 1) << testing::PrintToString(diario);
  EXPECT_EQ(Nacionais(diario, "NFSe_Post"), 1) << testing::PrintToString(diario);
  EXPECT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u);
  EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "4") << e.memo;
  ConferirLinhaDoGuia("O serviço nacional não tem NFS-e para a DPS ...: ela será enviada de novo.", e.memo);

  const struct {
    const char* protocolo;
    int consultas;
    const char* banner;
    const char* linha;
  } enviadas[] = {
      {"20261234", 0, quorvane::kBannerErro, "A nota 42 tem o protocolo"},
      {"DPS510340321122233300018100001000000000999999", 1, quorvane::kBannerAguardandoNacional,
       "O serviço nacional não tem NFS-e para a DPS ..., que a nota tem por protocolo"},
  };
  for (const auto& c : enviadas) {
    SCOPED_TRACE(c.protocolo);
    e.Renovar();
    e.Db()->Execute("UPDATE NOTA_SERVICO SET SITUACAO_NFSE = 2, Assinatura = ? WHERE COD_NOTA_SERVICO = ?",
                    {TVexaDbValue::Text(c.protocolo), TVexaDbValue::Integer(std::stoi(e.nota))});
    EXPECT_NE(e.Executar(), 0) << e.memo;
    diario = e.m.Diario(e.inicioDiario);
    EXPECT_EQ(Nacionais(diario, "Dps_Get"), c.consultas) << testing::PrintToString(diario);
    EXPECT_EQ(Nacionais(diario, "NFSe_Post"), 0) << testing::PrintToString(diario);
    EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "2");
    EXPECT_EQ(e.banner, c.banner) << e.memo;
    ConferirLinhaDoGuia(c.linha, e.memo);
  }

  // A note with an NFS-e number and no protocol, whose DPS the service does not know: not
  // sent again, with the words of every route.
  e.Renovar();
  MarcarEnvioNacional(e);
  e.Db()->Execute("UPDATE NOTA_SERVICO SET NumeroNFSe = 777 WHERE COD_NOTA_SERVICO = " + e.nota);
  EXPECT_NE(e.Executar(), 0) << e.memo;
  diario = e.m.Diario(e.inicioDiario);
  EXPECT_EQ(Nacionais(diario, "NFSe_Post"), 0) << testing::PrintToString(diario);
  EXPECT_EQ(e.memo.find("será enviada de novo"), std::string::npos) << e.memo;
  EXPECT_EQ(e.banner, quorvane::kBannerErro);
  ConferirLinhaDoGuia("A nota 42 já tem a NFS-e 777 em NumeroNFSe, sem protocolo (Assinatura): o serviço nacional",
                      e.memo);
}

// A note issued at the service whose record the management system undid (status and
// number cleared): the DPS built again (another dhEmi, another signature), refused as one
// the service has (E0014), is not the DPS of the NFS-e the service has, which the run asks
// for (by the key the refusal names, else by the DPS) and does not record. The mark is
// undone, and the message names the key and says to record that NFS-e by hand when it is
// the note's; no second NFS-e is issued.
TEST(PontaAPontaNacional, DpsTheServiceHasAlreadyIsNeverRecordedByAFirstSendOfIt) {
  QV_REQUIRE_FAMILIAS();
  for (const bool semChave : {false, true}) {
    SCOPED_TRACE(semChave ? "E0014 without the key" : "E0014 naming the key");
    TEmissor e("FIORILLI");
    ParaOPadraoNacional(e, "FIORILLI");
    // The first DPS an hour earlier: the one built again is another document.
    TRelogioAdiantado antes1h;
    antes1h.horas = -1;
    e.relogio = &antes1h;
    ASSERT_EQ(e.Executar(), 0) << e.memo;
    e.relogio = nullptr;
    const auto primeira = e.NotaDb();
    e.Db()->Execute("UPDATE NOTA_SERVICO SET SITUACAO_NFSE = NULL, Assinatura = NULL, NumeroNFSe = NULL, "
                    "CodigoVerificacao = NULL, XML = NULL, XML_RETORNO = NULL WHERE COD_NOTA_SERVICO = ?",
                    {TVexaDbValue::Integer(std::stoi(e.nota))});
    const std::string antes = e.Estado();
    if (semChave) e.m.Modo("e0014-sem-chave");
    const size_t inicio = e.m.TamanhoDiario();
    EXPECT_NE(e.Executar(), 0) << e.memo;
    e.m.Modo("emitir");
    const auto segunda = e.m.Diario(inicio);
    EXPECT_TRUE(Contem(segunda, "recusada E0014")) << testing::PrintToString(segunda);
    EXPECT_EQ(Nacionais(segunda, "NFSe_Post"), 1) << testing::PrintToString(segunda);
    EXPECT_EQ(Nacionais(segunda, "Dps_Get"), semChave ? 1 : 0) << testing::PrintToString(segunda);
    EXPECT_EQ(Nacionais(segunda, "NFSe_Get"), 1) << testing::PrintToString(segunda);
    EXPECT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u);
    EXPECT_EQ(e.Estado(), antes) << e.memo;
    EXPECT_TRUE(RegistrosDeEnvio(e).empty());
    EXPECT_EQ(e.banner, quorvane::kBannerErro);
    EXPECT_NE(e.memo.find(primeira.at("CodigoVerificacao")), std::string::npos) << e.memo;
    EXPECT_NE(e.memo.find("que esta nota não enviou"), std::string::npos) << e.memo;
    EXPECT_NE(e.memo.find("registre-a na nota pelo sistema de gestão"), std::string::npos) << e.memo;
    ConferirLinhaDoGuia("A série ... e o número ... da DPS", e.memo);
  }
}

// The answer of a DPS lost after the service issued it (the run killed there), and the
// service's DPS query behind its emissions (it does not find the DPS yet): the DPS is sent
// again, as the service said it had none, and refused as one the service has (E0014). The
// send of that DPS was open before this run, so its NFS-e is asked for by the key the
// refusal names and recorded: one NFS-e. An E0014 without the key leaves the note waiting
// for the DPS query, which a later run completes.
TEST(PontaAPontaNacional, DpsSentAgainByAnOpenSendIsCompletedWithItsNfse) {
  QV_REQUIRE_FAMILIAS();
  for (const bool semChave : {false, true}) {
    SCOPED_TRACE(semChave ? "E0014 without the key" : "E0014 naming the key");
    TEmissor e("FIORILLI");
    ParaOPadraoNacional(e, "FIORILLI");
    ASSERT_TRUE(RodarAteAEmissao(e));
    ASSERT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u);
    e.m.Modo(semChave ? "dps-atrasada+e0014-sem-chave" : "dps-atrasada");
    size_t inicio = e.m.TamanhoDiario();
    const int rc = e.Executar();
    e.m.Modo("emitir");
    auto diario = e.m.Diario(inicio);
    EXPECT_TRUE(Contem(diario, "recusada E0014")) << testing::PrintToString(diario);
    EXPECT_EQ(Nacionais(diario, "NFSe_Post"), 1) << testing::PrintToString(diario);
    if (semChave) {
      EXPECT_NE(rc, 0) << e.memo;
      ConferirLinhaDoGuia("O serviço nacional recusou a DPS", e.memo);
      EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "2");
      EXPECT_EQ(e.banner, quorvane::kBannerAguardandoNacional) << e.memo;
      inicio = e.m.TamanhoDiario();
      ASSERT_EQ(e.Executar(), 0) << e.memo;
      diario = e.m.Diario(inicio);
      EXPECT_EQ(Nacionais(diario, "NFSe_Post"), 0) << testing::PrintToString(diario);
    } else {
      EXPECT_EQ(rc, 0) << e.memo;
      EXPECT_EQ(Nacionais(diario, "NFSe_Get"), 1) << testing::PrintToString(diario);
      ConferirLinhaDoGuia("O serviço nacional já tinha a DPS", e.memo);
    }
    EXPECT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u);
    const auto n = e.NotaDb();
    EXPECT_EQ(n.at("SITUACAO_NFSE"), "4") << e.memo;
    EXPECT_EQ(n.at("NumeroNFSe"), e.m.NFSeDoRps(e.rps)[0]);
    EXPECT_TRUE(RegistrosDeEnvio(e).empty());
    EXPECT_EQ(e.banner, quorvane::kBannerEmitida);
  }
}

// A note whose DPS would need what it does not state, or in another form, stops before
// anything is built or sent, naming the column and the form it needs.
TEST(PontaAPontaNacional, NoteWithoutWhatTheDpsNeedsStopsNamingTheColumn) {
  QV_REQUIRE_FAMILIAS();
  const struct {
    const char* sql;
    const char* citado;
  } casos[] = {
      {"UPDATE NOTA_SERVICO SET ItemListaServico = '0601'", "NOTA_SERVICO.ItemListaServico tem \"0601\""},
      {"UPDATE NOTA_SERVICO SET SerieRPS = 'A1'", "NOTA_SERVICO.SerieRPS tem \"A1\""},
      {"UPDATE FILIAL SET CODIGO_REGIME_TRIBUTARIO = NULL", "FILIAL.CODIGO_REGIME_TRIBUTARIO"},
  };
  TEmissor e("PUBLICA");
  ParaOPadraoNacional(e, "PUBLICA");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.sql);
    e.Renovar();
    e.Db()->Execute(c.sql);
    EXPECT_NE(e.Executar(), 0) << e.memo;
    EXPECT_TRUE(e.m.Diario(e.inicioDiario).empty()) << testing::PrintToString(e.m.Diario(e.inicioDiario));
    EXPECT_NE(e.memo.find(c.citado), std::string::npos) << e.memo;
    EXPECT_NE(e.memo.find(quorvane::kMsgNadaEnviadoNacional), std::string::npos) << e.memo;
    EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "<NULL>");
    ConferirLinhaDoGuia("A nota 42 não pode ir pelo padrão nacional", e.memo);
  }
}

namespace pontaaponta {

// The leaf elements of the DPS an NFS-e of the national service holds (the DPS as the
// service received it, infNFSe/DPS/infDPS), by their path under infDPS
// ("toma/end/endNac/CEP").
std::map<std::string, std::string> ElementosDaDps(const std::string& ANFSe) {
  std::map<std::string, std::string> r;
  vexa::TVexaXmlDocument doc;
  doc.LoadFromXml(ANFSe);
  const vexa::TVexaXmlNode* inf = doc.Root() ? doc.Root()->Childrens().FindAnyNs("infNFSe") : nullptr;
  const vexa::TVexaXmlNode* dps = inf ? inf->Childrens().FindAnyNs("DPS") : nullptr;
  const vexa::TVexaXmlNode* infDps = dps ? dps->Childrens().FindAnyNs("infDPS") : nullptr;
  if (!infDps) return r;
  std::function<void(const vexa::TVexaXmlNode&, const std::string&)> colher = [&](const vexa::TVexaXmlNode& ANo,
                                                                                   const std::string& ACaminho) {
    bool filhos = false;
    for (const vexa::TVexaXmlNode* f : ANo.Childrens()) {
      if (f->NodeType() != vexa::ntElement) continue;
      filhos = true;
      colher(*f, ACaminho.empty() ? f->LocalName() : ACaminho + "/" + f->LocalName());
    }
    if (!filhos) r[ACaminho] = ANo.Content();
  };
  colher(*infDps, "");
  return r;
}

void ConferirDps(const std::map<std::string, std::string>& ADps,
                 const std::vector<std::pair<std::string, std::string>>& AEsperado) {
  for (const auto& [caminho, valor] : AEsperado) {
    if (caminho[0] == '-') {
      for (const auto& [c, v] : ADps) EXPECT_NE(c.rfind(caminho.substr(1), 0), 0u) << c << " = " << v;
      continue;
    }
    const auto it = ADps.find(caminho);
    if (it == ADps.end())
      ADD_FAILURE() << caminho << " is not in the DPS\n" << testing::PrintToString(ADps);
    else
      EXPECT_EQ(it->second, valor) << caminho;
  }
}

// The NFS-e's net value ("vLiq" of infNFSe/valores), as it states it.
std::string ValorLiquido(const std::string& ANFSe) {
  std::smatch m;
  return std::regex_search(ANFSe, m, std::regex("<(?:[A-Za-z0-9_]+:)?vLiq>([^<]*)<")) ? m[1].str() : std::string();
}

// One note of the table the national route is tried with: what the test changes in the
// demo note (its services' value 150.00, rate 2.00, a CPF taker with a whole address), the
// [PadraoNacional] lines of quorvane.conf, and what the DPS must state (an empty text: the
// element is absent; "-" before a path: no element under it), the NFS-e's net value, and
// the beginning of the guide's row of the warning the run logs (none: no warning).
struct TNotaNacional {
  const char* nome;
  const char* sql;
  const char* conf;
  std::vector<std::pair<std::string, std::string>> dps;
  const char* liquido;
  const char* aviso = nullptr;
};

const TNotaNacional kNotasNacionais[] = {
    {"CPF, no address, special regime 1",
     "UPDATE NOTA_SERVICO SET EnderecoTomador = NULL, NumeroTomador = NULL, ComplementoTomador = NULL, "
     "BairroTomador = NULL, CodigoMunicipioTomador = NULL, CepTomador = NULL, RegimeEspecialTributacao = 1",
     "",
     {{"toma/CPF", "52998224725"},
      {"toma/xNome", "Maria Cliente"},
      {"-toma/end", ""},
      {"toma/fone", "6533334444"},
      {"toma/email", "maria@example.com"},
      {"prest/regTrib/regEspTrib", "3"},
      {"-valores/trib/tribFed", ""}},
     "150.00"},
    {"whole address, special regime 2", "UPDATE NOTA_SERVICO SET RegimeEspecialTributacao = 2", "",
     {{"toma/CPF", "52998224725"},
      {"toma/end/endNac/CEP", "78005000"},
      {"toma/end/xLgr", "Rua das Flores"},
      {"toma/end/nro", "100"},
      {"toma/end/xCpl", "Sala 2"},
      {"toma/end/xBairro", "Centro"},
      {"prest/regTrib/regEspTrib", "2"}},
     "150.00"},
    {"CNPJ, special regime 3",
     "UPDATE NOTA_SERVICO SET CnpjTomador = '11.222.333/0001-81', RegimeEspecialTributacao = 3", "",
     {{"toma/CNPJ", "11222333000181"}, {"-toma/CPF", ""}, {"prest/regTrib/regEspTrib", "6"}},
     "150.00"},
    {"no document, special regime 4", "UPDATE NOTA_SERVICO SET CnpjTomador = NULL, RegimeEspecialTributacao = 4", "",
     {{"toma/cNaoNIF", "0"}, {"-toma/CPF", ""}, {"toma/xNome", "Maria Cliente"}, {"prest/regTrib/regEspTrib", "1"}},
     "150.00"},
    {"federal withholdings, special regime 5",
     "UPDATE NOTA_SERVICO SET ValorIR = 2.25, ValorINSS = 16.5, ValorCSLL = 1.5, ValorPIS = 0.98, ValorCOFINS = 4.5, "
     "RegimeEspecialTributacao = 5",
     "CSTPisCofins=01\nBasePisCofins=ValorServicos\n",
     {{"valores/trib/tribFed/piscofins/CST", "01"},
      {"valores/trib/tribFed/piscofins/vBCPisCofins", "150.00"},
      {"valores/trib/tribFed/piscofins/vPis", "0.98"},
      {"valores/trib/tribFed/piscofins/vCofins", "4.50"},
      {"valores/trib/tribFed/piscofins/tpRetPisCofins", "3"},
      {"valores/trib/tribFed/vRetCP", "16.50"},
      {"valores/trib/tribFed/vRetIRRF", "2.25"},
      {"valores/trib/tribFed/vRetCSLL", "1.50"},
      {"prest/regTrib/regEspTrib", "0"},
      {"prest/regTrib/opSimpNac", "3"}},
     "124.27",
     // MEI on the note, ME/EPP on the branch: the branch's goes.
     "ATENÇÃO: NOTA_SERVICO.RegimeEspecialTributacao da nota 42"},
    {"withheld ISS, special regime 6",
     "UPDATE NOTA_SERVICO SET ISSRetido = 1, ValorISSRetido = 3, RegimeEspecialTributacao = 6", "",
     {{"valores/trib/tribMun/tpRetISSQN", "2"},
      {"valores/trib/tribMun/pAliq", "2.00"},
      {"valores/trib/tribMun/tribISSQN", "1"},
      {"prest/regTrib/regEspTrib", "0"}},
     "147.00"},
};

// What differs between the DPS of one note sent under two names: the municipality's
// codes, the time, the number of the RPS (each run's own).
std::map<std::string, std::string> SemCodigosDoMunicipio(std::map<std::string, std::string> ADps) {
  for (const char* variavel : {"dhEmi", "dCompet", "nDPS", "cLocEmi", "serv/locPrest/cLocPrestacao", "toma/end/endNac/cMun"})
    ADps.erase(variavel);
  return ADps;
}

}  // namespace pontaaponta

// The table of notes through the national service, for each of the 13 names: the DPS
// the service receives states what the note states, element by element (no address
// where the note has none, the federal withholdings, the special regime, the taker's
// document), nothing a name's builder would fill in, and the same for every name (only
// the municipality's codes and the time differ); every DPS is valid against the official
// schema, the NFS-e's net value is the note's. PIS and COFINS without the installer's
// setting stop the note naming the columns and the setting, nothing sent.
class PontaAPontaNacionalNotas : public testing::TestWithParam<const char*> {};

TEST_P(PontaAPontaNacionalNotas, TheDpsStatesWhatTheNoteStatesTheSameForEveryName) {
  QV_REQUIRE_FAMILIAS();
  static std::map<std::string, std::map<std::string, std::string>> primeiras;
  const std::string provedor = GetParam();
  TEmissor e(provedor);
  ParaOPadraoNacional(e, provedor);
  const std::string conf = testsupport::ReadFile(e.pasta / "quorvane.conf");
  for (const TNotaNacional& nota : kNotasNacionais) {
    SCOPED_TRACE(nota.nome);
    e.Renovar();
    e.Db()->Execute(std::string(nota.sql) + " WHERE COD_NOTA_SERVICO = " + e.nota);
    // The demo's [PadraoNacional] section is the file's last.
    testsupport::WriteFile(e.pasta / "quorvane.conf", conf + nota.conf);
    ASSERT_EQ(e.Executar(), 0) << e.memo;
    EXPECT_EQ(Nacionais(e.m.Diario(e.inicioDiario), "NFSe_Post"), 1);
    const auto n = e.NotaDb();
    ASSERT_EQ(n.at("SITUACAO_NFSE"), "4") << e.memo;
    const auto dps = ElementosDaDps(n.at("XML"));
    ASSERT_FALSE(dps.empty()) << n.at("XML");
    ConferirDps(dps, nota.dps);
    // Nothing that nobody stated.
    for (const auto& [c, v] : dps)
      for (const char* nunca : {"NAO INFORMADO", "NÃO INFORMADO", "78000000", "S/N"}) EXPECT_NE(v, nunca) << c;
    EXPECT_EQ(ValorLiquido(n.at("XML")), nota.liquido);
    for (const char* aviso : {"ATENÇÃO: NOTA_SERVICO.RegimeEspecialTributacao da nota 42",
                              "ATENÇÃO: NOTA_SERVICO.ValorISSRetido da nota 42"}) {
      if (nota.aviso && std::string(nota.aviso) == aviso)
        ConferirLinhaDoGuia(aviso, e.memo);
      else
        EXPECT_FALSE(std::regex_search(e.memo, std::regex(std::regex_replace(aviso, std::regex("42"), "[0-9]+"))))
            << aviso << "\n" << e.memo;
    }
    auto [primeira, nova] = primeiras.emplace(nota.nome, SemCodigosDoMunicipio(dps));
    if (!nova) {
      EXPECT_EQ(SemCodigosDoMunicipio(dps), primeira->second) << "the same DPS for every name";
    }
  }
  EXPECT_GE(ConferirDPSSalvas(e.pasta), static_cast<int>(std::size(kNotasNacionais)));

  // PIS and COFINS without the setting: stopped before anything is built, naming them.
  e.Renovar();
  e.Db()->Execute("UPDATE NOTA_SERVICO SET ValorPIS = 0.98, ValorCOFINS = 4.5 WHERE COD_NOTA_SERVICO = " + e.nota);
  testsupport::WriteFile(e.pasta / "quorvane.conf", conf);
  EXPECT_NE(e.Executar(), 0) << e.memo;
  EXPECT_TRUE(e.m.Diario(e.inicioDiario).empty()) << testing::PrintToString(e.m.Diario(e.inicioDiario));
  for (const char* citado : {"NOTA_SERVICO.ValorPIS 0,98", "NOTA_SERVICO.ValorCOFINS 4,50", "CSTPisCofins", "BasePisCofins"})
    EXPECT_NE(e.memo.find(citado), std::string::npos) << citado << "\n" << e.memo;
  EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "<NULL>");
  EXPECT_EQ(e.banner, quorvane::kBannerErro);
}

INSTANTIATE_TEST_SUITE_P(Nomes, PontaAPontaNacionalNotas, testing::ValuesIn(kNomesNacionais),
                         [](const testing::TestParamInfo<const char*>& i) { return NomeDeTeste(i.param); });

// The municipality moved to the national standard while a note sent to its own service
// had its answer lost: the national service's "unknown" never completes that send. The
// run sends nothing, says to confirm the note on the municipality's portal and how to
// clear the mark; a mark nobody recorded (an earlier version's) is asked of the national
// service first. Cleared as the guide says, the note goes out once.
TEST(PontaAPontaNacional, SendOfTheMunicipalServiceLeftOpenIsNeverSentAgainAfterTheMove) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("COPLAN");
  ASSERT_TRUE(RodarAteAEmissao(e));
  ASSERT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u);
  ASSERT_EQ(e.NotaDb()["SITUACAO_NFSE"], "2");
  EXPECT_EQ(RegistrosDeEnvio(e), std::vector<std::string>{"municipal COPLAN " + e.rps});
  ParaOPadraoNacional(e, "COPLAN");
  size_t antes = e.m.TamanhoDiario();
  EXPECT_NE(e.Executar(), 0) << e.memo;
  auto diario = e.m.Diario(antes);
  EXPECT_TRUE(diario.empty()) << testing::PrintToString(diario);
  EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "2");
  EXPECT_EQ(e.banner, quorvane::kBannerErro);
  for (const char* citado : {"ao serviço da prefeitura (provedor COPLAN, RPS", "portal da prefeitura", "QUORVANE_ENVIO"})
    EXPECT_NE(e.memo.find(citado), std::string::npos) << citado << "\n" << e.memo;
  ConferirLinhaDoGuia("A nota 42 está marcada como enviada (SITUACAO_NFSE 2, sem protocolo) por", e.memo);

  // A mark without record: the national service is asked by the DPS; it does not know it.
  e.Db()->Execute("DELETE FROM QUORVANE_ENVIO");
  antes = e.m.TamanhoDiario();
  EXPECT_NE(e.Executar(), 0) << e.memo;
  diario = e.m.Diario(antes);
  EXPECT_EQ(Nacionais(diario, "Dps_Get"), 1) << testing::PrintToString(diario);
  EXPECT_EQ(Nacionais(diario, "NFSe_Post"), 0) << testing::PrintToString(diario);
  EXPECT_NE(e.memo.find("de que o emissor não tem registro"), std::string::npos) << e.memo;
  ConferirLinhaDoGuia("A nota 42 está marcada como enviada (SITUACAO_NFSE 2, sem protocolo), sem registro", e.memo);
  EXPECT_EQ(e.banner, quorvane::kBannerErro);

  // Confirmed on the portal that it was not issued (in this test it was: the installer
  // would record it): the mark cleared as the guide says, the DPS goes out once.
  e.Db()->Execute("UPDATE NOTA_SERVICO SET SITUACAO_NFSE = NULL WHERE COD_NOTA_SERVICO = " + e.nota);
  antes = e.m.TamanhoDiario();
  ASSERT_EQ(e.Executar(), 0) << e.memo;
  EXPECT_EQ(Nacionais(e.m.Diario(antes), "NFSe_Post"), 1);
  EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "4");
  EXPECT_TRUE(RegistrosDeEnvio(e).empty());
}

// A note left with the protocol of a send to the municipality's own service when the
// municipality moved to the national standard: the refusal names everything that holds the
// note (the protocol, the mark and the send's row in QUORVANE_ENVIO). With the protocol and
// the mark cleared by hand and the row left, the next refusal names the row that still
// holds it, not a mark the note no longer has; released as the guide says, the DPS goes out
// once.
TEST(PontaAPontaNacional, AMunicipalProtocolLeftAtTheMoveIsReleasedByWhatTheRefusalNames) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("WEBISS");
  e.m.Modo("pendente");
  EXPECT_NE(e.Executar(), 0) << e.memo;
  e.m.Modo("emitir");
  const std::string protocolo = e.NotaDb()["Assinatura"];
  ASSERT_NE(protocolo, "<NULL>") << e.memo;
  ASSERT_EQ(e.NotaDb()["SITUACAO_NFSE"], "2");
  ASSERT_EQ(RegistrosDeEnvio(e), std::vector<std::string>{"municipal WEBISS " + e.rps});
  ParaOPadraoNacional(e, "WEBISS");

  size_t antes = e.m.TamanhoDiario();
  EXPECT_NE(e.Executar(), 0) << e.memo;
  EXPECT_TRUE(e.m.Diario(antes).empty()) << testing::PrintToString(e.m.Diario(antes));
  const std::string libere =
      "libere a nota (o protocolo NOTA_SERVICO.Assinatura, a marca NOTA_SERVICO.SITUACAO_NFSE e a linha dela na "
      "tabela QUORVANE_ENVIO) com os comandos da seção 3.4 do guia de instalação (Liberar uma nota pendente) e "
      "execute de novo.";
  EXPECT_NE(e.memo.find("A nota " + e.nota + " tem o protocolo " + protocolo + ", de um envio ao serviço da "
                        "prefeitura de antes do padrão nacional: "),
            std::string::npos)
      << e.memo;
  EXPECT_NE(e.memo.find(libere), std::string::npos) << e.memo;
  ConferirLinhaDoGuia("A nota 42 tem o protocolo", e.memo);
  EXPECT_EQ(e.banner, quorvane::kBannerErro);

  // Only the note's columns cleared: the row of the send still holds it, and is what the
  // refusal names.
  e.Db()->Execute("UPDATE NOTA_SERVICO SET Assinatura = NULL, SITUACAO_NFSE = NULL WHERE COD_NOTA_SERVICO = " +
                  e.nota);
  antes = e.m.TamanhoDiario();
  EXPECT_NE(e.Executar(), 0) << e.memo;
  EXPECT_TRUE(e.m.Diario(antes).empty()) << testing::PrintToString(e.m.Diario(antes));
  EXPECT_EQ(e.memo.find("SITUACAO_NFSE 2"), std::string::npos) << e.memo;
  EXPECT_NE(e.memo.find("A nota " + e.nota + " não está marcada como enviada, mas a linha dela na tabela "
                        "QUORVANE_ENVIO registra um envio ao serviço da prefeitura (provedor WEBISS, RPS " + e.rps),
            std::string::npos)
      << e.memo;
  EXPECT_NE(e.memo.find("libere a nota (a linha dela na tabela QUORVANE_ENVIO) com os comandos da seção 3.4"),
            std::string::npos)
      << e.memo;
  ConferirLinhaDoGuia("A nota 42 não está marcada como enviada, mas a linha dela", e.memo);
  EXPECT_EQ(e.banner, quorvane::kBannerErro);

  // The row released too: the DPS goes out once.
  e.Db()->Execute("DELETE FROM QUORVANE_ENVIO WHERE COD_NOTA_SERVICO = " + e.nota);
  antes = e.m.TamanhoDiario();
  ASSERT_EQ(e.Executar(), 0) << e.memo;
  EXPECT_EQ(Nacionais(e.m.Diario(antes), "NFSe_Post"), 1);
  EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "4");
  EXPECT_TRUE(RegistrosDeEnvio(e).empty());
}

// A DPS the service refuses with its own code is an error with that code and text: the
// mark is undone, nothing waits, and the corrected note is sent by the next run once,
// without a query. A series and number another note's NFS-e took is an error naming that
// NFS-e's key and asking for another number; the note with a new number goes out.
TEST(PontaAPontaNacional, RefusalsOfTheServiceAreErrorsAndTheCorrectedNoteGoesOutOnce) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("WEBISS");
  ParaOPadraoNacional(e, "WEBISS");
  e.Db()->Execute("UPDATE NOTA_SERVICO SET ItemListaServico = '999999' WHERE COD_NOTA_SERVICO = " + e.nota);
  EXPECT_NE(e.Executar(), 0) << e.memo;
  EXPECT_NE(e.memo.find("E9008"), std::string::npos) << e.memo;
  EXPECT_NE(e.memo.find("Código de tributação nacional inexistente"), std::string::npos) << e.memo;
  EXPECT_EQ(e.memo.find("aguardando"), std::string::npos) << e.memo;
  EXPECT_EQ(e.banner, quorvane::kBannerErro);
  EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "<NULL>");
  EXPECT_TRUE(RegistrosDeEnvio(e).empty());
  e.Db()->Execute("UPDATE NOTA_SERVICO SET ItemListaServico = '060101' WHERE COD_NOTA_SERVICO = " + e.nota);
  size_t antes = e.m.TamanhoDiario();
  ASSERT_EQ(e.Executar(), 0) << e.memo;
  auto diario = e.m.Diario(antes);
  EXPECT_EQ(Nacionais(diario, "Dps_Get"), 0) << testing::PrintToString(diario);
  EXPECT_EQ(Nacionais(diario, "NFSe_Post"), 1) << testing::PrintToString(diario);
  const auto primeira = e.NotaDb();
  ASSERT_EQ(primeira.at("SITUACAO_NFSE"), "4");

  // Another note under the same series and number.
  const std::string notaA = e.nota;
  const auto [notaB, rpsB] = e.NovaNota();
  e.Db()->Execute("UPDATE NOTA_SERVICO SET NumeroRPS = ? WHERE COD_NOTA_SERVICO = ?",
                  {TVexaDbValue::Integer(std::stoi(e.rps)), TVexaDbValue::Integer(std::stoi(notaB))});
  e.nota = notaB;
  antes = e.m.TamanhoDiario();
  EXPECT_NE(e.Executar(), 0) << e.memo;
  diario = e.m.Diario(antes);
  EXPECT_TRUE(Contem(diario, "recusada E0014")) << testing::PrintToString(diario);
  EXPECT_EQ(Nacionais(diario, "NFSe_Get"), 0) << testing::PrintToString(diario);
  for (const std::string& citado : {primeira.at("CodigoVerificacao"), "da nota " + notaA, std::string("NumeroRPS")})
    EXPECT_NE(e.memo.find(citado), std::string::npos) << citado << "\n" << e.memo;
  ConferirLinhaDoGuia("A série ... e o número ... da DPS", e.memo);
  EXPECT_EQ(e.banner, quorvane::kBannerErro);
  EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "<NULL>");
  EXPECT_TRUE(RegistrosDeEnvio(e).empty());
  e.Db()->Execute("UPDATE NOTA_SERVICO SET NumeroRPS = ? WHERE COD_NOTA_SERVICO = ?",
                  {TVexaDbValue::Integer(std::stoi(rpsB)), TVexaDbValue::Integer(std::stoi(notaB))});
  ASSERT_EQ(e.Executar(), 0) << e.memo;
  EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "4");
  EXPECT_NE(e.NotaDb()["CodigoVerificacao"], primeira.at("CodigoVerificacao"));
  e.nota = notaA;
  EXPECT_EQ(e.NotaDb(), primeira) << "the other note as it was";
}

// The municipality's section moved to the national standard with the former provider's
// Versao left in it: every note stops before anything is built, naming the line.
TEST(PontaAPontaNacional, VersionLeftFromTheFormerProviderIsNamedAsTheCataloguesLine) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("ISS.NET");
  ParaOPadraoNacional(e, "ISS.NET");
  const fs::path catalogo = e.pasta / "VexaNFSeXServicos.ini";
  const std::string texto = testsupport::ReadFile(catalogo);
  const std::string versao = "Provedor=PadraoNacional\nVersao=1.01\n";
  ASSERT_NE(texto.find(versao), std::string::npos);
  std::string alterado = texto;
  for (size_t p = alterado.find(versao); p != std::string::npos; p = alterado.find(versao, p + 1))
    alterado.replace(p, versao.size(), "Provedor=PadraoNacional\nVersao=2.01\n");
  testsupport::WriteFile(catalogo, alterado);
  EXPECT_NE(e.Executar(), 0) << e.memo;
  EXPECT_TRUE(e.m.Diario(e.inicioDiario).empty()) << testing::PrintToString(e.m.Diario(e.inicioDiario));
  EXPECT_NE(e.memo.find("Versao="), std::string::npos) << e.memo;
  EXPECT_NE(e.memo.find(quorvane::kMsgNadaEnviadoNacional), std::string::npos) << e.memo;
  ConferirLinhaDoGuia("O catálogo de municípios diz a versão", e.memo);
}

// ---------------------------------------------------------------------------
// At most once by what was sent: the management system changes the note's RPS number or
// series after a send whose answer was lost (the run killed the moment the municipality
// issued it). The next run asks by what the send went out as (the program's record of
// it), records the NFS-e the municipality issued then, says that the number changed, and
// sends nothing more.

namespace {

struct TEdicaoAposEnvio {
  const char* provedor;
  bool nacional;
  const char* coluna;  // NumeroRPS or SerieRPS
};

const TEdicaoAposEnvio kEdicoesAposEnvio[] = {
    {"COPLAN", false, "NumeroRPS"}, {"COPLAN", false, "SerieRPS"}, {"IPM", false, "NumeroRPS"},
    {"BAUHAUS", false, "NumeroRPS"}, {"ISSDSF", false, "NumeroRPS"}, {"ISSDSF", false, "SerieRPS"},
    {"COPLAN", true, "NumeroRPS"},  {"IPM", true, "SerieRPS"},
};

}  // namespace

class PontaAPontaEditada : public testing::TestWithParam<TEdicaoAposEnvio> {};

TEST_P(PontaAPontaEditada, NoteEditedAfterALostAnswerEndsWithTheFirstNfseAndNoOtherSend) {
  QV_REQUIRE_FAMILIAS();
  const TEdicaoAposEnvio& c = GetParam();
  TEmissor e(c.provedor);
  if (c.nacional) ParaOPadraoNacional(e, c.provedor);
  auto diario = [&] { return testing::PrintToString(e.m.Diario(e.inicioDiario)); };
  ASSERT_TRUE(RodarAteAEmissao(e)) << diario();
  const auto primeira = e.m.NFSeDoRps(e.rps);
  ASSERT_EQ(primeira.size(), 1u) << diario();
  ASSERT_EQ(e.NotaDb()["SITUACAO_NFSE"], "2");

  const std::string antigo = e.rps;
  if (std::string(c.coluna) == "NumeroRPS") {
    e.rps = std::to_string(TEmissor::ProximoRps());
    e.Db()->Execute("UPDATE NOTA_SERVICO SET NumeroRPS = " + e.rps + " WHERE COD_NOTA_SERVICO = " + e.nota);
  } else {
    e.Db()->Execute(std::string("UPDATE NOTA_SERVICO SET SerieRPS = '") + (c.nacional ? "2" : "B") +
                    "' WHERE COD_NOTA_SERVICO = " + e.nota);
  }
  for (int i = 0; i < 2 && e.NotaDb()["SITUACAO_NFSE"] != "4"; ++i) e.Executar();
  const auto n = e.NotaDb();
  EXPECT_EQ(n.at("SITUACAO_NFSE"), "4") << e.memo << "\n" << diario();
  EXPECT_EQ(n.at("NumeroNFSe"), primeira[0]) << e.memo;
  EXPECT_EQ(e.banner, quorvane::kBannerEmitida) << e.memo;
  EXPECT_EQ(e.m.NFSeDoRps(antigo).size(), 1u) << diario();
  if (antigo != e.rps) {
    EXPECT_TRUE(e.m.NFSeDoRps(e.rps).empty()) << diario();
  }
  const int envios =
      c.nacional ? Nacionais(e.m.Diario(e.inicioDiario), "NFSe_Post") : Envios(e.m.Diario(e.inicioDiario));
  EXPECT_EQ(envios, 1) << diario();
  EXPECT_TRUE(RegistrosDeEnvio(e).empty()) << "the send is resolved";
  // IPM sends its own series whatever the note's: its send went out as it does now.
  // On the national route the note went out as a DPS, which the national portal shows.
  if (c.nacional) {
    ConferirLinhaDoGuia("A nota 42 foi enviada como DPS", e.memo);
    EXPECT_NE(e.memo.find("no portal nacional da NFS-e"), std::string::npos) << e.memo;
    EXPECT_EQ(e.memo.find("como RPS"), std::string::npos) << e.memo;
  } else if (!(std::string(c.provedor) == "IPM" && std::string(c.coluna) == "SerieRPS")) {
    ConferirLinhaDoGuia("A nota 42 foi enviada como RPS", e.memo);
  }
}

INSTANTIATE_TEST_SUITE_P(Nomes, PontaAPontaEditada, testing::ValuesIn(kEdicoesAposEnvio),
                         [](const testing::TestParamInfo<TEdicaoAposEnvio>& i) {
                           std::string nome;
                           for (const char* p = i.param.provedor; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) nome += *p;
                           return nome + (i.param.nacional ? "_Nacional_" : "_") + i.param.coluna;
                         });

// A database that will not keep the record of a send (here a view in the place of its
// table) gets nothing sent: the mark is undone with it, and the message names the table.
TEST(PontaAPonta, SendWhoseRecordCannotBeKeptNeverGoesOut) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("COPLAN");
  e.Db()->Execute("CREATE VIEW QUORVANE_ENVIO AS SELECT 1 AS COD_FILIAL");
  EXPECT_NE(e.Executar(), 0) << e.memo;
  EXPECT_TRUE(e.m.Diario(e.inicioDiario).empty()) << testing::PrintToString(e.m.Diario(e.inicioDiario));
  EXPECT_TRUE(e.m.NFSeDoRps(e.rps).empty());
  EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "<NULL>");
  EXPECT_NE(e.memo.find(quorvane::kMsgNadaEnviado), std::string::npos) << e.memo;
  ConferirLinhaDoGuia("Não foi possível registrar o envio da nota 42 na tabela QUORVANE_ENVIO", e.memo);
}
