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

void TNFSeW_Saatri201::DefinirIDDeclaracao() {
  if (NFSe) NFSe->InfID.ID = "Declaracao_" + OnlyNumber(NFSe->Prestador.IdentificacaoPrestador.CpfCnpj);
}

void TNFSeW_Saatri201::DefinirIDRps() {
  if (NFSe)
    NFSe->InfID.ID = "rps" + OnlyNumber(NFSe->IdentificacaoRps.Numero) + NFSe->IdentificacaoRps.Serie +
                     FPAOwner()->TipoRPSToStr(NFSe->IdentificacaoRps.Tipo);
}

}  // namespace vexa
