/*
 * Adjusts the ABRASF version 2 writer for Coplan, with fixed settings in Configuracao and one that
 * GerarXml decides from the note itself.
 */
#include "Coplan.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"

namespace vexa {

void TNFSeW_Coplan201::Configuracao() {
  // Runs first so that the values below win over the base settings.
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  FormatoItemListaServico = filsSemFormatacao;
  NrOcorrInscEstTomador_1 = 0;
  NrOcorrValorPis = 1;
  NrOcorrValorCofins = 1;
  NrOcorrValorInss = 1;
  NrOcorrValorIr = 1;
  NrOcorrValorCsll = 1;
  NrOcorrValorIss = 1;
  NrOcorrDescCond = 1;
  NrOcorrDescIncond = 1;
}

bool TNFSeW_Coplan201::GerarXml() {
  // The retention's party only when the ISS is retained.
  NrOcorrRespRetencao = NFSe != nullptr && NFSe->Servico.Valores.IssRetido == stNormal ? -1 : 0;
  return TNFSeW_ABRASFv2::GerarXml();
}

}  // namespace vexa
