// Writer of the ISSMap family's RPS: one flat "rps" element (no namespace, no
// signature) in which every field but the access key ("Key", in plain) is enciphered
// with AES in ECB mode under the issuer's authorisation key and Base64-encoded.
//
// The cipher (TCifraISSMap) is shared with the provider, which enciphers the fields of
// the cancellation letter by the same rule.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "VexaBase.hpp"
#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

// AES-ECB under the authorisation key as the service deciphers it. The key is taken as
// Windows-1252 bytes: shorter than 16 bytes it is completed with zero bytes to 16 (AES-128),
// 17 to 24 bytes to 24 (AES-192), 25 to 32 bytes to 32 (AES-256); longer than 32 bytes only
// its first 32 count.
class TCifraISSMap {
public:
  // Raises EVexaNFSeException "Emitente.WSChaveAutoriz não informada." for an empty key:
  // nothing is ever enciphered under a key of zeros the program would supply.
  explicit TCifraISSMap(std::string_view AChave);

  // The key bytes as used (16, 24 or 32 bytes) from the key's Windows-1252 bytes.
  static std::string PrepararChave(std::string_view AChaveAnsi);

  // A text field: empty for an empty value; otherwise the value's Windows-1252 bytes,
  // completed with zero bytes up to a multiple of 16, enciphered block by block and
  // Base64-encoded. The whole value is enciphered, however long.
  std::string Texto(std::string_view AValor) const;
  // The plain text of a field Texto enciphered, in ATexto: true, and an empty text for an
  // empty field; false (ATexto empty) when ABase64 is no whole number of blocks in Base64.
  // The zero bytes that completed the last block are dropped.
  bool Decifrar(std::string_view ABase64, std::string& ATexto) const;
  // The plain text of an amount: empty when it is not above 0 and not required;
  // otherwise the amount in the library's fixed pt-BR profile with two decimals, no
  // grouping and no digit before the mark under 1 (",50", "1234,50").
  static std::string TextoValor(double AValor, bool AObrigatorio);
  // The plain text of a date and time: "yyyy-mm-ddThh:nn:ss" (all 19 characters are
  // enciphered); empty for a date that was never set.
  static std::string TextoDataHora(TDateTime AValor);

private:
  // ABlocos (whole blocks) enciphered (ACifrar) or deciphered under the key into ASaida;
  // false when OpenSSL fails (its error left in its queue).
  bool Aplicar(bool ACifrar, std::string_view ABlocos, std::string& ASaida) const;

  std::string FChave;
};

class TNFSeW_ISSMap : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds the "rps" document into Document(); always true. Raises EVexaNFSeException
  // without an invoice or without the authorisation key (ChaveAutoriz).
  bool GerarXml() override;

private:
  // One enciphered element: the plain value's length is checked against AMax (alert
  // only), the element holds its encipherment. ASempre: written even when empty.
  std::unique_ptr<TVexaXmlNode> Cifrado(std::string_view ATag, int AMax, bool ASempre, const std::string& APlano,
                                        const std::string& ACifrado);
};

}  // namespace vexa
