// ODBC back end of the database layer (unixODBC; SQL Server through FreeTDS).
#include <sql.h>
#include <sqlext.h>

#include <cstring>

#include "VexaDatabase.hpp"
#include "VexaPlatformText.hpp"

namespace vexa::platform {

namespace {

// Joins the diagnostic records of a handle, numbered from 1, until none is left, as in "[08001]
// text; [01000] text". The records belong to the handle, so this must run before it is freed.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE h) {
  std::string out;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {0};
    SQLCHAR msg[1024] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLRETURN rc = SQLGetDiagRec(type, h, i, state, &native, msg, sizeof msg, &len);
    if (!SQL_SUCCEEDED(rc)) break;
    if (!out.empty()) out += "; ";
    out += "[" + std::string(reinterpret_cast<char*>(state)) + "] " + reinterpret_cast<char*>(msg);
  }
  return out.empty() ? "erro desconhecido" : out;
}

[[noreturn]] void Fail(const char* what, SQLSMALLINT type, SQLHANDLE h) {
  throw EVexaDbError(std::string("ODBC: erro ao ") + what + ": " + Diagnostics(type, h));
}

// Owns one ODBC environment and one connection. Query and Execute each make a Statement of their
// own, whose constructor already prepares, binds and executes, so the methods only fetch the rows
// or read the row count. The statement handle is freed when the method ends, before the connection
// can go.
class TOdbcConnection : public TVexaDbConnection {
public:
  explicit TOdbcConnection(const std::string& cs) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &FEnv)))
      throw EVexaDbError("ODBC: não foi possível iniciar o gerenciador de drivers");
    // The ODBC version has to be set before a connection handle can be allocated from the
    // environment.
    SQLSetEnvAttr(FEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, FEnv, &FDbc))) {
      SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
      throw EVexaDbError("ODBC: não foi possível criar a conexão");
    }
    SQLRETURN rc = SQLDriverConnect(FDbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(cs.c_str())),
                                    static_cast<SQLSMALLINT>(cs.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
      // The message is taken first, since freeing the handle discards its records. The handles are
      // freed by hand because the destructor does not run when the constructor throws.
      std::string msg = Diagnostics(SQL_HANDLE_DBC, FDbc);
      SQLFreeHandle(SQL_HANDLE_DBC, FDbc);
      SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
      throw EVexaDbError("ODBC: não foi possível conectar: " + msg);
    }
    // The statements a caller must give follow the database behind the driver.
    SQLCHAR dbms[128] = {0};
    SQLSMALLINT len = 0;
    // If the driver does not give the name, the dialect stays at its default, T-SQL.
    if (SQL_SUCCEEDED(SQLGetInfo(FDbc, SQL_DBMS_NAME, dbms, sizeof dbms, &len)) &&
        SameAsciiText(reinterpret_cast<const char*>(dbms), "SQLite"))
      FDialect = TVexaDbDialect::SQLite;
  }
  ~TOdbcConnection() override {
    // ODBC requires this order: disconnect, free the connection, then free the environment it was
    // allocated from.
    SQLDisconnect(FDbc);
    SQLFreeHandle(SQL_HANDLE_DBC, FDbc);
    SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
  }

  TVexaDbDialect Dialect() const override { return FDialect; }

  TVexaDbResult Query(std::string_view ASql, const TVexaDbParams& AParams) override {
    Statement st(*this, ASql, AParams);
    TVexaDbResult r;
    SQLSMALLINT cols = 0;
    SQLNumResultCols(st.h, &cols);
    // The kind is settled once per column from its described type, so the values of one column
    // differ in kind only where they are NULL.
    std::vector<TVexaDbValue::Kind> kinds;
    for (SQLSMALLINT c = 1; c <= cols; ++c) {
      SQLCHAR name[256] = {0};
      SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      SQLDescribeCol(st.h, c, name, sizeof name, &nameLen, &type, &size, &digits, &nullable);
      r.Columns.emplace_back(reinterpret_cast<char*>(name));
      kinds.push_back(KindOf(type));
    }
    for (;;) {
      SQLRETURN rc = SQLFetch(st.h);
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) Fail("ler o resultado", SQL_HANDLE_STMT, st.h);
      auto& row = r.Rows.emplace_back();
      // Columns are read from left to right, each one once, because many drivers serve SQLGetData
      // only in rising column order.
      for (SQLSMALLINT c = 1; c <= cols; ++c) row.push_back(ReadColumn(st.h, c, kinds[static_cast<size_t>(c - 1)]));
    }
    return r;
  }

  int64_t Execute(std::string_view ASql, const TVexaDbParams& AParams) override {
    Statement st(*this, ASql, AParams);
    SQLLEN n = 0;
    SQLRowCount(st.h, &n);
    // Drivers answer -1 when the number of rows is not known; that becomes 0.
    return n < 0 ? 0 : static_cast<int64_t>(n);
  }

  void BeginTransaction() override {
    // SQLite's driver begins its transactions deferred: one that reads first would be
    // refused the write at once when another connection writes meanwhile. It is begun
    // here taking the write lock, as the SQLite back end does, so that it waits for the
    // other one within the driver's busy timeout.
    if (FDialect == TVexaDbDialect::SQLite) {
      Execute("BEGIN IMMEDIATE", {});
      // Set only once BEGIN has succeeded. It makes Commit and Rollback end the transaction by
      // statement as well, since the driver itself is still in autocommit mode.
      FTransacaoSQLite = true;
      return;
    }
    // With autocommit off, the statements that follow form one transaction until EndTran ends it
    // and asks for autocommit again.
    if (!SQL_SUCCEEDED(SQLSetConnectAttr(FDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
      Fail("iniciar a transação", SQL_HANDLE_DBC, FDbc);
  }
  void Commit() override {
    if (FTransacaoSQLite) {
      Execute("COMMIT", {});
      // The flag falls only after a COMMIT that succeeded: if it throws, a Rollback that follows
      // still goes by statement.
      FTransacaoSQLite = false;
      return;
    }
    EndTran(SQL_COMMIT);
  }
  void Rollback() override {
    if (FTransacaoSQLite) {
      // Here the flag falls first, so that a ROLLBACK that throws does not leave it set.
      FTransacaoSQLite = false;
      Execute("ROLLBACK", {});
      return;
    }
    EndTran(SQL_ROLLBACK);
  }

private:
  void EndTran(SQLSMALLINT how) {
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, FDbc, how);
    SQLSetConnectAttr(FDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    if (!SQL_SUCCEEDED(rc)) Fail("encerrar a transação", SQL_HANDLE_DBC, FDbc);
  }

  static TVexaDbValue::Kind KindOf(SQLSMALLINT type) {
    switch (type) {
      case SQL_BINARY:
      case SQL_VARBINARY:
      case SQL_LONGVARBINARY: return TVexaDbValue::Kind::Blob;
      case SQL_BIT:
      case SQL_TINYINT:
      case SQL_SMALLINT:
      case SQL_INTEGER:
      case SQL_BIGINT: return TVexaDbValue::Kind::Integer;
      case SQL_REAL:
      case SQL_FLOAT:
      case SQL_DOUBLE: return TVexaDbValue::Kind::Float;
      // A double holds about 15 decimal digits and would round a longer decimal. As text,
      // "1001.00" can still be read by AsInteger.
      default: return TVexaDbValue::Kind::Text;  // decimals and dates keep their text form
    }
  }

  static TVexaDbValue ReadColumn(SQLHSTMT h, SQLSMALLINT c, TVexaDbValue::Kind kind) {
    SQLLEN ind = 0;
    if (kind == TVexaDbValue::Kind::Integer) {
      SQLBIGINT v = 0;
      if (!SQL_SUCCEEDED(SQLGetData(h, c, SQL_C_SBIGINT, &v, 0, &ind))) Fail("ler uma coluna", SQL_HANDLE_STMT, h);
      // The indicator alone tells NULL from a real 0.
      return ind == SQL_NULL_DATA ? TVexaDbValue::Null() : TVexaDbValue::Integer(v);
    }
    if (kind == TVexaDbValue::Kind::Float) {
      double v = 0;
      if (!SQL_SUCCEEDED(SQLGetData(h, c, SQL_C_DOUBLE, &v, 0, &ind))) Fail("ler uma coluna", SQL_HANDLE_STMT, h);
      return ind == SQL_NULL_DATA ? TVexaDbValue::Null() : TVexaDbValue::Float(v);
    }
    // Text and bytes come in pieces; a text piece ends in a terminating zero.
    const bool binary = kind == TVexaDbValue::Kind::Blob;
    const SQLSMALLINT ctype = binary ? SQL_C_BINARY : SQL_C_CHAR;
    std::string out;
    char buf[8192];
    // ind gives the bytes that were left before the call. For a text of 10000 bytes it is first
    // 10000, of which 8191 are taken because the terminating zero needs a place, then 1809, and
    // that pass ends with SQL_SUCCESS. An empty text ends on the first pass with 0 bytes and so
    // stays distinct from NULL.
    for (;;) {
      SQLRETURN rc = SQLGetData(h, c, ctype, buf, sizeof buf, &ind);
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) Fail("ler uma coluna", SQL_HANDLE_STMT, h);
      if (ind == SQL_NULL_DATA) return TVexaDbValue::Null();
      const size_t room = binary ? sizeof buf : sizeof buf - 1;
      // SQL_NO_TOTAL means that the driver does not know how much is left, and the piece filled
      // the buffer. It is negative, so it must be tested before the cast to size_t.
      size_t got = (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room) ? room : static_cast<size_t>(ind);
      out.append(buf, got);
      if (rc == SQL_SUCCESS) break;
    }
    return binary ? TVexaDbValue::Blob(std::move(out)) : TVexaDbValue::Text(std::move(out));
  }

  struct Statement {
    SQLHSTMT h = SQL_NULL_HSTMT;
    // Parameter buffers must live until the statement has run.
    std::vector<std::string> texts;
    std::vector<SQLBIGINT> ints;
    std::vector<double> floats;
    std::vector<SQLLEN> inds;

    Statement(TOdbcConnection& c, std::string_view sql, const TVexaDbParams& params) {
      if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, c.FDbc, &h))) Fail("criar o comando", SQL_HANDLE_DBC, c.FDbc);
      std::string text(sql);
      if (!SQL_SUCCEEDED(SQLPrepare(h, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()))))
        Fail("preparar o comando", SQL_HANDLE_STMT, h);
      // The vectors get their full size before the first Bind: SQLBindParameter keeps the
      // addresses of their elements, and a vector that grew afterwards would move them before
      // SQLExecute reads them. Slot i serves parameter i + 1 in whichever vector its kind uses.
      texts.resize(params.size());
      ints.resize(params.size());
      floats.resize(params.size());
      inds.resize(params.size());
      for (size_t i = 0; i < params.size(); ++i) Bind(static_cast<SQLUSMALLINT>(i + 1), i, params[i]);
      SQLRETURN rc = SQLExecute(h);
      // SQL_NO_DATA is the ODBC 3 answer to an update or delete that touches no row, which is no
      // error.
      if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) Fail("executar o comando", SQL_HANDLE_STMT, h);
    }
    ~Statement() {
      if (h != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
    void Bind(SQLUSMALLINT n, size_t i, const TVexaDbValue& v) {
      SQLRETURN rc = SQL_SUCCESS;
      switch (v.kind()) {
        case TVexaDbValue::Kind::Null:
          // The indicator makes the parameter NULL; no buffer is given, and the type and length
          // only fill arguments that the call requires.
          inds[i] = SQL_NULL_DATA;
          rc = SQLBindParameter(h, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &inds[i]);
          break;
        case TVexaDbValue::Kind::Integer:
          ints[i] = v.AsInteger();
          inds[i] = 0;
          rc = SQLBindParameter(h, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &ints[i], 0, &inds[i]);
          break;
        case TVexaDbValue::Kind::Float:
          floats[i] = v.AsFloat();
          inds[i] = 0;
          rc = SQLBindParameter(h, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &floats[i], 0, &inds[i]);
          break;
        case TVexaDbValue::Kind::Text:
        case TVexaDbValue::Kind::Blob: {
          const bool bin = v.kind() == TVexaDbValue::Kind::Blob;
          texts[i] = v.AsString();
          inds[i] = static_cast<SQLLEN>(texts[i].size());
          // The declared size is kept at 1 or more, while inds[i] holds the true length 0, so an
          // empty text goes out as empty and not as NULL.
          const SQLULEN size = texts[i].empty() ? 1 : texts[i].size();
          // Plain VARCHAR and VARBINARY of SQL Server end at 8000 bytes: a text of 8000 still goes
          // as SQL_VARCHAR, one of 8001 as SQL_LONGVARCHAR.
          const SQLSMALLINT sqlType =
              bin ? (size > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY) : (size > 8000 ? SQL_LONGVARCHAR : SQL_VARCHAR);
          rc = SQLBindParameter(h, n, SQL_PARAM_INPUT, bin ? SQL_C_BINARY : SQL_C_CHAR, sqlType, size, 0,
                                texts[i].data(), inds[i], &inds[i]);
          break;
        }
      }
      if (!SQL_SUCCEEDED(rc)) Fail("ligar um parâmetro", SQL_HANDLE_STMT, h);
    }
  };

  SQLHENV FEnv = SQL_NULL_HENV;
  SQLHDBC FDbc = SQL_NULL_HDBC;
  TVexaDbDialect FDialect = TVexaDbDialect::TSql;
  bool FTransacaoSQLite = false;  // a transaction begun by statement (SQLite's driver)
};

}  // namespace

// A failed connection leaves by exception, so the pointer returned is never null.
std::unique_ptr<TVexaDbConnection> OpenOdbcDatabase(const std::string& AConnectionString) {
  return std::make_unique<TOdbcConnection>(AConnectionString);
}

}  // namespace vexa::platform
