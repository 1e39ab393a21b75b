// Small database layer: one connection interface with two back ends, the embedded
// SQLite database and ODBC (SQL Server through the FreeTDS driver).
//
// Statements are single statements; every value goes in as a bound parameter ('?').
// Query results are read whole into memory. Errors raise EVexaDbError with the back
// end's own message.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::platform {

class EVexaDbError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Which SQL text a statement catalogue must give.
enum class TVexaDbDialect { TSql, SQLite };

// Where a value of a result came from, for the message of a value that cannot be read as
// asked (AsInteger, AsInt32, AsFloat): a connection that knows the column and what the run
// is doing gives the values it returns one, and the message then names them and says what
// to do.
class TVexaDbOrigem {
public:
  virtual ~TVexaDbOrigem() = default;
  // The message for the value AValor (as text), which is not AEsperado ("um número inteiro",
  // "um número inteiro entre -2147483648 e 2147483647", "um número").
  virtual std::string ValorInvalido(const std::string& AValor, const char* AEsperado) const = 0;
};

// One value of a parameter or of a result column.
class TVexaDbValue {
public:
  enum class Kind { Null, Integer, Float, Text, Blob };

  TVexaDbValue() = default;
  static TVexaDbValue Null() { return {}; }
  static TVexaDbValue Integer(int64_t v);
  static TVexaDbValue Float(double v);
  static TVexaDbValue Text(std::string v);
  static TVexaDbValue Blob(std::string bytes);

  Kind kind() const { return FKind; }
  bool IsNull() const { return FKind == Kind::Null; }
  // NULL gives an empty text; numbers their decimal form ('.' as decimal point).
  std::string AsString() const;
  // NULL gives 0; a float must be a whole number that int64 holds (its fraction is never
  // cut); a text must hold a whole number (blanks around it allowed; a fraction of zeros
  // only, "1001.00", as decimal columns come through ODBC, is no fraction); else
  // EVexaDbError (with the message of the value's origin, when it has one).
  int64_t AsInteger() const;
  // AsInteger, for a field of 32 bits: a number beyond them raises as AsInteger does.
  int AsInt32() const;
  // NULL gives 0; a text must hold a number with '.' as decimal point, else EVexaDbError as
  // AsInteger's.
  double AsFloat() const;
  // Where the value came from (nullptr: not said).
  void SetOrigem(std::shared_ptr<const TVexaDbOrigem> AOrigem) { FOrigem = std::move(AOrigem); }
  const TVexaDbOrigem* Origem() const { return FOrigem.get(); }

private:
  // The error for a value (as text) that is not AEsperado.
  EVexaDbError NaoE(const std::string& AValor, const char* AEsperado) const;

  Kind FKind = Kind::Null;
  int64_t FInt = 0;
  double FFloat = 0;
  std::string FText;
  std::shared_ptr<const TVexaDbOrigem> FOrigem;
};

using TVexaDbParams = std::vector<TVexaDbValue>;

// The rows of a query.
class TVexaDbResult {
public:
  std::vector<std::string> Columns;
  std::vector<std::vector<TVexaDbValue>> Rows;

  bool Empty() const { return Rows.empty(); }
  // Column index by name (letter case ignored), -1 when absent.
  int ColumnIndex(std::string_view AName) const;
  // The value of a column of a row; EVexaDbError for an unknown column or row.
  const TVexaDbValue& Field(size_t ARow, std::string_view AName) const;
};

class TVexaDbConnection {
public:
  virtual ~TVexaDbConnection() = default;
  virtual TVexaDbDialect Dialect() const = 0;
  // Runs a statement that gives rows.
  virtual TVexaDbResult Query(std::string_view ASql, const TVexaDbParams& AParams = {}) = 0;
  // Runs a statement that gives no rows; returns the number of rows changed.
  virtual int64_t Execute(std::string_view ASql, const TVexaDbParams& AParams = {}) = 0;
  // A transaction is begun for writing: on SQLite it takes the write lock at once
  // (BEGIN IMMEDIATE), waiting within the busy timeout while another connection writes,
  // so that reading first and writing after is never refused halfway.
  virtual void BeginTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
};

// Opens an SQLite database file. Without ACreate a missing file is an error (it is
// never created by accident).
std::unique_ptr<TVexaDbConnection> OpenSQLiteDatabase(const std::string& AFileName, bool ACreate = false);

// Opens an ODBC connection from a complete connection string (a DSN-less one names its
// driver: "Driver=SQLite3;Database=/path/file.db"). The connection's dialect is SQLite
// when the driver's database is SQLite, T-SQL otherwise.
std::unique_ptr<TVexaDbConnection> OpenOdbcDatabase(const std::string& AConnectionString);

// Where an SQL Server connection goes.
struct TVexaSqlServerLogin {
  std::string Driver = "FreeTDS";  // ODBC driver name (odbcinst.ini) or driver library path
  std::string DataSource;          // "host", "host\\instance" or "host,port"
  std::string Catalog;
  std::string User;
  std::string Password;
};

// The ODBC connection string for an SQL Server login (values braced and escaped).
std::string OdbcSqlServerConnectionString(const TVexaSqlServerLogin& ALogin);

}  // namespace vexa::platform
