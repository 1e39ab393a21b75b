/*
 * Runs the ABRASF version 2 configuration first and then overwrites part of it, so the family's
 * values are the ones that stay.
 */
#include "ISSDigital.GravarXml.hpp"

namespace vexa {

void TNFSeW_ISSDigital200::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoItemListaServico = filsSemFormatacaoSemZeroEsquerda;
  NrOcorrValorIss = 1;
  NrOcorrAliquota = 1;
  NrOcorrProducao = 1;
  NrOcorrSenha = 1;
  NrOcorrFraseSecreta = 1;
  GerarIDRps = true;
}

}  // namespace vexa
