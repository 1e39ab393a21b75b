/*
 * Adjusts the ABRASF version 2 RPS writer by overriding three settings after the inherited
 * configuration.
 */
#include "eReceita.GravarXml.hpp"

namespace vexa {

void TNFSeW_eReceita202::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  NrOcorrAliquota = 1;
  FormatoItemListaServico = filsComFormatacaoSemZeroEsquerda;
}

}  // namespace vexa
