// RPS writer of the AssessorPublico layout: one RPS as an upper-case "NOTA" element
// without namespace, its children flat and always in the same order (lot, sequence,
// issue date "dd/mm/yyyy" and time, where the service was rendered, situation, ISS,
// amounts, the observation, the taker, the due date, the federal withholdings and the
// services). The provider wraps the NOTA elements of a lot into its "NFSE" message.
//
// Every element but DATAVENCIMENTO is written even when empty (with the alert "Nenhum
// valor informado"); a federal withholding is flagged "S" (RETPIS, RETCOFINS, ...) only
// when its amount is above 0; SERVICOS is always there, with one SERVICO per item. A
// service rendered elsewhere (its municipality code differs from the municipality of
// incidence and the place is not lpMunicipio) is LOCAL "F" with UFFORA and
// MUNICIPIOFORA, whose one-character limits make them length alerts. Nothing is
// refused: problems become alerts, values longer than their maximum are written whole.
#pragma once

#include <memory>
#include <vector>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TNFSeW_AssessorPublico : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds the "NOTA" document into Document(); always true. Raises
  // EVexaNFSeException without an invoice or a provider.
  bool GerarXml() override;

private:
  using TListaNos = std::vector<std::unique_ptr<TVexaXmlNode>>;

  // "SERVICOS" holding the items' SERVICO elements.
  std::unique_ptr<TVexaXmlNode> GerarServicos();
  // One "SERVICO" per item, in list order; more than 10 items raise the alert "#54".
  TListaNos GerarServico();
};

}  // namespace vexa
