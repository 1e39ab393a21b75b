// Writer of the eGoverneISS family's layout: one invoice as a data-contract document
// "eis:NotaFiscal" whose fields ("eis1:...") stand in alphabetical order, with the
// taker, when the invoice names its document, in "eis1:Tomador" (fields and address in
// "eis2:..."). The prefixes are part of the element names; the document declares no
// namespace (the SOAP envelope of the provider does). Flags are written "true" /
// "false", amounts with "." and two decimals (the rate with four).
//
// The access key of the issuer (ChaveAcesso, set by the provider) is a field of the
// document. Nothing is refused: problems become alerts. Writing sets NFSe->InfID.ID to
// the digits of the RPS number followed by its series.
#pragma once

#include <memory>
#include <string>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

struct TDadosTomador;

class TNFSeW_eGoverneISS : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds the document into Document(); always true. Raises EVexaNFSeException
  // without an invoice.
  bool GerarXml() override;

  // "true" for a taker abroad, else "false". The country's name decides when the
  // address has one, trimmed and compared without regard to case and accents ("Brasil",
  // "brasil" and "BRASIL" are Brazil); else its code (1058 is Brazil); with neither, the
  // taker's own mark (TomadorExterior, which an RPS read keeps).
  static std::string TomadorEstrangeiro(const TDadosTomador& ATomador);
  // The element of the taker's document: "CPF" for a number of up to 11 digits,
  // "CNPJ" for more (punctuation does not count).
  static const char* ElementoDocumento(const std::string& ACpfCnpj);
  // The area code and the number the layout takes from a phone: of its digits, the
  // first 3 (11 digits) or 2 (10 digits) as area code, none otherwise; the last 8 (all
  // when fewer) as number.
  static void DividirTelefone(const std::string& Telefone, std::string& DDD, std::string& Numero);

private:
  std::unique_ptr<TVexaXmlNode> GerarTomador();
  std::unique_ptr<TVexaXmlNode> GerarEndereco();
};

}  // namespace vexa
