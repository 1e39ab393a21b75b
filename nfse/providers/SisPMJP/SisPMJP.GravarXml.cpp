/*
 * Decides per invoice, just before the base writes the RPS, whether the ISS value appears.
 */
#include "SisPMJP.GravarXml.hpp"

#include "VexaNFSeXClass.hpp"

namespace vexa {

// The first regime qualifies whatever the option; the second needs an explicit snNao, so an option
// left unset does not qualify.
bool EscreverValorIssSisPMJP(TnfseRegimeEspecialTributacao ARegime, TnfseSimNao AOptante) {
  return ARegime == retMicroempresaMunicipal || (AOptante == snNao && ARegime == retMicroempresarioEmpresaPP);
}

void TNFSeW_SisPMJP202::Configuracao() {
  TNFSeW_ABRASFv2::Configuracao();
  FormatoAliq = tcDe2;
  FormatoItemListaServico = filsSemFormatacaoSemZeroEsquerda;
}

bool TNFSeW_SisPMJP202::GerarXml() {
  if (NFSe != nullptr)
    NrOcorrValorIss = EscreverValorIssSisPMJP(NFSe->RegimeEspecialTributacao, NFSe->OptanteSimplesNacional) ? 1 : -1;
  return TNFSeW_ABRASFv2::GerarXml();
}

}  // namespace vexa
