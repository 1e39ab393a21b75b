// RPS writer of the DataSmart family: OutrasInformacoes when filled, no
// CodigoTributacaoMunicipio, no Id on InfDeclaracaoPrestacaoServico and the Id
// ("Rps_" + the RPS number's digits + the series) on the inner Rps.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_DataSmart202 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
};

}  // namespace vexa
