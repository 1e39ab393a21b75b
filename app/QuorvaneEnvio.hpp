// The send of a note: what it stated as the request went out, kept in the program's own
// table QUORVANE_ENVIO (one row per note, which the management system never writes) from
// the send mark until the send is resolved, read back by a later run, and compared with
// every NFS-e found for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VexaDatabase.hpp"

namespace vexa {
class TNFSe;
}

namespace quorvane {

// The note a send is of: its branch, its code and its professional (0: the branch's note).
struct TNotaDoEnvio {
  int Filial = 0;
  int Nota = 0;
  int Profissional = 0;
  bool operator==(const TNotaDoEnvio&) const = default;
  // "42", or "42 do profissional 3".
  std::string Nome() const;
};

class TRegistroEnvio {
public:
  // The routes a send goes by: the national service, or the municipality's own.
  static constexpr const char* kNacional = "nacional";
  static constexpr const char* kMunicipal = "municipal";

  // A send: read from the table, or armed by this run. A record that does not exist knows
  // nothing of any send.
  bool Existe = false;
  std::string Rota;
  std::string Provedor;
  // The RPS (on the national route, the DPS) number as the request wrote it: digits, never
  // the text of the note's column ("1001.00" goes out as 1001).
  std::string NumeroRps;
  std::string SerieRps;
  std::string NumeroLote;
  std::string IdDps;
  std::string DataEnvio;
  // The taker's document as the request stated it (digits; empty: none) and the services
  // amount as the request wrote it (in cents: 47.595 went out as 47.60, 4760). Unset: not
  // known (a record kept before the table had them).
  std::optional<std::string> Tomador;
  std::optional<int64_t> ValorServicos;

  // What the invoice ANFSe states as its request writes it (ADps: its DPS's Id on the
  // national route). Not a record (Existe false) until it is armed.
  static TRegistroEnvio DaNota(const vexa::TNFSe& ANFSe, const std::string& AIdDps);
  // This record with what it does not know taken from ANota (what the note states now).
  TRegistroEnvio ComPartesDe(const TRegistroEnvio& ANota) const;

  // ---- The table
  // The note's open send, as its record stands ("Existe" false: none, or no table yet). A
  // table of the first form (without the columns ColunasNovasEnvio names) is completed
  // first. Raises, naming the table and what to do, when the table cannot be read, or
  // completed (the run then stops before anything is sent).
  static TRegistroEnvio Ler(vexa::platform::TVexaDbConnection& ADb, const TNotaDoEnvio& ANota);
  // This record, in place of any other of the note: the table made when missing. Call it
  // inside the send mark's transaction. Raises, naming the table and what to do.
  void Gravar(vexa::platform::TVexaDbConnection& ADb, const TNotaDoEnvio& ANota) const;
  static void Apagar(vexa::platform::TVexaDbConnection& ADb, const TNotaDoEnvio& ANota);
  // Another note than ANota whose open send went out as the national DPS AIdDps (as
  // TNotaDoEnvio::Nome says it); '' when none.
  static std::string OutraNotaDaDps(vexa::platform::TVexaDbConnection& ADb, const TNotaDoEnvio& ANota,
                                    const std::string& AIdDps);
  // Another note than ANota that records an NFS-e: the number ANumero on a note of ANota's
  // branch (of the provider ACnpjPrestador, digits, where both state one), or the national
  // access key AChave as its CodigoVerificacao (any empty: not looked for). '' when none.
  static std::string OutraNotaComNFSe(vexa::platform::TVexaDbConnection& ADb, const TNotaDoEnvio& ANota,
                                      const std::string& ACnpjPrestador, const std::string& ANumero,
                                      const std::string& AChave);

  // ---- An NFS-e against it
  // What ALida (an NFS-e found for this send) states otherwise than this send did, each
  // difference with both values ("o tomador (CPF/CNPJ) 1 onde a nota enviou 2"); '' when
  // nothing differs. Numbers count as numbers ("0001001" is 1001), series regardless of
  // letter case, amounts as written (two decimals); what either side does not state is not
  // compared, nor an amount the NFS-e states unreadably (AServicosIlegiveis). ANacional:
  // its RPS is a DPS.
  std::string Diferencas(const vexa::TNFSe& ALida, bool ANacional, bool AServicosIlegiveis) const;
  // The note's columns that state otherwise now (AAgora: the note as built now) than this
  // send did, each with both values ("NOTA_SERVICO.ValorServicos 150,00 no envio, 151,00
  // agora"); '' when none. AProfissional: the professional's table.
  std::string Alteracoes(const TRegistroEnvio& AAgora, bool AProfissional) const;
  // What an NFS-e states of its taker and services amount ("o tomador (CPF/CNPJ) 1 e o
  // valor dos serviços 150,00").
  static std::string OQueDiz(const vexa::TNFSe& ALida);
  // An amount in cents as the log shows amounts ("1.234,50").
  static std::string Valor(int64_t ACentavos);
};

}  // namespace quorvane
