/*
 * Runs the base ABRASF configuration, then sets the rate format to tcDe2.
 */
#include "SSInformatica.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"

namespace vexa {

void TNFSeW_SSInformatica203::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
}

}  // namespace vexa
