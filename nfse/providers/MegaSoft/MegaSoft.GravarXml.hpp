// RPS writer of the MegaSoft family: the reduced RPS of its own schema. No series, type,
// status or competence of the RPS, no service item, CNAE, Simples Nacional, cultural
// incentive, ISS value or special regime; the description (always) and the municipal
// taxation code (when filled) after the municipality code of the service, the taker's
// CEP before the municipality code of its address, no taker contact; issue date with
// time.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_MegaSoft200 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;

protected:
  // Nothing: the taker has no contact group.
  std::unique_ptr<TVexaXmlNode> GerarContatoTomador() override;
  // Nothing: the RPS has no status.
  std::unique_ptr<TVexaXmlNode> GerarStatus() override;
};

}  // namespace vexa
