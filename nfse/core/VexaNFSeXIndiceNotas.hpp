// The invoices of a list by RPS number and by NFS-e number, built once for an answer so
// that matching the NFS-e of an answer to their invoices stays linear in its size.
// Numbers made of digits only compare as numbers ("042" finds "42"); the first invoice
// of a number wins.
#pragma once

#include <string>
#include <unordered_map>

namespace vexa {

class TNotasFiscais;
class TNotaFiscal;

class TIndiceNotas {
public:
  explicit TIndiceNotas(TNotasFiscais& ANotas);
  // nullptr for an empty number or one no invoice has.
  TNotaFiscal* PorRps(const std::string& ANumero) const;
  TNotaFiscal* PorNfse(const std::string& ANumero) const;
  // Adds an invoice loaded afterwards (its numbers as they stand now).
  void Incluir(TNotaFiscal& ANota);

private:
  using TMapa = std::unordered_map<std::string, TNotaFiscal*>;
  static std::string Chave(const std::string& ANumero);
  static TNotaFiscal* Achar(const TMapa& AMapa, const std::string& ANumero);
  TMapa FRps, FNfse;
};

}  // namespace vexa
