/*
 * Adjusts the ABRASF v2 writer's settings for Prodata, after the base sets its own.
 */
#include "Prodata.GravarXml.hpp"

namespace vexa {

void TNFSeW_Prodata201::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  OcorrenciaRetencoesFederais(1);
  NrOcorrAliquota = 1;
  NrOcorrValorIss = -1;
  FormatoItemListaServico = filsComFormatacaoSemZeroEsquerda;
}

}  // namespace vexa
