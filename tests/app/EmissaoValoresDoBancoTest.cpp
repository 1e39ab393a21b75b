// The emitter end to end with values of the management system's database that no invoice
// can carry as they are stated: a number read as an integer that is none (a fraction, a
// number beyond the field, letters), an amount in words or beyond its field, a text with a
// line break or a control character. Each is refused before anything is built or sent,
// naming the column with its table, the note and the value, whatever the provider name;
// the database is left as it was.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "EmissaoPontaAPontaTeste.hpp"
#include "TestRestServer.hpp"
#include "TestSupport.hpp"
#include "VexaDatabase.hpp"
#include "uPrincipal.hpp"

using namespace pontaaponta;

namespace {

// What a case does to the folder's database, and the message that must name it.
struct TValorDoBanco {
  const char* nome;
  std::string sql;   // run on the folder's database; "?" is the note's code
  std::string coluna;  // the column the message names, with its table
  std::string valor;   // the value as the message shows it
  std::string esperado;  // what the message says the value is not ("um número inteiro", ...)
};

// The message of a value of the database that is not what it is read as.
std::string MensagemDoValor(const TEmissor& e, const TValorDoBanco& c) {
  return "A coluna " + c.coluna + " (nota " + e.nota + ", filial 1) tem o valor \"" + c.valor + "\", que não é " +
         c.esperado + ". Corrija esse valor no cadastro do sistema de gestão e emita a nota de novo.";
}

// The value of a column of the note as SQLite keeps it: its storage class and its text.
std::string ComoGuardado(TEmissor& e, const std::string& ATabelaColuna) {
  const size_t ponto = ATabelaColuna.find('.');
  const std::string tabela = ATabelaColuna.substr(0, ponto), coluna = ATabelaColuna.substr(ponto + 1);
  const std::string chave = tabela == "FILIAL" ? "COD_FILIAL = 1" : "COD_NOTA_SERVICO = " + e.nota;
  const TVexaDbResult r =
      e.Db()->Query("SELECT typeof(" + coluna + "), quote(" + coluna + ") FROM " + tabela + " WHERE " + chave);
  return r.Rows.at(0).at(0).AsString() + " " + r.Rows.at(0).at(1).AsString();
}

constexpr const char* kInteiro = "um número inteiro";
constexpr const char* kNumeroRps =
    "um número de RPS, que vai de 1 em diante (sem número, NULL, a nota vai com o seu código)";

class ValoresDoBanco : public testing::TestWithParam<const char*> {};

}  // namespace

// A number read as an integer that has a fraction, one too large for any integer (a
// 23-digit RPS number, which SQLite keeps as the real number 1e23), or letters, in the RPS
// number, the withheld-ISS flag, a code column or the branch's environment, an RPS number
// below 1, and an amount in words: refused before anything is built, with the column, the
// note and the value; no request reaches the municipality, and the column keeps what it
// holds (never the number cut, never the note's code in its place).
TEST_P(ValoresDoBanco, NumberThatIsNotWhatTheColumnIsReadAsIsRefusedNamingIt) {
  QV_REQUIRE_FAMILIAS();
  const std::string provedor = GetParam();
  const std::string inteiro64 = "um número inteiro entre -9223372036854775808 e 9223372036854775807";
  std::vector<TValorDoBanco> casos = {
      {"RPS with a fraction", "UPDATE NOTA_SERVICO SET NumeroRPS = 1001.5 WHERE COD_NOTA_SERVICO = ?",
       "NOTA_SERVICO.NumeroRPS", "1001.5", kInteiro},
      {"RPS of 23 digits", "UPDATE NOTA_SERVICO SET NumeroRPS = 12345678901234567890123 WHERE COD_NOTA_SERVICO = ?",
       "NOTA_SERVICO.NumeroRPS", "1.23456789012346e+22", inteiro64},
      {"RPS in letters", "UPDATE NOTA_SERVICO SET NumeroRPS = 'abc' WHERE COD_NOTA_SERVICO = ?",
       "NOTA_SERVICO.NumeroRPS", "abc", kInteiro},
      {"withheld ISS 1.9", "UPDATE NOTA_SERVICO SET ISSRetido = 1.9 WHERE COD_NOTA_SERVICO = ?",
       "NOTA_SERVICO.ISSRetido", "1.9", kInteiro},
      {"environment 1.9", "UPDATE FILIAL SET AMBIENTE_NFSE = 1.9 WHERE COD_FILIAL = 1 AND ? > 0",
       "FILIAL.AMBIENTE_NFSE", "1.9", kInteiro},
      // A number the note states is its RPS's: one below 1 is none, never the note's code.
      {"RPS -5", "UPDATE NOTA_SERVICO SET NumeroRPS = -5 WHERE COD_NOTA_SERVICO = ?", "NOTA_SERVICO.NumeroRPS", "-5",
       kNumeroRps},
      {"RPS 0", "UPDATE NOTA_SERVICO SET NumeroRPS = 0 WHERE COD_NOTA_SERVICO = ?", "NOTA_SERVICO.NumeroRPS", "0",
       kNumeroRps},
      {"services' value in words",
       "UPDATE NOTA_SERVICO SET ValorServicos = 'cento e cinquenta' WHERE COD_NOTA_SERVICO = ?",
       "NOTA_SERVICO.ValorServicos", "cento e cinquenta", "um número"},
  };
  // The special regime is a code every builder but BAUHAUS's reads.
  if (provedor != "BAUHAUS")
    casos.push_back({"special regime 3.7",
                     "UPDATE NOTA_SERVICO SET RegimeEspecialTributacao = 3.7 WHERE COD_NOTA_SERVICO = ?",
                     "NOTA_SERVICO.RegimeEspecialTributacao", "3.7", kInteiro});
  for (const TValorDoBanco& c : casos) {
    SCOPED_TRACE(c.nome);
    TEmissor e(provedor);
    e.Db()->Execute(c.sql, {TVexaDbValue::Integer(std::stoi(e.nota))});
    const std::string guardado = ComoGuardado(e, c.coluna);
    const std::string antes = e.Estado();
    EXPECT_NE(e.Executar(), 0);
    const std::string mensagem = MensagemDoValor(e, c);
    EXPECT_NE(e.memo.find("ERRO\n" + mensagem + "\n"), std::string::npos) << mensagem << "\n" << e.memo;
    // Said once, on the screen and in the log file.
    EXPECT_EQ(e.memo.find(mensagem), e.memo.rfind(mensagem)) << e.memo;
    ASSERT_TRUE(fs::exists(e.ArquivoLog()));
    const std::string arquivo = testsupport::ReadFile(e.ArquivoLog());
    EXPECT_NE(arquivo.find(mensagem), std::string::npos) << arquivo;
    EXPECT_EQ(arquivo.find(mensagem), arquivo.rfind(mensagem)) << arquivo;
    EXPECT_EQ(e.banner, quorvane::kBannerErro);
    EXPECT_TRUE(e.m.Diario(e.inicioDiario).empty()) << testing::PrintToString(e.m.Diario(e.inicioDiario));
    EXPECT_EQ(ComoGuardado(e, c.coluna), guardado);
    EXPECT_EQ(e.Estado(), antes);
  }
}

// The branch's environment is 1 (production) or 2 (homologation): NULL, 0, 3 or an empty
// text says neither, and the run stops at the start, naming the column, the branch and the value,
// with every name; no request reaches the municipality (no test invoice recorded as the
// real one, no real one sent unasked), and the database is left as it was.
TEST_P(ValoresDoBanco, BranchEnvironmentNeitherOneNorTwoStopsTheRunNamingIt) {
  QV_REQUIRE_FAMILIAS();
  const std::string provedor = GetParam();
  const struct {
    std::string sql;     // the value as the statement writes it
    std::string lido;    // as the message shows it
    std::string guardado;  // as SQLite keeps it
  } casos[] = {{"NULL", "NULL", "null NULL"}, {"0", "0", "integer 0"}, {"3", "3", "integer 3"},
               {"''", "\"\"", "text ''"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.sql);
    TEmissor e(provedor);
    e.Db()->Execute("UPDATE FILIAL SET AMBIENTE_NFSE = " + c.sql + " WHERE COD_FILIAL = 1");
    const std::string antes = e.Estado();
    EXPECT_NE(e.Executar(), 0);
    const std::string mensagem = "A coluna FILIAL.AMBIENTE_NFSE (nota " + e.nota + ", filial 1) tem " + c.lido +
                                 ", que não é um ambiente de emissão: use 1 (produção) ou 2 (homologação). Corrija " +
                                 "esse valor no cadastro da filial e emita a nota de novo.";
    EXPECT_NE(e.memo.find("ERRO\n" + mensagem + "\n"), std::string::npos) << mensagem << "\n" << e.memo;
    EXPECT_EQ(e.memo.find(mensagem), e.memo.rfind(mensagem)) << e.memo;
    EXPECT_NE(e.dialogos.find(mensagem), std::string::npos) << e.dialogos;
    EXPECT_NE(testsupport::ReadFile(e.ArquivoLog()).find(mensagem), std::string::npos);
    EXPECT_EQ(e.banner, quorvane::kBannerErro);
    EXPECT_TRUE(e.m.Diario(e.inicioDiario).empty()) << testing::PrintToString(e.m.Diario(e.inicioDiario));
    EXPECT_EQ(ComoGuardado(e, "FILIAL.AMBIENTE_NFSE"), c.guardado);
    EXPECT_EQ(e.Estado(), antes);
  }
}

// A series that the layout would not write as the note keeps it: a control character
// (U+007F, U+0085), a separator (U+2028, U+2029, the non-breaking space U+00A0), blanks at
// either end, which the layout trims from the series it writes but not from the RPS's
// signed identifier, a blank inside, which that identifier cannot carry, or an accented
// letter, which the layout writes folded (the answer's RPS is then never this note's).
// Refused before anything is sent, naming the column and the characters, or the series
// itself; no request reaches the municipality, the database is left as it was. IPM sends
// a series of its own (the note's is not read); BAUHAUS sends the series as a number, and a
// series that is none is told as every such value.
TEST_P(ValoresDoBanco, SeriesTheLayoutWouldNotWriteAsItIsIsRefusedNamingIt) {
  QV_REQUIRE_FAMILIAS();
  const std::string provedor = GetParam();
  if (provedor == "IPM") GTEST_SKIP() << "IPM's RPS has a series of its own";
  const std::string fim = ", que a identificação do RPS, assinada, não leva como está. Corrija o texto no cadastro "
                          "do sistema de gestão e emita a nota de novo.";
  const struct {
    std::string serie;
    std::string causa;  // after "A coluna NOTA_SERVICO.SerieRPS da nota <nota> tem "
  } casos[] = {
      {"1\x7F", "o caractere de controle U+007F"},
      {"1\xC2\x85", "o caractere de controle U+0085"},
      {"1\xE2\x80\xA8", "o separador U+2028 (espaço ou quebra de linha do Unicode)"},
      {"1\xE2\x80\xA9", "o separador U+2029 (espaço ou quebra de linha do Unicode)"},
      {"1\xC2\xA0", "o separador U+00A0 (espaço ou quebra de linha do Unicode)"},
      {" A ", "espaços no início ou no fim (\" A \")"},
      // A blank inside breaks the signed identifier; an accented letter is written folded.
      {"1 2", "espaços entre os caracteres (\"1 2\")"},
      {"1\xC3\x89", "o caractere \xC3\x89 (U+00C9, que iria como \"E\")"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::PrintToString(c.serie));
    TEmissor e(provedor);
    e.Db()->Execute("UPDATE NOTA_SERVICO SET SerieRPS = ? WHERE COD_NOTA_SERVICO = ?",
                    {TVexaDbValue::Text(c.serie), TVexaDbValue::Integer(std::stoi(e.nota))});
    const std::string antes = e.Estado();
    EXPECT_NE(e.Executar(), 0);
    const std::string esperado =
        provedor == "BAUHAUS"
            ? "ERRO\nA coluna NOTA_SERVICO.SerieRPS (nota " + e.nota + ", filial 1) tem o valor \""
            : "ERRO\nA coluna NOTA_SERVICO.SerieRPS da nota " + e.nota + " tem " + c.causa + fim + "\n";
    EXPECT_NE(e.memo.find(esperado), std::string::npos) << esperado << "\n" << e.memo;
    EXPECT_EQ(e.banner, quorvane::kBannerErro);
    EXPECT_TRUE(e.m.Diario(e.inicioDiario).empty()) << testing::PrintToString(e.m.Diario(e.inicioDiario));
    EXPECT_EQ(e.Estado(), antes);
  }
}

INSTANTIATE_TEST_SUITE_P(Nomes, ValoresDoBanco, testing::ValuesIn(kNomesDoEmissor),
                         [](const testing::TestParamInfo<const char*>& i) {
                           return std::regex_replace(std::string(i.param), std::regex("[^A-Za-z0-9]"), "");
                         });

// A series with a line break, which the RPS's signed identifier cannot carry as it is (read
// back, the line break is a blank, and the signature fails), and a text with a control
// character, which no XML document admits: refused before anything is sent, naming the
// column and the note; the database is left as it was. IPM's RPS has a series of its own
// (the note's is not read); BAUHAUS's document is JSON, whose series is a number and whose
// texts carry any character escaped.
TEST_P(ValoresDoBanco, TextTheLayoutCannotCarryAsSignedIsRefusedNamingIt) {
  QV_REQUIRE_FAMILIAS();
  const std::string provedor = GetParam();
  const struct {
    const char* coluna;
    std::string valor;
    std::string causa;  // after "A coluna NOTA_SERVICO.<coluna> da nota <nota> tem "
    bool json;          // refused in BAUHAUS's document too
  } casos[] = {
      {"SerieRPS", "A\nB",
       "o caractere de controle U+000A (quebra de linha ou tabulação), que a identificação do RPS, assinada, não "
       "leva como está. Corrija o texto no cadastro do sistema de gestão e emita a nota de novo.",
       true},
      // (BAUHAUS reads a number with the blanks around it trimmed: this series is its 1.)
      {"SerieRPS", "1\r\n",
       "os caracteres de controle U+000D, U+000A (quebra de linha ou tabulação), que a identificação do RPS, "
       "assinada, não leva como está. Corrija o texto no cadastro do sistema de gestão e emita a nota de novo.",
       false},
      {"RazaoSocialTomador", "Ana\x07 Silva",
       "o caractere de controle U+0007, que o XML da NFS-e não admite. Corrija o texto no cadastro do sistema de "
       "gestão e emita a nota de novo.",
       false},
  };
  for (const auto& c : casos) {
    if ((provedor == "IPM" && std::string(c.coluna) == "SerieRPS") || (provedor == "BAUHAUS" && !c.json)) continue;
    SCOPED_TRACE(std::string(c.coluna) + " " + testing::PrintToString(c.valor));
    TEmissor e(provedor);
    e.Db()->Execute(std::string("UPDATE NOTA_SERVICO SET ") + c.coluna + " = ? WHERE COD_NOTA_SERVICO = ?",
                    {TVexaDbValue::Text(c.valor), TVexaDbValue::Integer(std::stoi(e.nota))});
    const std::string antes = e.Estado();
    EXPECT_NE(e.Executar(), 0);
    // BAUHAUS sends the series as a number: a series that is none is told as every such value.
    const std::string esperado =
        provedor == "BAUHAUS"
            ? "ERRO\nA coluna NOTA_SERVICO." + std::string(c.coluna) + " (nota " + e.nota + ", filial 1) tem o valor \""
            : "ERRO\nA coluna NOTA_SERVICO." + std::string(c.coluna) + " da nota " + e.nota + " tem " + c.causa + "\n";
    EXPECT_NE(e.memo.find(esperado), std::string::npos) << esperado << "\n" << e.memo;
    EXPECT_EQ(e.banner, quorvane::kBannerErro);
    EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 0) << testing::PrintToString(e.m.Diario(e.inicioDiario));
    EXPECT_EQ(e.Estado(), antes);
  }
}

// The alerts of the answer that brought the NFS-e (an NFS-e listed twice with another
// ValorIss, a rate that is no number) stand under the summary of every name, SAATRI's own
// send path included.
TEST(ValoresDoBancoAlertas, TheAnswersAlertsStandUnderTheSummaryOfEveryName) {
  QV_REQUIRE_FAMILIAS();
  const struct {
    const char* modo;
    std::string alerta;
  } modos[] = {
      {"listar-duas-vezes", "vem mais de uma vez"},
      {"valor-ilegivel", "Valor ilegível em ValoresNfse/Aliquota da NFS-e "},
  };
  for (const char* provedor : {"SAATRI", "RLZ", "COPLAN"}) {
    for (const auto& m : modos) {
      SCOPED_TRACE(std::string(provedor) + " " + m.modo);
      TEmissor e(provedor);
      e.m.Modo(m.modo);
      EXPECT_EQ(e.Executar(), 0) << e.memo;
      EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "4") << e.memo;
      const size_t resumo = e.memo.rfind(quorvane::kMsgNotaGerada);
      ASSERT_NE(resumo, std::string::npos) << e.memo;
      const std::string depois = e.memo.substr(resumo);
      const size_t bloco = depois.find("Data de Emissão.: ");
      const size_t alertas = depois.find("Alerta(s):");
      EXPECT_NE(alertas, std::string::npos) << e.memo;
      EXPECT_GT(alertas, bloco) << e.memo;
      EXPECT_NE(depois.find(m.alerta, alertas == std::string::npos ? 0 : alertas), std::string::npos) << e.memo;
    }
  }
}

// The guide's rows of a note value that is not what its column is read as (an RPS number
// below 1 too), of the amount checks, of a text no layout carries as signed (a series'
// control character, separator, character written as "?" or blanks at either end) and of a
// branch's environment that is neither 1 nor 2 say what a run says: the column with its
// table, the note, the value; nothing is sent.
TEST(GuiaDeInstalacao, RowsOfNoteValuesNameTheColumnWithItsTable) {
  QV_REQUIRE_FAMILIAS();
  const struct {
    const char* provedor;
    const char* sql;
    const char* linha;  // the row, by its beginning
  } casos[] = {
      {"COPLAN", "UPDATE NOTA_SERVICO SET NumeroRPS = 1001.5", "A coluna ... (nota 42, filial 1) tem o valor"},
      {"BAUHAUS", "UPDATE NOTA_SERVICO SET NumeroRPS = 12345678901234567890123",
       "A coluna ... (nota 42, filial 1) tem o valor"},
      {"ISSRio", "UPDATE FILIAL SET AMBIENTE_NFSE = 1.9", "A coluna ... (nota 42, filial 1) tem o valor"},
      {"IPM", "UPDATE NOTA_SERVICO SET ValorServicos = 'cento e cinquenta'",
       "A coluna ... (nota 42, filial 1) tem o valor"},
      {"COPLAN", "UPDATE NOTA_SERVICO SET ValorServicos = 100, ValorDeducoes = 150",
       "O valor da coluna ... da nota 42 é maior que o valor dos serviços"},
      {"COPLAN", "UPDATE NOTA_SERVICO SET AliquotaServicos = 100",
       "O valor da coluna ... da nota 42 não cabe no campo da NFS-e"},
      {"COPLAN", "UPDATE NOTA_SERVICO SET SerieRPS = 'A' || char(10) || 'B'",
       "A coluna ... da nota 42 tem o caractere de controle"},
      {"SAATRI", "UPDATE NOTA_SERVICO SET SerieRPS = 'A' || char(8232)", "A coluna ... da nota 42 tem o separador"},
      {"ISSRio", "UPDATE NOTA_SERVICO SET SerieRPS = ' A '", "A coluna ... da nota 42 tem espaços"},
      {"COPLAN", "UPDATE NOTA_SERVICO SET SerieRPS = 'A' || char(937)", "A coluna ... da nota 42 tem o caractere ..."},
      {"IPM", "UPDATE NOTA_SERVICO SET NumeroRPS = -5", "A coluna ... (nota 42, filial 1) tem o valor"},
      {"SAATRI", "UPDATE FILIAL SET AMBIENTE_NFSE = NULL", "A coluna FILIAL.AMBIENTE_NFSE (nota 42, filial 1) tem"},
      {"COPLAN", "UPDATE FILIAL SET AMBIENTE_NFSE = 3", "A coluna FILIAL.AMBIENTE_NFSE (nota 42, filial 1) tem"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.provedor) + " " + c.sql);
    TEmissor e(c.provedor);
    e.Db()->Execute(c.sql);
    EXPECT_NE(e.Executar(), 0);
    ConferirLinhaDoGuia(c.linha, e.memo);
    EXPECT_EQ(Envios(e.m.Diario(e.inicioDiario)), 0);
    EXPECT_EQ(e.banner, quorvane::kBannerErro);
  }
}

// A lot the municipality refuses (E160, as for a signature it cannot verify) is an error:
// the run ends on the error banner with the municipality's message, never waiting for it;
// the send mark is undone (the municipality holds nothing of it), so that no later run asks
// for it and sends it again on its own; the next run sends the note as a new one.
TEST(RecusaDoLote, LotTheMunicipalityRefusesIsAnErrorAndTheNoteIsAsItWas) {
  QV_REQUIRE_FAMILIAS();
  for (const char* provedor : {"COPLAN", "RLZ", "SAATRI", "FIORILLI"}) {
    SCOPED_TRACE(provedor);
    TEmissor e(provedor);
    e.m.Modo("recusar");
    const std::string antes = e.Estado();
    EXPECT_NE(e.Executar(), 0);
    EXPECT_EQ(e.banner, quorvane::kBannerErro);
    EXPECT_NE(e.memo.find("Código  : E160\nMensagem: Lote recusado: assinatura digital invalida"), std::string::npos)
        << e.memo;
    EXPECT_EQ(e.memo.find("aguardando"), std::string::npos) << e.memo;
    EXPECT_EQ(e.Estado(), antes);
    const auto recusa = e.m.Diario(e.inicioDiario);
    ASSERT_EQ(recusa.size(), 1u) << testing::PrintToString(recusa);
    EXPECT_NE(recusa[0].find("erro: Lote recusado"), std::string::npos) << recusa[0];

    e.m.Modo("emitir");
    const size_t inicio = e.m.TamanhoDiario();
    EXPECT_EQ(e.Executar(), 0) << e.memo;
    const auto novo = e.m.Diario(inicio);
    ASSERT_FALSE(novo.empty());
    EXPECT_EQ(novo[0].find("onsult"), std::string::npos) << testing::PrintToString(novo);
    EXPECT_EQ(Envios(novo), 1) << testing::PrintToString(novo);
    EXPECT_EQ(e.m.NFSeDoRps(e.rps).size(), 1u);
    EXPECT_EQ(e.NotaDb()["SITUACAO_NFSE"], "4") << e.memo;
  }
}
