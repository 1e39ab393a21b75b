// The note row as the note builders read it, shared by the municipal builders
// (uNotaServico.cpp) and the national standard's (uNotaServico.Nacional.cpp). Internal
// to the builders: nothing outside them includes it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "QuorvaneSql.hpp"
#include "VexaDatabase.hpp"
#include "uNotaServico.hpp"

namespace quorvane::nota {

// A text the builder put into the invoice that holds characters the layouts cannot carry:
// the column it came from (by its table, as the user finds it) and those characters. Those
// that have no letter of their own in the layouts' code page go as "?" (SemLugar); a
// control character goes in no XML (Recusados): the note stops for them. A series goes
// into the RPS's signed identifier, which must be the series the layout writes and the
// answer names: every character the layout would not write as it is, control, separator
// (a line break and a non-breaking space alike), accented or written "?", is refused
// (Recusados), and so are blanks, at either end (Pontas: the layout trims them) or
// between its characters (Meio: the identifier cannot carry them); Serie says it is one.
struct TTextoDaNota {
  std::string Coluna;
  std::vector<char32_t> SemLugar;
  std::vector<char32_t> Recusados;
  bool Serie = false;
  bool Pontas = false;
  bool Meio = false;
  std::string Valor;  // as read (named when its blanks are what is refused)
};
using TTextosDaNota = std::vector<TTextoDaNota>;

// AValor, read from column AColuna of a result of the statement ASql, noted in ATextos
// (when given) if it holds characters the layouts cannot carry.
void Anotar(TTextosDaNota* ATextos, std::string_view ASql, const char* AColuna, const std::string& AValor);

// One row of a query read the way the builders read columns. With Textos, every text read
// that holds characters the layouts cannot carry is noted with its column (named through
// Sql, the row's statement).
struct TLinha {
  const vexa::platform::TVexaDbResult& r;
  size_t i = 0;
  TTextosDaNota* Textos = nullptr;
  std::string Sql;
  const vexa::platform::TVexaDbValue& V(const char* c) const { return r.Field(i, c); }
  std::string Txt(const char* c) const {
    std::string t = TextoDaColuna(r, i, c);
    Anotar(c, t);
    return t;
  }
  // AValor, read from column AColuna of the row by other means, noted as Txt notes it.
  void Anotar(const char* AColuna, const std::string& AValor) const { nota::Anotar(Textos, Sql, AColuna, AValor); }
  int64_t Int(const char* c) const { return V(c).AsInteger(); }
  // Amounts are currency values of four decimals.
  double Valor(const char* c) const { return ValorDaColuna(V(c)); }
};

// The note's column as the installer knows it, with its table: "NOTA_SERVICO.SerieRPS"
// (NOTA_SERVICO_PROFISSIONAL for a professional's note).
std::string ColunaDaNota(const TfrmPrincipal& f, const char* AColuna);

// The rate field of the national layout (pAliq: 3 digits, 2 of them decimals).
inline constexpr TCampoDecimal kAliquotaNacional{3, 2};

// The invoice of a municipality on the national standard, stated from the note row c and
// the branch alone, the same for every provider name: each element of the DPS from its
// column, the branch's field or a setting of quorvane.conf, and nothing a name's builder
// would fill in. ADocumentoTomador is the taker's document as ConferirNota returned it
// (checked, unpunctuated), ADiscriminacao the note's description as it is sent. What the
// DPS cannot carry as the note states it stops the note before the invoice is asked for
// (vexa::EVexaException "A nota 42 não pode ir pelo padrão nacional: ...", naming the
// column, the field or the setting). AAmbiente becomes the branch's environment.
void MontarNotaNacional(TfrmPrincipal& f, const TLinha& c, const std::string& ADocumentoTomador,
                        const std::string& ADiscriminacao, const TNovaNFSe& ANovaNFSe,
                        vexa::TVexaTipoAmbiente& AAmbiente);

}  // namespace quorvane::nota
