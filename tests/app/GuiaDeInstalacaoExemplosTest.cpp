// Every example block of the installer's guide (docs/guia-de-instalacao.md) works as it is
// printed: each fenced block is taken from the guide and run, so that a block added to
// the guide is checked without a change here.
//
//   ```ini  a settings block (its sections and keys are those of the table of section
//           2.2) is loaded by the program's reader of quorvane.conf; any other is a piece
//           of a municipality catalogue, loaded by the program's reader of an
//           installation's catalogue, its municipalities resolved and its addresses parsed
//           as the transport parses them.
//   ```sql  run on an SQLite database made from the test database schema
//           (tests/municipio/base_gestao.sql) holding note 42 of branch 1 pending (and its
//           send record); every UPDATE and DELETE must change a row of it and no other
//           note. A block whose first line is "-- SQL Server" is that server's form only:
//           the guide shows the mark, and the block is not run. A block that releases a
//           note is also run whole by the sqlite3 program, as the guide says, on a database
//           with and without the send record's table.
//   ```sh   run when it needs no administrator, network or build (kRodados); every other
//           one is listed in kNaoRodados with the reason.
//   ```     (no language) what the program or the demo prints, not a thing to copy.
//
// The settings file of section 2.2 with section 6.2's block added at its end, as the guide
// says, is one file the program reads whole.
#include <gtest/gtest.h>
#include <curl/curl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BaseGestaoTeste.hpp"
#include "QuorvaneConfig.hpp"
#include "QuorvaneSql.hpp"
#include "TestSupport.hpp"
#include "VexaDatabase.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXConversao.Provedor.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaUtil.Strings.hpp"

namespace fs = std::filesystem;
using vexa::platform::TVexaDbValue;

namespace {

struct TBloco {
  std::string linguagem;  // the fence's info string
  std::string texto;      // the lines between the fences, each ending in '\n'
  int linha = 0;          // the guide's line of the opening fence
  std::string secao;      // the heading of the guide's section it is in ("### 2.2 ...")
  std::string Primeira() const { return texto.substr(0, texto.find('\n')); }
  std::string Nome() const { return "the guide's " + linguagem + " block at line " + std::to_string(linha); }
};

std::string Guia() { return testsupport::ReadFile(testsupport::SourceDir() / "docs/guia-de-instalacao.md"); }

std::vector<TBloco> BlocosDoGuia() {
  std::istringstream in(Guia());
  std::vector<TBloco> r;
  TBloco* aberto = nullptr;
  int n = 0;
  std::string secao;
  for (std::string l; std::getline(in, l);) {
    ++n;
    if (!aberto && l.rfind("#", 0) == 0) secao = l;
    if (l.rfind("```", 0) == 0) {
      if (aberto) {
        aberto = nullptr;
      } else {
        r.push_back(TBloco{vexa::Trim(l.substr(3)), "", n, secao});
        aberto = &r.back();
      }
    } else if (aberto) {
      aberto->texto += l + "\n";
    }
  }
  if (aberto) throw std::runtime_error("a block of the guide without its closing fence: line " + std::to_string(aberto->linha));
  return r;
}

// The (section, key) pairs of quorvane.conf: the table of section 2.2.
std::set<std::pair<std::string, std::string>> ChavesDaConfiguracao() {
  const std::string guia = Guia();
  const size_t inicio = guia.find("### 2.2 ");
  const size_t fim = guia.find("\n### ", inicio + 1);
  std::istringstream tabela(guia.substr(inicio, fim - inicio));
  std::set<std::pair<std::string, std::string>> r;
  for (std::string l; std::getline(tabela, l);) {
    // | `Secao` | `Chave` | ...  (or | `Secao` | `Chave1`, `Chave2` | ...)
    if (l.rfind("| `", 0) != 0) continue;
    const size_t a = 3, b = l.find('`', a), c = l.find("| `", b);
    if (b == std::string::npos || c == std::string::npos) continue;
    const size_t fimCelula = l.find(" |", c + 2);
    const std::string celula = l.substr(c + 2, fimCelula == std::string::npos ? std::string::npos : fimCelula - c - 2);
    for (size_t i = celula.find('`'); i != std::string::npos; i = celula.find('`', i + 1)) {
      const size_t j = celula.find('`', i + 1);
      if (j == std::string::npos) break;
      r.emplace(l.substr(a, b - a), celula.substr(i + 1, j - i - 1));
      i = j;
    }
  }
  return r;
}

// The sections and keys of an INI block as printed: (section, key, value), values trimmed.
std::vector<std::tuple<std::string, std::string, std::string>> ChavesDoBloco(const std::string& ATexto) {
  std::vector<std::tuple<std::string, std::string, std::string>> r;
  std::istringstream in(ATexto);
  std::string secao;
  for (std::string l; std::getline(in, l);) {
    l = vexa::Trim(l);
    if (l.empty() || l[0] == ';') continue;
    if (l.front() == '[' && l.back() == ']') {
      secao = l.substr(1, l.size() - 2);
    } else if (const size_t igual = l.find('='); igual != std::string::npos) {
      r.emplace_back(secao, vexa::Trim(l.substr(0, igual)), vexa::Trim(l.substr(igual + 1)));
    }
  }
  return r;
}

// An address as the transport takes it: an absolute http(s) URL that libcurl parses.
bool EnderecoValido(const std::string& AEndereco) {
  CURLU* u = curl_url();
  const bool ok = curl_url_set(u, CURLUPART_URL, AEndereco.c_str(), 0) == CURLUE_OK;
  char* esquema = nullptr;
  const bool web = ok && curl_url_get(u, CURLUPART_SCHEME, &esquema, 0) == CURLUE_OK &&
                   (std::string(esquema) == "http" || std::string(esquema) == "https");
  curl_free(esquema);
  curl_url_cleanup(u);
  return web;
}

// The settings ATexto (a block, or blocks put together as the guide says): the program
// loads it, and takes each value as printed.
void ConferirConfiguracao(const std::string& ATexto) {
  testsupport::TempDir dir;
  const fs::path arquivo = dir / quorvane::kArquivoConfig;
  testsupport::WriteFile(arquivo, ATexto);
  ASSERT_EQ(::chmod(arquivo.c_str(), 0600), 0);
  quorvane::TQuorvaneConfig c;
  ASSERT_NO_THROW(c = quorvane::TQuorvaneConfig::Carregar(arquivo.string()));
  using C = quorvane::TQuorvaneConfig;
  const std::map<std::pair<std::string, std::string>, std::string C::*> campos = {
      {{"BancoDados", "Usuario"}, &C::UsuarioBanco},
      {{"BancoDados", "DriverODBC"}, &C::DriverODBC},
      {{"ServidorHospedado", "Host"}, &C::HostServidorHospedado},
      {{"ServidorHospedado", "IP"}, &C::IPServidorHospedado},
      {{"ServidorHospedado", "Usuario"}, &C::UsuarioServidorHospedado},
      {{"ServidorHospedado", "Senha"}, &C::SenhaServidorHospedado},
      {{"Bauhaus", "HostHomologacao"}, &C::BauhausHostHomologacao},
      {{"Bauhaus", "HostProducao"}, &C::BauhausHostProducao},
      {{"HTTPS", "ArquivoCA"}, &C::ArquivoCA},
      {{"FusoHorario", "Deslocamento"}, &C::DeslocamentoFusoHorario},
      {{"PadraoNacional", "CSTPisCofins"}, &C::CSTPisCofins},
      {{"PadraoNacional", "BasePisCofins"}, &C::BasePisCofins},
      {{"PadraoNacional", "PercentualTributosSN"}, &C::PercentualTributosSN},
      {{"PadraoNacional", "PercentualTributosFederais"}, &C::PercentualTributosFederais},
      {{"PadraoNacional", "PercentualTributosEstaduais"}, &C::PercentualTributosEstaduais},
      {{"PadraoNacional", "PercentualTributosMunicipais"}, &C::PercentualTributosMunicipais},
  };
  for (const auto& [secao, chave, valor] : ChavesDoBloco(ATexto)) {
    SCOPED_TRACE("[" + secao + "] " + chave);
    if (valor.empty()) continue;  // the default
    if (const auto it = campos.find({secao, chave}); it != campos.end()) {
      EXPECT_EQ(c.*(it->second), valor);
    }
  }
  // What the national DPS takes of them (checked by the note builder): a tax situation
  // code of 2 digits, and a column of the note.
  if (!c.CSTPisCofins.empty()) {
    bool ok = false;
    (void)vexa::StrToCST(ok, c.CSTPisCofins);
    EXPECT_TRUE(ok && c.CSTPisCofins.size() == 2) << c.CSTPisCofins;
  }
  if (!c.BasePisCofins.empty()) {
    EXPECT_TRUE(vexa::SameText(c.BasePisCofins, "ValorServicos") || vexa::SameText(c.BasePisCofins, "BaseCalculo"))
        << c.BasePisCofins;
  }
}

// A piece of a catalogue: read as an installation's catalogue, its municipalities resolved
// with the addresses they get, every address one the transport takes, every version one.
void ConferirCatalogo(const TBloco& b) {
  testsupport::TempDir dir;
  const fs::path arquivo = dir / "VexaNFSeXServicos.ini";
  testsupport::WriteFile(arquivo, b.texto);
  std::shared_ptr<const vexa::TCatalogoNFSe> c;
  ASSERT_NO_THROW(c = vexa::CatalogoNFSe({}, arquivo.string()));
  const auto& sufixos = vexa::SufixosEnderecoCatalogo();
  for (const std::string& secao : c->Sections()) {
    SCOPED_TRACE("[" + secao + "]");
    if (c->ValueExists(secao, "Versao")) {
      bool ok = false;
      (void)vexa::StrToVersaoNFSe(ok, c->ReadString(secao, "Versao"));
      EXPECT_TRUE(ok) << c->ReadString(secao, "Versao");
    }
    for (const std::string& chave : c->ReadSection(secao)) {
      const std::string valor = c->ReadString(secao, chave);
      const bool endereco = std::any_of(sufixos.begin(), sufixos.end(), [&](std::string_view s) {
        return chave.size() == 3 + s.size() && vexa::SameText(chave.substr(3), s);
      });
      if (endereco && valor != "*") {
        EXPECT_TRUE(EnderecoValido(valor)) << chave << "=" << valor;
      }
    }
    if (secao.find_first_not_of("0123456789") != std::string::npos) continue;
    vexa::TMunicipioCatalogo m;
    ASSERT_NO_THROW(vexa::ResolverMunicipio(*c, std::stoll(secao), vexa::lnfsProvedor, m));
    EXPECT_NE(m.Provedor, vexa::proNenhum);
  }
}

// The test database AArquivo with notes 42 and 43 of branch 1 pending (marked as sent,
// with a protocol), each with its send record when AComRegistro (else the database has no
// send record table, as one an earlier version used).
std::unique_ptr<testsupport::TBaseGestao> BaseComNotasPendentes(const fs::path& AArquivo, bool AComRegistro = true) {
  auto base = std::make_unique<testsupport::TBaseGestao>(AArquivo);
  base->Parametro("TIPO_NFSE", "COPLAN");
  base->Filial(1, 5103403, 2, "", "", "");
  base->Nota(1, 42, {{"SITUACAO_NFSE", TVexaDbValue::Integer(2)}, {"NUMERO_LOTE", TVexaDbValue::Text("142")},
                     {"Assinatura", TVexaDbValue::Text("9876543")}});
  base->Nota(1, 43, {{"SITUACAO_NFSE", TVexaDbValue::Integer(2)}, {"NUMERO_LOTE", TVexaDbValue::Text("143")},
                     {"Assinatura", TVexaDbValue::Text("9876544")}});
  auto& db = base->Db();
  if (AComRegistro)
    db.Execute(quorvane::ComandoSqlEnvio(quorvane::TComandoEnvio::CriarTabela, vexa::platform::TVexaDbDialect::SQLite));
  for (int nota : {42, 43}) {
    if (AComRegistro)
      db.Execute("INSERT INTO QUORVANE_ENVIO (COD_FILIAL, COD_NOTA_SERVICO, COD_PROFISSIONAL, ROTA, PROVEDOR, "
                 "NUMERO_RPS, SERIE_RPS, NUMERO_LOTE, DATA_ENVIO) VALUES (1, ?, 0, 'municipal', 'COPLAN', ?, 'A1', ?, "
                 "'2026-03-10T09:30:00')",
                 {TVexaDbValue::Integer(nota), TVexaDbValue::Text(std::to_string(nota + 100)),
                  TVexaDbValue::Text(std::to_string(nota + 100))});
    db.Execute("INSERT INTO COMANDA_RPS (COD_FILIAL, COD_NOTA_SERVICO, COD_COMANDA_FECH, PROTOCOLO) VALUES (1, ?, 700, ?)",
               {TVexaDbValue::Integer(nota), TVexaDbValue::Text(std::to_string(9876500 + nota))});
  }
  return base;
}

// A SQL block, on the test database with note 42 of branch 1 pending.
void ConferirSql(const TBloco& b) {
  if (b.Primeira() == "-- SQL Server") return;
  testsupport::TempDir dir;
  const auto base = BaseComNotasPendentes(dir / "velmor.db");
  auto& db = base->Db();
  // Statements that complete a record table of the first form run on one.
  if (b.texto.find("ALTER TABLE") != std::string::npos)
    for (const std::string& coluna : quorvane::ColunasNovasEnvio())
      db.Execute("ALTER TABLE QUORVANE_ENVIO DROP COLUMN " + coluna);
  auto digest = [&] {
    std::string r;
    for (const char* sql : {"SELECT * FROM NOTA_SERVICO WHERE COD_NOTA_SERVICO = 43",
                            "SELECT COD_FILIAL, COD_NOTA_SERVICO, COD_PROFISSIONAL, ROTA, PROVEDOR, NUMERO_RPS, "
                            "SERIE_RPS, NUMERO_LOTE, ID_DPS, DATA_ENVIO FROM QUORVANE_ENVIO WHERE COD_NOTA_SERVICO = 43",
                            "SELECT * FROM COMANDA_RPS WHERE COD_NOTA_SERVICO = 43"})
      for (const auto& linha : db.Query(sql).Rows)
        for (const auto& v : linha) r += (v.IsNull() ? "<NULL>" : v.AsString()) + "|";
    return r;
  };
  const std::string antes = digest();
  // The block's statements one by one, as SQLite reads them.
  std::string comando;
  std::istringstream in(b.texto);
  int n = 0;
  for (std::string l; std::getline(in, l);) {
    // A command of the sqlite3 program (".bail on", a line of its own) is no statement.
    if (l.rfind(".", 0) == 0) continue;
    comando += l + "\n";
    if (!sqlite3_complete(comando.c_str())) continue;
    const std::string s = vexa::Trim(comando);
    comando.clear();
    SCOPED_TRACE(s);
    int64_t linhas = 0;
    ASSERT_NO_THROW(linhas = db.Execute(s)) << "SQLite cannot run it: mark a statement of SQL Server only with a "
                                               "first line \"-- SQL Server\"";
    ++n;
    const std::string verbo = vexa::UpperCase(s.substr(0, s.find(' ')));
    if (verbo == "UPDATE" || verbo == "DELETE") {
      EXPECT_GE(linhas, 1) << "changed no row of note 42";
    }
  }
  EXPECT_TRUE(vexa::Trim(comando).empty()) << "an unfinished statement: " << comando;
  EXPECT_GT(n, 0);
  EXPECT_EQ(digest(), antes) << "another note changed";
}

// Runs the SQL block b whole with the sqlite3 program on the database ABanco, the way the
// guide says to (its text as the program's input); the exit code, and what it printed in
// AMensagens.
int RodarNoSqlite3(const TBloco& b, const fs::path& ABanco, std::string& AMensagens) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "bloco.sql", b.texto);
  return testsupport::RunCommand("sqlite3 '" + ABanco.string() + "' < '" + (dir / "bloco.sql").string() + "'",
                                 &AMensagens);
}

// The shell blocks that run in a test, by their first line, and what each must print.
struct TRodado {
  const char* primeira;
  std::function<void(const TBloco&)> conferir;
};

// Runs a block with bash in APasta, its input AEntrada, without a terminal (so that a
// program that asks for a password reads it from the input); its output.
std::string RodarBloco(const TBloco& b, const fs::path& APasta, const std::string& AEntrada = "") {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "bloco.sh", b.texto);
  testsupport::WriteFile(dir / "entrada", AEntrada);
  std::string saida;
  const int rc = testsupport::RunCommand("(cd '" + APasta.string() + "' && setsid -w bash -eo pipefail '" +
                                             (dir / "bloco.sh").string() + "' < '" + (dir / "entrada").string() +
                                             "' 2> '" + (dir / "erros").string() + "')",
                                         &saida);
  EXPECT_EQ(rc, 0) << saida << testsupport::ReadFile(dir / "erros");
  return saida;
}

// The certificate's number as the guide's command prints it, for a certificate with the
// serial ASerial in a PFX of the password "senha".
std::string SerieDoCertificado(const TBloco& b, const std::string& ASerial) {
  testsupport::TempDir dir;
  const std::string chave = (testsupport::TestKeysDir() / "0.pem").string();
  std::string saida;
  const int rc = testsupport::RunCommand(
      "cd '" + dir.str() + "' && openssl req -x509 -new -key '" + chave + "' -subj /CN=Empresa -days 2 -set_serial " +
          ASerial + " -out c.pem && openssl pkcs12 -export -in c.pem -inkey '" + chave +
          "' -passout pass:senha -out empresa.pfx 2>&1",
      &saida);
  EXPECT_EQ(rc, 0) << saida;
  return vexa::Trim(RodarBloco(b, dir.path(), "senha\n"));
}

const TRodado kRodados[] = {
    {"grep -A4 '^\\[5103403\\]' resources/data/VexaNFSeXServicos.ini",
     [](const TBloco& b) {
       const std::string saida = RodarBloco(b, testsupport::SourceDir());
       EXPECT_EQ(saida.rfind("[5103403]", 0), 0u) << saida;
       EXPECT_NE(saida.find("Provedor="), std::string::npos) << saida;
     }},
    {"openssl pkcs12 -legacy -in empresa.pfx -nokeys -clcerts | openssl x509 -noout -serial | sed 's/^serial=//; "
     "s/^[89A-F]/00&/'",
     [](const TBloco& b) {
       // The guide's example, and a number whose first byte needs no 00.
       EXPECT_EQ(SerieDoCertificado(b, "0x8A0B0C0D"), "008A0B0C0D");
       EXPECT_EQ(SerieDoCertificado(b, "0x0A0B0C0D"), "0A0B0C0D");
     }},
};

// The shell blocks no test runs, by their first line, and why.
const std::pair<const char*, const char*> kNaoRodados[] = {
    {"sudo apt-get update", "installs packages and clones the repository, as an administrator over the network"},
    {"BUILD_TARGETS=quorvane scripts/build          # só o emissor, em modo Release, em build/",
     "builds the program (the tests run on a build already made)"},
    {"useradd --create-home --shell /bin/bash salao", "creates a user of the machine (administrator)"},
    {"install -d -m 700 -o salao -g salao /opt/quorvane /opt/quorvane/NFSeSchemas",
     "installs into /opt for the user salao (administrator)"},
    {"DEMO_PROGRAMA=/opt/quorvane/quorvane DEMO_DIR=/tmp/quorvane-conferencia scripts/demo",
     "runs the demo with the copy installed in /opt (the demo itself is run by the Demo tests)"},
    {"apt-get update", "installs packages, as an administrator over the network"},
    {"useradd --create-home --shell /bin/bash salao      # se o usuário ainda não existe",
     "creates a user and installs into /opt (administrator)"},
    {"/opt/quorvane/quorvane <filial> <nota> <profissional>",
     "the form of the call, with the management system's values in place of <...>"},
    {"install -d -m 700 -o salao -g salao /home/salao/.local /home/salao/.local/share \\",
     "installs into the home of the user salao (administrator)"},
};

}  // namespace

// Every block of the guide is of a kind this test knows, and each is run as its kind
// says (above); the shell blocks not run are listed, each with its reason, and every entry
// of the lists is a block of the guide.
TEST(GuiaDeInstalacao, EveryExampleBlockWorksAsPrinted) {
  const auto chavesConf = ChavesDaConfiguracao();
  ASSERT_GT(chavesConf.size(), 10u);
  std::map<std::string, int> porTipo;
  std::set<std::string> rodados, naoRodados;
  for (const TBloco& b : BlocosDoGuia()) {
    SCOPED_TRACE(b.Nome() + ":\n" + b.texto);
    if (b.linguagem.empty()) {
      ++porTipo["output"];
    } else if (b.linguagem == "ini") {
      const auto chaves = ChavesDoBloco(b.texto);
      const bool conf = !chaves.empty() && std::all_of(chaves.begin(), chaves.end(), [&](const auto& k) {
        return chavesConf.count({std::get<0>(k), std::get<1>(k)}) == 1;
      });
      ++porTipo[conf ? "settings" : "catalogue"];
      if (conf)
        ConferirConfiguracao(b.texto);
      else
        ConferirCatalogo(b);
    } else if (b.linguagem == "sql") {
      ++porTipo[b.Primeira() == "-- SQL Server" ? "sql server" : "sql"];
      ConferirSql(b);
    } else if (b.linguagem == "sh") {
      const std::string primeira = b.Primeira();
      const auto rodado = std::find_if(std::begin(kRodados), std::end(kRodados),
                                       [&](const TRodado& r) { return primeira == r.primeira; });
      const auto naoRodado = std::find_if(std::begin(kNaoRodados), std::end(kNaoRodados),
                                          [&](const auto& r) { return primeira == r.first; });
      if (rodado != std::end(kRodados)) {
        ++porTipo["shell"];
        rodados.insert(primeira);
        rodado->conferir(b);
      } else {
        EXPECT_NE(naoRodado, std::end(kNaoRodados)) << "a shell block neither run nor listed with its reason";
        naoRodados.insert(primeira);
      }
    } else {
      ADD_FAILURE() << "a block of a kind this test does not run: " << b.linguagem;
    }
  }
  EXPECT_EQ(rodados.size(), std::size(kRodados)) << "a shell block run by this test is no longer in the guide";
  EXPECT_EQ(naoRodados.size(), std::size(kNaoRodados)) << "a shell block listed here is no longer in the guide";
  // The guide's settings (2.2, 6.2, 7), catalogue (6.1, 6.2) and SQL (3.4, 6.2) examples.
  EXPECT_GE(porTipo["settings"], 3);
  EXPECT_GE(porTipo["catalogue"], 2);
  EXPECT_GE(porTipo["sql"], 2);
}

// The settings file of section 2.2, as printed, with section 6.2's block added at its end as
// the guide says (after a blank line, or right after the file's last line): one file, every
// value of both taken as printed, the national keys too.
TEST(GuiaDeInstalacao, TheSettingsFileWithTheNationalBlockAddedAtItsEnd) {
  std::vector<TBloco> arquivo, nacional;
  for (const TBloco& b : BlocosDoGuia()) {
    if (b.linguagem != "ini") continue;
    if (b.secao.rfind("### 2.2 ", 0) == 0) arquivo.push_back(b);
    if (b.secao.rfind("### 6.2 ", 0) == 0 && b.texto.find("\nCSTPisCofins=") != std::string::npos) nacional.push_back(b);
  }
  ASSERT_EQ(arquivo.size(), 1u) << "the settings file of section 2.2";
  ASSERT_EQ(nacional.size(), 1u) << "the [PadraoNacional] block of section 6.2";
  for (const char* entre : {"\n", ""}) {
    SCOPED_TRACE(arquivo[0].Nome() + " followed by " + nacional[0].Nome());
    ConferirConfiguracao(arquivo[0].texto + entre + nacional[0].texto);
  }
}

// The guide's blocks that release a note, and the one that records an NFS-e on it by hand,
// each run whole by the sqlite3 program: on a database with the send record table, note
// 42's mark, protocol and record go (or it is issued with the NFS-e 501, code ABC123) and
// nothing else changes; on one without it (an earlier version's), the program stops naming
// the table and nothing changed at all, and after the guide's statement that creates the
// table the block does its work; on one whose table refuses the DELETE (a trigger, a table
// without COD_PROFISSIONAL) the program stops naming why and nothing changed at all. Each
// has its SQL Server form in the guide.
TEST(GuiaDeInstalacao, ReleaseBlocksChangeAllOrNothing) {
  if (testsupport::RunCommand("sqlite3 -version") != 0) GTEST_SKIP() << "the sqlite3 program is not installed";
  std::vector<TBloco> liberar;
  size_t servidor = 0;
  std::optional<TBloco> criar;
  for (const TBloco& b : BlocosDoGuia()) {
    if (b.linguagem != "sql") continue;
    const bool sqlServer = b.Primeira() == "-- SQL Server";
    if (b.texto.find("DELETE FROM QUORVANE_ENVIO") != std::string::npos) {
      if (sqlServer)
        ++servidor;
      else
        liberar.push_back(b);
    }
    if (!sqlServer && b.texto.find("CREATE TABLE IF NOT EXISTS QUORVANE_ENVIO") != std::string::npos) criar = b;
  }
  ASSERT_FALSE(liberar.empty()) << "the guide's blocks that release a note";
  ASSERT_TRUE(criar.has_value()) << "the guide's statement that creates the send record table";
  EXPECT_EQ(servidor, liberar.size()) << "a block that releases a note without its SQL Server form";

  for (const TBloco& b : liberar) {
    SCOPED_TRACE(b.Nome() + ":\n" + b.texto);
    for (const bool comRegistro : {true, false}) {
      SCOPED_TRACE(comRegistro ? "with the send record table" : "without the send record table");
      testsupport::TempDir dir;
      const auto base = BaseComNotasPendentes(dir / "velmor.db", comRegistro);
      const auto nota43 = base->Linha("SELECT * FROM NOTA_SERVICO WHERE COD_NOTA_SERVICO = 43");
      const bool registra = b.texto.find("SET NumeroNFSe") != std::string::npos;
      auto conferirLiberada = [&] {
        const auto n = base->Linha(
            "SELECT SITUACAO_NFSE, Assinatura, NumeroNFSe, CodigoVerificacao FROM NOTA_SERVICO WHERE COD_NOTA_SERVICO = 42");
        EXPECT_EQ(n.at("SITUACAO_NFSE"), registra ? "4" : "<NULL>");
        EXPECT_EQ(n.at("Assinatura"), registra ? "ABC123" : "<NULL>");
        if (registra) {
          EXPECT_EQ(n.at("NumeroNFSe"), "501");
          EXPECT_EQ(n.at("CodigoVerificacao"), "ABC123");
        }
        EXPECT_EQ(base->Contar("SELECT COUNT(*) FROM QUORVANE_ENVIO WHERE COD_NOTA_SERVICO = 42"), 0);
        EXPECT_EQ(base->Linha("SELECT * FROM NOTA_SERVICO WHERE COD_NOTA_SERVICO = 43"), nota43);
      };
      std::string mensagens;
      if (comRegistro) {
        EXPECT_EQ(RodarNoSqlite3(b, base->Arquivo(), mensagens), 0) << mensagens;
        conferirLiberada();
        EXPECT_EQ(base->Contar("SELECT COUNT(*) FROM QUORVANE_ENVIO WHERE COD_NOTA_SERVICO = 43"), 1);
        continue;
      }
      // A record table that refuses the DELETE: the block stops there, and the UPDATE before
      // it is undone with the transaction (sqlite3 reading its input goes on after a failing
      // statement unless told to bail out).
      const struct {
        const char* nome;
        const char* preparo;
        const char* erro;
      } recusas[] = {
          {"a trigger refusing the DELETE",
           "CREATE TRIGGER QUORVANE_ENVIO_GUARDA BEFORE DELETE ON QUORVANE_ENVIO BEGIN SELECT RAISE(ABORT, 'linha "
           "protegida'); END",
           "linha protegida"},
          {"a table without COD_PROFISSIONAL",
           "ALTER TABLE QUORVANE_ENVIO RENAME TO QUORVANE_ENVIO_ANTIGA; CREATE TABLE QUORVANE_ENVIO AS SELECT "
           "COD_FILIAL, COD_NOTA_SERVICO, ROTA, PROVEDOR, NUMERO_RPS FROM QUORVANE_ENVIO_ANTIGA; DROP TABLE "
           "QUORVANE_ENVIO_ANTIGA",
           "no such column: COD_PROFISSIONAL"},
      };
      for (const auto& r : recusas) {
        SCOPED_TRACE(r.nome);
        testsupport::TempDir outra;
        const auto recusa = BaseComNotasPendentes(outra / "velmor.db", true);
        std::string saida;
        ASSERT_EQ(testsupport::RunCommand("sqlite3 '" + recusa->Arquivo().string() + "' \"" + r.preparo + "\"", &saida),
                  0)
            << saida;
        const std::string antes = recusa->Estado();
        EXPECT_NE(RodarNoSqlite3(b, recusa->Arquivo(), mensagens), 0) << mensagens;
        EXPECT_NE(mensagens.find(r.erro), std::string::npos) << mensagens;
        EXPECT_EQ(recusa->Estado(), antes) << "the block stopped with an error, and changed the notes";
      }
      const std::string antes = base->Estado();
      EXPECT_NE(RodarNoSqlite3(b, base->Arquivo(), mensagens), 0) << mensagens;
      EXPECT_NE(mensagens.find("no such table: QUORVANE_ENVIO"), std::string::npos) << mensagens;
      EXPECT_EQ(base->Estado(), antes) << "the block stopped with an error, and changed the notes";
      // What the guide says to do then.
      ASSERT_EQ(RodarNoSqlite3(*criar, base->Arquivo(), mensagens), 0) << mensagens;
      EXPECT_EQ(RodarNoSqlite3(b, base->Arquivo(), mensagens), 0) << mensagens;
      conferirLiberada();
    }
  }
}
