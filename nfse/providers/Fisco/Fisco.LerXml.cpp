#include "Fisco.LerXml.hpp"

#include "VexaNFSeXXmlFilhos.hpp"

namespace vexa {

TDateTime TNFSeR_Fisco203::LerDataHoraCancelamento(const TVexaXmlNode* ANode) {
  return LerData(ANode, "DataHora", tcDatVcto);
}
TDateTime TNFSeR_Fisco203::LerDataHora(const TVexaXmlNode* ANode) { return LerData(ANode, "DataHora", tcDatVcto); }
TDateTime TNFSeR_Fisco203::LerDataEmissao(const TVexaXmlNode* ANode) {
  return LerData(ANode, "DataEmissao", tcDatVcto);
}
TDateTime TNFSeR_Fisco203::LerDataEmissaoRps(const TVexaXmlNode* ANode) {
  return LerData(ANode, "DataEmissao", tcDatVcto);
}
TDateTime TNFSeR_Fisco203::LerCompetencia(const TVexaXmlNode* ANode) {
  return LerData(ANode, "Competencia", tcDatVcto);
}

}  // namespace vexa
