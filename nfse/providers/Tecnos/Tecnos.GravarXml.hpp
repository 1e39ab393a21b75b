// RPS writer of the Tecnos family (data version "20.01"): the ABRASF version 2
// declaration wrapped in "tcDeclaracaoPrestacaoServico" and declaring the ABRASF
// namespace, its Id "1" + the issuer's CPF/CNPJ digits + the RPS number's digits padded
// to 16, the service data in a group of its own ("tcDadosServico" inside "Servico"), a
// taker address without a second postal code, and nearly every element always written.
#pragma once

#include "ABRASFv2.GravarXml.hpp"

namespace vexa {

class TNFSeW_Tecnos201 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;

  void Configuracao() override;
  void DefinirIDDeclaracao() override;
  std::string DefinirNameSpaceDeclaracao() override;
  // "tcDeclaracaoPrestacaoServico" holding the base's declaration.
  std::unique_ptr<TVexaXmlNode> GerarInfDeclaracaoPrestacaoServico() override;
  // "tcDadosServico": the base's "Valores" and the service elements.
  std::unique_ptr<TVexaXmlNode> GerarValores() override;
  std::unique_ptr<TVexaXmlNode> GerarEnderecoTomador() override;
};

}  // namespace vexa
