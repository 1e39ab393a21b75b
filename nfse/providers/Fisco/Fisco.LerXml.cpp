#include "Fisco.LerXml.hpp"

#include <algorithm>
#include <string_view>

#include "VexaNFSeXXmlFilhos.hpp"

namespace vexa {

namespace {

// The service's answers date day/month/year ("05/03/2024"); the family's own RPS, which
// the ABRASF writer writes, year first: each date is read in the form it has. Only a
// text that begins with a four-digit year is year first: any other is read day first,
// in every form the day/month/year reader takes ("5/3/2024", "05-03-2024").
bool DiaPrimeiro(const TVexaXmlNode* ANode, std::string_view ATag) {
  const std::string texto = LerStr(ANode, ATag);
  const bool anoPrimeiro = texto.size() > 4 && (texto[4] == '-' || texto[4] == '/') &&
                           std::all_of(texto.begin(), texto.begin() + 4, [](char c) { return c >= '0' && c <= '9'; });
  return !anoPrimeiro;
}

}  // namespace

TDateTime TNFSeR_Fisco203::LerDataHoraCancelamento(const TVexaXmlNode* ANode) {
  return DiaPrimeiro(ANode, "DataHora") ? LerData(ANode, "DataHora", tcDatVcto)
                                        : TNFSeR_ABRASFv2::LerDataHoraCancelamento(ANode);
}
TDateTime TNFSeR_Fisco203::LerDataHora(const TVexaXmlNode* ANode) {
  return DiaPrimeiro(ANode, "DataHora") ? LerData(ANode, "DataHora", tcDatVcto) : TNFSeR_ABRASFv2::LerDataHora(ANode);
}
TDateTime TNFSeR_Fisco203::LerDataEmissao(const TVexaXmlNode* ANode) {
  return DiaPrimeiro(ANode, "DataEmissao") ? LerData(ANode, "DataEmissao", tcDatVcto)
                                           : TNFSeR_ABRASFv2::LerDataEmissao(ANode);
}
TDateTime TNFSeR_Fisco203::LerDataEmissaoRps(const TVexaXmlNode* ANode) {
  return DiaPrimeiro(ANode, "DataEmissao") ? LerData(ANode, "DataEmissao", tcDatVcto)
                                           : TNFSeR_ABRASFv2::LerDataEmissaoRps(ANode);
}
TDateTime TNFSeR_Fisco203::LerCompetencia(const TVexaXmlNode* ANode) {
  return DiaPrimeiro(ANode, "Competencia") ? LerData(ANode, "Competencia", tcDatVcto)
                                           : TNFSeR_ABRASFv2::LerCompetencia(ANode);
}

}  // namespace vexa
