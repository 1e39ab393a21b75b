// Writers of the RLZ family.
//
// Own layout (TNFSeW_RLZ): one invoice as a flat "nota" document without namespace,
// attributes or signature: the issuer's CPF/CNPJ, municipal registration and access
// key ("chave", the writer's ChaveAcesso), the dates, the four federal withholdings,
// "optante" ("Sim" / "Nao"), the rate and free text when filled, "servicos" with one
// "servico" per service item and the taker "tomador". Decimals use the point; values
// outside their sizes are written whole with an alert, and more than 10 services give
// the alert "Número de ocorrências maior que o máximo permitido - Máximo 10" (all
// are written).
//
// ABRASF 2.03 (TNFSeW_RLZ203): the ABRASF version 2 RPS with the rates in two
// decimals, or in four when the municipality's Params hold "Aliquota4Casas".
#pragma once

#include <memory>
#include <vector>

#include "ABRASFv2.GravarXml.hpp"
#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TNFSeW_RLZ : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds the "nota" document into Document(); true. Raises EVexaNFSeException
  // without an invoice or a provider.
  bool GerarXml() override;

private:
  std::unique_ptr<TVexaXmlNode> GerarServicos();
  std::vector<std::unique_ptr<TVexaXmlNode>> GerarServico();
  std::unique_ptr<TVexaXmlNode> GerarTomador();
};

class TNFSeW_RLZ203 : public TNFSeW_ABRASFv2 {
public:
  using TNFSeW_ABRASFv2::TNFSeW_ABRASFv2;
  void Configuracao() override;
  // The version's rules, keeping the family's rate format.
  void ConfiguracaoVersao() override;
};

}  // namespace vexa
