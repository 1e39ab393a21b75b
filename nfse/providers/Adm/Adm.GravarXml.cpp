/*
 * Renames the taker group after the inherited configuration has run.
 */
#include "Adm.GravarXml.hpp"

namespace vexa {

void TNFSeW_Adm201::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  TagTomador = "TomadorServico";
}

}  // namespace vexa
