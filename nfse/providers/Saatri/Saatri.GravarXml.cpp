/*
 * Sets the family's writer options and builds its Ids. Both Id methods write the same
 * NFSe->InfID.ID, so each replaces what the other left there.
 */
#include "Saatri.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TNFSeW_Saatri201::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  NrOcorrValorIss = 1;
  NrOcorrAliquota = 1;
  GerarIDRps = true;
}

std::string TNFSeW_Saatri201::IdentificacaoDoRps() const {
  // Number "RPS-15", series "A" and type code "1" give "15A1"; only the number is reduced to
  // digits.
  return OnlyNumber(NFSe->IdentificacaoRps.Numero) + NFSe->IdentificacaoRps.Serie +
         FPAOwner()->TipoRPSToStr(NFSe->IdentificacaoRps.Tipo);
}

void TNFSeW_Saatri201::DefinirIDDeclaracao() {
  if (!NFSe) return;
  NFSe->InfID.ID = "Declaracao_" + OnlyNumber(NFSe->Prestador.IdentificacaoPrestador.CpfCnpj);
  if (IdDeclaracaoPorRps) NFSe->InfID.ID += "_" + IdentificacaoDoRps();
}

void TNFSeW_Saatri201::DefinirIDRps() {
  if (NFSe) NFSe->InfID.ID = "rps" + IdentificacaoDoRps();
}

}  // namespace vexa
