// RPS writer of the NFSeBrasil family: a reduced ABRASF version 1 RPS.
//
//   <Rps><InfRps Id="<RPS number as stored>">
//     IdentificacaoRps, DataEmissao, NaturezaOperacao, RegimeEspecialTributacao (when
//     set), Status, RpsSubstituido (when set), Servico, Prestador, Tomador (when any
//     taker data is set), IntermediarioServico, ConstrucaoCivil
//   </InfRps></Rps>
//
// The root declares no namespace, whatever the provider's RPS namespace is, and the
// service items are not merged into the service. "Valores" holds every amount of the
// version 1 group (written even when zero) but BaseCalculo, ValorLiquidoNfse,
// ValorTotalRecebido and ValorIssRetido, with the rate always in two decimals (5.00).
// "Servico" holds, in this order, Valores, ItemListaServico, CodigoTributacaoMunicipio
// (when set), CodigoCnae, Discriminacao, Observacoes (the note's OutrasInformacoes, when
// set) and CodigoMunicipio. "Tomador" holds IdentificacaoTomador (not for a taker abroad,
// UF "EX"), RazaoSocial, Endereco (without country), then Email and Telefone directly
// (no Contato group). OptanteSimplesNacional, IncentivadorCultural and
// OutrasInformacoes are never children of InfRps.
#pragma once

#include "ABRASFv1.GravarXml.hpp"

namespace vexa {

class TNFSeW_NFSeBrasil : public TNFSeW_ABRASFv1 {
public:
  using TNFSeW_ABRASFv1::TNFSeW_ABRASFv1;

  bool GerarXml() override;
  // The version 1 defaults, then the family's switches (above).
  void Configuracao() override;
  // The RPS number exactly as stored ("A-12" stays "A-12").
  void DefinirIDRps() override;
  std::unique_ptr<TVexaXmlNode> GerarServico() override;
  std::unique_ptr<TVexaXmlNode> GerarTomador() override;
  // In the version 1 address: the municipality code as stored and the UF, never a
  // country.
  TListaNos GerarCodigoMunicipioUF() override;
};

}  // namespace vexa
