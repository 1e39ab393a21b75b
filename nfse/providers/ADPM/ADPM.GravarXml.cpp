#include "ADPM.GravarXml.hpp"

namespace vexa {

void TNFSeW_ADPM203::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  // Whatever the municipality's Params say ("Aliquota2Casas", "Aliquota4Casas").
  FormatoAliq = tcDe2;
}

}  // namespace vexa
