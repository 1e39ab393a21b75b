// RPS writer of the Giss family: the taker as "TomadorServico", the rate always written,
// and every CodigoPais as the ISO 3166-1 numeric code of the invoice's IBGE country
// code (0, and so left out where written only when filled, for a code the table lacks);
// the taker's CodigoPais in the address group is never written.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_Giss204 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;

protected:
  std::unique_ptr<TVexaXmlNode> GerarCodigoPaisServico() override;
  std::unique_ptr<TVexaXmlNode> GerarCodigoPaisTomador() override;
  std::unique_ptr<TVexaXmlNode> GerarCodigoPaisTomadorExterior() override;
};

}  // namespace vexa
