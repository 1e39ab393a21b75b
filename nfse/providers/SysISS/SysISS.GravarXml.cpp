/*
 * Sets the item code format after the base configuration, which would otherwise decide it.
 */
#include "SysISS.GravarXml.hpp"

namespace vexa {

void TNFSeW_SysISS202::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoItemListaServico = filsSemFormatacaoSemZeroEsquerda;
}

}  // namespace vexa
