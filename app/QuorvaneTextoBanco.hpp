// The texts of the management system's database in its own encoding. Management systems
// that came from Windows keep single-byte texts (Windows-1252, Latin-1); the program works
// in UTF-8. The encoding is a setting ([BancoDados] Codificacao in quorvane.conf): with
// UTF-8 (the default) a text that is not valid UTF-8 stops the run, naming the column;
// with a single-byte code page every text read is converted from it with iconv, and a
// text kept in UTF-8 there stops the run the same way. No character the database does not
// hold ever reaches an invoice.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "VexaDatabase.hpp"

namespace quorvane {

inline constexpr const char* kCodificacaoPadrao = "UTF-8";

// The column AColuna of a result of the statement ASql named by its table, as the user
// finds it in the database: "FILIAL.NOME" for the column NOME of "SELECT F.NOME ... FROM
// FILIAL F", "LOCALIDADE.SIGLA" for "ISNULL(LE.SIGLA, 'MT') AS UF" (an expression names
// the columns it reads, "PRODSERV.DESCRICAO ou PRODSERV.INSTRUCOES"); a column of a
// statement of one table takes that table. AColuna as it is when the statement does not say.
std::string ColunaQualificada(std::string_view ASql, const std::string& AColuna);

// The message of a value of the column AColuna (named by its table) that is not AEsperado
// ("um número inteiro", "um número"): the column, what AContexto says of the run ("nota 42,
// filial 1"; nothing when empty), the value as text, and what to do.
std::string MsgValorDaColuna(const std::string& AColuna, const std::string& AContexto, const std::string& AValor,
                             const char* AEsperado);

// The encoding's name as iconv knows it (upper case), when it is UTF-8 or a single-byte
// code page iconv converts; vexa::Exception naming the setting otherwise.
std::string CodificacaoDoBanco(std::string_view ANome);

// A connection whose query results hold their texts in UTF-8: every text value of a
// result is converted from ACodificacao (CodificacaoDoBanco's name), or checked when it
// is UTF-8; a byte-order mark (U+FEFF), a marker of an encoding and not a character of
// the text, is dropped. A text that cannot be read raises vexa::EVexaException naming
// the column (by its table, ColunaQualificada), what AContexto says of the run ("nota 42,
// filial 1"), the bytes and the setting. Under a single-byte code page, a text that is
// valid UTF-8 with characters beyond ASCII is UTF-8 kept in a database said to be in the
// code page: converted it would be mojibake ("JoÃ£o"), so it is refused the same way. A
// text of the code page is valid UTF-8 only when each of its letters beyond ASCII is a
// capital from Â to ß followed at once by a sign of 0x80 to 0xBF (such as º, ª, °, “ or
// –), or such pairs and triples, and it holds no other: Portuguese writing has no such text.
// A value of a result that a reader takes as a number it is not (AsInteger, AsInt32,
// AsFloat: a text that is no number, a real number with a fraction read as an integer, an
// integer beyond the field) raises EVexaDbError naming the column the same way, what
// AContexto says and what to do (MsgValorDaColuna).
// Parameters go to the database as they are: the documents written back are stored byte
// for byte as they were signed and sent.
std::unique_ptr<vexa::platform::TVexaDbConnection> ComCodificacao(
    std::unique_ptr<vexa::platform::TVexaDbConnection> ABanco, const std::string& ACodificacao,
    std::function<std::string()> AContexto);

}  // namespace quorvane
