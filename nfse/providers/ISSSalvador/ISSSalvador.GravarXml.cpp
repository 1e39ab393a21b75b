/*
 * Adjusts the ABRASF version 1 writer for Salvador through its decimal option and its RPS
 * identifier.
 */
#include "ISSSalvador.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

bool TNFSeW_ISSSalvador::GerarXml() {
  // Set before the base call, because that call does the writing.
  Opcoes().SuprimirDecimais = true;
  return TNFSeW_ABRASFv1::GerarXml();
}

void TNFSeW_ISSSalvador::DefinirIDRps() {
  if (NFSe) NFSe->InfID.ID = "rps" + OnlyNumber(NFSe->IdentificacaoRps.Numero);
}

}  // namespace vexa
