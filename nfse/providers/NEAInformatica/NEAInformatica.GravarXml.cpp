/*
 * Both settings follow the base call, so its defaults cannot replace them.
 */
#include "NEAInformatica.GravarXml.hpp"

namespace vexa {

void TNFSeW_NEAInformatica200::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  NrOcorrValorIss = 1;
  OcorrenciaRetencoesFederais(1);
}

}  // namespace vexa
