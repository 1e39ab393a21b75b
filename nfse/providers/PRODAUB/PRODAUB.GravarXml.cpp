/*
 * Adjusts the ABRASF version 2 writer's defaults and builds the declaration's Id.
 */
#include "PRODAUB.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TNFSeW_PRODAUB204::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  TagTomador = "TomadorServico";
  NrOcorrInformacoesComplemetares = 0;
}

void TNFSeW_PRODAUB204::DefinirIDDeclaracao() {
  if (NFSe == nullptr) return;
  const auto& id = NFSe->IdentificacaoRps;
  // Joined without separators: number "12", series "A" and type code "1" give "ID_12A1".
  NFSe->InfID.ID = "ID_" + OnlyNumber(id.Numero) + id.Serie + FPAOwner()->TipoRPSToStr(id.Tipo);
}

}  // namespace vexa
