// SQLite back end of the database layer.
#include <sqlite3.h>

#include "VexaDatabase.hpp"

namespace vexa::platform {

namespace {

// Owns one open SQLite handle and closes it when destroyed. Query and Execute each compile and
// bind a Statement of their own and step it to its end; its destructor finalizes it when the
// method leaves.
class TSQLiteConnection : public TVexaDbConnection {
public:
  explicit TSQLiteConnection(sqlite3* db) : FDb(db) {}
  ~TSQLiteConnection() override { sqlite3_close_v2(FDb); }

  TVexaDbDialect Dialect() const override { return TVexaDbDialect::SQLite; }

  TVexaDbResult Query(std::string_view ASql, const TVexaDbParams& AParams) override {
    Statement st(*this, ASql, AParams);
    TVexaDbResult r;
    const int cols = sqlite3_column_count(st.s);
    for (int c = 0; c < cols; ++c) {
      const char* name = sqlite3_column_name(st.s, c);
      r.Columns.emplace_back(name ? name : "");
    }
    for (;;) {
      int rc = sqlite3_step(st.s);
      if (rc == SQLITE_DONE) break;
      // Fail reads the message while the statement still exists; it is finalized only as the
      // exception unwinds.
      if (rc != SQLITE_ROW) Fail("executar a consulta");
      auto& row = r.Rows.emplace_back();
      row.reserve(static_cast<size_t>(cols));
      for (int c = 0; c < cols; ++c) row.push_back(ColumnValue(st.s, c));
    }
    return r;
  }

  int64_t Execute(std::string_view ASql, const TVexaDbParams& AParams) override {
    Statement st(*this, ASql, AParams);
    int rc;
    // The statement must be stepped to its end, so rows it gives, as with a RETURNING clause, are
    // passed over and dropped.
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) Fail("executar o comando");
    return sqlite3_changes64(FDb);
  }

  // A transaction takes the write lock when it begins: one that read first and wrote
  // after would be refused at once ("database is locked") when another connection writes
  // meanwhile (SQLite never waits for the upgrade of a read), where a transaction begun
  // so waits for the other one within the busy timeout.
  void BeginTransaction() override { Execute("BEGIN IMMEDIATE", {}); }
  void Commit() override { Execute("COMMIT", {}); }
  void Rollback() override { Execute("ROLLBACK", {}); }

private:
  struct Statement {
    sqlite3_stmt* s = nullptr;
    Statement(TSQLiteConnection& c, std::string_view sql, const TVexaDbParams& params) {
      const char* tail = nullptr;
      // The length is passed because a string_view need not end in a zero; the loop below stops at
      // the end of the view for the same reason.
      if (sqlite3_prepare_v2(c.FDb, sql.data(), static_cast<int>(sql.size()), &s, &tail) != SQLITE_OK)
        c.Fail("preparar o comando");
      // One statement only: whatever follows the first one must be blank.
      for (const char* p = tail; p && p < sql.data() + sql.size(); ++p) {
        // "DELETE FROM a; ;" passes, while a second command or a comment after the first ';' is
        // refused. The cast keeps UTF-8 bytes above 127 from counting as negative and so as blank.
        if (static_cast<unsigned char>(*p) > 32 && *p != ';') {
          // The destructor does not run when the constructor throws, so the statement is finalized
          // here.
          sqlite3_finalize(s);
          throw EVexaDbError("Apenas um comando SQL por execução");
        }
      }
      // SQLite would run with NULL for a '?' left unbound, so a differing count is refused
      // beforehand.
      if (sqlite3_bind_parameter_count(s) != static_cast<int>(params.size())) {
        sqlite3_finalize(s);
        throw EVexaDbError("Número de parâmetros diferente do comando SQL");
      }
      for (size_t i = 0; i < params.size(); ++i) Bind(c, static_cast<int>(i + 1), params[i]);
    }
    ~Statement() { sqlite3_finalize(s); }
    void Bind(TSQLiteConnection& c, int idx, const TVexaDbValue& v) {
      int rc = SQLITE_OK;
      switch (v.kind()) {
        case TVexaDbValue::Kind::Null: rc = sqlite3_bind_null(s, idx); break;
        case TVexaDbValue::Kind::Integer: rc = sqlite3_bind_int64(s, idx, v.AsInteger()); break;
        case TVexaDbValue::Kind::Float: rc = sqlite3_bind_double(s, idx, v.AsFloat()); break;
        case TVexaDbValue::Kind::Text: {
          std::string t = v.AsString();
          // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, since t is gone before
          // the statement is stepped.
          rc = sqlite3_bind_text64(s, idx, t.data(), t.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
          break;
        }
        case TVexaDbValue::Kind::Blob: {
          std::string t = v.AsString();
          // data() of an empty string is not a null pointer, so no bytes are bound as an empty
          // blob and not as NULL.
          rc = sqlite3_bind_blob64(s, idx, t.data(), t.size(), SQLITE_TRANSIENT);
          break;
        }
      }
      if (rc != SQLITE_OK) c.Fail("ligar um parâmetro");
    }
  };

  // SQLite types each value, not each column, so a column can change kind from row to row. The
  // type is asked first because the reading calls may convert the value.
  static TVexaDbValue ColumnValue(sqlite3_stmt* s, int c) {
    switch (sqlite3_column_type(s, c)) {
      case SQLITE_NULL: return TVexaDbValue::Null();
      case SQLITE_INTEGER: return TVexaDbValue::Integer(sqlite3_column_int64(s, c));
      case SQLITE_FLOAT: return TVexaDbValue::Float(sqlite3_column_double(s, c));
      case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(s, c);
        int n = sqlite3_column_bytes(s, c);
        // SQLite gives a null pointer for a blob of zero bytes; the result is an empty Blob, not
        // Null.
        return TVexaDbValue::Blob(p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string());
      }
      default: {
        const unsigned char* p = sqlite3_column_text(s, c);
        // The length is asked after the text, since fetching the text may convert it and change
        // its byte count.
        int n = sqlite3_column_bytes(s, c);
        return TVexaDbValue::Text(p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string());
      }
    }
  }

  [[noreturn]] void Fail(const char* what) {
    // sqlite3_errmsg describes the latest call on the connection, so Fail must come before any
    // other SQLite call.
    throw EVexaDbError(std::string("SQLite: erro ao ") + what + ": " + sqlite3_errmsg(FDb));
  }

  sqlite3* FDb;
};

}  // namespace

std::unique_ptr<TVexaDbConnection> OpenSQLiteDatabase(const std::string& AFileName, bool ACreate) {
  sqlite3* db = nullptr;
  // SQLITE_OPEN_NOMUTEX leaves out the connection's own locking: two threads must not use one
  // connection at the same time.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (ACreate ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(AFileName.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still gives a handle, which holds the message and has to be closed, so
    // the text is copied first. Without a handle the code itself is translated.
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw EVexaDbError("SQLite: não foi possível abrir o banco de dados " + AFileName + ": " + msg);
  }
  // A statement that meets a lock keeps trying for up to 30000 ms, or 30 seconds; the wait of
  // BEGIN IMMEDIATE rests on this.
  sqlite3_busy_timeout(db, 30000);
  sqlite3_extended_result_codes(db, 1);
  return std::make_unique<TSQLiteConnection>(db);
}

}  // namespace vexa::platform
