// Writer of the ISSCampinas family's own layout: the DSF writer's settings.
#include "ISSCampinas.GravarXml.hpp"

namespace vexa {

void TNFSeW_ISSCampinas::Configuracao() {
  TNFSeW_ISSDSF::Configuracao();
  FPCodigoServicoVersao101 = false;
  FPSerieEscritaNaAssinatura = false;
}

}  // namespace vexa
