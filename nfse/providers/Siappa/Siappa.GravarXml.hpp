// Writer of the Siappa family: one invoice as the flat message
// "Sdt_ws_001_in_gera_nfse_token" (no namespace) with the issuer's login (sequence
// number, CNPJ, web-service password and token), the taker, the service and the
// execution option ("T" in homologation, "D" in production). Amounts with "." and two
// decimals. Required rows are always written (an empty one records an alert), optional
// ones only when filled.
#pragma once

#include <string>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TNFSeW_Siappa : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds the document into Document(); always true. NFSe->InfID.ID := the RPS number.
  // Raises EVexaNFSeException without an invoice.
  bool GerarXml() override;

  // "T" in homologation, "D" otherwise.
  static std::string OpcaoExecucao(TVexaTipoAmbiente AAmbiente);
  // The retention place: "S" when the service municipality (ServicoMunicipio, or the
  // taker's TomadorMunicipio when that does not have 7 characters) is the issuer's
  // (PrestadorMunicipio), else "N".
  static std::string LocalRetencao(const std::string& ServicoMunicipio, const std::string& TomadorMunicipio,
                                   const std::string& PrestadorMunicipio);
};

}  // namespace vexa
