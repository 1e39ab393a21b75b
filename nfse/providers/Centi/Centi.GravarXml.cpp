/*
 * Configures the ABRASF version 2 writer for Centi by overriding formats and occurrence rules
 * after the base has set its own.
 */
#include "Centi.GravarXml.hpp"

#include "VexaNFSeXParametros.hpp"

namespace vexa {

void TNFSeW_Centi202::Configuracao() {
  // The base goes first so that the assignments below prevail.
  TNFSeW_ABRASFv2::Configuracao();
  // Without an owning provider, the Params key counts as absent.
  const TVexaNFSeXConfigParams* params = FPAOwner() ? &FPAOwner()->GetConfigGeral().Params() : nullptr;
  FormatoEmissao = tcDatHor;
  FormatoCompetencia = tcDatHor;
  FormatoAliq = tcDe2;
  FormatoItemListaServico = params != nullptr && params->TemParametro("NaoFormatarItemServico")
                                ? filsSemFormatacao
                                : filsSemFormatacaoSemZeroEsquerda;
  NrOcorrCodTribMun_1 = 1;
  NrOcorrIssRetido = 0;
  for (int* n : {&NrOcorrValorIss, &NrOcorrDescCond, &NrOcorrRespRetencao, &NrOcorrExigibilidadeISS,
                 &NrOcorrCodigoCNAE, &NrOcorrCompetencia, &NrOcorrOptanteSimplesNacional, &NrOcorrIncentCultural})
    *n = -1;
}

}  // namespace vexa
