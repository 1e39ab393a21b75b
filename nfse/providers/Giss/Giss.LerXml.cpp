/*
 * Lets the version 2 reader extract each country code and converts the result, the reverse of the
 * Giss writer's conversion.
 */
#include "Giss.LerXml.hpp"

#include "VexaNFSeXConversao.Paises.hpp"

namespace vexa {

int TNFSeR_Giss204::LerCodigoPaisServico(const TVexaXmlNode* ANode) {
  return CodISOPaisToCodIBGE(TNFSeR_ABRASFv2::LerCodigoPaisServico(ANode));
}

int TNFSeR_Giss204::LerCodigoPaisTomador(const TVexaXmlNode* ANode) {
  return CodISOPaisToCodIBGE(TNFSeR_ABRASFv2::LerCodigoPaisTomador(ANode));
}

}  // namespace vexa
