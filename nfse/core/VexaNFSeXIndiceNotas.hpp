// The invoices an answer's NFS-e are matched to: those of the list the caller sent
// (emission, lot query, query by RPS, cancellation, substitution). A page of NFS-e
// (query by number, range, period, services rendered or taken) is matched to none:
// every NFS-e of a page is an invoice of its own, whatever its RPS or provider.
//
// An NFS-e is matched by the whole identification of its RPS - the number and, where
// both the answer and the invoice state them, the series (blanks around it and the case
// of its letters aside), the type and the provider's CPF/CNPJ - or by its own number
// (and provider). Each invoice takes at most one NFS-e of an answer, and an invoice
// loaded from the answer takes none, so no NFS-e of an answer ever replaces another. An
// answer that lists one NFS-e several times still gives it one invoice (TNfseDaResposta).
// Built once for an answer (from the list as it stands then), so that matching stays
// linear in the answer's size. Numbers and series made of digits only compare as numbers
// ("042" finds "42"), whatever their count of digits, and so do the CPF/CNPJ's digits (a
// request carries them zero-filled, an invoice may hold them without the leading zeros).
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXMesclagem.hpp"

namespace vexa {

class TNotasFiscais;
class TNotaFiscal;
class TNFSe;

// What an answer states of the RPS an NFS-e came from; a blank part is not stated and
// matches any, and so does a type of trNone, here or on the invoice. With NumeroNfse
// (the NFS-e's own number) an invoice that holds another NFS-e already does not take it.
struct TRpsDaResposta {
  TRpsDaResposta() = default;
  TRpsDaResposta(std::string ANumero, std::string ASerie = {}, std::string ACnpjPrestador = {})
      : Numero(std::move(ANumero)), Serie(std::move(ASerie)), CnpjPrestador(std::move(ACnpjPrestador)) {}
  std::string Numero;
  std::string Serie;
  std::optional<TTipoRPS> Tipo;
  std::string CnpjPrestador;
  std::string NumeroNfse;
};

class TIndiceNotas {
public:
  // ATextoExato: numbers compare as the texts they are ("0123" is not "123"), for a
  // layout whose RPS numbers are texts.
  explicit TIndiceNotas(TNotasFiscais& ANotas, bool ATextoExato = false);
  // The first invoice (in the list's order) not matched yet in this answer whose RPS
  // agrees with ARps; nullptr when none or the number is blank. It counts as matched
  // from then on.
  TNotaFiscal* PorRps(const TRpsDaResposta& ARps);
  TNotaFiscal* PorRps(const std::string& ANumero) { return PorRps(TRpsDaResposta(ANumero)); }
  // The same by the NFS-e number (and the provider where both state it).
  TNotaFiscal* PorNfse(const std::string& ANumero, const std::string& ACnpjPrestador = "");
  // ANota (found otherwise) counts as matched in this answer.
  void Tomar(const TNotaFiscal* ANota);

  // The form a number or series is compared in (digits only: as a number).
  static std::string Chave(const std::string& ANumero);

private:
  std::string ChaveNumero(const std::string& ANumero) const;
  using TMapa = std::unordered_map<std::string, std::vector<TNotaFiscal*>>;
  template <class TConfere>
  TNotaFiscal* Achar(TMapa& AMapa, const std::string& ANumero, const TConfere& AConfere);
  bool FTextoExato;
  TMapa FRps, FNfse;
  std::unordered_set<const TNotaFiscal*> FTomadas;
};

// The NFS-e an answer (any answer: to what was sent, or a page) has loaded, each by the
// invoice that holds it, so that a later listing of the same NFS-e in that answer (a
// cancellation answer that lists the NFS-e once per request, a query that asks for it
// by its number and by its RPS) is the invoice it already has: one NFS-e is one invoice.
// An NFS-e is identified by its number with its verification code or its provider (the
// CPF/CNPJ's digits, the municipal registration): two listings are one NFS-e when their
// numbers are the same, both state at least one of the others and none that both state
// differs. Two NFS-e of one RPS, or of two providers, stay two; a listing that states
// only a number is an NFS-e of its own. Lookups cost O(1). The invoice holds what the
// listing stored states, with what the others add (MesclarListagens,
// VexaNFSeXMesclagem.hpp).
class TNfseDaResposta {
public:
  // The invoice registered for the NFS-e ANFSe holds; nullptr when none.
  TNotaFiscal* Achar(const TNFSe& ANFSe) const;
  // ANota holds an NFS-e of the answer (nothing without an NFS-e number). Registered
  // again after a listing added to what it states, it is the NFS-e of all it states now.
  void Registrar(TNotaFiscal& ANota);
  void Limpar() {
    FPorNumero.clear();
    FLidosComoZero.clear();
  }
  // The amounts the stored document of ANota (an invoice of the answer) states in a text
  // that is no number, which its reading told as read as 0: kept for a later listing of
  // its NFS-e (MesclarListagens), and taken back.
  void GuardarLidosComoZero(const TNotaFiscal& ANota, std::vector<TValorLidoComoZero>&& AValores);
  std::vector<TValorLidoComoZero> TirarLidosComoZero(const TNotaFiscal& ANota);

private:
  struct TNfse {
    std::string Codigo;
    std::string Documento;
    std::string Inscricao;
    TNotaFiscal* Nota = nullptr;
  };
  static TNfse Identificacao(const TNFSe& ANFSe);
  std::unordered_map<std::string, std::vector<TNfse>> FPorNumero;
  std::unordered_map<const TNotaFiscal*, std::vector<TValorLidoComoZero>> FLidosComoZero;
};

}  // namespace vexa
