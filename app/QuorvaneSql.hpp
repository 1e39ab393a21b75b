// The program's SQL statements, in one place. Each has a T-SQL text (SQL Server) and,
// where the two differ, an SQLite text. Values are never part of the text: every value
// goes in as a bound parameter ('?'), in the order given beside each statement.
#pragma once

#include <string>

#include "VexaDatabase.hpp"

namespace quorvane {

enum class TComandoSql {
  // One application parameter: ? = value when the row's value is NULL, ? = ID_PARAMETRO.
  // One column, VLR_CARACTER.
  LerParametro,
  // The branch's invoicing data: ? = COD_FILIAL.
  LerFilial,
};

std::string ComandoSql(TComandoSql AComando, vexa::platform::TVexaDbDialect ADialeto);

}  // namespace quorvane
