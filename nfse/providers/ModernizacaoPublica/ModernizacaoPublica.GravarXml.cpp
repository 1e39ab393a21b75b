/*
 * Gives the inner Rps an Id of its own, switched on in Configuracao and composed by DefinirIDRps.
 */
#include "ModernizacaoPublica.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TNFSeW_ModernizacaoPublica202::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  GerarIDRps = true;
}

void TNFSeW_ModernizacaoPublica202::DefinirIDRps() {
  if (NFSe == nullptr) return;
  const TIdentificacaoRps& rps = NFSe->IdentificacaoRps;
  // Only the number is reduced to digits; the series goes in as it stands.
  NFSe->InfID.ID = "rps" + OnlyNumber(rps.Numero) + rps.Serie + FPAOwner()->TipoRPSToStr(rps.Tipo);
}

}  // namespace vexa
