/*
 * Adapts the ABRASF version 2 writer to Giss: Configuracao sets the occurrences and the taker's
 * tag, and the three overrides convert the country code while writing, leaving the invoice itself
 * unchanged.
 */
#include "Giss.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConversao.Paises.hpp"

namespace vexa {

void TNFSeW_Giss204::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  NrOcorrCodigoPaisServico = 0;
  NrOcorrCodigoPaisTomador = -1;
  NrOcorrAliquota = 1;
  TagTomador = "TomadorServico";
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Giss204::GerarCodigoPaisServico() {
  return AddNode(tcInt, "#35", "CodigoPais", 4, 4, NrOcorrCodigoPaisServico,
                 CodIBGEPaisToCodISO(NFSe->Servico.CodigoPais), "Código do País");
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Giss204::GerarCodigoPaisTomador() {
  return AddNode(tcInt, "#44", "CodigoPais", 4, 4, NrOcorrCodigoPaisTomador,
                 CodIBGEPaisToCodISO(NFSe->Tomador.Endereco.CodigoPais), "Código do País");
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Giss204::GerarCodigoPaisTomadorExterior() {
  // Passes 0 directly, because NrOcorrCodigoPaisTomador is -1 and would also suppress the country
  // of a foreign address.
  return AddNode(tcInt, "#38", "CodigoPais", 4, 4, 0, CodIBGEPaisToCodISO(NFSe->Tomador.Endereco.CodigoPais),
                 "Código do País");
}

}  // namespace vexa
