// Writer of the ISSLencois family's layout: one invoice as "Nota" in the default
// namespace "NotaFiscal-Geracao.xsd" (the provider's message namespace): version, the
// issuer's registration, the invoice's own number and date ("PASNF"), the taker, the
// place of service, the description, the amounts and, when the service has a municipality
// of incidence, the tax due outside ("RecolhimentoFora"). Amounts with "." and two
// decimals, rates with six. Nothing is refused: problems become alerts.
#pragma once

#include <memory>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TNFSeW_ISSLencois : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds the document into Document(); always true. NFSe->InfID.ID := the digits of
  // the RPS number followed by its series. Raises EVexaNFSeException without an invoice.
  bool GerarXml() override;

private:
  std::unique_ptr<TVexaXmlNode> GerarTomador();
  std::unique_ptr<TVexaXmlNode> GerarRecolhimentoFora();
};

}  // namespace vexa
