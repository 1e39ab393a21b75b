// The texts of the management system's database in its own encoding. Management systems
// that came from Windows keep single-byte texts (Windows-1252, Latin-1); the program works
// in UTF-8. The encoding is a setting ([BancoDados] Codificacao in quorvane.conf): with
// UTF-8 (the default) a text that is not valid UTF-8 stops the run, naming the column;
// with a single-byte code page every text read is converted from it with iconv. No
// character the database does not hold ever reaches an invoice.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "VexaDatabase.hpp"

namespace quorvane {

inline constexpr const char* kCodificacaoPadrao = "UTF-8";

// The encoding's name as iconv knows it (upper case), when it is UTF-8 or a single-byte
// code page iconv converts; vexa::Exception naming the setting otherwise.
std::string CodificacaoDoBanco(std::string_view ANome);

// A connection whose query results hold their texts in UTF-8: every text value of a
// result is converted from ACodificacao (CodificacaoDoBanco's name), or checked when it
// is UTF-8; a byte-order mark (U+FEFF), a marker of an encoding and not a character of
// the text, is dropped. A text that cannot be read raises vexa::EVexaException naming
// the column, what AContexto says of the run ("nota 42, filial 1"), the bytes and the
// setting. Parameters go to the database as they are: the documents written back are
// stored byte for byte as they were signed and sent.
std::unique_ptr<vexa::platform::TVexaDbConnection> ComCodificacao(
    std::unique_ptr<vexa::platform::TVexaDbConnection> ABanco, const std::string& ACodificacao,
    std::function<std::string()> AContexto);

}  // namespace quorvane
