/*
 * Converts database values from their stored kind to the type a caller asks for, finds cells of a
 * result by column name, and builds the SQL Server connection string. The back ends make their
 * result values through the factories here and read parameters through the As methods when
 * binding. A value that cannot be read as the number asked for throws an error built by NaoE.
 */
#include "VexaDatabase.hpp"
#include "VexaPlatformText.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vexa::platform {

namespace {

// An ODBC connection-string value in braces, '}' doubled.
std::string Braced(std::string_view v) {
  // Within braces only '}' needs escaping: "a;b}c" becomes {a;b}}c}.
  std::string out = "{";
  for (char c : v) {
    out += c;
    if (c == '}') out += '}';
  }
  out += '}';
  return out;
}

}  // namespace

TVexaDbValue TVexaDbValue::Integer(int64_t v) {
  TVexaDbValue r;
  r.FKind = Kind::Integer;
  r.FInt = v;
  return r;
}
TVexaDbValue TVexaDbValue::Float(double v) {
  TVexaDbValue r;
  r.FKind = Kind::Float;
  r.FFloat = v;
  return r;
}
TVexaDbValue TVexaDbValue::Text(std::string v) {
  TVexaDbValue r;
  r.FKind = Kind::Text;
  r.FText = std::move(v);
  return r;
}
TVexaDbValue TVexaDbValue::Blob(std::string bytes) {
  TVexaDbValue r;
  r.FKind = Kind::Blob;
  // Bytes share FText with Text, so AsString returns them unchanged and the number readers parse
  // them like text.
  r.FText = std::move(bytes);
  return r;
}

std::string TVexaDbValue::AsString() const {
  switch (FKind) {
    case Kind::Null: return {};
    case Kind::Integer: return std::to_string(FInt);
    case Kind::Float: {
      char buf[64];
      // Fifteen digits hide binary rounding, so 0.1 + 0.2 gives 0.3; doubles that differ only
      // beyond them give the same text.
      std::snprintf(buf, sizeof buf, "%.15g", FFloat);
      return buf;
    }
    default: return FText;
  }
}

namespace {

constexpr const char* kInteiro = "um número inteiro";
constexpr const char* kInteiro64 = "um número inteiro entre -9223372036854775808 e 9223372036854775807";
constexpr const char* kInteiro32 = "um número inteiro entre -2147483648 e 2147483647";

// A decimal text whose fraction is only zeros ("1001.00", as a DECIMAL column of SQL Server
// comes through ODBC) without its fraction; any other text as it is.
std::string SemFracaoNula(const std::string& s) {
  const size_t ponto = s.find('.');
  // "5." and ".00" come back unchanged, as "1001.50" does below, and AsInteger then refuses them.
  if (ponto == std::string::npos || ponto == 0 || ponto + 1 == s.size()) return s;
  for (size_t i = ponto + 1; i < s.size(); ++i)
    if (s[i] != '0') return s;
  return s.substr(0, ponto);
}

}  // namespace

EVexaDbError TVexaDbValue::NaoE(const std::string& AValor, const char* AEsperado) const {
  // Without an origin the message reads like: 'abc' não é um número inteiro.
  return EVexaDbError(FOrigem ? FOrigem->ValorInvalido(AValor, AEsperado) : "'" + AValor + "' não é " + AEsperado);
}

int64_t TVexaDbValue::AsInteger() const {
  switch (FKind) {
    case Kind::Null: return 0;
    case Kind::Integer: return FInt;
    case Kind::Float: {
      // A real number stands for an integer only when it is one and int64 holds it: its
      // fraction is never cut, nor a number beyond the range wrapped (2^63 itself is out).
      if (!std::isfinite(FFloat) || std::trunc(FFloat) != FFloat) throw NaoE(AsString(), kInteiro);
      // Both bounds are exact as doubles and -2^63 itself fits. The check must precede the cast,
      // which is undefined for a double out of range.
      if (FFloat < -9223372036854775808.0 || FFloat >= 9223372036854775808.0) throw NaoE(AsString(), kInteiro64);
      return static_cast<int64_t>(FFloat);
    }
    default: {
      const std::string lido(TrimBlanks(FText));
      if (lido.empty()) return 0;
      const std::string s = SemFracaoNula(lido);
      char* end = nullptr;
      // strtoll sets errno only on failure, so an older value has to be cleared first.
      errno = 0;
      long long v = std::strtoll(s.c_str(), &end, 10);
      // "12x" stops at the x and is refused; a text of twenty nines overflows with ERANGE and gets
      // the message that names the range.
      if (errno != 0 || end == s.c_str() || *end != '\0') throw NaoE(lido, errno == ERANGE ? kInteiro64 : kInteiro);
      return v;
    }
  }
}

int TVexaDbValue::AsInt32() const {
  const int64_t v = AsInteger();
  // 3000000000 passes AsInteger but is refused here. A text is quoted in the message as it was
  // written, with its fraction.
  if (v < -2147483648LL || v > 2147483647LL)
    throw NaoE(FKind == Kind::Text ? std::string(TrimBlanks(FText)) : AsString(), kInteiro32);
  return static_cast<int>(v);
}

double TVexaDbValue::AsFloat() const {
  switch (FKind) {
    case Kind::Null: return 0;
    // Beyond 2^53 a double cannot hold every integer: 9007199254740993 becomes 9007199254740992.
    case Kind::Integer: return static_cast<double>(FInt);
    case Kind::Float: return FFloat;
    default: {
      std::string s(TrimBlanks(FText));
      if (s.empty()) return 0;
      char* end = nullptr;
      double v = std::strtod(s.c_str(), &end);
      if (end == s.c_str() || *end != '\0') throw NaoE(s, "um número");
      return v;
    }
  }
}

int TVexaDbResult::ColumnIndex(std::string_view AName) const {
  // Where two columns share a name, as a join can give, the first one wins.
  for (size_t i = 0; i < Columns.size(); ++i)
    if (SameAsciiText(Columns[i], AName)) return static_cast<int>(i);
  return -1;
}

const TVexaDbValue& TVexaDbResult::Field(size_t ARow, std::string_view AName) const {
  // The column is checked first, so an unknown name is reported even when there are no rows. The
  // reference returned points into Rows and lasts only while they stay unchanged.
  int c = ColumnIndex(AName);
  if (c < 0) throw EVexaDbError("Campo '" + std::string(AName) + "' não encontrado");
  if (ARow >= Rows.size()) throw EVexaDbError("Consulta sem a linha pedida");
  return Rows[ARow][static_cast<size_t>(c)];
}

std::string OdbcSqlServerConnectionString(const TVexaSqlServerLogin& ALogin) {
  // "host,port" is the SQL Server form of a port; FreeTDS takes it as its own entry.
  std::string server = ALogin.DataSource;
  std::string port;
  // "db1,1433" gives Server={db1};Port={1433}. With "db1," the port is empty and its entry is left
  // out.
  if (auto comma = server.rfind(','); comma != std::string::npos) {
    port = std::string(TrimBlanks(std::string_view(server).substr(comma + 1)));
    server = std::string(TrimBlanks(std::string_view(server).substr(0, comma)));
  }
  std::string s = "Driver=" + Braced(ALogin.Driver) + ";Server=" + Braced(server);
  if (!port.empty()) s += ";Port=" + Braced(port);
  s += ";Database=" + Braced(ALogin.Catalog) + ";UID=" + Braced(ALogin.User) + ";PWD=" + Braced(ALogin.Password) +
       ";ClientCharset=UTF-8";
  return s;
}

}  // namespace vexa::platform
