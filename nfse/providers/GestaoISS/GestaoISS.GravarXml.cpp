/*
 * Adapts the ABRASF v2 RPS writer through two settings: one after its base configuration, one just
 * before its generation.
 */
#include "GestaoISS.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"

namespace vexa {

void TNFSeW_GestaoISS202::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoItemListaServico = filsSemFormatacao;
}

bool TNFSeW_GestaoISS202::GerarXml() {
  if (NFSe != nullptr && NFSe->OptanteSimplesNacional == snSim) NrOcorrAliquota = 1;
  return TNFSeW_ABRASFv2::GerarXml();
}

}  // namespace vexa
