// RPS writer of the iiBrasil family (ABRASF 2.04): the hotel rooms ("Quartos", one
// "Quarto" per room) as the last child of the declaration and their INI sections
// "QuartosNNN"; the RPS identifier (InfID.ID, not written as an attribute, as in the
// base) is "Rps" + the RPS number's digits + the series.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_iiBrasil204 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
  void DefinirIDRps() override;

protected:
  // No element without rooms; more than 999 rooms are all written, with an alert.
  std::unique_ptr<TVexaXmlNode> GerarQuartos() override;
  TVexaXmlNodes GerarQuarto() override;
  void GerarINISecaoQuartos(TMemIniFile& AINIRec) override;
};

}  // namespace vexa
