// Writer of the CTA family: one RPS as the flat document "Rps" in no namespace, without
// attributes or signature. The provider places the content of each "Rps" inside the
// lot's "ListaRps".
//
//   Rps: IdentificacaoRps, Servico1 .. Servico5, Valores, Informacoes,
//        ValoresRetencoes, Observacoes, Tomador, Endereco (the taker's address)
//
// Exactly five service blocks are written: block n holds item n of the invoice, a block
// without an item holds quantity 0, an empty description and the values 0.00. Items
// beyond the fifth are left out with one alert, and the total of the services
// ("ValorTotalDosServicos") sums the written blocks, each block's total being quantity
// times unit value. The layout carries whole quantities only: a fractional quantity is
// written rounded, with an alert, while the block's total uses the real quantity.
// "Competencia" is month and year of the competence as "mm-yyyy". Values outside their
// sizes and empty required values are written as they are, with an alert each.
#pragma once

#include <memory>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

struct TItemServicoCollectionItem;

class TNFSeW_CTA200 : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds the "Rps" document into Document(); true. Raises EVexaNFSeException
  // without an invoice or a provider.
  bool GerarXml() override;

  // The most service blocks the layout holds.
  static constexpr int kMaxServicos = 5;

private:
  std::unique_ptr<TVexaXmlNode> GerarIdentificacaoRps();
  // Block ANumero (1 to 5) from AItem, or the empty block without one.
  std::unique_ptr<TVexaXmlNode> GerarServico(int ANumero, const TItemServicoCollectionItem* AItem);
  std::unique_ptr<TVexaXmlNode> GerarValores();
  std::unique_ptr<TVexaXmlNode> GerarInformacoes();
  std::unique_ptr<TVexaXmlNode> GerarValoresRetencoes();
  std::unique_ptr<TVexaXmlNode> GerarTomador();
  std::unique_ptr<TVexaXmlNode> GerarEndereco();

  // Sum of the totals of the written service blocks.
  double FpValorTotalDosServicos = 0;
};

}  // namespace vexa
