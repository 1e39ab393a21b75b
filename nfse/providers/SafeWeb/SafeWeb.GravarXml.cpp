/*
 * Loads the ABRASF version 2 settings first and then overrides those that differ for SafeWeb.
 */
#include "SafeWeb.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TNFSeW_SafeWeb200::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoEmissao = tcDatHor;
  FormatoCompetencia = tcDatHor;
  FormatoAliq = tcDe2;
  NrOcorrAliquota = 1;
  GerarIDDeclaracao = false;
  GerarIDRps = true;
}

// RPS number "12-3" with series "A" gives "rps123A"; the series goes in unfiltered.
void TNFSeW_SafeWeb200::DefinirIDRps() {
  if (NFSe) NFSe->InfID.ID = "rps" + OnlyNumber(NFSe->IdentificacaoRps.Numero) + NFSe->IdentificacaoRps.Serie;
}

void TNFSeW_SafeWeb200::DefinirIDDeclaracao() {
  if (NFSe) NFSe->InfID.ID.clear();
}

}  // namespace vexa
