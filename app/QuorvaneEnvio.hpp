// The send of a note: what it stated as the request went out, kept in the program's own
// table QUORVANE_ENVIO (one row per note, which the management system never writes) from
// the send mark until the send is resolved, read back by a later run, and compared with
// every NFS-e found for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VexaClock.hpp"
#include "VexaDatabase.hpp"

namespace vexa {
class TNFSe;
class TNotaFiscal;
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

// A national DPS as it was signed: its Id, its date and time of issue (dhEmi, as written)
// and the SHA-256 (hexadecimal) of its signature's value. Two DPS with one Id are one
// document only when all three are the same.
struct TDpsAssinada {
  std::string Id;
  std::string DataEmissao;
  std::string Assinatura;
  bool Conhecida() const { return !Id.empty() && !DataEmissao.empty() && !Assinatura.empty(); }
  bool operator==(const TDpsAssinada&) const = default;
  // The DPS of AXml: a DPS, or an NFS-e that carries the DPS it was issued from. Nothing
  // (every field empty) where AXml holds none, or is no document.
  static TDpsAssinada Da(const std::string& AXml);
};

// What an NFS-e states, as the answer that brought it states it (never what this run's
// invoice held before the answer): what it is known by (its number, verification code,
// national access key, the RPS or DPS it carries) and what it states of the sale. Unset
// (or empty, for the RPS): the answer does not state it.
struct TNFSeLida {
  bool Nacional = false;
  std::string Numero;
  std::string Codigo;  // the verification code ('' when not stated)
  std::string Chave;   // the national access key
  std::string NumeroRps, SerieRps;
  // The taker's document (digits; empty: a taker stated without one).
  std::optional<std::string> Tomador;
  // The services amount in cents.
  std::optional<int64_t> ValorServicos;
  // The RPS date (the day).
  std::optional<vexa::platform::TDateTime> DataRps;
  // National: the DPS it carries.
  TDpsAssinada Dps;

  // The NFS-e the component's reader put into ANota. On the national route it is read
  // from the NFS-e document itself (the DPS it carries says the rest); elsewhere from the
  // invoice, but only what the answer stated: an amount the answer states unreadably
  // (AServicosIlegiveis), an RPS date equal to ADataDaMontagem (the one this run's build
  // put into the invoice), and everything but the number, code and date of an NFS-e a
  // provider assembled from the invoice's RPS (TNotaFiscal::NFSeMontadaDoRps) are not.
  static TNFSeLida DaNota(const vexa::TNotaFiscal& ANota, bool ANacional, bool AServicosIlegiveis,
                          vexa::platform::TDateTime ADataDaMontagem = 0);
  // What it states of its taker and services amount ("o tomador (CPF/CNPJ) 1 e o valor dos
  // serviços 150,00"; "o tomador sem CPF/CNPJ"); '' when it states neither.
  std::string OQueDiz() const;
  // "NFS-e 501 (código de verificação ABC)", "NFS-e 501 (chave ...)".
  std::string Nome() const;
};

// Another note than this one that holds an NFS-e an answer brought, as the database
// records it.
struct TOutraNota {
  enum class TTipo {
    Nenhuma,  // no other note holds that document (the same number of another document aside)
    Mesma,    // another note holds that very document: its key, its code, or its RPS
    Incerta,  // another note holds that number, and nothing tells whether it is that document
  };
  TTipo Tipo = TTipo::Nenhuma;
  std::string Nota;    // as TNotaDoEnvio::Nome says it
  std::string Achado;  // what that note holds ("NumeroNFSe 0501, CodigoVerificacao ABC, RPS 7 série 1")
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
  // When the request went out, on the issuer's clock with its offset (DataDoEnvio).
  std::string DataEnvio;
  // The taker's document as the request stated it (digits; empty: none) and the services
  // amount as the request wrote it (in cents: 47.595 went out as 47.60, 4760). Unset: not
  // known (a record kept before the table had them).
  std::optional<std::string> Tomador;
  std::optional<int64_t> ValorServicos;
  // The RPS date as the request went out ("yyyy-mm-dd"; '' not known); on the national
  // route the dhEmi of the DPS as last signed. The national DPS's signatures: the SHA-256
  // of each signature's value (TDpsAssinada) this note's open send signed the DPS IdDps
  // with, separated by blanks, the last one last (a DPS sent again after an "unknown" goes
  // out signed anew, and the service may hold either).
  std::string DataRps;
  std::string AssinaturaDps;
  // At most this many signatures are kept.
  static constexpr size_t kAssinaturasDps = 6;

  // What the invoice ANFSe states as its request writes it (ADps: its DPS's Id on the
  // national route). Not a record (Existe false) until it is armed.
  static TRegistroEnvio DaNota(const vexa::TNFSe& ANFSe, const std::string& AIdDps);
  // Whether ADps is a DPS this send signed (its Id, and one of its signatures).
  bool AssinouADps(const TDpsAssinada& ADps) const;
  // ADps, signed for this send, added to the signatures it keeps (those of APrevio, the
  // open send it goes out again for, where that one sent the same DPS).
  void AnotarDps(const TDpsAssinada& ADps, const TRegistroEnvio& APrevio);
  // The send's date as the record keeps it: AAgora, the issuer's clock, and that clock's
  // offset AFuso ("10/03/2026 14:05:09 -03:00").
  static std::string DataDoEnvio(vexa::platform::TDateTime AAgora, const std::string& AFuso);
  // The instant DataEnvio states, in UTC; nothing when it states none, or none in the form
  // DataDoEnvio writes (a row written by hand).
  std::optional<vexa::platform::TDateTime> InstanteDoEnvio() const;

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
  // Another note than ANota that holds the document ALida, never merely its number: on the
  // national route the note whose CodigoVerificacao is its access key; elsewhere a note of
  // ANota's branch (of the provider ACnpjPrestador, digits, where both state one) whose
  // NumeroNFSe is its number as a number (whatever the column's text: '0501', '501.00'),
  // and then the same document only where both verification codes are known and equal;
  // where that note keeps no code (or ALida states none), only where it holds the RPS
  // (number, and series where both state one) that ALida states. Where ALida states no RPS
  // either, nothing tells (Incerta).
  static TOutraNota OutraNotaComNFSe(vexa::platform::TVexaDbConnection& ADb, const TNotaDoEnvio& ANota,
                                     const std::string& ACnpjPrestador, const TNFSeLida& ALida);

  // ---- An NFS-e against it
  // What ALida (an NFS-e found for this send) states otherwise than this send did, each
  // difference with both values ("o tomador (CPF/CNPJ) 1 onde a nota enviou 2"); '' when
  // it is this send's NFS-e. On the national route, where both know the DPS as signed, the
  // NFS-e of this send is the one that carries the very DPS this send signed (its Id, dhEmi
  // and signature), and nothing else is compared. Otherwise: numbers count as numbers
  // ("0001001" is 1001), series regardless of letter case, amounts as written (two
  // decimals), RPS dates a day apart at most (a date written in another zone); a taker's
  // document on one side only is a difference; what either side does not state is not
  // compared.
  std::string Diferencas(const TNFSeLida& ALida) const;
  // The note's columns that state otherwise now (AAgora: what the note states now) than
  // this send did, each with both values ("NOTA_SERVICO.ValorServicos 150,00 no envio,
  // 151,00 agora"); '' when none. What the record does not know of the send is taken from
  // ALida, the send's own NFS-e, where it states it. AProfissional: the professional's table.
  std::string Alteracoes(const TRegistroEnvio& AAgora, const TNFSeLida& ALida, bool AProfissional) const;
  // An amount in cents as the log shows amounts ("1.234,50").
  static std::string Valor(int64_t ACentavos);
};

}  // namespace quorvane
