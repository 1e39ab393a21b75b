// What the emitter says of four faults, end to end through the test municipality: an
// address of the catalogue that names no service of the municipality (it answers HTTP 404),
// a CA file of quorvane.conf that is not there, a refusal of the start-up (said once on the
// console) and a lot number with decimals (refused, the note as it was).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "EmissaoPontaAPontaTeste.hpp"
#include "TestSupport.hpp"
#include "VexaDatabase.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "uPrincipal.hpp"

using namespace pontaaponta;

namespace {

std::string Diario(TEmissor& e) { return testing::PrintToString(e.m.Diario(e.inicioDiario)); }

// How many times ATrecho appears in ATexto.
int Vezes(const std::string& ATexto, const std::string& ATrecho) {
  int n = 0;
  for (size_t p = ATexto.find(ATrecho); p != std::string::npos; p = ATexto.find(ATrecho, p + ATrecho.size())) ++n;
  return n;
}

// The installation catalogue's Coplan addresses with ";x=1" after them (part of the value):
// the municipality has no service there. The line of the municipality's HomRecepcionar.
int CoplanSemServico(TEmissor& e) {
  const fs::path ini = e.pasta / "VexaNFSeXServicos.ini";
  const std::string texto = std::regex_replace(testsupport::ReadFile(ini),
                                               std::regex("(Recepcionar=https://127\\.0\\.0\\.1:[0-9]+/coplan)\n"),
                                               "$1;x=1\n");
  testsupport::WriteFile(ini, texto);
  const size_t secao = texto.find("\n[5103403]\n");
  const size_t chave = texto.find("\nHomRecepcionar=", secao);
  if (secao == std::string::npos || chave == std::string::npos) throw std::runtime_error("no Coplan section");
  return 2 + static_cast<int>(std::count(texto.begin(), texto.begin() + static_cast<std::ptrdiff_t>(chave), '\n'));
}

}  // namespace

// An address the municipality answers with HTTP 404 names no service of it: the run ends in
// error naming the address and the catalogue key, section and line it came from, every run
// alike; the note is not left waiting (a send: as it was, sent again once the address is
// right; a query of a note sent before: still marked as sent, asked for again).
TEST(PontaAPonta, CatalogueAddressAnsweredWith404IsAnErrorNamingItsKey) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("COPLAN");
  const int linha = CoplanSemServico(e);
  const std::string endereco = "O endereço https://127.0.0.1:" + e.m.porta + "/coplan;x=1 não é de um serviço da " +
                               "prefeitura: ela respondeu HTTP 404";
  const std::string chave = "O endereço vem da chave HomRecepcionar da seção [5103403], linha " +
                            std::to_string(linha) + ", do catálogo da instalação " +
                            (e.pasta / "VexaNFSeXServicos.ini").string();
  const std::string antes = e.Estado();
  for (int execucao = 1; execucao <= 2; ++execucao) {
    SCOPED_TRACE(execucao);
    EXPECT_NE(e.Executar(), 0) << e.memo;
    EXPECT_EQ(e.banner, quorvane::kBannerErro) << e.memo;
    for (const std::string& banner : BannersMostrados(e.tela))
      EXPECT_EQ(banner.find("Aguardando"), std::string::npos) << e.tela;
    EXPECT_NE(e.memo.find(endereco), std::string::npos) << e.memo;
    EXPECT_NE(e.memo.find(chave), std::string::npos) << e.memo;
    EXPECT_NE(e.memo.find("A nota " + e.nota + " não chegou a um serviço da prefeitura"), std::string::npos) << e.memo;
    EXPECT_EQ(e.memo.find("aguardando"), std::string::npos) << e.memo;
    ConferirLinhaDoGuia("O endereço ... não é de um serviço da prefeitura", e.memo);
    // Nothing of the send stands: no mark, no record; the municipality issued nothing.
    EXPECT_EQ(e.Estado(), antes) << e.memo;
    EXPECT_EQ(RegistrosDeEnvio(e), std::vector<std::string>{});
    EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 0) << Diario(e);
    EXPECT_EQ(e.m.NFSeDoRps(e.rps), std::vector<std::string>{});
  }
  // A note marked as sent by an earlier run is asked for at the same address: the query
  // says the same, and the note stays marked.
  e.Db()->Execute("UPDATE NOTA_SERVICO SET SITUACAO_NFSE = 2 WHERE COD_NOTA_SERVICO = ?",
                  {TVexaDbValue::Integer(std::stoi(e.nota))});
  EXPECT_NE(e.Executar(), 0) << e.memo;
  EXPECT_EQ(e.banner, quorvane::kBannerErro) << e.memo;
  EXPECT_NE(e.memo.find(endereco), std::string::npos) << e.memo;
  EXPECT_NE(e.memo.find("A consulta do RPS " + e.rps + " não chegou a um serviço da prefeitura"), std::string::npos)
      << e.memo;
  EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "2");
  ConferirLinhaDoGuia("O endereço ... não é de um serviço da prefeitura", e.memo);
}

// [HTTPS] ArquivoCA naming a file that is not there (or a folder) stops the start-up naming
// the file, the key and its section, and quorvane.conf: nothing is read of the note, nothing
// goes out.
TEST(PontaAPonta, CaFileOfTheSettingsThatIsNotThereIsRefusedNamingIt) {
  QV_REQUIRE_FAMILIAS();
  const struct {
    const char* valor;
    const char* motivo;
  } casos[] = {{"certificados/falta.crt", "que não existe"}, {"certificados", "que é uma pasta, não um arquivo"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.valor);
    TEmissor e("COPLAN");
    const fs::path conf = e.pasta / "quorvane.conf";
    std::string texto = testsupport::ReadFile(conf);
    texto = std::regex_replace(texto, std::regex("ArquivoCA=[^\n]*"), std::string("ArquivoCA=") + c.valor);
    ASSERT_NE(texto.find(std::string("ArquivoCA=") + c.valor), std::string::npos) << texto;
    testsupport::WriteFile(conf, texto);
    const std::string antes = e.Estado();
    EXPECT_NE(e.Executar(), 0) << e.memo;
    EXPECT_EQ(e.banner, quorvane::kBannerErro);
    const std::string mensagem = "Não foi possível usar o arquivo de configuração " + conf.string() + ": linha ";
    const std::string causa = std::string("(\"ArquivoCA=") + c.valor + "\"): a chave ArquivoCA da seção [HTTPS] " +
                              "nomeia o arquivo " + (e.pasta / c.valor).string() + ", " + c.motivo;
    for (const std::string* dito : {&e.memo, &e.dialogos}) {
      EXPECT_NE(dito->find(mensagem), std::string::npos) << *dito;
      EXPECT_NE(dito->find(causa), std::string::npos) << *dito;
    }
    EXPECT_EQ(Vezes(e.memo, "Nada foi enviado à prefeitura. A nota " + e.nota + " continua como estava."), 1)
        << e.memo;
    EXPECT_EQ(e.memo.find("12157"), std::string::npos) << e.memo;
    ConferirLinhaDoGuia("Não foi possível usar o arquivo de configuração", e.memo);
    EXPECT_EQ(e.Estado(), antes);
    EXPECT_TRUE(e.m.Diario(e.inicioDiario).empty()) << Diario(e);
  }
}

// A refusal of the start-up is said once on the console (the dialog is a text there too):
// a section of quorvane.conf written twice, a branch that is not there.
TEST(PontaAPonta, StartUpRefusalIsPrintedOnceOnTheConsole) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("COPLAN");
  const fs::path conf = e.pasta / "quorvane.conf";
  testsupport::WriteFile(conf, testsupport::ReadFile(conf) + "\n[Schemas]\nValidar=S\n[Schemas]\nValidar=N\n");
  EXPECT_NE(e.Executar(), 0);
  const std::string mensagem = "Não foi possível usar o arquivo de configuração " + conf.string();
  EXPECT_EQ(Vezes(e.tela + e.dialogos, mensagem), 1) << e.tela << "\n--\n" << e.dialogos;
  // Still the dialog's, and the log's line between "ERRO" and what became of the note.
  EXPECT_EQ(Vezes(e.dialogos, mensagem), 1) << e.dialogos;
  EXPECT_NE(e.memo.find("ERRO\n" + mensagem), std::string::npos) << e.memo;
  EXPECT_EQ(Vezes(e.memo, mensagem), 1) << e.memo;
  EXPECT_NE(e.memo.find("Nada foi enviado à prefeitura."), e.memo.find("ERRO\n" + mensagem)) << e.memo;
  EXPECT_EQ(Vezes(testsupport::ReadFile(e.ArquivoLog()), mensagem), 1);
  ConferirLinhaDoGuia("Não foi possível usar o arquivo de configuração", e.dialogos);
}

// NUMERO_LOTE with decimals is refused naming it, and the note is as it was: "Nada foi
// enviado" once, as every other refusal before a send says.
TEST(PontaAPonta, LotNumberWithDecimalsIsRefusedAndNothingIsSent) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("COPLAN");
  e.Db()->Execute("UPDATE NOTA_SERVICO SET NUMERO_LOTE = 7.5 WHERE COD_NOTA_SERVICO = ?",
                  {TVexaDbValue::Integer(std::stoi(e.nota))});
  const std::string antes = e.Estado();
  EXPECT_NE(e.Executar(), 0) << e.memo;
  EXPECT_EQ(e.banner, quorvane::kBannerErro);
  EXPECT_NE(e.memo.find("A coluna NOTA_SERVICO.NUMERO_LOTE (nota " + e.nota + ", filial 1) tem o valor \"7.5\", que " +
                        "não é um número inteiro"),
            std::string::npos)
      << e.memo;
  EXPECT_EQ(Vezes(e.memo, "Nada foi enviado à prefeitura. A nota " + e.nota + " continua como estava."), 1) << e.memo;
  ConferirLinhaDoGuia("A coluna ... (nota 42, filial 1) tem o valor", e.memo);
  EXPECT_EQ(e.Estado(), antes);
  EXPECT_TRUE(e.m.Diario(e.inicioDiario).empty()) << Diario(e);
}

// A web server's own "not found" page at the catalogue's address (nginx's, Apache's: HTML,
// which may parse as XML) is no answer of a service, with every name whose service answers
// in XML: the run ends in the address error naming the catalogue's key, section and line,
// every run alike, and the note is left as it was, not waiting for the municipality.
TEST(PontaAPonta, AWebServersNotFoundPageAtTheCatalogueAddressNamesItsKey) {
  QV_REQUIRE_FAMILIAS();
  for (const char* pagina : {"pagina-404", "pagina-404-apache"}) {
    for (const char* provedor : kNomesNacionais) {
      SCOPED_TRACE(std::string(provedor) + " " + pagina);
      TEmissor e(provedor);
      const fs::path ini = e.pasta / "VexaNFSeXServicos.ini";
      testsupport::WriteFile(ini, std::regex_replace(testsupport::ReadFile(ini),
                                                     std::regex("(https://127\\.0\\.0\\.1:[0-9]+)/"),
                                                     std::string("$1/") + pagina + "/"));
      const std::string antes = e.Estado();
      const std::regex erro("O endereço https://127\\.0\\.0\\.1:" + e.m.porta + "/" + pagina +
                            "/[^ ]* não é de um serviço da prefeitura: ela respondeu HTTP 404, text/html, [0-9]+ bytes "
                            "\\(guardada em [^)]*\\)\\. O endereço vem da chave (Pro|Hom)[A-Za-z]+ da seção \\[[0-9A-Za-z]+\\], "
                            "linha [0-9]+, do catálogo da instalação " +
                            ini.string());
      for (int execucao = 1; execucao <= 2; ++execucao) {
        SCOPED_TRACE(execucao);
        EXPECT_NE(e.Executar(), 0) << e.memo;
        EXPECT_EQ(e.banner, quorvane::kBannerErro) << e.memo;
        EXPECT_TRUE(std::regex_search(e.memo, erro)) << e.memo;
        EXPECT_EQ(e.memo.find("Resposta inválida"), std::string::npos) << e.memo;
        EXPECT_EQ(e.memo.find("aguardando"), std::string::npos) << e.memo;
        ConferirLinhaDoGuia("O endereço ... não é de um serviço da prefeitura", e.memo);
        EXPECT_EQ(e.Estado(), antes) << e.memo;
        EXPECT_EQ(RegistrosDeEnvio(e), std::vector<std::string>{});
        EXPECT_TRUE(Contem(e.m.Diario(e.inicioDiario), "pagina 404")) << Diario(e);
      }
    }
  }
}

// quorvane.conf as the earlier guide had it set up (its own empty [PadraoNacional], the
// national block of section 6.2 added at its end), with a misspelt [Schemas] key: one run
// tells every line to correct, nothing is sent; the lines corrected as it says, the next
// run issues the note.
TEST(PontaAPonta, EveryFaultOfTheSettingsFileIsToldInOneRun) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("COPLAN");
  const fs::path conf = e.pasta / "quorvane.conf";
  const std::string original = testsupport::ReadFile(conf);
  testsupport::WriteFile(conf, original + "\n[Schemas]\nValida=N\n\n[PadraoNacional]\nCSTPisCofins=\nBasePisCofins=\n\n"
                                          "[PadraoNacional]\nCSTPisCofins=01\nBasePisCofins=ValorServicos\n");
  const std::string antes = e.Estado();
  EXPECT_NE(e.Executar(), 0) << e.memo;
  EXPECT_EQ(e.banner, quorvane::kBannerErro);
  const std::string mensagem = "Não foi possível usar o arquivo de configuração " + conf.string() +
                               ": 4 linhas não podem ser usadas como estão escritas:";
  for (const std::string* dito : {&e.memo, &e.dialogos}) {
    EXPECT_EQ(Vezes(*dito, mensagem), 1) << *dito;
    for (const char* linha : {"(\"Valida=N\"): o emissor não lê a chave Valida na seção [Schemas]: a chave dela é "
                              "Validar",
                              "(\"[PadraoNacional]\"): a seção [PadraoNacional] aparece de novo",
                              "(\"CSTPisCofins=01\"): a chave CSTPisCofins aparece de novo na seção [PadraoNacional] "
                              "(ela está na linha ",
                              "(\"BasePisCofins=ValorServicos\"): a chave BasePisCofins aparece de novo"})
      EXPECT_NE(dito->find(linha), std::string::npos) << linha << "\n" << *dito;
  }
  EXPECT_EQ(Vezes(e.memo, "Nada foi enviado à prefeitura. A nota " + e.nota + " continua como estava."), 1) << e.memo;
  ConferirLinhaDoGuia("Não foi possível usar o arquivo de configuração", e.memo);
  EXPECT_EQ(e.Estado(), antes);
  EXPECT_TRUE(e.m.Diario(e.inicioDiario).empty()) << Diario(e);

  // As the message says: the key spelt right, the empty lines and the second heading gone.
  testsupport::WriteFile(conf, original + "\n[Schemas]\nValidar=N\n\n[PadraoNacional]\nCSTPisCofins=01\n"
                                          "BasePisCofins=ValorServicos\n");
  EXPECT_EQ(e.Executar(), 0) << e.memo;
  EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "4") << e.memo;
}

// A note without its RPS number (NULL, an empty text, blanks) goes with its code, with every
// name BAUHAUS included, and the number it went out with is recorded in the note: the next
// run asks for the RPS the municipality knows.
TEST(PontaAPonta, ANoteWithoutItsRpsNumberGoesWithItsCodeAndKeepsIt) {
  QV_REQUIRE_FAMILIAS();
  for (const char* provedor : {"BAUHAUS", "COPLAN", "ISS.NET"}) {
    for (const char* numero : {"NULL", "''", "'   '"}) {
      SCOPED_TRACE(std::string(provedor) + ", NumeroRPS " + numero);
      TEmissor e(provedor);
      e.Db()->Execute(std::string("UPDATE NOTA_SERVICO SET NumeroRPS = ") + numero + " WHERE COD_NOTA_SERVICO = " +
                      e.nota);
      EXPECT_EQ(e.Executar(), 0) << e.memo;
      EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "4") << e.memo;
      const TVexaDbResult r = e.Db()->Query("SELECT NumeroRPS FROM NOTA_SERVICO WHERE COD_NOTA_SERVICO = ?",
                                            {TVexaDbValue::Integer(std::stoi(e.nota))});
      EXPECT_EQ(r.Rows.at(0)[0].AsString(), e.nota) << e.memo;
      EXPECT_EQ(e.memo.find("não é um número"), std::string::npos) << e.memo;
    }
  }
}

// What the component says of an issuer's property names the branch's column it comes from:
// a value the branch lacks is to be filled, one it has that cannot go as it is (a password
// with a character the IPM families' authentication header cannot carry) to be corrected,
// never "filled"; the guide's row says what the program says.
TEST(PontaAPonta, AnIssuersValueThatCannotGoIsToBeCorrectedNotFilled) {
  EXPECT_EQ(quorvane::ComColunaDoEmitente("Emitente.WSSenha não informada."),
            "Emitente.WSSenha não informada. Preencha FILIAL.NFSE_PORTAL_SENHA no cadastro da filial.");
  EXPECT_EQ(quorvane::ComColunaDoEmitente("O provedor IPM necessita que a propriedade: Configuracoes.Geral.Emitente.WSUser seja "
                                "informada."),
            "O provedor IPM necessita que a propriedade: Configuracoes.Geral.Emitente.WSUser seja informada. Preencha "
            "FILIAL.NFSE_PORTAL_USUARIO no cadastro da filial.");
  const std::string senha = quorvane::ComColunaDoEmitente("Erro de Validação: " +
                                                vexa::CredencialForaDoAnsi("sen\xC5\x84" "a", "Emitente.WSSenha"));
  EXPECT_NE(senha.find(". Corrija FILIAL.NFSE_PORTAL_SENHA no cadastro da filial."), std::string::npos) << senha;
  EXPECT_EQ(senha.find("Preencha"), std::string::npos) << senha;
  ConferirLinhaDoGuia("Erro de Validação: Emitente.WSSenha tem um caractere", senha);
}

// The national service answers a path it does not serve with HTTP 404 and its JSON message:
// the emission (a POST, which names nothing that could be missing) at a wrong address of
// the catalogue's [PadraoNacional] ends in the address error naming the key, the section
// and the line, as a municipality's address does, and the note is left as it was.
TEST(PontaAPontaNacional, AJson404ToTheEmissionNamesTheCatalogueKey) {
  QV_REQUIRE_FAMILIAS();
  TEmissor e("COPLAN");
  ParaOPadraoNacional(e, "COPLAN");
  const fs::path ini = e.pasta / "VexaNFSeXServicos.ini";
  const std::string texto = std::regex_replace(testsupport::ReadFile(ini),
                                               std::regex("(Recepcionar=https://127\\.0\\.0\\.1:[0-9]+/SefinNacional)\n"),
                                               "$1/errado\n");
  testsupport::WriteFile(ini, texto);
  const size_t secao = texto.find("\n[PadraoNacional]\n");
  const size_t chave = texto.find("\nHomRecepcionar=", secao);
  ASSERT_NE(secao, std::string::npos);
  ASSERT_NE(chave, std::string::npos);
  const int linha = 2 + static_cast<int>(std::count(texto.begin(), texto.begin() + static_cast<std::ptrdiff_t>(chave), '\n'));
  const std::string antes = e.Estado();
  EXPECT_NE(e.Executar(), 0) << e.memo;
  EXPECT_EQ(e.banner, quorvane::kBannerErro) << e.memo;
  EXPECT_NE(e.memo.find("/SefinNacional/errado/nfse não é de um serviço da prefeitura: ela respondeu HTTP 404, "
                        "application/json"),
            std::string::npos)
      << e.memo;
  EXPECT_NE(e.memo.find("O endereço vem da chave HomRecepcionar da seção [PadraoNacional], linha " +
                        std::to_string(linha) + ", do catálogo da instalação " + ini.string()),
            std::string::npos)
      << e.memo;
  ConferirLinhaDoGuia("O endereço ... não é de um serviço da prefeitura", e.memo);
  EXPECT_EQ(e.Estado(), antes) << e.memo;
  EXPECT_EQ(RegistrosDeEnvio(e), std::vector<std::string>{});
}
