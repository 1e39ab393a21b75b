// The program's SQL statements, in one place. Each has a T-SQL text (SQL Server) and,
// where the two differ, an SQLite text. Values are never part of the text: every value
// goes in as a bound parameter ('?'), in the order given beside each statement.
#pragma once

#include <string>
#include <vector>

#include "VexaDatabase.hpp"

namespace quorvane {

enum class TComandoSql {
  // One application parameter: ? = value when the row's value is NULL, ? = ID_PARAMETRO.
  // One column, VLR_CARACTER.
  LerParametro,
  // The branch's invoicing data: ? = COD_FILIAL.
  LerFilial,
  // The branch row alone, without its city and state: ? = COD_FILIAL. One column, COD_FILIAL.
  FilialCadastrada,
  // AGILI: the service items of a closed service order that no package of the order's
  // client paid: ? = COD_COMANDA_FECH, ? = COD_FILIAL.
  ItensComandaAgili,
  // AGILI: the partner professionals (registered with a 14-character CNPJ) of one item
  // and their commission: ? = COD_COMANDA, ? = COD_ITEM.
  ParceiroItemAgili,
};

std::string ComandoSql(TComandoSql AComando, vexa::platform::TVexaDbDialect ADialeto);

// The note row that a note builder reads. The statement selects at most one note not
// yet sent (Assinatura NULL) whose person and CNAE code exist. Discriminacao comes whole.
// Parameters: ? = COD_FILIAL, ? = COD_NOTA_SERVICO and, for a professional's note,
// ? = COD_PROFISSIONAL.
struct TOpcoesSqlNota {
  bool Profissional = false;        // NOTA_SERVICO_PROFISSIONAL instead of NOTA_SERVICO
  bool ComandaFechada = false;      // N.COD_COMANDA_FECH after N.COD_COMANDA
  bool NumeroLote = false;          // N.NUMERO_LOTE last
  bool LocalidadeDaPessoa = false;  // taker city from the person's registration
  bool TipoPessoa = false;          // P.TIPO after P.NOME
};
std::string ComandoSqlNota(const TOpcoesSqlNota& AOpcoes, vexa::platform::TVexaDbDialect ADialeto);

// Statements of the send cycle and of the write-back of an answer. The note table is
// NOTA_SERVICO_PROFISSIONAL for a professional's note (Profissional), NOTA_SERVICO
// otherwise; statements marked "always NOTA_SERVICO" ignore Profissional. Parameters in
// the order given; (P) marks ? = COD_PROFISSIONAL, present only for a professional's note.
enum class TComandoCiclo {
  // The already-sent test: NumeroRPS, SerieRPS, TipoRPS, ASSINATURA, SITUACAO_NFSE,
  // NumeroNFSe, DataEmissaoRPS, COD_COMANDA_FECH, NUMERO_LOTE, CnpjPrestador, and what the
  // note states now of its sale: CnpjTomador, ValorServicos.
  // ? = COD_NOTA_SERVICO, (P).
  SituacaoRps,
  // Why the note builders do not find a note the already-sent test found: COD_FILIAL,
  // ASSINATURA, COD_PESSOA, CodigoCNAE, and PESSOAS and CNAES (how many rows of PESSOA and
  // of CNAE the note's client and CNAE have). ? = COD_NOTA_SERVICO, (P).
  CondicoesDaNota,
  // The lot number (always NOTA_SERVICO): NumeroRPS (0 when NULL), COD_NOTA_SERVICO.
  // ? = COD_NOTA_SERVICO.
  NumeroLote,
  // Sent, awaiting the municipality: ? = ASSINATURA (protocol), ? = COD_FILIAL,
  // ? = COD_NOTA_SERVICO, (P). A note recorded as issued (status 4, or an NFS-e number)
  // is left as it is: no row changes.
  GravarProtocolo,
  // The first answer document, kept once: ? = XML_RETORNO, ? = COD_NOTA_SERVICO,
  // ? = COD_FILIAL, (P).
  GravarPrimeiroRetorno,
  // The note's branch (always NOTA_SERVICO): ? = COD_NOTA_SERVICO.
  FilialDaNota,
  // The notes whose CodigoVerificacao is a national NFS-e's access key: COD_NOTA_SERVICO
  // (and COD_PROFISSIONAL for NOTA_SERVICO_PROFISSIONAL). ? = CodigoVerificacao.
  NotaComChave,
  // ? = COD_FILIAL, ? = COD_NOTA_SERVICO, ? = COD_COMANDA_FECH.
  ApagarComandaRps,
  // ? = COD_FILIAL, ? = COD_NOTA_SERVICO, ? = COD_COMANDA_FECH, ? = PROTOCOLO, ? = XML_RPS.
  InserirComandaRps,
  // The notes of a branch whose NumeroNFSe may be the number ? (the text of its digits,
  // leading zeros off, as a LIKE pattern '%digits%'), whatever the column's type and the
  // form of its text ('0501', ' 501', '501.00'), in either note table: COD_NOTA_SERVICO,
  // COD_PROFISSIONAL (0 in NOTA_SERVICO), NumeroNFSe, CodigoVerificacao, NumeroRPS,
  // SerieRPS, CnpjPrestador. The caller compares the numbers as numbers.
  // ? = COD_FILIAL, ? = the pattern, ? = COD_FILIAL, ? = the pattern.
  NotasComNFSe,
  // The issued note: ? = NumeroNFSe (integer), ? = ASSINATURA, ? = CodigoVerificacao,
  // ? = NOME_ARQUIVO, then the note's key (TChaveNota), (P), then ? = NumeroNFSe again:
  // a note that holds another NFS-e is left as it is (no row changes).
  GravarNFSe,
  // The XML documents: ? = XML_RETORNO, ? = XML (NULL: the column keeps what it holds),
  // then the note's key (TChaveNota), (P).
  GravarXmls,
  // A note set back to "sent" (status 2) that holds the NFS-e its query answered with,
  // recorded again (status 4): ? = COD_FILIAL, ? = COD_NOTA_SERVICO, (P), ? = NumeroNFSe.
  ConfirmarNFSe,
  // What the send mark changes, as it stands before it: SITUACAO_NFSE, NUMERO_LOTE,
  // NumeroRPS. ? = COD_FILIAL, ? = COD_NOTA_SERVICO, (P).
  EstadoAntesDoEnvio,
  // Sent, its answer not recorded yet (the mark committed before anything goes out): the
  // note not sent yet (Assinatura NULL) whose SITUACAO_NFSE is still the one the run found
  // (NULL counted as 0) gets SITUACAO_NFSE 2, and the lot and RPS numbers of the send
  // where it has none (NULL): a value the note holds is never rewritten. No row changes
  // when another run marked it meanwhile. ? = NUMERO_LOTE, ? = NumeroRPS,
  // ? = SITUACAO_NFSE as found, ? = COD_FILIAL, ? = COD_NOTA_SERVICO, (P).
  MarcarEnvio,
  // The mark undone after a send the municipality refused (Assinatura still NULL, no
  // run recorded an NFS-e):
  // ? = SITUACAO_NFSE, ? = NUMERO_LOTE, ? = NumeroRPS, ? = COD_FILIAL, ? = COD_NOTA_SERVICO, (P).
  DesfazerMarcaEnvio,
};

// The program's own record of a send whose outcome is open, one row per note in the
// table QUORVANE_ENVIO, which the management system never writes: what the send stated as
// it went out (its route, the provider name, the RPS number and series as sent, the lot,
// the national DPS's Id, the taker's document and the services amount as the request
// wrote them), written in the send mark's transaction and removed when the send is
// resolved (the NFS-e recorded, the send refused, or the municipality saying it does not
// know it). Every later run asks the municipality by it, and compares any NFS-e found
// with it, whatever the note says now (QuorvaneEnvio.hpp).
// The note's key: ? = COD_FILIAL, ? = COD_NOTA_SERVICO, ? = COD_PROFISSIONAL (0 for a
// branch's note).
enum class TComandoEnvio {
  // The table, made when it does not exist (no parameters).
  CriarTabela,
  // One row with one column, not NULL, when the table exists, whatever the letter case
  // of its name (SQL Server: one row, NULL when it does not; SQLite: no row). No
  // parameters.
  TabelaExiste,
  // No row, every column of the table as it stands (which columns it has). No parameters.
  Colunas,
  // The record: ROTA, PROVEDOR, NUMERO_RPS, SERIE_RPS, NUMERO_LOTE, ID_DPS, DATA_ENVIO,
  // TOMADOR, VALOR_SERVICOS, DATA_RPS, ASSINATURA_DPS. The note's key.
  Ler,
  // A new record: the note's key, then ? = ROTA, ? = PROVEDOR, ? = NUMERO_RPS,
  // ? = SERIE_RPS, ? = NUMERO_LOTE, ? = ID_DPS, ? = DATA_ENVIO, ? = TOMADOR,
  // ? = VALOR_SERVICOS, ? = DATA_RPS, ? = ASSINATURA_DPS. Apagar first.
  Gravar,
  // The record removed: the note's key.
  Apagar,
  // The notes whose open send went out as the national DPS ? = ID_DPS: COD_FILIAL,
  // COD_NOTA_SERVICO, COD_PROFISSIONAL.
  NotasDaDps,
};
std::string ComandoSqlEnvio(TComandoEnvio AComando, vexa::platform::TVexaDbDialect ADialeto);

// The columns the record's table got after its first form (a table made before them has
// none of them), and the statement that adds one of them to such a table (no parameters).
const std::vector<std::string>& ColunasNovasEnvio();
std::string ComandoSqlAcrescentarColunaEnvio(const std::string& AColuna, vexa::platform::TVexaDbDialect ADialeto);

// The record's table (its statement is ComandoSqlEnvio's CriarTabela, which the guide
// gives to an installer whose database user may not create tables).
inline constexpr const char* kTabelaEnvio = "QUORVANE_ENVIO";

// How GravarNFSe and GravarXmls find the note.
enum class TChaveNota {
  Nota,             // ? = COD_NOTA_SERVICO
  FilialENota,      // ? = COD_FILIAL, ? = COD_NOTA_SERVICO
  NotaEFilial,      // ? = COD_NOTA_SERVICO, ? = COD_FILIAL
};

std::string ComandoSqlCiclo(TComandoCiclo AComando, bool AProfissional, TChaveNota AChave = TChaveNota::Nota);

// Whether a note's NumeroNFSe (as text, NULL as empty) names an NFS-e: empty, blanks or
// only zeros is none, as management systems born on Windows keep "no NFS-e" ('' or 0).
// Every guard of the statements above asks the same of the column.
bool NotaTemNFSe(const std::string& ANumeroNFSe);

// The text of column AColuna of row ALinha (NULL: empty). A text holding a NUL character
// cannot be sent: vexa::EVexaException names the column.
std::string TextoDaColuna(const vexa::platform::TVexaDbResult& AResultado, size_t ALinha, const char* AColuna);

// Write-back of the direct JSON path (Bauhaus). Each statement exists for NOTA_SERVICO
// and, with AProfissional, for NOTA_SERVICO_PROFISSIONAL, whose variant takes one more
// parameter at the end: ? = COD_PROFISSIONAL.
enum class TComandoBauhaus {
  // The note issued: ? = NumeroNFSe, ? = the NFS-e's issue date (DataHoraSql) or NULL,
  // ? = COD_FILIAL, ? = COD_NOTA_SERVICO, ? = NumeroNFSe again. Sets SITUACAO_NFSE 4 and
  // DataEmissaoNFSe to the date given, or to DataEmissaoRPS when the date is NULL; a note
  // that holds this NFS-e already (another run recorded it) keeps its date, one that
  // holds another NFS-e is left as it is (no row changes).
  GravarNumero,
  // The note's NFS-e number (one column, NumeroNFSe): ? = COD_FILIAL, ? = COD_NOTA_SERVICO.
  LerNumero,
  // Validation code as Assinatura and CodigoVerificacao, and the note recorded (status
  // 4): ? = the code, ? = the code, ? = the NFS-e's issue date (DataHoraSql) or NULL,
  // written only where DataEmissaoNFSe is NULL, ? = COD_FILIAL, ? = COD_NOTA_SERVICO,
  // ? = NumeroNFSe: only the note that holds the NFS-e whose code it is.
  GravarCodigo,
  // ? = XML, ? = COD_NOTA_SERVICO, ? = COD_FILIAL.
  GravarXml,
  // ? = XML_RETORNO, ? = COD_NOTA_SERVICO, ? = COD_FILIAL.
  GravarXmlRetorno,
};
std::string ComandoSqlBauhaus(TComandoBauhaus AComando, bool AProfissional, vexa::platform::TVexaDbDialect ADialeto);

// A date-time as the bound parameter of a date column: "yyyy-mm-dd hh:nn:ss" for SQLite
// (its own date text), "yyyy-mm-ddThh:nn:ss" for SQL Server (ISO 8601, read the same
// whatever the server's language and date format). NULL for a date of 0.
vexa::platform::TVexaDbValue DataHoraSql(double AData, vexa::platform::TVexaDbDialect ADialeto);

}  // namespace quorvane
