/*
 * Changes how often some elements are written, after the base configuration so that these values
 * stand.
 */
#include "SystemPro.GravarXml.hpp"

#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa {

void TNFSeW_SystemPro201::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  OcorrenciaRetencoesFederais(1);
  NrOcorrValorIss = 1;
  NrOcorrAliquota = 1;
  // 0 writes the element only when it is filled, 1 always.
  NrOcorrValorTTS = 0;
  NrOcorrQuantDiarias = 0;
  // Needs an owner, since the Params are read through it.
  GerarTagRps = FPAOwner()->GetConfigGeral().Params().TemParametro("GerarGrupoRps");
}

}  // namespace vexa
