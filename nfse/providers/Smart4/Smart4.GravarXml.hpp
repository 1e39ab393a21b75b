// RPS writer of the Smart4 layout: one RPS as an upper-case "NOTA" element without
// namespace: the RPS and lot numbers, the issue date "dd/mm/yyyy" and time, where the
// service was rendered, situation, ISS, amounts and the observation, then the groups
// TOMADOR, IMPOSTOS and SERVICOS (one SERVICO per item). The provider wraps the NOTA
// elements of a lot into its "NFSE" message.
//
// Every element is written even when empty, but OBSERVACAO and NOMEFANTASIA, which are
// left out when empty. A service whose municipality code differs from the municipality
// of incidence is LOCAL "F" with UFFORA and MUNICIPIOFORA (their one-character limits
// make them length alerts), else LOCAL "D". The taker is NATUREZA "F" for an 11-digit
// document, else "J". Line breaks are the family's CR LF: those of the texts stay CR LF
// (the CR written as "&#13;"), and the component's line-break marks in the observation
// become CR LF. Nothing is refused: problems become alerts (more than 10 items
// are all written, with one alert), values longer than their maximum are written whole.
#pragma once

#include <memory>
#include <string>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TNFSeW_Smart4 : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds the "NOTA" document into Document(); always true. Raises
  // EVexaNFSeException without an invoice or a provider.
  bool GerarXml() override;

private:
  std::unique_ptr<TVexaXmlNode> GerarTomador();
  std::unique_ptr<TVexaXmlNode> GerarImpostos();
  std::unique_ptr<TVexaXmlNode> GerarServicos();
};

}  // namespace vexa
