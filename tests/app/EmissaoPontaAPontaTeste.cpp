// The end-to-end helpers shared by the emitter's test files (EmissaoPontaAPontaTeste.hpp).
#include "EmissaoPontaAPontaTeste.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iostream>

#include "VexaNFSeX.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace pontaaponta {

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

void Rodar(const std::string& cmd) {
  std::string out;
  if (testsupport::RunCommand(cmd, &out) != 0) throw std::runtime_error(cmd + "\n" + out);
}

// A command line of the script that makes the demo folder.
std::string DemoAmbiente(const std::string& AArgs) {
  return testsupport::PythonDosScriptsShell() + " " + Q(testsupport::SourceDir() / "scripts/demo_ambiente.py") + " " +
         AArgs;
}

// The demo branch's Agili digital key, as the demo folder gets it (asked once per program).
std::string ChaveAgili() {
  static const std::string chave = [] {
    std::string out;
    const std::string cmd = DemoAmbiente("chave-agili");
    if (testsupport::RunCommand(cmd, &out) != 0) throw std::runtime_error(cmd + "\n" + out);
    return out.substr(0, out.find('\n'));
  }();
  return chave;
}

// The demo folders of the build tree, made once for every test program (demo_ambiente.py
// modelos): the folder of its set; empty when the build keeps none.
fs::path ModelosComuns() {
  const fs::path comum = testsupport::TestDemoDir();
  if (comum.empty()) return {};
  std::string out;
  const std::string cmd = DemoAmbiente("modelos --pasta " + Q(comum) + " --raiz " + Q(testsupport::SourceDir()));
  if (testsupport::RunCommand(cmd, &out) != 0) throw std::runtime_error(cmd + "\n" + out);
  return out.substr(0, out.find('\n'));
}

bool Contem(const std::vector<std::string>& linhas, const std::string& trecho) {
  for (const auto& l : linhas)
    if (l.find(trecho) != std::string::npos) return true;
  return false;
}

int Contar(const std::vector<std::string>& linhas, const std::string& trecho) {
  int n = 0;
  for (const auto& l : linhas) n += l.find(trecho) != std::string::npos;
  return n;
}

bool FamiliasPresentes() {
  using M = vexa::TVexaNFSeXProviderManager;
  return M::Registrado(vexa::proCoplan, vexa::ve201) && M::Registrado(vexa::proFiorilli, vexa::ve200) &&
         M::Registrado(vexa::proSaatri, vexa::ve203) && M::Registrado(vexa::proRLZ, vexa::ve203);
}

// Runs the program in a child process that the municipality kills when it issues the
// NFS-e of the note's RPS; true when it was killed.
bool RodarAteAEmissao(TEmissor& e) {
  std::cout.flush();
  const pid_t pid = fork();
  if (pid == 0) {
    testsupport::WriteFile(e.m.matar, std::to_string(getpid()) + " " + e.rps);
    const int rc = e.Executar();
    _exit(rc == 0 ? 10 : 11);  // the municipality did not kill it
  }
  int estado = 0;
  const bool esperado = pid > 0 && waitpid(pid, &estado, 0) == pid;
  fs::remove(e.m.matar);
  return esperado && WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL;
}

// The requests that brought the municipality a note (a lot, an RPS, a note document):
// those that are no query ("consultar...", "Consultar...", "consulta_rps") and that it
// answered with a protocol, an NFS-e or the note held.
int Envios(const std::vector<std::string>& ADiario) {
  static const std::regex envio("^[^ ]+ [^ ]+ .* -> (protocolo|emitida|pendente)( |$)");
  static const std::regex consulta("^([^ ]+ )?[^ ]*onsult");
  int n = 0;
  for (const auto& l : ADiario) n += std::regex_search(l, envio) && !std::regex_search(l, consulta);
  return n;
}

// The quoted texts of the first column of the guide's table under the heading ASecao
// ("### Mensagens"), up to the next heading of its level or above.
std::vector<std::string> TextosDaTabelaDoGuia(const std::string& ASecao) {
  const std::string guia = testsupport::ReadFile(testsupport::SourceDir() / "docs/guia-de-instalacao.md");
  const size_t inicio = guia.find(ASecao);
  if (inicio == std::string::npos) return {};
  const size_t fim = std::min(guia.find("\n## ", inicio), guia.find("\n### ", inicio + 1));
  std::istringstream tabela(guia.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio));
  std::vector<std::string> r;
  for (std::string linha; std::getline(tabela, linha);) {
    if (linha.rfind("| ", 0) != 0) continue;
    const std::string celula = linha.substr(2, linha.find(" | ", 2) - 2);
    for (size_t a = celula.find('"'); a != std::string::npos; a = celula.find('"', a + 1)) {
      const size_t b = celula.find('"', a + 1);
      if (b == std::string::npos) break;
      r.push_back(celula.substr(a + 1, b - a - 1));
      a = b;
    }
  }
  return r;
}

// The quoted texts of the first column of the guide's message table (section 9,
// "Mensagens"), each as a pattern of what the program says: "..." (and the blank before it)
// stands for any text and a number for any number (the guide's note 42 is the test's note).
std::vector<std::pair<std::string, std::regex>> MensagensDoGuia() {
  std::vector<std::pair<std::string, std::regex>> r;
  for (const std::string& texto : TextosDaTabelaDoGuia("### Mensagens")) {
    std::string padrao;
    for (size_t i = 0; i < texto.size();) {
      if (texto.compare(i, 3, "...") == 0 || texto.compare(i, 4, " ...") == 0) {
        padrao += ".*";
        i += texto[i] == ' ' ? 4 : 3;
      } else if (std::isdigit(static_cast<unsigned char>(texto[i]))) {
        padrao += "[0-9]+";
        while (i < texto.size() && std::isdigit(static_cast<unsigned char>(texto[i]))) ++i;
      } else {
        if (std::strchr("\\^$.|?*+()[]{}", texto[i])) padrao += '\\';
        padrao += texto[i++];
      }
    }
    r.emplace_back(texto, std::regex(padrao));
  }
  return r;
}

// The one row of the guide's message table whose text begins with AInicio matches what a
// run said (ADito: its log or its dialogs).
void ConferirLinhaDoGuia(const std::string& AInicio, const std::string& ADito) {
  static const auto mensagens = MensagensDoGuia();
  SCOPED_TRACE(AInicio);
  int linhas = 0;
  for (const auto& [texto, padrao] : mensagens) {
    if (texto.rfind(AInicio, 0) != 0) continue;
    ++linhas;
    EXPECT_TRUE(std::regex_search(ADito, padrao)) << "the guide: \"" << texto << "\"\nthe program:\n" << ADito;
  }
  EXPECT_EQ(linhas, 1) << "rows of the guide's message table that begin so";
}

// The emitter's folder moved to the national standard: the catalogue puts the demo
// municipalities on it (addresses at the test municipality), the schema folder has the
// national schemas, the note states what the DPS needs (a national service code, a series
// of digits, the branch's tax regime, the approximate taxes of its Simples Nacional).
// Renovar gives back this note.
void ParaOPadraoNacional(TEmissor& e, const std::string& AProvedor) {
  const fs::path src = testsupport::SourceDir();
  Rodar(DemoAmbiente("preparar --pasta " + Q(e.pasta) + " --raiz " + Q(src) + " --provedor " + AProvedor +
                     " --nacional"));
  Rodar(DemoAmbiente("catalogo --pasta " + Q(e.pasta) + " --porta " + e.m.porta + " --nacional"));
  fs::copy_file(e.pasta / "velmor.db", e.dir / "velmor.modelo.db", fs::copy_options::overwrite_existing);
}

// The journal lines of the national service's operation AOperacao ("NFSe_Post", "Dps_Get",
// "NFSe_Get").
int Nacionais(const std::vector<std::string>& ADiario, const std::string& AOperacao) {
  return Contar(ADiario, "/SefinNacional " + AOperacao + " ");
}

// The rows of the program's record of the note's open send (route, provider, RPS).
std::vector<std::string> RegistrosDeEnvio(TEmissor& e) {
  std::vector<std::string> r;
  auto db = e.Db();
  if (db->Query("SELECT name FROM sqlite_master WHERE name = 'QUORVANE_ENVIO' COLLATE NOCASE").Empty()) return r;
  for (const auto& l : db->Query("SELECT ROTA, PROVEDOR, NUMERO_RPS FROM QUORVANE_ENVIO WHERE COD_NOTA_SERVICO = ?",
                                 {TVexaDbValue::Integer(std::stoi(e.nota))})
                           .Rows)
    r.push_back(l[0].AsString() + " " + l[1].AsString() + " " + l[2].AsString());
  return r;
}

}  // namespace pontaaponta
