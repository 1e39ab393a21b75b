#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "TestSupport.hpp"
#include "VexaDatabase.hpp"

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa::platform;

TEST(VexaDatabase, SQLiteKeepsEveryValueKindAndBindsParameters) {
  testsupport::TempDir dir;
  auto db = OpenSQLiteDatabase((dir / "t.db").string(), true);
  EXPECT_EQ(db->Dialect(), TVexaDbDialect::SQLite);
  db->Execute("CREATE TABLE T (ID INTEGER, NOME TEXT, VALOR REAL, DADOS BLOB)");
  const std::string hostile = "x'); DROP TABLE T; --";
  const std::string bytes("a\0b", 3);
  EXPECT_EQ(db->Execute("INSERT INTO T VALUES (?, ?, ?, ?)",
                        {TVexaDbValue::Integer(7), TVexaDbValue::Text(hostile), TVexaDbValue::Float(1.5),
                         TVexaDbValue::Blob(bytes)}),
            1);
  db->Execute("INSERT INTO T VALUES (?, ?, ?, ?)",
              {TVexaDbValue::Integer(8), TVexaDbValue::Null(), TVexaDbValue::Null(), TVexaDbValue::Null()});
  auto r = db->Query("SELECT ID, NOME, VALOR, DADOS FROM T WHERE ID >= ? ORDER BY ID", {TVexaDbValue::Integer(7)});
  ASSERT_EQ(r.Rows.size(), 2u);
  EXPECT_EQ(r.Field(0, "nome").AsString(), hostile);
  EXPECT_EQ(r.Field(0, "ID").AsInteger(), 7);
  EXPECT_DOUBLE_EQ(r.Field(0, "VALOR").AsFloat(), 1.5);
  EXPECT_EQ(r.Field(0, "DADOS").AsString(), bytes);
  EXPECT_TRUE(r.Field(1, "NOME").IsNull());
  EXPECT_EQ(r.Field(1, "NOME").AsString(), "");
  EXPECT_EQ(r.Field(1, "VALOR").AsInteger(), 0);
  EXPECT_THROW(r.Field(0, "NADA"), EVexaDbError);
  EXPECT_THROW(r.Field(2, "ID"), EVexaDbError);
}

TEST(VexaDatabase, SQLiteRefusesStackedStatementsWrongParameterCountsAndMissingFiles) {
  testsupport::TempDir dir;
  const auto file = dir / "t.db";
  EXPECT_THROW(OpenSQLiteDatabase(file.string()), EVexaDbError);
  EXPECT_FALSE(std::filesystem::exists(file));  // never created by accident
  auto db = OpenSQLiteDatabase(file.string(), true);
  db->Execute("CREATE TABLE T (ID INTEGER)");
  EXPECT_THROW(db->Execute("INSERT INTO T VALUES (1); DROP TABLE T"), EVexaDbError);
  EXPECT_THROW(db->Execute("INSERT INTO T VALUES (?)"), EVexaDbError);
  EXPECT_THROW(db->Query("SELECT * FROM NADA"), EVexaDbError);
  EXPECT_EQ(db->Query("SELECT COUNT(*) FROM T").Rows[0][0].AsInteger(), 0);
}

TEST(VexaDatabase, SQLiteTransactionRollsBack) {
  testsupport::TempDir dir;
  auto db = OpenSQLiteDatabase((dir / "t.db").string(), true);
  db->Execute("CREATE TABLE T (ID INTEGER)");
  db->BeginTransaction();
  db->Execute("INSERT INTO T VALUES (1)");
  db->Rollback();
  db->BeginTransaction();
  db->Execute("INSERT INTO T VALUES (2)");
  db->Commit();
  auto r = db->Query("SELECT ID FROM T");
  ASSERT_EQ(r.Rows.size(), 1u);
  EXPECT_EQ(r.Rows[0][0].AsInteger(), 2);
}

TEST(VexaDatabase, TextValuesConvertOnlyWhenWhole) {
  EXPECT_EQ(TVexaDbValue::Text(" 42 ").AsInteger(), 42);
  EXPECT_EQ(TVexaDbValue::Text("").AsInteger(), 0);
  EXPECT_THROW(TVexaDbValue::Text("12a").AsInteger(), EVexaDbError);
  EXPECT_EQ(TVexaDbValue::Float(2.5).AsString(), "2.5");
}

namespace {

// An origin that says what it was asked about.
struct TOrigemTeste : TVexaDbOrigem {
  std::string ValorInvalido(const std::string& AValor, const char* AEsperado) const override {
    return "[" + AValor + "] não é " + AEsperado;
  }
};

}  // namespace

// A value read as an integer is one, whole, or it is refused: a real number's fraction is
// never cut, nor a number beyond the range wrapped; the message (the value's origin's,
// when it has one) says the value and what it should be.
TEST(VexaDatabase, IntegerValuesAreReadOnlyWhenTheyAreWholeAndFit) {
  constexpr const char* kInteiro = "um número inteiro";
  constexpr const char* k64 = "um número inteiro entre -9223372036854775808 e 9223372036854775807";
  constexpr const char* k32 = "um número inteiro entre -2147483648 e 2147483647";
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    TVexaDbValue valor;
    bool Int32;
    int64_t lido;       // when nothing is refused
    const char* texto;  // the value as the refusal names it (nullptr: read)
    const char* esperado;
  } casos[] = {
      {TVexaDbValue::Float(1001.0), false, 1001, nullptr, nullptr},
      {TVexaDbValue::Float(1001.5), false, 0, "1001.5", kInteiro},
      {TVexaDbValue::Float(1.9), false, 0, "1.9", kInteiro},
      {TVexaDbValue::Float(-0.5), false, 0, "-0.5", kInteiro},
      {TVexaDbValue::Float(1e23), false, 0, "1e+23", k64},
      {TVexaDbValue::Float(9223372036854775808.0), false, 0, "9.22337203685478e+18", k64},
      {TVexaDbValue::Float(-9223372036854775808.0), false, INT64_MIN, nullptr, nullptr},
      {TVexaDbValue::Float(inf), false, 0, "inf", kInteiro},
      {TVexaDbValue::Float(std::nan("")), false, 0, "nan", kInteiro},
      {TVexaDbValue::Text("1001.00"), false, 1001, nullptr, nullptr},
      {TVexaDbValue::Text(" 1001.5 "), false, 0, "1001.5", kInteiro},
      {TVexaDbValue::Text("1."), false, 0, "1.", kInteiro},
      {TVexaDbValue::Text("99999999999999999999"), false, 0, "99999999999999999999", k64},
      {TVexaDbValue::Integer(2147483647), true, 2147483647, nullptr, nullptr},
      {TVexaDbValue::Integer(-2147483648LL), true, -2147483648LL, nullptr, nullptr},
      {TVexaDbValue::Integer(4294967298LL), true, 0, "4294967298", k32},
      {TVexaDbValue::Text(" 4294967298 "), true, 0, "4294967298", k32},
      {TVexaDbValue::Float(2.0), true, 2, nullptr, nullptr},
      {TVexaDbValue::Float(2.5), true, 0, "2.5", kInteiro},
  };
  for (const auto& c : casos) {
    for (bool comOrigem : {false, true}) {
      TVexaDbValue v = c.valor;
      if (comOrigem) v.SetOrigem(std::make_shared<TOrigemTeste>());
      SCOPED_TRACE(v.AsString() + (c.Int32 ? " (32 bits)" : "") + (comOrigem ? " with its origin" : ""));
      auto ler = [&] { return c.Int32 ? static_cast<int64_t>(v.AsInt32()) : v.AsInteger(); };
      if (!c.texto) {
        EXPECT_EQ(ler(), c.lido);
        continue;
      }
      try {
        ler();
        ADD_FAILURE() << "read";
      } catch (const EVexaDbError& e) {
        EXPECT_EQ(e.what(), comOrigem ? "[" + std::string(c.texto) + "] não é " + c.esperado
                                      : "'" + std::string(c.texto) + "' não é " + c.esperado);
      }
    }
  }
}

TEST(VexaDatabase, OdbcConnectionStringBracesValuesAndSplitsThePort) {
  TVexaSqlServerLogin l;
  l.DataSource = "srv,1433";
  l.Catalog = "VELMOR";
  l.User = "sa";
  l.Password = "a;b}c";
  EXPECT_EQ(OdbcSqlServerConnectionString(l),
            "Driver={FreeTDS};Server={srv};Port={1433};Database={VELMOR};UID={sa};PWD={a;b}}c};ClientCharset=UTF-8");
  l.DataSource = "srv\\SQLEXPRESS";
  EXPECT_NE(OdbcSqlServerConnectionString(l).find("Server={srv\\SQLEXPRESS};Database="), std::string::npos);
}

TEST(VexaDatabase, OdbcFailureRaisesWithTheDriverManagersText) {
  try {
    OpenOdbcDatabase("Driver={QuorvaneNoSuchDriver};Server={127.0.0.1};Database={x}");
    FAIL() << "connection to a missing driver succeeded";
  } catch (const EVexaDbError& e) {
    EXPECT_NE(std::string(e.what()).find("ODBC"), std::string::npos) << e.what();
  }
}

// Two connections to one SQLite file (two runs of the emitter, each on its own note), each
// with a transaction that reads, then writes: the one that comes second waits for the
// first one's commit (within the busy timeout) instead of being refused ("database is
// locked"), on the embedded database and through the ODBC driver alike.
TEST(VexaDatabase, SQLiteTransactionsThatReadThenWriteWaitForEachOther) {
  for (const bool odbc : {false, true}) {
    SCOPED_TRACE(odbc ? "ODBC" : "SQLite");
    testsupport::TempDir dir;
    const std::string arquivo = (dir / "t.db").string();
    OpenSQLiteDatabase(arquivo, true)->Execute("CREATE TABLE T (ID INTEGER, N INTEGER)");
    OpenSQLiteDatabase(arquivo)->Execute("INSERT INTO T VALUES (1, 0)");
    auto abrir = [&] { return odbc ? OpenOdbcDatabase("Driver=SQLite3;Database=" + arquivo) : OpenSQLiteDatabase(arquivo); };
    auto primeira = abrir();
    auto segunda = abrir();

    primeira->BeginTransaction();
    primeira->Query("SELECT N FROM T WHERE ID = 1");
    primeira->Execute("UPDATE T SET N = N + 1 WHERE ID = 1");
    std::mutex m;
    std::condition_variable cv;
    bool leu = false;
    std::string erro;
    std::thread outra([&] {
      try {
        segunda->BeginTransaction();
        segunda->Query("SELECT N FROM T WHERE ID = 1");
        {
          std::lock_guard<std::mutex> l(m);
          leu = true;
        }
        cv.notify_all();
        segunda->Execute("UPDATE T SET N = N + 1 WHERE ID = 1");
        segunda->Commit();
      } catch (const std::exception& e) {
        erro = e.what();
        try {
          segunda->Rollback();
        } catch (const std::exception&) {
        }
      }
    });
    {
      // The second one has read (its transaction began without the write lock), or waits
      // to begin; the first one commits after a few milliseconds either way.
      std::unique_lock<std::mutex> l(m);
      if (cv.wait_for(l, std::chrono::milliseconds(20), [&] { return leu; }))
        cv.wait_for(l, std::chrono::milliseconds(5), [] { return false; });
    }
    primeira->Commit();
    outra.join();
    EXPECT_EQ(erro, "");
    EXPECT_EQ(primeira->Query("SELECT N FROM T WHERE ID = 1").Rows.at(0).at(0).AsInteger(), 2);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
