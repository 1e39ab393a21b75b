// Writer of the ISSCambe family's layout: one invoice as a "declaracaoPrestacaoServico"
// document (no namespace, no signature) with the groups "RPS" (only when the invoice has
// an RPS number; its date is the invoice's emission date), "dadosPrestador",
// "dadosTomador" and "demaisDados". Text keeps its repeated blanks; a line break of the
// description is written as the provider's line-break text (";"). The rate is written
// with four decimals (two with "Aliquota2Casas" in the municipality's Params), a
// fraction below 1 turned into a percentage and divided by 100 again with "Dividir100".
#pragma once

#include <memory>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TNFSeW_ISSCambe : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;

  // Builds the document into Document(); always true. Raises EVexaNFSeException
  // without an invoice.
  bool GerarXml() override;
  // The base defaults, then CR LF as line-break text and repeated blanks kept.
  void Configuracao() override;

private:
  std::unique_ptr<TVexaXmlNode> GerarRPS();
  std::unique_ptr<TVexaXmlNode> GerarDadosPrestador();
  std::unique_ptr<TVexaXmlNode> GerarDadosTomador();
  std::unique_ptr<TVexaXmlNode> GerarDemaisDados();
};

}  // namespace vexa
