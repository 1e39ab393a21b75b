/*
 * Tunes the ABRASF version 2 writer for this service only by setting its formats and occurrence
 * switches; no element is written here.
 */
#include "Sigep.GravarXml.hpp"

namespace vexa {

void TNFSeW_Sigep200::Configuracao() {
  // The base sets its defaults first, so the assignments below have the last word.
  TNFSeW_ABRASFv2::Configuracao();
  FormatoEmissao = tcDatHor;
  FormatoCompetencia = tcDatHor;
  FormatoItemListaServico = filsComFormatacaoSemZeroEsquerda;
  NrMinExigISS = 2;
  NrMaxExigISS = 2;
  // An occurrence of 0 writes the element only when it has a value, while -1, in the next loop,
  // leaves it out.
  for (int TNFSeW_ABRASFv2::*o : {&TNFSeW_ABRASFv2::NrOcorrTipoLogradouro, &TNFSeW_ABRASFv2::NrOcorrLogradouro,
                                   &TNFSeW_ABRASFv2::NrOcorrDDD, &TNFSeW_ABRASFv2::NrOcorrTipoTelefone,
                                   &TNFSeW_ABRASFv2::NrOcorrInscEstTomador_1})
    this->*o = 0;
  for (int TNFSeW_ABRASFv2::*o :
       {&TNFSeW_ABRASFv2::NrOcorrCompetencia, &TNFSeW_ABRASFv2::NrOcorrEndereco, &TNFSeW_ABRASFv2::NrOcorrSerieRPS,
        &TNFSeW_ABRASFv2::NrOcorrValorIss, &TNFSeW_ABRASFv2::NrOcorrIssRetido, &TNFSeW_ABRASFv2::NrOcorrRespRetencao,
        &TNFSeW_ABRASFv2::NrOcorrCodigoPaisServico, &TNFSeW_ABRASFv2::NrOcorrCodigoPaisTomador,
        &TNFSeW_ABRASFv2::NrOcorrMunIncid, &TNFSeW_ABRASFv2::NrOcorrRegimeEspecialTributacao,
        &TNFSeW_ABRASFv2::NrOcorrOptanteSimplesNacional, &TNFSeW_ABRASFv2::NrOcorrIncentCultural})
    this->*o = -1;
}

}  // namespace vexa
