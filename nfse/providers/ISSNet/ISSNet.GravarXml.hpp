// RPS writer of the ISSNet family, version 1 layout: the ABRASF version 1 writer with
// every element under the prefix "tc", the item code as digits without a leading zero
// (105 for 01.05; unchanged with "NaoFormatarItemServico" in the municipality's Params),
// the rate as a fraction (0.05 for 5 %; a percentage with "NaoDividir100"), the federal
// withholdings, the ISS and the rate written even when zero, and three groups of its own:
// the provider as "CpfCnpj" and "InscricaoMunicipal", the taker's municipality and state
// as "Cidade" and "Estado" (never a country), and the service's municipality as
// "MunicipioPrestacaoServico".
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_ISSNet : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;

  void Configuracao() override;
  std::unique_ptr<TVexaXmlNode> GerarPrestador() override;
  std::unique_ptr<TVexaXmlNode> GerarServicoCodigoMunicipio() override;
  // "Cidade" and "Estado"; the country's place stays empty.
  TListaNos GerarCodigoMunicipioUF() override;
};

}  // namespace vexa
