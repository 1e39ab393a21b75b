// RPS writer of the Conam family: one invoice as a flat "Reg20Item" record without
// namespace or attributes, the layout the provider puts into the "Reg20" list of its
// batch. Amounts use the decimal comma (1500,50); every element is written, an empty
// one with the base writer's alert; values outside their sizes are written whole with
// an alert.
//
// The taker is told by its trimmed document: "CONSUMIDOR" (the provider's municipality
// and state, CEP 00000000, no phone nor registration), "EXTERIOR" (municipality
// "EXTERIOR", state "EX", CEP 00000000) or any other text (its digits). Municipality
// names go in capitals with apostrophes as blanks ("PAU D ALHO"), phones as their last
// eight digits. The place-of-service rows (…LocPre) are written only when the service is
// rendered at the provider's address; Email2 and Email3 carry the first two addresses
// of the invoice's e-mail list; "Reg30" lists, in the order PIS, COFINS, CSLL, INSS, IR,
// each federal withholding whose rate is above zero.
//
// The issue date is the RPS's (DataEmissaoRps), or the invoice's when the RPS has none.
//
// The INI form (GerarIni) is the family's short one, the keys its reader takes back
// (TNFSeR_Conam::LerIni): the RPS form, and for an NFS-e (tpXML other than txmlRPS) the
// NFS-e identification, the provider's identification and the NFS-e amounts as well.
#pragma once

#include <memory>
#include <string>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TNFSeW_Conam : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds the "Reg20Item" document into Document(); true. Raises EVexaNFSeException
  // without an invoice or a provider.
  bool GerarXml() override;
  // The INI text described above. Raises EVexaNFSeException without an invoice or a
  // provider, or with more than 9 e-mail addresses.
  std::string GerarIni() override;

  // "Reg30" with one Reg30Item per rate above zero; nullptr when there is none.
  std::unique_ptr<TVexaXmlNode> GerarReg30();
  std::unique_ptr<TVexaXmlNode> GerarReg30Item(const std::string& Sigla, double Valor, double Aliquota);

  // The name without accents, in capitals, each apostrophe a blank.
  static std::string NormatizarMunicipio(const std::string& ANome);
  // The rightmost eight digits of the phone (all of them when fewer).
  static std::string Telefone8Digitos(const std::string& ATelefone);

private:
  // The text with the configured line-break text and every real line break written
  // as the provider's line-break text.
  std::string ComQuebraDoProvedor(const std::string& Texto);
};

}  // namespace vexa
