// Writer of the ISSCampinas family's ABRASF 2.03 layout.
#include "ISSCampinas.GravarXml.hpp"

namespace vexa {

void TNFSeW_ISSCampinas203::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  GerarNSRps = false;
}

}  // namespace vexa
