// The database's texts in its own encoding: UTF-8 checked, single-byte code pages
// converted, and a text that is neither refused naming its column, the run and the setting.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "QuorvaneConfig.hpp"
#include "QuorvaneSql.hpp"
#include "QuorvaneTextoBanco.hpp"
#include "TestSupport.hpp"
#include "VexaBase.hpp"
#include "VexaDatabase.hpp"
#include "VexaUtil.Strings.hpp"

using namespace vexa::platform;
using quorvane::ComCodificacao;
using quorvane::CodificacaoDoBanco;

namespace {

// One table of texts, each row one stored value, read through the encoding.
struct TBanco {
  testsupport::TempDir dir;
  std::unique_ptr<TVexaDbConnection> db;

  explicit TBanco(const std::string& ACodificacao) {
    auto bruto = OpenSQLiteDatabase((dir / "t.db").string(), true);
    bruto->Execute("CREATE TABLE T (ID INTEGER, NOME TEXT, DADOS BLOB)");
    db = ComCodificacao(std::move(bruto), ACodificacao, [] { return "nota 42, filial 1"; });
  }
  void Gravar(const std::string& ABytes) {
    db->Execute("DELETE FROM T");
    db->Execute("INSERT INTO T VALUES (1, ?, ?)", {TVexaDbValue::Text(ABytes), TVexaDbValue::Blob(ABytes)});
  }
  std::string Ler(const char* AColuna = "NOME") { return db->Query("SELECT * FROM T").Field(0, AColuna).AsString(); }
};

}  // namespace

TEST(TextoBanco, TextsAreReadInTheDatabasesOwnEncoding) {
  struct TCaso {
    const char* codificacao;
    std::string gravado, lido;
  } casos[] = {
      {"UTF-8", "Jo\xC3\xA3o", "Jo\xC3\xA3o"},
      {"UTF-8", "Salao", "Salao"},
      // A byte-order mark marks the encoding; it is no character of the text.
      {"UTF-8", "\xEF\xBB\xBFMaria Jos\xEF\xBB\xBF\xC3\xA9", "Maria Jos\xC3\xA9"},
      {"ISO-8859-1", "Jo\xE3o", "Jo\xC3\xA3o"},
      {"WINDOWS-1252", "Jo\xE3o \x80 \x93x\x94", "Jo\xC3\xA3o \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
      {"cp1252", "A\xE7\xFA", "A\xC3\xA7\xC3\xBA"},
      {"ISO-8859-15", "\xA4", "\xE2\x82\xAC"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.codificacao) + ": " + c.gravado);
    TBanco b(c.codificacao);
    b.Gravar(c.gravado);
    EXPECT_EQ(b.Ler(), c.lido);
    // Bytes are bytes: a blob is never converted.
    EXPECT_EQ(b.Ler("DADOS"), c.gravado);
  }
}

TEST(TextoBanco, TextOutsideTheEncodingStopsTheRunNamingColumnRunAndSetting) {
  struct TCaso {
    const char* codificacao;
    std::string gravado;
    const char* byte;
  } casos[] = {
      {"UTF-8", "Jo\xE3o", "o byte 3 (E3)"},                  // Latin-1 taken for UTF-8
      {"UTF-8", "Jos\xC3", "o byte 4 (C3)"},                  // a character cut at the end
      {"UTF-8", "\xED\xA0\x80", "o byte 1 (ED)"},             // a surrogate
      {"WINDOWS-1252", "Caf\x81", "o byte 4 (81)"},           // no character of the code page
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codificacao);
    TBanco b(c.codificacao);
    b.Gravar(c.gravado);
    try {
      b.Ler();
      ADD_FAILURE() << "read without error";
    } catch (const vexa::EVexaException& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find("coluna T.NOME (nota 42, filial 1)"), std::string::npos) << m;
      EXPECT_NE(m.find(c.byte), std::string::npos) << m;
      EXPECT_NE(m.find("[BancoDados], chave Codificacao"), std::string::npos) << m;
      EXPECT_NE(m.find(std::string("hoje ela é ") + vexa::AnsiUpperCase(c.codificacao)), std::string::npos) << m;
      // The example is never the setting in force.
      EXPECT_EQ(m.find(std::string("Codificacao=") + vexa::AnsiUpperCase(c.codificacao)), std::string::npos) << m;
    }
  }
}

TEST(TextoBanco, SettingTakesUtf8OrASingleByteCodePage) {
  EXPECT_EQ(CodificacaoDoBanco(""), "UTF-8");
  EXPECT_EQ(CodificacaoDoBanco(" utf8 "), "UTF-8");
  EXPECT_EQ(CodificacaoDoBanco("windows-1252"), "WINDOWS-1252");
  EXPECT_EQ(CodificacaoDoBanco("ISO-8859-1"), "ISO-8859-1");
  for (const char* recusada : {"UTF-16", "GB18030", "SHIFT_JIS", "nao-existe"}) {
    SCOPED_TRACE(recusada);
    EXPECT_THROW(CodificacaoDoBanco(recusada), vexa::Exception);
  }

  testsupport::TempDir dir;
  const auto conf = dir / "quorvane.conf";
  testsupport::WriteFile(conf, "[BancoDados]\nCodificacao=iso-8859-1\n");
  ::chmod(conf.c_str(), 0600);
  EXPECT_EQ(quorvane::TQuorvaneConfig::Carregar(conf.string()).CodificacaoBanco, "ISO-8859-1");
  EXPECT_EQ(quorvane::TQuorvaneConfig::Carregar((dir / "nenhum.conf").string()).CodificacaoBanco, "UTF-8");
  testsupport::WriteFile(conf, "[BancoDados]\nCodificacao=UTF-16\n");
  ::chmod(conf.c_str(), 0600);
  try {
    quorvane::TQuorvaneConfig::Carregar(conf.string());
    ADD_FAILURE() << "a multi-byte encoding was taken";
  } catch (const vexa::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("[BancoDados] Codificacao"), std::string::npos) << e.what();
  }
}

// Under a single-byte code page, a text kept in UTF-8 would go out as mojibake: it is
// refused naming the column, the run and the setting, with what it would have become.
// The texts of the code page itself are read: a Portuguese text of it is never valid
// UTF-8 (an accented letter is followed by letters, never by a sign of 0x80 to 0xBF).
TEST(TextoBanco, Utf8TextUnderASingleByteCodePageIsRefused) {
  for (const char* codificacao : {"WINDOWS-1252", "ISO-8859-1"}) {
    SCOPED_TRACE(codificacao);
    TBanco b(codificacao);
    b.Gravar("Jo\xC3\xA3o");
    try {
      b.Ler();
      ADD_FAILURE() << "UTF-8 read as " << codificacao;
    } catch (const vexa::EVexaException& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find("O texto da coluna T.NOME (nota 42, filial 1) está em UTF-8 (\"Jo\xC3\xA3o\"), mas a codificação "
                       "de textos do banco de dados é " + std::string(codificacao) + ": lido nela, ele iria como \"Jo\xC3\x83\xC2"),
                std::string::npos)
          << m;
      EXPECT_NE(m.find("[BancoDados], chave Codificacao; hoje ela é " + std::string(codificacao) + "."), std::string::npos)
          << m;
    }
  }
  {
    // A UTF-8 letter whose second byte is none of Windows-1252's (Á is C3 81): the text
    // cannot even be converted, and it is still told as UTF-8, never with the advice to set
    // the code page already set.
    TBanco b("WINDOWS-1252");
    b.Gravar("\xC3\x81GUA");
    try {
      b.Ler();
      ADD_FAILURE() << "UTF-8 read as WINDOWS-1252";
    } catch (const vexa::EVexaException& e) {
      const std::string m = e.what();
      EXPECT_EQ(m, "O texto da coluna T.NOME (nota 42, filial 1) está em UTF-8 (\"\xC3\x81GUA\"), mas a "
                   "codificação de textos do banco de dados é WINDOWS-1252, em que ele não pode ser lido: o byte 2 "
                   "(81) não é um caractere dela (bytes C3 81 47 55 41). Corrija o texto no cadastro, ou, se o banco "
                   "guarda os textos em UTF-8, informe Codificacao=UTF-8 em quorvane.conf, seção [BancoDados], chave "
                   "Codificacao; hoje ela é WINDOWS-1252.");
    }
  }
  const struct {
    std::string gravado, lido;
  } textos[] = {
      {"S\xC3O JO\xC3O", "S\xC3\x83O JO\xC3\x83O"},
      {"CONCEI\xC7\xC3O", "CONCEI\xC3\x87\xC3\x83O"},
      {"Rua A, N\xBA 5, 1\xAA via", "Rua A, N\xC2\xBA 5, 1\xC2\xAA via"},
      {"\xC0 vista \x96 \x93total\x94", "\xC3\x80 vista \xE2\x80\x93 \xE2\x80\x9Ctotal\xE2\x80\x9D"},
      {"Jos\xE9 \xC9rica", "Jos\xC3\xA9 \xC3\x89rica"},
  };
  TBanco b("WINDOWS-1252");
  for (const auto& t : textos) {
    SCOPED_TRACE(t.gravado);
    b.Gravar(t.gravado);
    EXPECT_EQ(b.Ler(), t.lido);
  }
}

// A column is named by its table, as the user finds it in the database: through the
// statement's aliases, the columns an expression reads, and the one table of a statement.
TEST(TextoBanco, ColumnsAreNamedByTheirTables) {
  using quorvane::ColunaQualificada;
  using vexa::platform::TVexaDbDialect;
  for (const TVexaDbDialect d : {TVexaDbDialect::TSql, TVexaDbDialect::SQLite}) {
    SCOPED_TRACE(d == TVexaDbDialect::TSql ? "T-SQL" : "SQLite");
    const std::string filial = quorvane::ComandoSql(quorvane::TComandoSql::LerFilial, d);
    EXPECT_EQ(ColunaQualificada(filial, "NOME"), "FILIAL.NOME");
    EXPECT_EQ(ColunaQualificada(filial, "UF"), "LOCALIDADE.SIGLA");
    EXPECT_EQ(ColunaQualificada(filial, "CIDADE"), "LOCALIDADE.NOME");
    EXPECT_EQ(ColunaQualificada(filial, "NFSE_PORTAL_USUARIO"), "FILIAL.NFSE_PORTAL_USUARIO");
    quorvane::TOpcoesSqlNota o;
    const std::string nota = quorvane::ComandoSqlNota(o, d);
    EXPECT_EQ(ColunaQualificada(nota, "RazaoSocialTomador"), "NOTA_SERVICO.RazaoSocialTomador");
    EXPECT_EQ(ColunaQualificada(nota, "razaosocialtomador"), "NOTA_SERVICO.RazaoSocialTomador");
    EXPECT_EQ(ColunaQualificada(nota, "Discriminacao"), "NOTA_SERVICO.Discriminacao");
    EXPECT_EQ(ColunaQualificada(nota, "NOME"), "PESSOA.NOME");
    EXPECT_EQ(ColunaQualificada(nota, "CodigoMunicipioTomador"), "LOCALIDADE.COD_IBGE_CIDADE");
    o.Profissional = true;
    EXPECT_EQ(ColunaQualificada(quorvane::ComandoSqlNota(o, d), "EnderecoTomador"),
              "NOTA_SERVICO_PROFISSIONAL.EnderecoTomador");
    EXPECT_EQ(ColunaQualificada(quorvane::ComandoSql(quorvane::TComandoSql::ItensComandaAgili, d), "DESCRICAO"),
              "PRODSERV.DESCRICAO ou PRODSERV.INSTRUCOES");
    EXPECT_EQ(ColunaQualificada(quorvane::ComandoSql(quorvane::TComandoSql::ParceiroItemAgili, d), "NOME"),
              "PESSOA.NOME");
  }
  EXPECT_EQ(ColunaQualificada(quorvane::ComandoSqlCiclo(quorvane::TComandoCiclo::SituacaoRps, false), "ASSINATURA"),
            "NOTA_SERVICO.ASSINATURA");
  EXPECT_EQ(ColunaQualificada("SELECT * FROM T WHERE ID = ?", "NOME"), "T.NOME");
  // An expression of one column of the one table, named as the column or otherwise.
  EXPECT_EQ(ColunaQualificada(quorvane::ComandoSqlCiclo(quorvane::TComandoCiclo::NumeroLote, false), "NumeroRPS"),
            "NOTA_SERVICO.NumeroRPS");
  EXPECT_EQ(ColunaQualificada("SELECT CASE WHEN N IS NULL THEN 0 ELSE N END AS X FROM T", "X"), "T.N");
  EXPECT_EQ(ColunaQualificada("SELECT COALESCE(A, B) AS X FROM T", "X"), "X");
  // Nothing the statement says: as it is.
  EXPECT_EQ(ColunaQualificada("SELECT 'a' || 'b' AS X FROM T, U", "X"), "X");
  EXPECT_EQ(ColunaQualificada("", "NOME"), "NOME");
  EXPECT_EQ(ColunaQualificada("SELECT A.B FROM T A", "NOME"), "NOME");
}

// A text that a reader takes as a number and that is none (or a real number taken as an
// integer, an integer beyond its field) names its column (by its table), the note and what
// to do; a number stored as a number, or NULL, reads as ever. Without the encoding's
// connection the value has no origin and says only what it is.
TEST(TextoBanco, TextTakenAsANumberThatIsNoneNamesItsColumnAndTheNote) {
  testsupport::TempDir dir;
  auto bruto = OpenSQLiteDatabase((dir / "t.db").string(), true);
  for (const char* tabela : {"NOTA_SERVICO", "NOTA_SERVICO_PROFISSIONAL"})
    bruto->Execute(std::string("CREATE TABLE ") + tabela + " (COD_NOTA_SERVICO INTEGER, NumeroRPS, ISSRetido, " +
                   "ValorServicos)");
  bruto->Execute("INSERT INTO NOTA_SERVICO VALUES (42, 'abc', ' 7 ', '1x')");
  bruto->Execute("INSERT INTO NOTA_SERVICO_PROFISSIONAL VALUES (42, '12.5', NULL, 'dez')");
  const TVexaDbResult semOrigem = bruto->Query("SELECT N.NumeroRPS FROM NOTA_SERVICO N");
  EXPECT_EQ(semOrigem.Field(0, "NumeroRPS").Origem(), nullptr);
  EXPECT_EQ(testsupport::MessageOf<EVexaDbError>([&] { semOrigem.Field(0, "NumeroRPS").AsInteger(); }),
            "'abc' não é um número inteiro");
  auto db = ComCodificacao(std::move(bruto), "UTF-8", [] { return "nota 42, filial 1"; });

  const std::string fim = ". Corrija esse valor no cadastro do sistema de gestão e emita a nota de novo.";
  const TVexaDbResult nota = db->Query("SELECT N.COD_NOTA_SERVICO, N.NumeroRPS, N.ISSRetido, N.ValorServicos "
                                       "FROM NOTA_SERVICO N WHERE N.COD_NOTA_SERVICO = ?",
                                       {TVexaDbValue::Integer(42)});
  EXPECT_EQ(testsupport::MessageOf<EVexaDbError>([&] { nota.Field(0, "NumeroRPS").AsInteger(); }),
            "A coluna NOTA_SERVICO.NumeroRPS (nota 42, filial 1) tem o valor \"abc\", que não é um número inteiro" +
                fim);
  EXPECT_EQ(testsupport::MessageOf<EVexaDbError>([&] { nota.Field(0, "ValorServicos").AsFloat(); }),
            "A coluna NOTA_SERVICO.ValorServicos (nota 42, filial 1) tem o valor \"1x\", que não é um número" + fim);
  EXPECT_EQ(nota.Field(0, "ISSRetido").AsInteger(), 7);
  EXPECT_EQ(nota.Field(0, "COD_NOTA_SERVICO").AsInteger(), 42);

  const TVexaDbResult profissional =
      db->Query("SELECT P.NumeroRPS, P.ISSRetido, P.ValorServicos FROM NOTA_SERVICO_PROFISSIONAL P");
  EXPECT_EQ(testsupport::MessageOf<EVexaDbError>([&] { profissional.Field(0, "NumeroRPS").AsInteger(); }),
            "A coluna NOTA_SERVICO_PROFISSIONAL.NumeroRPS (nota 42, filial 1) tem o valor \"12.5\", que não é um "
            "número inteiro" + fim);
  EXPECT_EQ(profissional.Field(0, "ISSRetido").AsInteger(), 0);
  EXPECT_EQ(testsupport::MessageOf<EVexaDbError>([&] { profissional.Field(0, "ValorServicos").AsFloat(); }),
            "A coluna NOTA_SERVICO_PROFISSIONAL.ValorServicos (nota 42, filial 1) tem o valor \"dez\", que não é um "
            "número" + fim);

  // A real number read as an integer: named the same way, its fraction never cut; an integer
  // beyond the field it is read into, too.
  db->Execute("UPDATE NOTA_SERVICO SET NumeroRPS = 1001.5, ISSRetido = 4294967298");
  const TVexaDbResult real = db->Query("SELECT NumeroRPS, ISSRetido FROM NOTA_SERVICO");
  EXPECT_EQ(testsupport::MessageOf<EVexaDbError>([&] { real.Field(0, "NumeroRPS").AsInteger(); }),
            "A coluna NOTA_SERVICO.NumeroRPS (nota 42, filial 1) tem o valor \"1001.5\", que não é um número inteiro" +
                fim);
  EXPECT_EQ(testsupport::MessageOf<EVexaDbError>([&] { real.Field(0, "ISSRetido").AsInt32(); }),
            "A coluna NOTA_SERVICO.ISSRetido (nota 42, filial 1) tem o valor \"4294967298\", que não é um número "
            "inteiro entre -2147483648 e 2147483647" + fim);

  // A whole number too large for the program: named with the range it reads.
  db->Execute("UPDATE NOTA_SERVICO SET NumeroRPS = '99999999999999999999'");
  EXPECT_EQ(testsupport::MessageOf<EVexaDbError>(
                [&] { db->Query("SELECT NumeroRPS FROM NOTA_SERVICO").Field(0, "NumeroRPS").AsInteger(); }),
            "A coluna NOTA_SERVICO.NumeroRPS (nota 42, filial 1) tem o valor \"99999999999999999999\", que não é um "
            "número inteiro entre -9223372036854775808 e 9223372036854775807" + fim);
}
