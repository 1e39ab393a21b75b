// The emitter end to end, for every test file that runs it: the program's folder made by
// scripts/demo_ambiente.py (SQLite database of the management system, certificates,
// data-link file, catalogue), the test municipality (tests/municipio/municipio_teste.py)
// on 127.0.0.1, shared by every test of the program, and one run of the emitter in this
// process with every pause at zero.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "TestProcesso.hpp"
#include "TestSupport.hpp"
#include "VexaClock.hpp"
#include "VexaDatabase.hpp"
#include "VexaWindow.hpp"
#include "uPrincipal.hpp"

namespace pontaaponta {

namespace fs = std::filesystem;
using namespace vexa::platform;
using testsupport::TempDir;

struct TSemPausa : IVexaSleeper {
  void Sleep(int64_t) override {}
};

// The machine's clock moved by some hours.
struct TRelogioAdiantado : IVexaClock {
  double horas = 0;
  TDateTime Now() override { return SystemClock().Now() + horas / 24.0; }
};

// The path quoted for a shell command line.
std::string Q(const fs::path& p);

// Runs a shell command line; raises with its output when it fails.
void Rodar(const std::string& cmd);

// A command line of the script that makes the demo folder.
std::string DemoAmbiente(const std::string& AArgs);

// The demo branch's Agili digital key, as the demo folder gets it (asked once per program).
std::string ChaveAgili();

// The demo folders of the build tree, made once for every test program (demo_ambiente.py
// modelos): the folder of its set; empty when the build keeps none.
fs::path ModelosComuns();

// The demo folder, and one for each provider name, copied from the build's set (or made,
// without one), and the test municipality serving them.
struct TMunicipio {
  TempDir dir;
  fs::path modelo = dir / "modelo";
  fs::path controle = dir / "modo";
  fs::path diario = dir / "municipio.log";
  fs::path emitidas = dir / "emitidas.log";  // the ledger of the NFS-e it issued
  fs::path matar = dir / "matar";            // "<process id> <RPS>": killed when that RPS is issued
  fs::path respostas = dir / "respostas";    // the bytes of each answer it sent, one numbered file each
  std::string porta;                         // where it serves, on 127.0.0.1
  std::unique_ptr<testsupport::TestProcesso> servidor;
  struct TModelo {
    fs::path pasta;
    std::string nota;
  };
  std::map<std::string, TModelo> modelos;

  TMunicipio() {
    const fs::path src = testsupport::SourceDir();
    const fs::path comuns = ModelosComuns();
    std::string pastas = " --pasta " + Q(modelo);
    if (comuns.empty()) {
      Rodar(DemoAmbiente("preparar --pasta " + Q(modelo) + " --raiz " + Q(src) + " --provedor COPLAN"));
    } else {
      fs::copy(comuns / "base", modelo, fs::copy_options::recursive);
      for (const auto& e : fs::directory_iterator(comuns)) {
        const std::string provedor = e.path().filename().string();
        if (!e.is_directory() || provedor == "base") continue;
        TModelo r;
        r.pasta = dir / ("modelo-" + std::to_string(modelos.size()));
        fs::copy(e.path(), r.pasta, fs::copy_options::recursive);
        r.nota = testsupport::ReadFile(comuns / (provedor + ".nota"));
        r.nota = r.nota.substr(0, r.nota.find('\n'));
        pastas += " --pasta " + Q(r.pasta);
        modelos.emplace(provedor, std::move(r));
      }
    }
    const fs::path certs = modelo / "certificados";
    fs::create_directories(respostas);
    servidor = std::make_unique<testsupport::TestProcesso>(testsupport::PythonDosScripts({
        (src / "tests/municipio/municipio_teste.py").string(), "--cert",
        (certs / "servidor.crt").string(), "--key", (certs / "servidor.key").string(), "--ca",
        (certs / "ca.crt").string(), "--usuario", "demo", "--senha", "demo-senha", "--chave", "demo-chave-bauhaus",
        "--controle", controle.string(), "--diario", diario.string(), "--emitidas", emitidas.string(),
        "--matar", matar.string(), "--respostas", respostas.string(),
        "--chave-agili", ChaveAgili(), "--parar-com-stdin"}));
    const std::string linha = servidor->PrimeiraLinha();
    if (linha.rfind("porta=", 0) != 0) throw std::runtime_error("test municipality: " + linha);
    porta = linha.substr(6);
    // The catalogue names the municipality's port: written into every folder.
    Rodar(DemoAmbiente("catalogo" + pastas + " --porta " + porta));
  }
  static TMunicipio& Get() {
    static TMunicipio m;
    return m;
  }

  // The demo folder set to a provider name, and its note: the build's set's copy, or one
  // made once per name from the demo folder.
  const TModelo& Modelo(const std::string& AProvedor) {
    auto it = modelos.find(AProvedor);
    if (it != modelos.end()) return it->second;
    TModelo r;
    r.pasta = dir / ("modelo-" + std::to_string(modelos.size()));
    fs::copy(modelo, r.pasta, fs::copy_options::recursive);
    const fs::path saida = dir / "nota";
    Rodar(DemoAmbiente("preparar --pasta " + Q(r.pasta) + " --raiz " + Q(testsupport::SourceDir()) +
                       " --provedor " + AProvedor + " > " + Q(saida)));
    r.nota = testsupport::ReadFile(saida);
    r.nota = r.nota.substr(r.nota.find('=') + 1);
    r.nota = r.nota.substr(0, r.nota.find('\n'));
    return modelos.emplace(AProvedor, std::move(r)).first->second;
  }

  void Modo(const char* modo) { testsupport::WriteFile(controle, modo); }
  // The bytes of the answers it sent, in order, from the AInicio-th on (counted from 1).
  std::vector<std::string> Respostas(size_t AInicio = 1) const {
    std::vector<std::string> r;
    for (size_t n = AInicio; fs::exists(respostas / std::to_string(n)); ++n)
      r.push_back(testsupport::ReadFile(respostas / std::to_string(n)));
    return r;
  }
  // How many answers it has sent.
  size_t QuantasRespostas() const {
    size_t n = 0;
    while (fs::exists(respostas / std::to_string(n + 1))) ++n;
    return n;
  }
  // The journal lines written since AInicio bytes.
  std::vector<std::string> Diario(size_t AInicio) const {
    std::vector<std::string> l;
    if (!fs::exists(diario)) return l;
    std::istringstream in(testsupport::ReadFile(diario).substr(AInicio));
    for (std::string s; std::getline(in, s);) l.push_back(s);
    return l;
  }
  size_t TamanhoDiario() const { return fs::exists(diario) ? fs::file_size(diario) : 0; }
  // The numbers of the NFS-e the municipality issued for an RPS number (written with
  // leading zeros or not).
  std::vector<std::string> NFSeDoRps(const std::string& ARps) const {
    std::vector<std::string> r;
    if (!fs::exists(emitidas)) return r;
    std::istringstream in(testsupport::ReadFile(emitidas));
    const std::regex linha("rps=0*([0-9]+) nfse=(.*)");
    const std::string rps = ARps.substr(std::min(ARps.find_first_not_of('0'), ARps.size()));
    std::smatch m;
    for (std::string s; std::getline(in, s);)
      if (std::regex_match(s, m, linha) && m[1] == rps) r.push_back(m[2]);
    return r;
  }
};

// The database back ends the program is run over: the embedded SQLite database, and
// the same file through ODBC (unixODBC with libsqliteodbc), named in the data-link file
// by the OLE DB provider for ODBC with a DSN-less connection string.
constexpr const char* kSQLite = "SQLite";
constexpr const char* kOdbc = "ODBC";

// One program folder (a copy of the demo folder) for one provider name.
struct TEmissor {
  TMunicipio& m = TMunicipio::Get();
  TempDir dir;
  fs::path pasta = dir / "programa";
  std::string nota;
  std::string rps;  // the note's RPS number, used by no other run against this municipality
  size_t inicioDiario = m.TamanhoDiario();
  std::string memo;
  std::string banner;  // the banner as the last run left it
  std::string dialogos;  // what the last run's message dialogs said
  std::string tela;  // what the last run showed, banners ("== <banner>") and log lines
  IVexaClock* relogio = nullptr;  // the runs' clock (none: the machine's)
  IVexaWindow* janelaGrafica = nullptr;  // the runs' window (none: the console, headless)

  explicit TEmissor(const std::string& provedor, const std::string& banco = kSQLite) {
    const TMunicipio::TModelo& modelo = m.Modelo(provedor);
    fs::copy(modelo.pasta, pasta, fs::copy_options::recursive);
    nota = modelo.nota;
    NovoRps();
    fs::copy_file(pasta / "velmor.db", dir / "velmor.modelo.db");
    if (banco == kOdbc)
      testsupport::WriteFile(pasta / "VELMOR.udl",
                             "[oledb]\n; Everything after this line is an OLE DB initstring\n"
                             "Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=" +
                                 (pasta / "velmor.db").string() + "\"\n");
    m.Modo("emitir");
  }
  ~TEmissor() { m.Modo("emitir"); }

  // The note as the folder was made (whatever a run, killed or not, left in the database),
  // under a new RPS number: sent again, it is a new RPS for the municipality.
  void Renovar() {
    for (const char* resto : {"velmor.db-journal", "velmor.db-wal", "velmor.db-shm"}) fs::remove(pasta / resto);
    fs::copy_file(dir / "velmor.modelo.db", pasta / "velmor.db", fs::copy_options::overwrite_existing);
    NovoRps();
    inicioDiario = m.TamanhoDiario();
  }

  // An RPS number no other run against this municipality uses.
  static int ProximoRps() {
    static int proximoRps = 5000;
    return ++proximoRps;
  }

  void NovoRps() {
    rps = std::to_string(ProximoRps());
    Db()->Execute("UPDATE NOTA_SERVICO SET NumeroRPS = ? WHERE COD_NOTA_SERVICO = ?",
                  {TVexaDbValue::Integer(std::stoi(rps)), TVexaDbValue::Integer(std::stoi(nota))});
  }

  // Another note of the database, as the folder's note was made (not sent yet), under the
  // next code and an RPS number of its own: its code and RPS number.
  std::pair<std::string, std::string> NovaNota() {
    auto db = Db();
    const int64_t codigo = db->Query("SELECT MAX(COD_NOTA_SERVICO) + 1 FROM NOTA_SERVICO").Rows.at(0).at(0).AsInteger();
    const int numeroRps = ProximoRps();
    db->Execute("CREATE TEMP TABLE copia AS SELECT * FROM NOTA_SERVICO WHERE COD_NOTA_SERVICO = ?",
                {TVexaDbValue::Integer(std::stoi(nota))});
    db->Execute("UPDATE copia SET COD_NOTA_SERVICO = ?, NumeroRPS = ?, SITUACAO_NFSE = NULL, NUMERO_LOTE = NULL, "
                "Assinatura = NULL, NumeroNFSe = NULL, CodigoVerificacao = NULL, XML = NULL, XML_RETORNO = NULL",
                {TVexaDbValue::Integer(codigo), TVexaDbValue::Integer(numeroRps)});
    db->Execute("INSERT INTO NOTA_SERVICO SELECT * FROM copia");
    db->Execute("DROP TABLE copia");
    return {std::to_string(codigo), std::to_string(numeroRps)};
  }

  std::unique_ptr<TVexaDbConnection> Db() { return OpenSQLiteDatabase((pasta / "velmor.db").string()); }

  // A second program folder (another installation of the program on this machine) whose
  // data-link file names this folder's database by its full path.
  fs::path SegundaPasta() {
    const fs::path outra = dir / "outro-programa";
    if (fs::exists(outra)) return outra;
    fs::copy(pasta, outra, fs::copy_options::recursive);
    for (const char* arquivo : {"velmor.db", "velmor.db-journal", "velmor.db-wal", "velmor.db-shm"})
      fs::remove(outra / arquivo);
    fs::remove_all(outra / "velmor.db.travas");
    testsupport::WriteFile(outra / "VELMOR.udl",
                           "[oledb]\n; Everything after this line is an OLE DB initstring\nProvider=SQLite;Data Source=" +
                               (pasta / "velmor.db").string() + "\n");
    return outra;
  }
  // Where the notes' locks of this folder's database are: beside its file.
  fs::path PastaTravas() const { return pasta / "velmor.db.travas"; }

  // One run of `quorvane 1 <note> 0` by AJanela (the program's own main window when empty),
  // headless unless janelaGrafica is set, its pauses through ASleeper (none when null), from
  // the program folder APasta (this one's when empty); returns its exit code.
  template <class TJanela = quorvane::TfrmPrincipal>
  int Executar(const std::function<void(TJanela&)>& APreparar = nullptr, IVexaSleeper* ASleeper = nullptr,
               const fs::path& APasta = {}) {
    const fs::path programa = APasta.empty() ? pasta : APasta;
    setenv("QUORVANE_HOME", programa.c_str(), 1);
    setenv("QUORVANE_CERT_STORE", (programa / "certificados").c_str(), 1);
    std::ostringstream out, err;
    TSemPausa sem;
    IVexaSleeper& pausas = ASleeper ? *ASleeper : sem;
    TConsoleWindow console(out, err, pausas);
    IVexaWindow& janela = janelaGrafica ? *janelaGrafica : console;
    TJanela frm(janela, relogio ? *relogio : SystemClock(), pausas, programa.string());
    if (APreparar) APreparar(frm);
    const int rc = frm.Executar({"1", nota, "0"});
    tela = out.str();
    memo = janela.LogText();
    banner = janela.Banner();
    dialogos = err.str();
    unsetenv("QUORVANE_HOME");
    unsetenv("QUORVANE_CERT_STORE");
    return rc;
  }

  std::map<std::string, std::string> NotaDb() {
    auto db = Db();
    const TVexaDbResult r = db->Query(
        "SELECT SITUACAO_NFSE, NumeroNFSe, CodigoVerificacao, Assinatura, NOME_ARQUIVO, XML, XML_RETORNO "
        "FROM NOTA_SERVICO WHERE COD_NOTA_SERVICO = ?",
        {TVexaDbValue::Integer(std::stoi(nota))});
    std::map<std::string, std::string> m;
    for (size_t i = 0; i < r.Columns.size(); ++i)
      m[r.Columns[i]] = r.Rows.at(0)[i].IsNull() ? "<NULL>" : r.Rows.at(0)[i].AsString();
    return m;
  }
  std::string Estado() {
    auto db = Db();
    std::string s;
    for (const char* q : {"SELECT * FROM NOTA_SERVICO", "SELECT * FROM COMANDA_RPS"})
      for (const auto& row : db->Query(q).Rows) {
        for (const auto& v : row) s += (v.IsNull() ? "<NULL>" : v.AsString()) + "|";
        s += "\n";
      }
    return s;
  }
  fs::path ArquivoLog() const { return pasta / "LogNotaFiscalEletronica/LogNotaServico.log"; }
  // The header line a run of this note by AProvedor puts in the log file.
  std::string CabecalhoLog(const std::string& AProvedor) const {
    return "| filial 1 | nota " + nota + " | profissional 0 | provedor " + AProvedor + " ===";
  }
  // The log file's entries (each from its header line on).
  std::vector<std::string> EntradasLog() const {
    std::vector<std::string> r;
    if (!fs::exists(ArquivoLog())) return r;
    std::istringstream in(testsupport::ReadFile(ArquivoLog()));
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("=== ", 0) == 0) r.emplace_back();
      if (!r.empty()) r.back() += l + "\n";
    }
    return r;
  }
};

// Whether one of the lines holds the text / how many do.
bool Contem(const std::vector<std::string>& linhas, const std::string& trecho);
int Contar(const std::vector<std::string>& linhas, const std::string& trecho);

// The provider families are built in their own libraries; a build without them
// has nothing to send to.
bool FamiliasPresentes();

#define QV_REQUIRE_FAMILIAS()                                                               \
  do {                                                                                      \
    if (!::pontaaponta::FamiliasPresentes()) GTEST_SKIP() << "the Coplan, Fiorilli, Saatri and RLZ families are not in this build"; \
  } while (0)

// Runs the program in a child process, its main window a TJanela that APreparar sets up
// (one that kills its own run at some step); true when the run was killed (SIGKILL).
template <class TJanela>
bool RodarEMorrer(TEmissor& e, const std::function<void(TJanela&)>& APreparar) {
  std::cout.flush();
  const pid_t pid = fork();
  if (pid == 0) {
    const int rc = e.Executar<TJanela>(APreparar);
    _exit(rc == 0 ? 10 : 11);  // the run was not killed
  }
  int estado = 0;
  if (pid < 0 || waitpid(pid, &estado, 0) != pid) return false;
  return WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL;
}

// Runs the program in a child process that the municipality kills when it issues the
// NFS-e of the note's RPS; true when it was killed.
bool RodarAteAEmissao(TEmissor& e);

// The requests that brought the municipality a note (a lot, an RPS, a note document):
// those that are no query ("consultar...", "Consultar...", "consulta_rps") and that it
// answered with a protocol, an NFS-e or the note held.
int Envios(const std::vector<std::string>& ADiario);

// The quoted texts of the first column of the guide's table under the heading ASecao
// ("### Mensagens"), up to the next heading of its level or above.
std::vector<std::string> TextosDaTabelaDoGuia(const std::string& ASecao);

// The quoted texts of the first column of the guide's message table (section 9,
// "Mensagens"), each as a pattern of what the program says: "..." (and the blank before it)
// stands for any text and a number for any number (the guide's note 42 is the test's note).
std::vector<std::pair<std::string, std::regex>> MensagensDoGuia();

// The one row of the guide's message table whose text begins with AInicio matches what a
// run said (ADito: its log or its dialogs).
void ConferirLinhaDoGuia(const std::string& AInicio, const std::string& ADito);

// The fourteen provider names the emitter serves.
inline constexpr const char* kNomesDoEmissor[] = {"BAUHAUS", "BETHA", "ISSDSF", "COPLAN",  "IPM", "ISS.NET", "AssessorPublico",
                                                  "WEBISS",  "FIORILLI", "AGILI", "PUBLICA", "RLZ", "ISSRio", "SAATRI"};

// A provider name as a test's name: its letters and digits.
std::string NomeDeTeste(const char* AProvedor);

// The banners a run showed, in order.
std::vector<std::string> BannersMostrados(const std::string& ATela);

// ---- The national standard

// The thirteen names that go through the component (BAUHAUS speaks to its own service).
inline constexpr const char* kNomesNacionais[] = {"BETHA", "ISSDSF",   "COPLAN", "IPM", "ISS.NET", "AssessorPublico", "WEBISS",
                                          "FIORILLI", "AGILI", "PUBLICA", "RLZ", "ISSRio",  "SAATRI"};

// The emitter's folder moved to the national standard: the catalogue puts the demo
// municipalities on it (addresses at the test municipality), the schema folder has the
// national schemas, the note states what the DPS needs (a national service code, a series
// of digits, the branch's tax regime, the approximate taxes of its Simples Nacional).
// Renovar gives back this note.
void ParaOPadraoNacional(TEmissor& e, const std::string& AProvedor);

// The journal lines of the national service's operation AOperacao ("NFSe_Post", "Dps_Get",
// "NFSe_Get").
int Nacionais(const std::vector<std::string>& ADiario, const std::string& AOperacao);

// The rows of the program's record of the note's open send (route, provider, RPS), its
// table found whatever the letter case of its name.
std::vector<std::string> RegistrosDeEnvio(TEmissor& e);

// Every DPS the run saved (a document whose root is "DPS") is valid against the official
// schema of version 1.01 and carries a signature that verifies; returns how many there are.
int ConferirDPSSalvas(const fs::path& APasta);

// The leaf elements of the DPS an NFS-e of the national service holds (the DPS as the
// service received it, infNFSe/DPS/infDPS), by their path under infDPS
// ("toma/end/endNac/CEP").
std::map<std::string, std::string> ElementosDaDps(const std::string& ANFSe);

// Each element of ADps (ElementosDaDps) has its value in AEsperado, by path; a path with
// "-" before it: no element under it.
void ConferirDps(const std::map<std::string, std::string>& ADps,
                 const std::vector<std::pair<std::string, std::string>>& AEsperado);

// The NFS-e's net value ("vLiq" of infNFSe/valores), as it states it.
std::string ValorLiquido(const std::string& ANFSe);

}  // namespace pontaaponta
